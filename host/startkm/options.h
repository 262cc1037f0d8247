// The host program's command line.
#pragma once

#include <QString>
#include <QStringList>

namespace host {

struct StartOptions
{
    QString login;      // -u, --user
    bool relogin = false; // -relogin: started again by the launcher for a new login
    QString module;     // --modul
    QString screenshot; // --screenshot
    bool help = false;  // -h, --help
    QString error;      // why the command line was refused; empty when it was not
};

// Reads the arguments after the program's name (Qt's own options already taken out).
StartOptions ParseStartOptions(const QStringList &arguments);

// What the program accepts, as --help prints it.
QString StartUsage();

} // namespace host
