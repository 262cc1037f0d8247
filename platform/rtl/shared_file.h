// Files every user of the program folder works in (logs, databases, locks). In a folder shared
// with a group (setgid and group-writable) they are made writable by that group whatever the
// user's umask; elsewhere as writable as the umask lets the folder's other users write them.
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace rtl {

// A file of this user's at `path` that is narrower than a new one there would be (an earlier
// build or another umask made it 0644, SQLite gave a companion the database's 0444 of a moment)
// gets the access a new one gets: 0666 less the umask, and writable by the folder's group where
// the folder is shared with the group the file is of. Anyone else's is left as it is.
void WidenIfOwn(int fd, const QByteArray &path);

// The same, of the file at `path`, opened only for reading: a file that refuses writing is
// widened too. Neither widens anything but a regular file with one link: another name of it may
// be someone's private file.
void WidenIfOwn(const QByteArray &path);

// open(2) of a shared file: with O_CREAT a new one is made 0666 before the umask, and a new one
// or one of this user's already there is widened. A link is not followed, a fifo not waited on:
// only a regular file is opened. -1 with errno when it cannot be opened; IsNotRegular(errno) when
// the name holds a link or another kind of file.
int OpenSharedFile(const QByteArray &path, int flags);

// open(2) of a file in a folder others may write, without following a link and without waiting
// on a fifo: anything but a regular file fails with ELOOP (a link), EISDIR (a folder) or ENXIO
// (a fifo, a socket, a device). With O_CREAT a new one is made `mode` before the umask.
int OpenRegularFile(const QByteArray &path, int flags, mode_t mode = 0666);

// Whether an open failed for what the name holds: a link or a file that is not a regular one.
bool IsNotRegular(int error);

// What a name holds, not following a link.
enum class FileKind { Missing, Regular, Link, Folder, Special };
FileKind KindOf(const QByteArray &path);

} // namespace rtl
