/*
 * Reads the command line in one pass from left to right. Qt's options are recognised first and
 * stepped over with their values, and the host's own fill a StartOptions. The first argument that
 * cannot be used sets the error text and ends the pass, so the fields read before it stay filled
 * and the caller has to look at the error first. Whether a login, module or file exists is not
 * checked here.
 */
#include "host/startkm/options.h"

#include <QSet>

namespace host {

namespace {

// Qt's own options, which QApplication takes; those of the first list take a value.
bool IsQtOption(const QString &argument, bool *takesValue)
{
    static const QSet<QString> withValue { "-platform", "-platformpluginpath", "-platformtheme",
        "-plugin", "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session", "-display",
        "-geometry", "-style", "-stylesheet", "-name", "-title", "-visual" };
    static const QSet<QString> alone { "-reverse", "-widgetcount", "-nograb", "-dograb", "-sync" };
    // Cuts a value joined by '=': "-style=fusion" is known by its name "-style" but does not set
    // takesValue, since the whole argument is not in the list. A plain "-style" does set it, and
    // the next argument is then skipped too.
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    *takesValue = withValue.contains(argument);
    return withValue.contains(name) || alone.contains(argument);
}

} // namespace

StartOptions ParseStartOptions(const QStringList &arguments)
{
    StartOptions options;
    for (int i = 0; i < arguments.size() && options.error.isEmpty(); ++i) {
        const QString &argument = arguments[i];
        QString *value = nullptr;
        bool qtValue = false;
        if (IsQtOption(argument, &qtValue)) {
            // With the value missing at the end of the line, this only moves past the end and the
            // loop stops without an error.
            i += qtValue ? 1 : 0;
            continue;
        }
        if (argument == QLatin1String("-u") || argument == QLatin1String("--user"))
            value = &options.login;
        else if (argument == QLatin1String("--modul"))
            value = &options.module;
        else if (argument == QLatin1String("--screenshot"))
            value = &options.screenshot;
        else if (argument == QLatin1String("-relogin"))
            options.relogin = true;
        else if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            options.help = true;
        else
            options.error = QStringLiteral("unknown option '%1'").arg(argument);
        // Flags and unknown options have no value to read; after an unknown one the loop condition
        // ends the pass.
        if (!value)
            continue;
        // The next argument is taken whatever it looks like, so "-u -h" gives the login "-h". An
        // empty one is refused, and of a repeated option the last value stays.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            options.error = QStringLiteral("option '%1' needs a value").arg(argument);
        else
            *value = arguments[++i];
    }
    return options;
}

QString StartUsage()
{
    return QStringLiteral(
        "Usage: StartKM [-u LOGIN] [--modul LIBRARY] [--screenshot FILE]\n"
        "\n"
        "Starts the host on the databases of its folder (a fresh folder gets the demo).\n"
        "\n"
        "  -u, --user LOGIN     log in as LOGIN (default: the first active administrator)\n"
        "  --modul LIBRARY      open that module once the main window shows, as its menu\n"
        "                       item does (for example minrates.dll)\n"
        "  --screenshot FILE    write a PNG of the main window once shown, then exit\n"
        "  -relogin             started again by launcherKM for a new login\n"
        "  -h, --help           print this and exit\n"
        "\n"
        "Qt's own options (-platform, -style, ...) are accepted as well.\n");
}

} // namespace host
