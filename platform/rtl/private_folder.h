// Folders of one user's own outside the program folder (temporary files, sockets, the copies kept
// in the home): used only when this user owns them, they are no link and nobody else may enter
// them. A name others could have taken first is given up for a fresh one nobody can foresee.
#pragma once

#include <QString>

namespace rtl {

struct PrivateFolder
{
    QString path; // the folder to use; empty when none could be had
    QString refused; // the folder asked for, when it was not this user's own
    QString owner; // the refused folder's owner (a user's name)
    QString reason; // why it was refused, and why no fresh one could be made, in the system's words
};

// Whether `path` is this user's own directory, not a link, that nobody else may enter.
bool IsOwnPrivateFolder(const QString &path);

// `wanted` when it is this user's own directory and no link (closed to everyone else when it was
// open), made 0700 when missing (its parent must be there). Otherwise a fresh folder
// `wanted-XXXXXX` beside it (mkdtemp); when that cannot be made either, `path` is empty.
PrivateFolder OwnPrivateFolder(const QString &wanted);

// A folder of the program's in the user's own data (~/.local/share): `relative` ("Kolmar/Poczta"),
// every folder of it from the first made or taken as OwnPrivateFolder does; a fresh one stands in
// for a refused one on the way. `path` empty when there is none.
PrivateFolder OwnDataFolder(const QString &relative);

// The user's words for a refusal: the folder, its owner and the reason.
QString DescribeRefusal(const PrivateFolder &folder);

// A file of this user's own, 0600, in a private folder: made new (O_EXCL) or opened as it is,
// never through a link. -1 with errno otherwise.
int OpenPrivateFile(const QString &path, int flags);

} // namespace rtl
