// The table sesja: the edit windows a user left open in a module's list, and the marker row of
// an open list (m_id 0), so the list can open them again at its next start.
#pragma once

#include <QString>
#include <vector>

namespace ramka {

// The record ids of the user's open edit windows of the module, in the order stored; the
// marker row is not among them.
std::vector<int> storedEditorIds(const QString &moduleLibrary);
// Writes the marker row of the module's open list unless the user has one.
void ensureListMarker(const QString &moduleLibrary);
// Whether the rows go when the list closes: reopening is on and not both keep-settings are.
bool sessionRowsGoOnClose();
// Deletes the user's rows of the module ("discedit.dll" keeps its edit windows: only the
// marker goes).
void deleteSessionRows(const QString &moduleLibrary);

} // namespace ramka
