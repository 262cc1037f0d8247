// A program that prints one list of its own through the list print, as a host of the folder
// does, with the stand-in engine that the folder holds in place of the report engine.
//   ramka_list_printer <host folder> <list name> [<login>]
// The list is "<name> 1" .. "<name> 40" under the caption "<name>". With KM_STAND_IN_BARRIER set
// (see stand_in_repengine.cpp) it also makes <prefix>.waiting once its print shows that it waits
// for another. With KM_STAND_IN_ENGINE set it prints with the stand-in engine of that path, in a
// folder whose own engine is the real one. With a login it works in the host's session of the
// folder for that user, in the user's words. It writes the data file its engine read to stdout,
// and the text of each message the print showed (answered at once) to stderr; exit code 0 when
// the engine was called.
#include "ramka/list_print_run.h"

#include "tests/ramka/stand_in_repengine.h"

#include "funkcje/progress_unit.h"
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/guarded_application.h"
#include "platform/vcl/modal.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/win/library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sqlite3.h>

namespace {

class Grid : public TDBGridColumnsOwner
{
public:
    explicit Grid(TDataSet *dataSet)
        : m_dataSet(dataSet)
    { }
    TDataSet *DataSet() const override { return m_dataSet; }
    void ColumnsChanged() override { }

private:
    TDataSet *m_dataSet;
};

bool progressShows()
{
    for (int i = 0; i < Application->ComponentCount(); ++i)
        if (auto *f = qobject_cast<TNewProgressForm *>(Application->Components(i)))
            if (f->Showing())
                return true;
    return false;
}

// The message box showing now, if one does.
TMessageForm *messageShown()
{
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto *box = qobject_cast<TMessageForm *>(Screen->Forms(i)); box && box->Showing())
            return box;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::GuardedApplication app(argc, argv);
    rtl::takeOverQueuedCalls(&app);
    // Its windows wait for nobody, as a host's on a desktop would.
    vcl::modal::SetScripted(false);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    rtl::SetProgramPath(folder);
    try {
        host::LoadHostLibraries();
    } catch (const vcl::Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message));
        return 3;
    }
    if (argc == 4) {
        try {
            host::Session::Instance().Start(folder, QString::fromLocal8Bit(argv[3]));
        } catch (const vcl::Exception &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message));
            return 3;
        }
    }
    const QString standIn = qEnvironmentVariable("KM_STAND_IN_ENGINE");
    HINSTANCE__ *engine = nullptr;
    if (standIn.isEmpty()) {
        engine = host::LoadHostLibrary(QStringLiteral("repengine.dll"));
    } else if ((engine = LoadLibrary(standIn))) {
        // Found as the folder's engine, as the host's loader registers it.
        host::Session::Instance().RegisterLoadedLibrary(
            rtl::HostPath(QStringLiteral("repengine.dll")), engine);
    }
    auto lastCall = engine
        ? reinterpret_cast<StandInLastCallFn>(GetProcAddress(engine, "stand_in_last_call"))
        : nullptr;
    if (!lastCall)
        return 4;

    // The list's rows, in a database of the program's own.
    QTemporaryDir dir;
    for (const char *db : { "KolmarMDF", "KolmarKONFIG" }) {
        sqlite3 *h = nullptr;
        sqlite3_open(QDir(dir.path())
                         .filePath(QString::fromLatin1(db) + QStringLiteral(".db"))
                         .toUtf8()
                         .constData(),
            &h);
        sqlite3_close(h);
    }
    TADOConnection connection(nullptr);
    connection.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=") + dir.path()
        + QStringLiteral(";Initial Catalog=KolmarMDF"));
    connection.Open();
    connection.Execute(QStringLiteral("create table lista (nazwa nvarchar(40))"));
    for (int i = 1; i <= 40; ++i)
        connection.Execute(QStringLiteral("insert into lista values ('%1 %2')").arg(name).arg(i));
    TADOQuery list(nullptr);
    list.SetConnection(&connection);
    list.SQL()->SetText(QStringLiteral("select nazwa from lista"));
    list.Open();
    Grid grid(&list);
    TDBGridColumns columns(&grid);
    TColumn *column = columns.Add();
    column->SetFieldName(QStringLiteral("nazwa"));
    column->Title()->SetCaption(name);
    column->SetWidth(200);

    const QString barrier = qEnvironmentVariable("KM_STAND_IN_BARRIER");
    QTimer watch;
    if (!barrier.isEmpty()) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (progressShows()) {
                QFile(barrier + QStringLiteral(".waiting")).open(QIODevice::WriteOnly);
                watch.stop();
            }
        });
        watch.start(5);
    }

    // A message of the print is read and answered, as a user would.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (TMessageForm *box = messageShown()) {
            std::fprintf(stderr, "%s\n", qPrintable(box->Message()->Caption()));
            box->SetModalResult(mrOk);
        }
    });
    answer.start(5);

    ramka::ListPrintRequest print;
    print.columns = &columns;
    print.dataSet = &list;
    print.params.title = name;
    ramka::runListPrint(print);

    const StandInEngineCall *call = lastCall();
    std::fwrite(call->dataFile.constData(), 1, size_t(call->dataFile.size()), stdout);
    return call->calls == 1 ? 0 : 1;
}
