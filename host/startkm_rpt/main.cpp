// StartKM_rpt: the report process the report queue starts for one job.
//   StartKM_rpt <window title> [the host's own arguments]
// Its window can be found at once (it shows only when asked); it logs in as the host did meanwhile
// and runs its job (1227) through the report engine. A process that cannot start fails its job
// with the reason.
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "host/startkm/options.h"
#include "host/startkm/program_folder.h"
#include "host/startkm/program_icon.h"
#include "host/startkm/user_language.h"
#include "host/startkm/window_dump.h"
#include "host/startkm_rpt/report_process.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/guarded_application.h"
#include "platform/win/ipc.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString tytul = arguments.value(0);
    if (!tytul.startsWith(QLatin1String("RunCrystal."))) {
        std::fputs("usage: StartKM_rpt RunCrystal.<tick>_<id_rc> [host arguments]\n", stderr);
        return 2;
    }
    const host::StartOptions options = host::ParseStartOptions(arguments.mid(1));
    vcl::GuardedApplication app(argc, argv);
    Application->SetTitle(QStringLiteral("Kolmar"));
    // Its windows (the files it made, its questions) are the program's, as the host's are.
    QApplication::setWindowIcon(host::ProgramIcon());
    // The window comes first: the queue finds it and posts the job while this process loads its
    // libraries and logs in, and the job waits for them among the window's messages.
    auto *form = vcl::Create<TRaportForm>(Application, tytul);
    Application->SetMainForm(form);
    // Its windows are described beside the host's, for the end-to-end tests.
    const QString opis = qEnvironmentVariable("KM_WINDOW_DUMP");
    if (!opis.isEmpty())
        host::InstallWindowDump(
            opis + QStringLiteral(".%1").arg(QCoreApplication::applicationPid()));
    bool gotowy = false;
    try {
        // Programs another user could have replaced are not run, whatever they would do.
        const QString unsafe = host::ProgramFolderRefusal(rtl::ProgramPath(), options.login);
        if (!unsafe.isEmpty())
            throw vcl::Exception(unsafe);
        host::LoadHostLibraries();
        // The report engine runs the job, held as the host program holds it.
        if (!host::LoadHostLibrary(QStringLiteral("repengine.dll")))
            throw vcl::Exception(QStringLiteral("the report engine repengine is missing"));
        host::Session::Instance().Start(rtl::ProgramPath(), options.login);
        // The reports and dialogs of a job speak the user's language, as the host does.
        host::UseUserLanguage(host::Session::Instance().LanguageKey());
        gotowy = true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "StartKM_rpt: %s\n", e.what());
        // The queue learns why its job cannot run, instead of waiting for it.
        form->NieMoznaUruchomic(QString::fromUtf8(e.what()));
    }
    // The window stays hidden: it takes the queue's messages, and shows only once the queue's
    // preview window holds it. The process ends when the form says so, not with a last window.
    app.setQuitOnLastWindowClosed(false);
    if (!Application->Terminated())
        QApplication::exec();
    if (form->WynikiWyslane()) {
        // An export job left nothing behind in this process that anyone outside it sees but its
        // window's socket: that is closed, the rest ends with the process instead of being taken
        // apart first. The database's connections too: no transaction is open, and the system
        // lets go of their locks. The queue's next job is waiting meanwhile. The job's lines
        // that wait for debug.log (another program holds it) stay beside it.
        win::SetWindowFindable(reinterpret_cast<HWND>(form->Handle()), false);
        Application->RunEndSteps();
        std::fflush(nullptr);
        std::_Exit(gotowy ? 0 : 1);
    }
    vcl::Free(form);
    host::Session::Instance().Stop();
    host::FreeHostLibraries();
    return gotowy ? 0 : 1;
}
