// Saves through the host's session as the user who runs it, as a window's save does, into both
// databases of a host folder, logs a line "office_save VALUE" in the folder's debug.log, and says
// how the files SQLite keeps beside the databases meanwhile are made:
//   office_save HOSTFOLDER LOGIN VALUE
// Prints "<file> <mode> <group id>" for each -wal and -shm present while the session is open; 0
// when both rows landed, else the error on standard error and 1.
//   office_save HOSTFOLDER LOGIN --hold
// Starts the session without writing, prints "held" and keeps the databases open until its
// standard input ends, as a host left open does.
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/debug_log.h"
#include "platform/vcl/guarded_application.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("office_save HOSTFOLDER LOGIN VALUE\n", stderr);
        return 2;
    }
    vcl::GuardedApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString value = QString::fromLocal8Bit(argv[3]);
    rtl::SetProgramPath(folder);
    try {
        host::LoadHostLibraries();
        host::Session::Instance().Start(folder, QString::fromLocal8Bit(argv[2]));
        TADOConnection *baza = host::Session::Instance().Connection();
        if (value == QLatin1String("--hold")) {
            std::puts("held");
            std::fflush(stdout);
            while (std::getchar() != EOF) { }
            host::Session::Instance().Stop();
            host::FreeHostLibraries();
            return 0;
        }
        baza->Execute(QStringLiteral("insert into ustawienia (co, kod, wartosc)"
                                     " values ('biuro', 'ALL', '%1')")
                          .arg(value));
        baza->Execute(QStringLiteral("insert into [KolmarKONFIG]..zmienne"
                                     " (modul, nazwa, typ, wartosc) values ('ALL', 'biuro_%1',"
                                     " 'text', '%1')")
                          .arg(value));
        for (const char *name : { "KolmarMDF.db-wal", "KolmarMDF.db-shm", "KolmarKONFIG.db-wal",
                 "KolmarKONFIG.db-shm" }) {
            struct stat st;
            const QString path
                = QDir(folder).filePath(QStringLiteral("baza/") + QString::fromLatin1(name));
            if (::stat(QFile::encodeName(path).constData(), &st) == 0)
                std::printf("%s %o %u\n", name, unsigned(st.st_mode & 07777), unsigned(st.st_gid));
        }
        vcl::WriteDebugLog(QStringLiteral(__FILE__), QStringLiteral("main"), __LINE__,
            QStringLiteral("office_save ") + value);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "office_save: %s\n", e.what());
        return 1;
    }
    host::Session::Instance().Stop();
    host::FreeHostLibraries();
    return 0;
}
