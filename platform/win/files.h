// Copying files, as Kernel32 does it for the system.
#pragma once

#include "platform/win/wintypes.h"

#include <QString>

// Copies a file's bytes into a new file. The copy gets what its folder gives a new file (0666
// less the umask, the folder's group where the folder is setgid), never the source's mode, as a
// copy on Windows takes its folder's access: a document brought in from a private folder stays
// open to the program folder's other users. A target already there is replaced, unless
// failIfExists. A copy cut short is removed. Paths may use '\'.
BOOL CopyFile(const QString &existingFileName, const QString &newFileName, BOOL failIfExists);
