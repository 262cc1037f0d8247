// Opening a file, a folder or an address with the program the desktop has for it, or a file
// with a program the user chose. The desktop's opener stays silent when the file is gone or no
// program takes it, so the user is told then, in a warning box that names what did not open.
#pragma once

#include "platform/win/wintypes.h"

#include <QString>

class TWinControl;

namespace funkcje {

// Location: the folder a file lies in, shown in the desktop's file manager with the file
// selected where it is there.
enum class Opened { File, Folder, Address, Location };

struct Telling
{
    // The window the box belongs to; none: the application's.
    TWinControl *owner = nullptr;
    // Added to the box's type (MB_TOPMOST keeps it above a window that stays on top).
    UINT boxFlags = 0;
    // Said instead of the usual text when no program opens it.
    QString nothingOpensIt;
};

// `path` as the desktop takes it (native separators). Returns at once; the box about a program
// that did not take it comes when the desktop says so.
void OpenOnDesktop(Opened what, const QString &path, const Telling &telling = {});
// Opens the file with `program`; a program that does not start is told as one that does not
// open it.
void OpenWithProgram(const QString &program, const QString &path, const Telling &telling = {});

} // namespace funkcje
