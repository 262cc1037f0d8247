// StartKM: the host program. Prepares the databases of its folder, loads and holds its
// libraries, logs the user in and shows the main window.
//   StartKM [-u LOGIN] [-relogin] [--modul LIBRARY] [--screenshot FILE]
// With --modul it opens that module library's window as its menu would, once shown; with
// --screenshot it writes a PNG of the main window once it is shown, and exits.
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "host/db/hostdb.h"
#include "host/startkm/main_form.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <cstdio>

namespace {

struct Options
{
    QString login;
    QString screenshot;
    QString module;
};

Options ParseArguments(const QStringList &args)
{
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        if ((args[i] == QLatin1String("-u") || args[i] == QLatin1String("--user"))
            && i + 1 < args.size())
            options.login = args[++i];
        else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
            options.screenshot = args[++i];
        else if (args[i] == QLatin1String("--modul") && i + 1 < args.size())
            options.module = args[++i];
    }
    return options;
}

void ReportStartFailure(const QString &text, bool quiet)
{
    std::fprintf(stderr, "StartKM: %s\n", qPrintable(text));
    if (!quiet)
        Application->MessageBox(text, QStringLiteral("Kolmar"), MB_ICONERROR);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const Options options = ParseArguments(app.arguments());
    const bool quiet = !options.screenshot.isEmpty();
    Application->SetTitle(QStringLiteral("Kolmar"));

    try {
        hostdb::PrepareDatabases(rtl::ProgramPath());
        host::LoadHostLibraries();
        host::Session::Instance().Start(rtl::ProgramPath(), options.login);
    } catch (const std::exception &e) {
        ReportStartFailure(QString::fromUtf8(e.what()), quiet);
        return 1;
    }

    auto *form = vcl::Create<host::THostMainForm>(Application);
    Application->SetMainForm(form);
    form->SetWindowState(wsMaximized);
    form->Show();
    form->StartReportLibraries();
    if (!options.module.isEmpty())
        form->OpenModule(options.module);

    int result = 0;
    if (!options.screenshot.isEmpty()) {
        Application->ProcessMessages();
        const QImage shot = form->Widget()->window()->grab().toImage();
        if (shot.isNull() || !shot.save(options.screenshot, "PNG")) {
            std::fprintf(stderr, "StartKM: cannot write %s\n", qPrintable(options.screenshot));
            result = 1;
        }
    } else {
        Application->Run();
    }
    vcl::Free(form);
    host::Session::Instance().Stop();
    host::FreeHostLibraries();
    return result;
}
