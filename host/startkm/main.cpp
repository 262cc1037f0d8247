// StartKM: the host program. Prepares the databases of its folder, loads and holds its
// libraries, logs the user in and shows the main window.
// StartKM --help says what it accepts; anything else is refused.
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "host/db/hostdb.h"
#include "host/startkm/database_wait.h"
#include "host/startkm/main_form.h"
#include "host/startkm/options.h"
#include "host/startkm/program_folder.h"
#include "host/startkm/user_language.h"
#include "host/startkm/window_dump.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/guarded_application.h"

#include <QScreen>
#include <QWidget>
#include <cstdio>

namespace {

void ReportStartFailure(const QString &text, bool quiet)
{
    std::fprintf(stderr, "StartKM: %s\n", qPrintable(text));
    if (!quiet)
        Application->MessageBox(text, QStringLiteral("Kolmar"), MB_ICONERROR);
}

// Prepares the folder's databases; false (the user told) when they cannot be had.
bool PrepareDatabases(const QString &login, bool quiet)
{
    // A database another program holds is waited for, with a window after a moment; a start
    // without windows waits as long as the database layer does.
    host::DatabaseWait wait(rtl::ProgramPath(), login);
    try {
        hostdb::PrepareDatabases(rtl::ProgramPath(),
            quiet ? hostdb::BusyWait()
                  : hostdb::BusyWait([&wait](int waitedMs) { return wait(waitedMs); }));
        return true;
    } catch (const hostdb::Error &e) {
        const QString text = host::StartFailureText(e, rtl::ProgramPath(), login);
        // The user who gave up knows why the program ends.
        if (wait.GivenUp())
            std::fprintf(stderr, "StartKM: %s\n", qPrintable(text));
        else
            ReportStartFailure(text, quiet);
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Read before Qt starts: help and a refused command line need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const host::StartOptions options = host::ParseStartOptions(arguments);
    if (options.help) {
        std::fputs(qPrintable(host::StartUsage()), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "StartKM: %s\n\n%s", qPrintable(options.error),
            qPrintable(host::StartUsage()));
        return 2;
    }
    vcl::GuardedApplication app(argc, argv);
    host::InstallWindowDump(qEnvironmentVariable("KM_WINDOW_DUMP"));
    const bool quiet = !options.screenshot.isEmpty();
    Application->SetTitle(QStringLiteral("Kolmar"));

    // Programs another user could have replaced are not run, whatever they would do.
    const QString unsafe = host::ProgramFolderRefusal(rtl::ProgramPath(), options.login);
    if (!unsafe.isEmpty()) {
        ReportStartFailure(unsafe, quiet);
        return 1;
    }
    if (!PrepareDatabases(options.login, quiet))
        return 1;
    try {
        host::LoadHostLibraries();
        host::Session::Instance().Start(rtl::ProgramPath(), options.login);
        host::UseUserLanguage(host::Session::Instance().LanguageKey());
    } catch (const std::exception &e) {
        ReportStartFailure(QString::fromUtf8(e.what()), quiet);
        return 1;
    }

    auto *form = vcl::Create<host::THostMainForm>(Application);
    Application->SetMainForm(form);
    form->SetWindowState(wsMaximized);
    form->Show();
    // The libraries' entry points run before the event loop does: what they let out is shown
    // as the loop would show it, and the host goes on.
    try {
        form->StartReportLibraries();
        if (!options.module.isEmpty())
            form->OpenModule(options.module);
    } catch (...) {
        Application->HandleException(form);
    }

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
    // The windows the modules left open go while the main window, the session and the
    // libraries they report to are still there.
    form->FreeChildWindows();
    Application->ProcessMessages();
    vcl::Free(form);
    host::Session::Instance().Stop();
    host::FreeHostLibraries();
    return result;
}
