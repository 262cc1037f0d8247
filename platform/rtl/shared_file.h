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
// whatever the umask) gets the access a new one gets. Anyone else's is left as it is.
void WidenIfOwn(int fd);

// open(2) of a shared file: with O_CREAT a new one is made 0666 before the umask, and one of
// this user's already there is widened. -1 with errno when it cannot be opened.
int OpenSharedFile(const QByteArray &path, int flags);

} // namespace rtl
