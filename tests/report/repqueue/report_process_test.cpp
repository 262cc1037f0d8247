// The report process: one job of run_crystal run through the report component, with its
// files, texts and end reported to the queue's window.
#include "host/core/libraries.h"
#include "host/db/hostdb.h"
#include "host/startkm_rpt/report_process.h"
#include "report/repqueue/queue_messages.h"

#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/modal.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <pugixml.hpp>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace repqueue;

namespace {

class ReportProcessTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        QFile rpt(host.FilePath(QStringLiteral("dane/Raporty/TEST_Q.rpt")));
        ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
        // The footer formula is the engine's to fill.
        rpt.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Kolejka"><parameters><parameter name="@kto" type="string"/>
<parameter name="@nazwa_programu" type="string" default=""/></parameters>
<formulas><formula name="stopka" type="string">"bez stopki"</formula></formulas>
<section name="RH" height="400"><text number="0" left="0" top="0" width="5000" height="300">Raport kolejki</text>
<param name="@kto" left="0" top="300" width="5000" height="100"/></section>
<section name="PF" height="300"><formula name="stopka" left="0" top="0" width="9000" height="240"/></section></report>)");
        rpt.close();
        // As the report process holds it.
        ASSERT_NE(host::LoadHostLibrary(QStringLiteral("repengine.dll")), nullptr);
        reply = win::CreateWindowHandle(QStringLiteral("TQueue"), [this](HWND, UINT msg, WPARAM w, LPARAM l) {
            if (msg == WM_COPYDATA) {
                QString text;
                int target = 0;
                const auto *block = reinterpret_cast<const COPYDATASTRUCT *>(l);
                if (w == WM_RAPORT_ZAMKNIJ && RekordLoguBloku(block, &text, &target))
                    logs << text;
                else if (win::CopyDataText(LPARAM(block), &text))
                    texts[int(w)] = text;
            } else if (msg == WM_RAPORT_KONIEC) {
                ended = {int(w), int(l)};
                // What the job recorded as finished before the queue heard of its end.
                const Variant files = QueryValue(
                    QStringLiteral("select pliki from run_crystal_wynik where id_rc = %1").arg(l));
                recorded = files.IsNull() ? QString() : files.toString();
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
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report AktywnaFirma=\"1\" "
                "Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" Tytul=\"Próba\" %1/>"
                "<Params><Param name=\"@kto\" value=\"Zażółć\" FieldType=\"1\"/></Params>")
                .arg(attributes),
            QStringLiteral("PC.1"));
    }

    HWND reply = nullptr;
    std::map<int, QString> texts;
    QStringList logs;
    std::pair<int, int> ended{-1, -1};
    QString recorded;
};

} // namespace

TEST_F(ReportProcessTest, AnExportJobWritesItsFileAndReportsItToTheQueue)
{
    const QString file = TRaportForm::KatalogWynikow() + QStringLiteral("/wynik.pdf");
    const int id = Insert(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" Format=\"0\" "
                                         "NazwaPliku=\"%1\"").arg(file));
    auto *form = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.1_%1").arg(id));
    EXPECT_EQ(FindWindow(QString(), QStringLiteral("RunCrystal.1_%1").arg(id)),
              reinterpret_cast<HWND>(form->Handle()));
    PostMessage(reinterpret_cast<HWND>(form->Handle()), WM_RAPORT_START, WPARAM(id), LPARAM(reply));
    Application->ProcessMessages();
    EXPECT_EQ(ended, std::make_pair(1, id));
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_EQ(texts[WM_RAPORT_START], QStringLiteral("\"%1\"\r\nTEST_Q.rpt").arg(file));
    EXPECT_EQ(recorded, QStringLiteral("\"%1\"").arg(file));
    // Prepared by the engine: the job's parameter, and the footer with the program's name.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { file, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains(QStringLiteral("Zażółć"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Kelvo"))) << page.toStdString();
    EXPECT_EQ(texts[WM_KOLEJKA_NOWY], QStringLiteral("Próba"));
    SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_RAPORT_ZAMKNIJ, 0, 0);
    EXPECT_TRUE(form->Zakonczony());
    vcl::Free(form);
}

// A process started before its job was known takes the job's id for the engine's staging key,
// which keeps its staged rows apart from those of another report process.
TEST_F(ReportProcessTest, AProcessStartedAheadOfItsJobStagesUnderTheJobsId)
{
    const QString file = TRaportForm::KatalogWynikow() + QStringLiteral("/wynik.pdf");
    const int id = Insert(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" "
                                         "Format=\"0\" NazwaPliku=\"%1\"")
                              .arg(file));
    auto *form = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.1.2.3_0"));
    PostMessage(reinterpret_cast<HWND>(form->Handle()), WM_RAPORT_START, WPARAM(id), LPARAM(reply));
    Application->ProcessMessages();
    EXPECT_EQ(ended, std::make_pair(1, id));
    EXPECT_EQ(form->Hint(), QStringLiteral("RunCrystal.1.2.3_%1").arg(id));
    vcl::Free(form);
}

TEST_F(ReportProcessTest, AJobThatCannotRunEndsAsFailedWithItsReason)
{
    const int missingReport = Insert(QStringLiteral("ReportName=\"BRAK.rpt\" PrintOrExport=\"1\""));
    for (const int id : {missingReport, missingReport + 100}) {
        SCOPED_TRACE(id);
        auto *form = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.2_%1").arg(id));
        logs.clear();
        EXPECT_FALSE(form->WykonajZadanie(id, reply));
        EXPECT_EQ(ended, std::make_pair(0, id));
        EXPECT_FALSE(logs.isEmpty());
        vcl::Free(form);
    }
}

TEST_F(ReportProcessTest, AnExceptionAHandlerLetsOutDuringTheJobFailsItWithItsReason)
{
    const QString file = TRaportForm::KatalogWynikow() + QStringLiteral("/obsluga.pdf");
    const int id = Insert(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" "
                                         "Format=\"0\" NazwaPliku=\"%1\"")
                              .arg(file));
    auto *form = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.5_%1").arg(id));
    // Runs while the engine loads the report.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { throw vcl::Exception(QStringLiteral("Błąd obsługi zdarzenia")); },
        Qt::QueuedConnection);
    EXPECT_FALSE(form->WykonajZadanie(id, reply));
    EXPECT_EQ(ended, std::make_pair(0, id));
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_EQ(logs.last(), QStringLiteral("Błąd obsługi zdarzenia"));
    vcl::Free(form);
}

TEST_F(ReportProcessTest, ATemplateSetJobRecordsItsFileAndListsItForApproval)
{
    const QString file = TRaportForm::KatalogWynikow() + QStringLiteral("/zestaw's.pdf");
    const int id = Insert(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"3\" Format=\"0\" "
                                         "Nazwa=\"Karta\" NazwaPliku=\"%1\"").arg(file));
    auto *form = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.3_%1").arg(id));
    EXPECT_TRUE(form->WykonajZadanie(id, reply));
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(texts[WM_RAPORT_KONIEC].toUtf8().constData()));
    const pugi::xml_node plik = doc.child("Szablony").child("Szablon").first_child();
    EXPECT_STREQ(doc.child("Szablony").child("Szablon").attribute("nazwa").value(), "Próba");
    EXPECT_EQ(QString::fromUtf8(plik.attribute("ExportFileName").value()), file);
    EXPECT_STREQ(plik.attribute("nazwa_raportu").value(), "Karta");
    EXPECT_EQ(plik.attribute("status_zatwierdzenia").as_int(), 2);
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText(QStringLiteral("select eksport from szablon_raportow_wygenerowane where sciezka = :s"));
    q.Parameters()->ParamByName(QStringLiteral("s"))->SetValue(Variant(file));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldByName(QStringLiteral("eksport"))->AsInteger(), 1);
    vcl::Free(form);
}

// A job names its file: it is written under the results folder and nowhere else, and it reaches
// the queue as one item of the quoted list.
TEST_F(ReportProcessTest, AnExportIsWrittenOnlyUnderTheResultsFolder)
{
    const QString wyniki = TRaportForm::KatalogWynikow();
    const QString obcy = host.FilePath(QStringLiteral("obcy.pdf"));
    const struct
    {
        QString nazwa;
        QString plik; // empty: refused
    } cases[] = {
        { QStringLiteral("a.pdf"), wyniki + QStringLiteral("/a.pdf") },
        { QStringLiteral("b"), wyniki + QStringLiteral("/b.pdf") },
        { wyniki + QStringLiteral("/c.pdf"), wyniki + QStringLiteral("/c.pdf") },
        { QStringLiteral("..\\..\\x.pdf"), {} },
        { QStringLiteral("../Discora2/x.pdf"), {} },
        { obcy, {} },
        { QStringLiteral("a&quot; &quot;b.pdf"), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nazwa.toStdString());
        const int id = Insert(QStringLiteral("ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" "
                                             "Format=\"0\" NazwaPliku=\"%1\"")
                                  .arg(c.nazwa));
        auto *form
            = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.4_%1").arg(id));
        logs.clear();
        texts.clear();
        EXPECT_EQ(form->WykonajZadanie(id, reply), !c.plik.isEmpty());
        EXPECT_EQ(ended.first, c.plik.isEmpty() ? 0 : 1);
        if (c.plik.isEmpty()) {
            EXPECT_TRUE(logs.join(QLatin1Char('\n')).contains(QStringLiteral("katalog")))
                << logs.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(texts[WM_RAPORT_START].startsWith(QStringLiteral("\r\n")));
        } else {
            EXPECT_GT(QFileInfo(c.plik).size(), 0);
            EXPECT_EQ(texts[WM_RAPORT_START], QStringLiteral("\"%1\"\r\nTEST_Q.rpt").arg(c.plik));
        }
        vcl::Free(form);
    }
    EXPECT_FALSE(QFileInfo::exists(obcy));
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(wyniki + QStringLiteral("/../../x.pdf")).absoluteFilePath()));
    EXPECT_FALSE(QFileInfo::exists(
        QFileInfo(wyniki + QStringLiteral("/../Discora2/x.pdf")).absoluteFilePath()));
}

// A row the job cannot be read from fails, and its log says why.
TEST_F(ReportProcessTest, ARowThatIsNoJobFailsWithItsReasonInTheLog)
{
    const struct
    {
        QString xml;
        QString reason;
    } cases[] = {
        { QStringLiteral("to nie jest XML"), QStringLiteral("XML") },
        { QStringLiteral(
              "<?xml version=\"1.0\"?><Report ReportName=\"TEST_Q.rpt\" AktywnaFirma=\"1\" "
              "Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\"/><Params><Param name=\"@kto\""),
            QStringLiteral("XML") },
        { QStringLiteral("<Raport ReportName=\"TEST_Q.rpt\"/>"), QStringLiteral("[Report]") },
        { QStringLiteral("<Report AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\"/>"),
            QStringLiteral("[ReportName]") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        const int id = km::test::queue::InsertJob(Baza(), c.xml, QStringLiteral("PC.1"));
        auto *form
            = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.5_%1").arg(id));
        logs.clear();
        EXPECT_FALSE(form->WykonajZadanie(id, reply));
        EXPECT_EQ(ended, std::make_pair(0, id));
        EXPECT_TRUE(logs.join(QLatin1Char('\n')).contains(c.reason))
            << logs.join(QLatin1Char('\n')).toStdString();
        vcl::Free(form);
    }
}

// A job that fails says in Polish what went wrong, whether the engine rendered it here (CSV)
// or handed it to the batch renderer (PDF).
TEST_F(ReportProcessTest, AFailedJobSaysWhatWentWrong)
{
    QFile rpt(host.FilePath(QStringLiteral("dane/Raporty/TEST_PUSTY.rpt")));
    ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
    rpt.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Pusty"><parameters><parameter name="@kto" type="string"/></parameters>
<data table="dummy"><sql>select str1 from dummy where kto = {?@kto}</sql></data>
<section name="D" height="240"><field number="0" name="{dummy.str1}" left="0" top="0" width="9000" height="240"/></section></report>)");
    rpt.close();
    // A folder's name taken by a file: nothing can be written inside it.
    QFile zajety(TRaportForm::KatalogWynikow() + QStringLiteral("/zajety"));
    ASSERT_TRUE(zajety.open(QIODevice::WriteOnly));
    zajety.close();
    // The engine tells a person that the file was not written; here nobody is there.
    const km::test::ModalResponder anyMessage(
        QStringLiteral("*"), [](vcl::modal::Window &w) { w.Close(mrOk); });
    const QString notWritten = TRaportForm::KatalogWynikow() + QStringLiteral("/zajety/x.");
    const struct
    {
        const char *report;
        const char *file;
        QString said;
    } cases[] = {
        { "BRAK.rpt", "x",
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_brak_pliku_raportu"),
                QStringLiteral("BRAK.rpt"), nullptr) },
        { "TEST_PUSTY.rpt", "x",
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_bez_danych")) },
        { "TEST_Q.rpt", "zajety/x", {} },
    };
    for (const auto &c : cases) {
        for (const auto &[format, extension] : { std::pair { 0, "pdf" }, std::pair { 2, "csv" } }) {
            SCOPED_TRACE(std::string(c.report) + " " + extension);
            const int id = Insert(QStringLiteral(
                "ReportName=\"%1\" PrintOrExport=\"1\" Format=\"%2\" NazwaPliku=\"%3\"")
                                      .arg(QLatin1String(c.report))
                                      .arg(format)
                                      .arg(QLatin1String(c.file)));
            auto *form
                = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.6_%1").arg(id));
            logs.clear();
            EXPECT_FALSE(form->WykonajZadanie(id, reply));
            EXPECT_EQ(ended, std::make_pair(0, id));
            EXPECT_TRUE(recorded.isEmpty());
            ASSERT_FALSE(logs.isEmpty());
            const QString said = !c.said.isEmpty()
                ? c.said
                : TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_nie_zapisano_pliku"),
                    notWritten + QLatin1String(extension), nullptr);
            EXPECT_EQ(logs.last().toStdString(), said.toStdString());
            vcl::Free(form);
        }
    }
}

// Another program holds the database's write lock while a job cleans up after itself: the job
// waits for the lock as the queue does, past the 5 s a statement waits elsewhere, and a lock
// that outlasts that wait fails the job with a Polish text.
TEST_F(ReportProcessTest, AJobWaitsOutALockAndALockThatOutlastsItFailsInPolish)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    const struct
    {
        int releasedAfter; // ms of waiting, 0: never
        bool done;
        QString said;
    } cases[] = {
        { 20000, true, {} },
        { 0, false, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_baza_zablokowana")) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.releasedAfter);
        const int id = Insert(QStringLiteral(
            "ReportName=\"TEST_Q.rpt\" PrintOrExport=\"1\" Format=\"2\" NazwaPliku=\"b.csv\""));
        ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        bool locked = true;
        int waited = 0;
        const auto previousSleep = rtl::hooks::setSleep([&](unsigned ms) {
            waited += int(ms);
            if (locked && c.releasedAfter > 0 && waited >= c.releasedAfter) {
                sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
                locked = false;
            }
        });
        auto *form
            = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.7_%1").arg(id));
        logs.clear();
        EXPECT_EQ(form->WykonajZadanie(id, reply), c.done);
        rtl::hooks::setSleep(previousSleep);
        if (locked)
            sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
        EXPECT_EQ(ended, std::make_pair(c.done ? 1 : 0, id));
        EXPECT_GE(waited, c.done ? c.releasedAfter : 60000);
        if (!c.done) {
            ASSERT_FALSE(logs.isEmpty());
            EXPECT_EQ(logs.last().toStdString(), c.said.toStdString());
        }
        vcl::Free(form);
    }
}

// A file the disk cannot take whole ends the job as failed in the queue, with nothing left under
// its name: the job runs in a child process whose files may not grow past 128 KiB.
TEST_F(ReportProcessTest, AFileCutShortEndsTheJobAsFailed)
{
    QFile rpt(host.FilePath(QStringLiteral("dane/Raporty/TEST_DUZY.rpt")));
    ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
    rpt.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Duzy"><parameters><parameter name="@kto" type="string"/></parameters>
<data table="dummy"><sql>select str1 from dummy where kto = {?@kto}</sql></data>
<section name="D" height="240"><field number="0" name="{dummy.str1}" left="0" top="0" width="9000" height="240"/></section></report>)");
    rpt.close();
    TADOQuery rows;
    rows.SetConnection(Baza());
    rows.SQL()->SetText(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
        "insert into dummy (kto, str1) select 'Zażółć', printf('wiersz %075d', i) from n"));
    rows.ExecSQL();
    const QString file = TRaportForm::KatalogWynikow() + QStringLiteral("/duzy.csv");
    const QString job = QStringLiteral(
        "ReportName=\"TEST_DUZY.rpt\" PrintOrExport=\"1\" Format=\"2\" NazwaPliku=\"duzy.csv\"");
    const int id = Insert(job);
    auto *form = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.4_%1").arg(id));
    // The child is this test run afresh up to here, not a fork: a forked copy of a process with
    // threads can wait for ever on a lock (the allocator's) that another thread held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 128 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            // The engine tells a person that the file was not written; here nobody is there.
            vcl::modal::SetResponder(
                QStringLiteral("*"), [](vcl::modal::Window &w) { w.Close(mrOk); });
            const bool done = form->WykonajZadanie(id, reply);
            // 0: ended as failed, told so and left nothing; 1: reported as done; 2: ended
            // otherwise; 3: a file was left under the name.
            _exit(done                                                 ? 1
                    : ended != std::make_pair(0, id) || logs.isEmpty() ? 2
                    : QFile::exists(file)                              ? 3
                                                                       : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFile::exists(file));
    vcl::Free(form);

    // With room enough the same job writes the file.
    const int again = Insert(job);
    auto *roomy
        = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.5_%1").arg(again));
    EXPECT_TRUE(roomy->WykonajZadanie(again, reply));
    EXPECT_EQ(ended, std::make_pair(1, again));
    EXPECT_GT(QFileInfo(file).size(), 128 * 1024);
    vcl::Free(roomy);
}

// A report whose query runs past its time limit fails its job saying so in Polish, not that its
// file could not be written; the same report with time enough writes its file.
TEST_F(ReportProcessTest, AQueryPastItsTimeLimitFailsTheJobNamingTheCause)
{
    QFile rpt(host.FilePath(QStringLiteral("dane/Raporty/TEST_WOLNY.rpt")));
    ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
    rpt.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Wolny"><parameters><parameter name="@kto" type="string"/></parameters>
<data table="dummy"><sql>select str1 from dummy where kto = {?@kto} order by str1 desc</sql></data>
<section name="D" height="240"><field number="0" name="{dummy.str1}" left="0" top="0" width="9000" height="240"/></section></report>)");
    rpt.close();
    TADOQuery rows;
    rows.SetConnection(Baza());
    rows.SQL()->SetText(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
        "insert into dummy (kto, str1) select 'Zażółć', printf('wiersz %05d', i) from n"));
    rows.ExecSQL();
    // The engine tells a person that the file was not written; here nobody is there.
    const km::test::ModalResponder anyMessage(
        QStringLiteral("*"), [](vcl::modal::Window &w) { w.Close(mrOk); });
    for (const bool slow : { true, false }) {
        SCOPED_TRACE(slow);
        // The clock moves a second at every look: only a statement that runs long sees its time
        // limit pass.
        int64_t now = 0;
        const auto previousTick
            = rtl::hooks::setTickCount([&]() -> int64_t { return slow ? now += 1000 : now; });
        const int id = Insert(QStringLiteral(
            "ReportName=\"TEST_WOLNY.rpt\" PrintOrExport=\"1\" Format=\"2\" NazwaPliku=\"w.csv\""));
        auto *form
            = vcl::Create<TRaportForm>(Application, QStringLiteral("RunCrystal.8_%1").arg(id));
        logs.clear();
        const bool done = form->WykonajZadanie(id, reply);
        rtl::hooks::setTickCount(previousTick);
        EXPECT_EQ(done, !slow);
        EXPECT_EQ(ended, std::make_pair(slow ? 0 : 1, id));
        if (slow) {
            ASSERT_FALSE(logs.isEmpty());
            EXPECT_EQ(logs.last().toStdString(),
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_czas_zapytania"))
                    .toStdString());
        }
        vcl::Free(form);
    }
}
