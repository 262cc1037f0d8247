// How the host tells a database that may not be written: in the user's words, naming what
// refuses. The start says it when it checks the files, a session when a write is refused later
// (see ado::setRefusalWords); the words are written here, as the database may be unreadable.
#pragma once

#include <QString>

namespace hostdb {

// "The database cannot be written: the file <path> is read-only or you may not write to it.",
// or the same of the folder, in Polish or English by the language code ("pl", "en", ...; empty
// is Polish), naming its owner when that is another user. Which file or folder refuses:
// ado::whatRefusesWriting.
QString NotWritableText(const QString &path, bool isFolder, const QString &languageCode);

} // namespace hostdb
