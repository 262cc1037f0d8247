// A description of every window on screen, for the end-to-end tests that drive the host on a
// real desktop: the windows, the host's child windows, the open menus and every text a user
// can read, with where it stands on the screen.
#pragma once

#include <QJsonObject>
#include <QString>

namespace host {

// The windows as they stand now.
QJsonObject DescribeWindows();

// When `file` is not empty, SIGUSR1 makes the host write DescribeWindows() to it (a whole file
// at once, with a count that grows with every request), also while a modal window runs.
void InstallWindowDump(const QString &file);

} // namespace host
