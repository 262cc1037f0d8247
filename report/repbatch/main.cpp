// repbatch: renders one report job into a file for the report engine, in a process of its own.
//   repbatch <caption>
// Its hidden window takes the caption; the engine finds it, sends the job as one WM_COPYDATA and
// learns from the answer whether the file was written. Exit code 0 when it was, 1 when not.
#include "funkcje/host_library.h"
#include "platform/vcl/guarded_application.h"
#include "platform/win/library.h"
#include "report/repbatch/form27.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '\0') {
        // Nobody could find a window without a caption: waiting for a job would be forever.
        std::fputs("usage: repbatch <window caption>\n", stderr);
        return 2;
    }
    // Nothing is ever shown: the program needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::GuardedApplication aplikacja(argc, argv);
    // An engine that ends before its job came will send none.
    // An older engine gives its id alone: named here as it runs now (one that has ended keeps
    // only its id, which names no living process).
    const QString zlecajacy = qEnvironmentVariable(ZmiennaZlecajacego);
    win::ProcessName nadawca = win::ProcessName::FromText(zlecajacy);
    if (const qint64 id = zlecajacy.toLongLong(); nadawca.IsEmpty() && id > 0) {
        nadawca = win::ProcessName::Of(id);
        nadawca.pid = id;
    }
    const StrazNadawcy straz(nadawca);
    // The database's procedures stand in for the server's own: loading their library registers
    // them on every connection of the process. Without it no report reads its data.
    if (!LoadLibrary(funkcje::programFolder() + QStringLiteral("km_db.dll"))) {
        std::fputs("repbatch: the database library km_db is missing\n", stderr);
        return 1;
    }
    int kod = 1;
    try {
        auto *forma = vcl::Create<TForm27>(Application, QString::fromLocal8Bit(argv[1]));
        Application->SetMainForm(forma);
        forma->PrzejmijOknaModalne();
        while (!Application->Terminated())
            QApplication::exec();
        kod = forma->KodWyjscia();
        vcl::Free(forma);
    } catch (const vcl::Exception &e) {
        std::fprintf(stderr, "repbatch: %s\n", qPrintable(e.Message));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "repbatch: %s\n", e.what());
    }
    return kod;
}
