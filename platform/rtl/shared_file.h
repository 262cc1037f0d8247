// Files every user of the program folder works in (logs, databases, locks): made as writable as
// the umask lets the folder's other users write them, in the folder's group where the folder is
// setgid (the kernel gives it).
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace rtl {

// The access this process's umask gives a new shared file: 0666 less the umask.
mode_t SharedFileMode();

// A file of this user's that is narrower than a new one would be (an earlier build made it 0644
// whatever the umask) gets the access a new one gets. Anyone else's is left as it is, and so is
// anything but a regular file with one link: another name of it may be someone's private file.
void WidenIfOwn(int fd);

// open(2) of a shared file: with O_CREAT a new one is made 0666 before the umask, and one of
// this user's already there is widened. A link is not followed, a fifo not waited on: only a
// regular file is opened. -1 with errno when it cannot be opened; IsNotRegular(errno) when the
// name holds a link or another kind of file.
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
