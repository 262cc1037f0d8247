// This test program carries the report process's internal name: run from the host folder it is
// the report process, and its engine (the host folder's repengine) treats it as one.
#include "host/core/libraries.h"
#include "host/db/hostdb.h"
#include "host/startkm_rpt/report_process.h"
#include "report/repqueue/queue_messages.h"

#include "platform/ado/procedures.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/modal.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "tests/report/repengine/engine_error_cases.h"
#include "tests/report/repengine/report_fixture.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/office_users.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace repqueue;

namespace {

class ReportProcessJob : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // The program as the host folder holds it, so that it is known as the report process.
        ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), Application->ExeName()));
        ASSERT_NE(host::LoadHostLibrary(u"repengine.dll"_s), nullptr);
        reply = win::CreateWindowHandle(u"TQueue"_s, [this](HWND, UINT msg, WPARAM w, LPARAM l) {
            if (msg == WM_COPYDATA) {
                QString text;
                int target = 0;
                const auto *block = reinterpret_cast<const COPYDATASTRUCT *>(l);
                if (w == WM_RAPORT_ZAMKNIJ && RekordLoguBloku(block, &text, &target))
                    logs << text;
            } else if (msg == WM_RAPORT_KONIEC) {
                ended = { int(w), int(l) };
            }
            return LRESULT(0);
        });
    }
    void TearDown() override
    {
        win::ReleaseWindowHandle(reply);
        HostFixture::TearDown();
    }

    int Insert(const QString &attributes)
    {
        return km::test::queue::InsertJob(Baza(),
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report AktywnaFirma=\"1\" "
            "Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" Tytul=\"Próba\" %1/>"
            "<Params><Param name=\"@kto\" value=\"Zażółć\" FieldType=\"1\"/></Params>"_s.arg(
                attributes),
            u"PC.1"_s);
    }

    QString DebugLog() const { return host.DebugLog(); }

    HWND reply = nullptr;
    QStringList logs;
    std::pair<int, int> ended { -1, -1 };
};

} // namespace

// A report the component cannot generate fails its job at once, whether the job exports or
// previews it: nobody is there to read a box, so none shows; the queue hears the cause in the
// user's words, debug.log keeps the component's own, and a query past its time limit ends the
// job once that limit has passed, not after its query ran a second time.
TEST_F(ReportProcessJob, AReportTheComponentCannotGenerateFailsItsJobWithoutABox)
{
    const struct
    {
        const char *route;
        const char *attributes;
    } routes[] = {
        { "CSV", "PrintOrExport=\"1\" Format=\"2\" NazwaPliku=\"b.csv\"" },
        { "PDF", "PrintOrExport=\"1\" Format=\"0\" NazwaPliku=\"b.pdf\"" },
        { "preview", "PrintOrExport=\"0\"" },
    };
    for (const repengine::test::EngineErrorCase &c : repengine::test::engineErrorCases()) {
        repengine::test::writeReport(
            host, QString::fromLatin1(c.file), repengine::test::countingRuns(c.definition));
        for (const auto &r : routes) {
            SCOPED_TRACE(std::string(c.what) + ", " + r.route);
            Baza()->Execute(u"delete from dummy where kto = 'Zażółć'"_s);
            repengine::test::stageEngineErrorRows(Baza(), u"Zażółć"_s, c.rows);
            const int id = Insert(
                u"ReportName=\"%1\" %2"_s.arg(QLatin1String(c.file), QLatin1String(r.attributes)));
            auto *form = vcl::Create<TRaportForm>(Application, u"RunCrystal.9_%1"_s.arg(id));
            Application->SetMainForm(form);
            vcl::modal::ClearHistory();
            logs.clear();
            repengine::test::queryRuns() = 0;
            // The clock moves a second at every look: only a statement that runs long sees its
            // time limit pass.
            int64_t now = 0;
            const auto previousTick = rtl::hooks::setTickCount(
                [&now, slow = c.slow]() -> int64_t { return slow ? now += 1000 : now; });
            const bool done = form->WykonajZadanie(id, reply);
            rtl::hooks::setTickCount(previousTick);
            Application->SetMainForm(nullptr);
            vcl::Free(form);

            EXPECT_FALSE(done);
            EXPECT_EQ(ended, std::make_pair(0, id));
            EXPECT_TRUE(vcl::modal::History().empty())
                << vcl::modal::History().front().Text.toStdString();
            ASSERT_FALSE(logs.isEmpty());
            EXPECT_EQ(logs.last().toStdString(), c.said.toStdString());
            EXPECT_EQ(repengine::test::loggedTimes(DebugLog(), c), 1) << DebugLog().toStdString();
            // A failed run ends the job: its query is not run again.
            EXPECT_EQ(repengine::test::queryRuns(), c.queryRuns);
            QFile::remove(host.FilePath(u"debug.log"_s));
        }
    }
}

// What the component refuses outside its report's run is told the same way: the queue hears it
// in the user's words, debug.log keeps the component's own in one line. A file in the job's way
// (a folder under its name, as a full disk or a folder without the right to write is met) is
// told by its name; a parameter the component refuses for want of memory or resources is a
// report that could not be generated, never the component's English.
TEST_F(ReportProcessJob, AJobTheComponentRefusesIsToldInTheUsersWordsAndLoggedOnce)
{
    repengine::test::writeReport(host, u"ODMOWA.rpt"_s,
        repengine::test::engineErrorReport("select str1 from dummy where kto = {?@kto}"));
    repengine::test::stageEngineErrorRows(Baza(), u"Zażółć"_s, 2);
    const QString folder = TRaportForm::KatalogWynikow();
    const QString generowanie = PobierzTekstZasobu(u"Resstrings_IDS_raport_blad_generowania"_s);
    const auto wayOf = [&](const QString &name) {
        EXPECT_TRUE(QDir().mkpath(folder + u'/' + name));
        return TekstZParametrami(u"Resstrings_IDS_raport_nie_zapisano_pliku"_s,
            rtl::NativePath(folder + u'/' + name), nullptr);
    };
    const struct
    {
        const char *what;
        const char *attributes;
        int injectError; // into SetCurrentValue
        QString said;
        const char *logged;
    } cases[] = {
        { "a folder in the CSV's way", "Format=\"2\" NazwaPliku=\"w.csv\"", 0, wayOf(u"w.csv"_s),
            "brak prawa zapisu w folderze lub do pliku" },
        { "a folder in the PDF's way", "Format=\"0\" NazwaPliku=\"w.pdf\"", 0, wayOf(u"w.pdf"_s),
            "brak prawa zapisu w folderze lub do pliku" },
        { "a parameter refused for resources", "Format=\"2\" NazwaPliku=\"p.csv\"",
            crpeOutOfResources, generowanie, "Injected error in SetCurrentValue." },
        { "a parameter refused for memory", "Format=\"2\" NazwaPliku=\"p.csv\"",
            crpeNotEnoughMemory, generowanie, "Injected error in SetCurrentValue." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(host.FilePath(u"debug.log"_s));
        const int id = Insert(
            u"ReportName=\"ODMOWA.rpt\" PrintOrExport=\"1\" %1"_s.arg(QLatin1String(c.attributes)));
        auto *form = vcl::Create<TRaportForm>(Application, u"RunCrystal.10_%1"_s.arg(id));
        Application->SetMainForm(form);
        if (c.injectError)
            TCrpe::InjectError(u"SetCurrentValue"_s, c.injectError);
        logs.clear();
        EXPECT_FALSE(form->WykonajZadanie(id, reply));
        TCrpe::ClearInjectedErrors();
        Application->SetMainForm(nullptr);
        vcl::Free(form);

        EXPECT_EQ(ended, std::make_pair(0, id));
        ASSERT_FALSE(logs.isEmpty());
        EXPECT_EQ(logs.last().toStdString(), c.said.toStdString());
        EXPECT_EQ(DebugLog().count(QLatin1String(c.logged)), 1) << DebugLog().toStdString();
    }
}

// Every failed job leaves one line in debug.log, naming the file it failed at and why: the
// line's words are what an operator reads there. No data, out of memory, a locked database, a
// file not written, a time limit and an error's own words each reach it from the job's cause.
TEST_F(ReportProcessJob, EveryFailedJobLeavesOneLineNamingItsFileAndWhy)
{
    repengine::test::writeReport(host, u"TEST_Q.rpt"_s,
        R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><param name="@kto" left="0" top="0" width="5000" height="300"/></section></report>)");
    repengine::test::writeReport(host, u"TEST_PUSTY.rpt"_s,
        repengine::test::engineErrorReport("select str1 from dummy where kto = 'nikt'"));
    // Long enough a query to pass its time limit on a clock that moves a second at every look.
    repengine::test::writeReport(host, u"TEST_WOLNY.rpt"_s,
        repengine::test::engineErrorReport(
            "select str1 from dummy where kto = {?@kto} order by str1 desc"));
    repengine::test::stageEngineErrorRows(Baza(), u"Zażółć"_s, 20000);
    const km::test::ModalResponder anyMessage(
        QStringLiteral("*"), [](vcl::modal::Window &w) { w.Close(mrOk); });
    const QString results = TRaportForm::KatalogWynikow();

    // A job of the report process, rendered here (CSV); `during` runs while it runs, `before`
    // once it waits in the queue.
    const auto job = [&](const QString &attributes, const std::function<void()> &during = {},
                         const std::function<void()> &before = {}) {
        const int id = Insert(attributes);
        if (before)
            before();
        auto *form
            = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.9_%1").arg(id));
        if (during)
            QMetaObject::invokeMethod(QCoreApplication::instance(), during, Qt::QueuedConnection);
        EXPECT_FALSE(form->WykonajZadanie(id, reply));
        vcl::Free(form);
    };
    const QString gone = results + QStringLiteral("/nie_ma");
    const struct
    {
        const char *what;
        std::function<void()> fail;
        QStringList words; // all in the one line
    } cases[] = {
        { "the report process: no report file",
            [&] {
                job(QStringLiteral("ReportName=\"BRAK.rpt\" PrintOrExport=\"1\" Format=\"2\""));
            },
            { QStringLiteral("BRAK.rpt"), QStringLiteral("Cannot open report") } },
        { "the report process: no data",
            [&] {
                job(QStringLiteral("ReportName=\"TEST_PUSTY.rpt\" PrintOrExport=\"1\" Format=\"2\" "
                                   "NazwaPliku=\"p.csv\""));
            },
            { QStringLiteral("TEST_PUSTY.rpt"), QStringLiteral("NO_DATA") } },
        { "the report process: the results folder gone",
            [&] {
                job(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" Format=\"2\" "
                                   "NazwaPliku=\"nie_ma/x.csv\""));
            },
            { QStringLiteral("TEST_Q.rpt"), gone + QStringLiteral("/x.csv"),
                QStringLiteral("nie istnieje") } },
        { "the report process: a handler's error",
            [&] {
                job(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" Format=\"2\" "
                                   "NazwaPliku=\"h.csv\""),
                    [] { throw vcl::Exception(QStringLiteral("Błąd obsługi zdarzenia")); });
            },
            { QStringLiteral("TEST_Q.rpt"), QStringLiteral("Błąd obsługi zdarzenia") } },
        { "the report process: a time limit",
            [&] {
                int64_t now = 0;
                const auto previous
                    = rtl::hooks::setTickCount([&now]() -> int64_t { return now += 1000; });
                job(QStringLiteral("ReportName=\"TEST_WOLNY.rpt\" PrintOrExport=\"1\" "
                                   "Format=\"2\" NazwaPliku=\"t.csv\""));
                rtl::hooks::setTickCount(previous);
            },
            { QStringLiteral("TEST_WOLNY.rpt"), QStringLiteral("Query timeout expired") } },
        { "the report process: out of memory",
            [&] {
                TCrpe::InjectError(QStringLiteral("SetCurrentValue"), crpeNotEnoughMemory);
                job(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" Format=\"2\" "
                                   "NazwaPliku=\"m.csv\""));
                TCrpe::ClearInjectedErrors();
            },
            { QStringLiteral("TEST_Q.rpt"), QStringLiteral("Injected error in SetCurrentValue") } },
        { "the report process: a database another program holds locked",
            [&] {
                sqlite3 *other = nullptr;
                ASSERT_EQ(
                    sqlite3_open(
                        QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
                    SQLITE_OK);
                const auto closeOther = qScopeGuard([&] {
                    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
                    sqlite3_close(other);
                });
                // The lock is waited out without the time passing.
                const auto previous = rtl::hooks::setSleep([](unsigned) {});
                job(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" Format=\"2\" "
                                   "NazwaPliku=\"z.csv\""),
                    {}, [&] { sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr); });
                rtl::hooks::setSleep(previous);
            },
            { QStringLiteral("TEST_Q.rpt"), QStringLiteral("database is locked") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(host.FilePath(QStringLiteral("debug.log")));
        c.fail();
        const QStringList lines = DebugLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 1) << DebugLog().toStdString();
        for (const QString &word : c.words)
            EXPECT_TRUE(lines.value(0).contains(word))
                << word.toStdString() << " in " << lines.value(0).toStdString();
    }
}

namespace {

// Set for the run of the test below as the office's second user: the temporary folder whose
// Discora the first user made.
constexpr char OthersTemp[] = "KM_TEST_OTHERS_TEMP";

} // namespace

// A job whose temporary copy of its report cannot be written fails naming the folder and the
// system's reason, in the queue's row and in its one line of debug.log; a report that is not
// there is named as the job asked for it, never by a copy. Run as a user too (below), where the
// folder is another user's.
TEST_F(ReportProcessJob, AJobNamesTheFolderItsCopyCannotGoToAndTheReportItAskedFor)
{
    repengine::test::writeReport(host, u"TEST_Q.rpt"_s,
        R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><param name="@kto" left="0" top="0" width="5000" height="300"/></section></report>)");
    const QString own = qEnvironmentVariable("TEMP");
    const auto cannotWrite = [](const QString &folder, int error) {
        return TekstZParametrami(u"Resstrings_IDS_raport_katalog_tymczasowy"_s,
            rtl::NativePath(folder), qt_error_string(error), nullptr);
    };
    const QString missing = host.FilePath(u"nie_ma/tmp"_s);
    struct Case
    {
        QString what;
        QString temp;
        QString report;
        QString said; // the queue's row
        QStringList words; // all in debug.log's one line
        QString absent; // nowhere in it
    };
    std::vector<Case> cases {
        { u"a temporary folder that cannot be made"_s, missing, u"TEST_Q.rpt"_s,
            cannotWrite(missing + u"/Discora"_s, ENOENT),
            { u"TEST_Q.rpt"_s, missing + u"/Discora"_s, qt_error_string(ENOENT) }, u"Error:"_s },
        { u"a report that is not there"_s, own, u"BRAK.rpt"_s,
            TekstZParametrami(
                u"Resstrings_IDS_raport_brak_pliku_raportu"_s, u"BRAK.rpt"_s, nullptr),
            { u"Raporty\\BRAK.rpt"_s, u"Cannot open report"_s }, u"BRAK0.rpt"_s },
    };
    const QString others = qEnvironmentVariable(OthersTemp);
    if (!others.isEmpty()) {
        const QString owner = QFileInfo(others + u"/Discora"_s).owner();
        cases.push_back({ u"another user's temporary folder"_s, others, u"TEST_Q.rpt"_s,
            TekstZParametrami(u"Resstrings_IDS_raport_katalog_tymczasowy"_s,
                rtl::NativePath(others + u"/Discora"_s),
                u"it belongs to user %1; no private folder could be made beside it: %2"_s.arg(
                    owner, qt_error_string(EACCES)),
                nullptr),
            { u"TEST_Q.rpt"_s, others + u"/Discora"_s, owner, qt_error_string(EACCES) },
            u"Error:"_s });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        QFile::remove(host.FilePath(u"debug.log"_s));
        setenv("TEMP", QFile::encodeName(c.temp).constData(), 1);
        const int id
            = Insert(u"ReportName=\"%1\" PrintOrExport=\"1\" Format=\"2\""_s.arg(c.report));
        auto *form = vcl::Create<TRaportForm>(Application, u"RunCrystal.11_%1"_s.arg(id));
        Application->SetMainForm(form);
        logs.clear();
        EXPECT_FALSE(form->WykonajZadanie(id, reply));
        Application->SetMainForm(nullptr);
        vcl::Free(form);
        setenv("TEMP", QFile::encodeName(own).constData(), 1);

        EXPECT_EQ(ended, std::make_pair(0, id));
        ASSERT_FALSE(logs.isEmpty());
        EXPECT_EQ(logs.last().toStdString(), c.said.toStdString());
        const QStringList lines = host.DebugLogLines();
        ASSERT_EQ(lines.size(), 1) << DebugLog().toStdString();
        for (const QString &word : c.words)
            EXPECT_TRUE(lines.first().contains(word))
                << word.toStdString() << " in " << lines.first().toStdString();
        EXPECT_FALSE(lines.first().contains(c.absent)) << lines.first().toStdString();
    }
}

// The same jobs of the office's second user, whose temporary folder holds the Discora the first
// user made there, in a folder where the second may make none of its own: the copy goes nowhere,
// and the folder and its owner are named.
TEST(ReportProcessOfOfficeUser, AJobNamesAnotherUsersTemporaryFolderItCannotWrite)
{
    km::test::OfficeUsers office;
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString discora = shared.path() + u"/Discora"_s;
    const auto made = office.Run(office.First(), u"/bin/mkdir"_s, { discora });
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    const auto run = office.Run(office.Second(), QCoreApplication::applicationFilePath(),
        { u"--gtest_filter=ReportProcessJob.AJobNamesTheFolderItsCopyCannotGoToAndTheReportItAskedFor"_s },
        { QString::fromLatin1(OthersTemp) + u'=' + shared.path() });
    const QString out = QString::fromLocal8Bit(run.out);
    EXPECT_EQ(run.exitCode, 0) << out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(out.contains(u"[  PASSED  ] 1 test"_s)) << out.toStdString();
    EXPECT_FALSE(out.contains(u"SKIPPED"_s)) << out.toStdString();
}
