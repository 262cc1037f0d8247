// The launcher, launcherKM: it starts the host program of its folder again for a user once the
// host that asked has ended. Both ways back in, the host's "Zaloguj ponownie" and the
// lost-connection window's "Uruchom ponownie", build its command and tell its failures here, and
// the launcher reads the same options.
#pragma once

#include "platform/rtl/language_names.h"
#include "platform/win/process.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>

namespace contract::launcher {

inline constexpr char Relogin[] = "-relogin";
inline constexpr char User[] = "-u";
inline constexpr char Language[] = "-lang";
// The host that asked, named by win::ProcessName: the launcher waits for that very process.
inline constexpr char Host[] = "-host";

// How the caller shows the user why the program will not come back: its error box.
using Tell = std::function<void(const QString &text)>;

inline QString CannotStart(const QString &language)
{
    return PolishOrEnglish(language, "Nie można uruchomić programu launcherKM.",
        "The program launcherKM cannot be started.");
}

// The command that brings the program back for `login` in `language` (as the session gives it)
// once this process has ended: an argument vector, so no folder name or login can make another
// program run. Empty when it cannot come, and the user was told why through `tell`: the launcher
// cannot be started, or nobody is known to come back for (the program would come back as the
// first administrator).
inline QStringList ReloginCommand(const QString &login, const QString &language, const Tell &tell)
{
    const QString launcher = win::HostProgramPath(QStringLiteral("launcherKM.exe"));
    if (!QFileInfo(launcher).isExecutable()) {
        tell(CannotStart(language));
        return {};
    }
    if (login.isEmpty()) {
        tell(PolishOrEnglish(language,
            "Nie można ustalić zalogowanego użytkownika: program nie zostanie uruchomiony "
            "ponownie.",
            "The logged-in user cannot be found: the program will not be started again."));
        return {};
    }
    QStringList command { launcher, QLatin1String(Relogin), QLatin1String(User), login };
    if (!language.isEmpty())
        command << QLatin1String(Language) << language;
    command << QLatin1String(Host) << win::ProcessName::Current().ToText();
    return command;
}

// Starts a command ReloginCommand gave; false, and the user told, when the launcher did not
// start.
inline bool StartRelogin(const QStringList &command, const QString &language, const Tell &tell)
{
    if (win::StartProcess(command, true) > 0)
        return true;
    tell(CannotStart(language));
    return false;
}

} // namespace contract::launcher
