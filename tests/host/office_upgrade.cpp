// Runs the database upgrade of a host folder as the user who runs it, as the host's menu does:
//   office_upgrade HOSTFOLDER
// Prints the run's message; 0 when the upgrade succeeded, else 1.
#include "contract/exports.h"
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/guarded_application.h"
#include "platform/win/library.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("office_upgrade HOSTFOLDER\n", stderr);
        return 2;
    }
    vcl::GuardedApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    rtl::SetProgramPath(folder);
    int result = 1;
    try {
        host::LoadHostLibraries();
        host::Session::Instance().Start(folder, QStringLiteral("admin"));
        HMODULE library
            = LoadLibrary(QStringLiteral("aktualizacje\\aktualizacja_4_5_001_4_5_001_r08.dll"));
        const auto run = contract::Resolve(library, contract::upgrade::AktuExecuteDll);
        const auto state = contract::Resolve(library, contract::upgrade::ust_aktu_frame);
        if (!run || !state) {
            std::fputs("office_upgrade: no upgrade library\n", stderr);
            return 1;
        }
        result = run(0, host::Session::Instance().Connection(), nullptr, true, 0);
        std::printf("%s\n", qPrintable((*state)->komunikat));
        FreeLibrary(library);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "office_upgrade: %s\n", e.what());
        return 1;
    }
    host::Session::Instance().Stop();
    host::FreeHostLibraries();
    return result;
}
