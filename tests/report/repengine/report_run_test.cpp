// The report run through the engine library's exports, reached as the list frame reaches them:
// the host holds "repengine.dll" from its start, and the export is looked up through the host's
// loader function by name.
#include "report/repengine/report_run.h"

#include "contract/exports.h"
#include "funkcje/host_library.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "host/core/libraries.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/win/registry.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repengine/preview_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/print_server.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using repengine::test::rowsReport;
using repengine::test::writeReport;

namespace {

// A report whose query gives no row.
QByteArray emptyReport()
{
    // The changed query asks for i above 5 while the report is built with 1 row, so no row passes.
    // The &gt; is written escaped because the SQL sits inside XML. The replacement depends on the
    // text "from n</sql>" in what rowsReport gives; without a match the report would keep its row.
    QByteArray xml = rowsReport(1);
    xml.replace("from n</sql>", "from n where i &gt; 5</sql>");
    return xml;
}

// Holds the loaded engine and its main export for the tests, with helpers that build a job, run it
// and look at what it leaves: report windows owned by Application and *.rpt copies in the
// temporary folder.
class ReportRun : public repengine::test::PreviewFixture
{
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        QDir().mkpath(host.FilePath(u"tmp"_s));
        // TEMP is set before the engine is loaded and points inside the host folder, so that
        // TemporaryCopies can look for the copies under tmp/Discora and does not see those of
        // other programs.
        qputenv("TEMP", QFile::encodeName(host.FilePath(u"tmp"_s)));
        // As StartKM does at its start.
        ASSERT_NE(host::LoadHostLibrary(u"repengine.dll"_s), nullptr);
        engine = PobierzUchwytDLL(funkcje::programFolder() + u"repengine.dll"_s);
        runExt = contract::Resolve(engine, contract::repengine::run_crystal_ext);
        ASSERT_NE(runExt, nullptr);
    }

    void TearDown() override
    {
        // Tests may end with previews still open, so these go before the base fixture is torn
        // down. ReportWindows gives a separate list, which freeing a window does not disturb while
        // the loop runs.
        for (TForm *w : ReportWindows())
            vcl::Free(w);
        PreviewFixture::TearDown();
    }

    // The arguments of one run that the tests vary. The defaults ask for a modeless preview with
    // no file name. outFile and answer are handed over by pointer, so the export can change them
    // and the test can read them afterwards.
    struct Run
    {
        int modal = 0;
        bool preview = true;
        QString outFile;
        int answer = 6;
        int outputMode = 0;
        int format = 0;
        bool keepName = false;
    };

    // The text of the run comes back through the first pointer argument, and the 7 is the number
    // the table test finds again in the window's Tag. Pending messages are handled before
    // returning, so window counts see their effect. When the export throws, that step is skipped
    // and the caller has to do it.
    QString Start(const crystal_param &job, Run &r)
    {
        QString result;
        runExt(&result, 7, Application, 0, job, r.modal, r.preview, &r.outFile, &r.answer, false,
            nullptr, 1, r.outputMode, r.format, r.keepName);
        Application->ProcessMessages();
        return result;
    }

    // Finds the windows among the components Application owns, by class name, in the order of that
    // list. A test that opens a second window reads it with back().
    static std::vector<TForm *> ReportWindows()
    {
        std::vector<TForm *> out;
        for (int i = 0; i < Application->ComponentCount(); ++i) {
            auto *f = dynamic_cast<TForm *>(Application->Components(i));
            if (f && f->ClassName() == u"Tcrystal_raport_form"_s)
                out.push_back(f);
        }
        return out;
    }

    // Gives null when the window has no component of that name or it is of another type. The
    // callers use the result at once, so a renamed component would crash them.
    static TCrpe *ReportOf(TForm *window)
    {
        return dynamic_cast<TCrpe *>(window->FindComponent(u"CrystalRaport"_s));
    }

    // Writes the definition into the host folder and names it in the job. @kto is the first
    // parameter, and tests that need another value overwrite ParamsByName[0].
    crystal_param Job(const QString &fileName, const QByteArray &xml)
    {
        crystal_param job;
        job.ReportName = writeReport(host, fileName, xml);
        parm kto;
        kto.name = u"@kto"_s;
        kto.value = u"STACJA.1"_s;
        job.ParamsByName.push_back(kto);
        return job;
    }

    // The tests' receiver becomes the host folder's repbatch: it writes the job it receives.
    void InstallReceiver()
    {
        // QFile::copy does not overwrite an existing file, so an earlier one is removed first. A
        // failed ASSERT here leaves this helper but not the test that called it.
        const QString target = host.FilePath(u"repbatch"_s);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KM_BATCH_RECEIVER), target));
    }

    // A folder that does not exist also gives an empty list, so an empty result holds both when
    // the copy was deleted and when none was made.
    QStringList TemporaryCopies() const
    {
        return QDir(host.FilePath(u"tmp/Discora"_s)).entryList({ u"*.rpt"_s });
    }

    // Obtained once in SetUp; the tests that need a different export resolve it from this same
    // handle.
    HMODULE engine = nullptr;
    run_crystal_ext_fn runExt = nullptr;
};

TEST_F(ReportRun, TheHostHoldsTheEngineWithItsFiveExports)
{
    EXPECT_NE(contract::Resolve(engine, contract::repengine::CreateChild), nullptr);
    EXPECT_NE(contract::Resolve(engine, contract::repengine::UstawChild), nullptr);
    EXPECT_NE(contract::Resolve(engine, contract::repengine::run_crystal), nullptr);
    EXPECT_NE(contract::Resolve(engine, contract::repengine::run_crystal_ext_file), nullptr);
    EXPECT_NE(runExt, nullptr);
}

// Each row is one job with its expected text, file, window and number of message boxes. The kind
// of output tells the routes apart: the receiver standing in for repbatch leaves a job document,
// while an export made in this process leaves a workbook.
TEST_F(ReportRun, EachJobTakesItsRouteAndAnswersWithItsText)
{
    InstallReceiver();
    const bool printerQueue = !QPrinterInfo::defaultPrinterName().isEmpty();
    enum Output { None, JobDocument, Workbook };
    struct Case
    {
        const char *what;
        int format, outputMode, modal;
        bool preview, withFile, noData;
        const char *result;
        Output output;
        bool windowOpen;
        int messages; // message boxes shown
    } cases[] = {
        { "PDF to a file goes to repbatch", 0, 1, 0, false, true, false, "", JobDocument, false,
            0 },
        { "XML to a file goes to repbatch", 4, 1, 0, false, true, false, "", JobDocument, false,
            0 },
        { "even a preview with a PDF file", 0, 0, 0, true, true, false, "", JobDocument, false, 0 },
        { "XLS to a file runs here", 1, 1, 0, false, true, false, "", Workbook, false, 0 },
        { "prepare only", -1, 1, 0, false, false, false, "", None, false, 0 },
        { "a preview stays open", 0, 0, 0, true, false, false, "", None, true, 0 },
        { "a modal preview is shown and gone", 0, 0, 1, true, false, false, "", None, false, 0 },
        { "a preview without data stays open", 0, 0, 0, true, false, true, "NO_DATA", None, true,
            0 },
        { "an export without data", 1, 1, 0, false, true, true, "NO_DATA", None, false, 0 },
        { "straight to the printer", 0, 0, 0, false, false, false, "", None, false, 1 },
    };
    // Every job run gets its own file name, so a file left by an earlier row cannot pass for the
    // output of a later one.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The QByteArray makes this a comparison of text; two plain C strings would be compared by
        // address.
        if (QByteArray(c.what) == "straight to the printer" && printerQueue)
            continue; // would print on this machine's queue (the next test prints on its own)
        // The Device value under the current user's key is emptied before each job, so a printer
        // name stored there earlier has no part in the result. OpenKey creates the key if it is
        // missing.
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
        registry.WriteString(u"Device"_s, QString());
        QStringList shown;
        // A message box would otherwise wait for a user and stop the test. The responder closes it
        // and keeps its text; being local to the loop body, it and its list start afresh for each
        // row.
        km::test::ModalResponder box(u"TMessageForm"_s, [&](vcl::modal::Window &w) {
            shown << w.Text;
            w.Close(mrOk);
        });
        // Pages are counted while the modal window is up, because it is gone when Start returns.
        // The value stays 0 when no modal preview appears, which the check below expects of the
        // other rows.
        int modalPages = 0;
        km::test::ModalResponder modal(u"Tcrystal_raport_form"_s, [&](vcl::modal::Window &w) {
            modalPages = ReportOf(w.Form)->Pages()->Count();
            w.Close(mrCancel);
        });
        // Window messages of earlier rows are dropped, since the check further down expects
        // exactly one WM_OKNO_NOWE.
        messages.clear();

        const QString out = host.FilePath(u"wynik%1.bin"_s.arg(n++));
        Run r;
        r.format = c.format;
        r.outputMode = c.outputMode;
        r.preview = c.preview;
        r.modal = c.modal;
        r.keepName = true;
        r.outFile = c.withFile ? out : QString();
        const QString result
            = Start(Job(u"DL_LISTA.rpt"_s, c.noData ? emptyReport() : rowsReport(5)), r);
        EXPECT_EQ(result, QString::fromLatin1(c.result));

        QFile file(out);
        // A file that is missing or cannot be opened gives an empty head, which matches neither
        // signature; that is what the rows with None expect. Eight bytes are enough for both
        // comparisons, of five and four bytes.
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
        EXPECT_EQ(head.startsWith("<?xml"), c.output == JobDocument);
        EXPECT_EQ(head.startsWith("\xD0\xCF\x11\xE0"), c.output == Workbook) << head.toHex().data();
        if (c.output == Workbook) {
            EXPECT_EQ(r.outFile, out) << "the produced file is given back";
        }
        EXPECT_EQ(modalPages, c.modal ? 1 : 0);
        EXPECT_EQ(shown.size(), c.messages) << shown.join(u'|').toStdString();

        // ASSERT stops the test here on a wrong count, so the index 0 below is valid.
        ASSERT_EQ(ReportWindows().size(), c.windowOpen ? 1u : 0u);
        if (c.windowOpen) {
            TForm *preview = ReportWindows()[0];
            EXPECT_EQ(preview->Tag(), 7);
            EXPECT_TRUE(preview->Visible());
            EXPECT_EQ(of(WM_OKNO_NOWE),
                (std::vector<km::test::HostMessage> {
                    { WM_OKNO_NOWE, uintptr_t(preview->Handle()) } }))
                << "the host finds the window by its handle";
            EXPECT_EQ(TemporaryCopies().size(), 1u) << "the open preview runs on its copy";
            // Freed inside the loop so that the next row again starts with no window, and so that
            // the check after it can see the copy disappear.
            vcl::Free(preview);
        }
        EXPECT_TRUE(TemporaryCopies().isEmpty()) << "the temporary copy goes with its window";
    }
}

// Its own test: the print server's programs start from this process, after which the thread
// checker no longer follows the sends across processes of the table above.
TEST_F(ReportRun, AJobStraightToThePrinterReachesTheDefaultQueueWithoutAWord)
{
    // Declared first because the default queue is checked next and must be the one this server
    // provides. Without that check the job could go to a real printer.
    km::test::PrintServer printers;
    ASSERT_TRUE(printers.Ready()) << printers.Problem().toStdString();
    ASSERT_EQ(
        QPrinterInfo::defaultPrinterName(), QString::fromLatin1(km::test::PrintServer::Queue));
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
    registry.WriteString(u"Device"_s, QString());
    QStringList shown;
    km::test::ModalResponder box(u"TMessageForm"_s, [&](vcl::modal::Window &w) {
        shown << w.Text;
        w.Close(mrOk);
    });
    // Both numbers are taken before the run, as the queue may already have a history. With last at
    // 4, for example, the new job must be number 5.
    const int jobs = printers.Jobs();
    const int last = printers.LastJob();
    // With no preview, output mode 0 and no file name, the job takes the route T::Wydruk of the
    // table in WhereAJobGoes.
    Run r;
    r.preview = false;
    r.keepName = true;
    EXPECT_EQ(Start(Job(u"DL_LISTA.rpt"_s, rowsReport(5)), r), QString());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(printers.Jobs(), jobs + 1) << "jobs the print system took";
    // What reached the printer: the job ended printed, with the report's page and its rows.
    ASSERT_EQ(printers.LastJob(), last + 1);
    const km::test::PrintedJob printed = printers.Printed(last + 1);
    EXPECT_EQ(printed.state, u"completed"_s);
    EXPECT_EQ(printed.pages, 1);
    // The first and the last of the five rows stand for the whole list, together with a fixed text
    // of the report.
    for (const QString &row : { u"Wiersz 1"_s, u"Wiersz 5"_s, u"bez zmian"_s })
        EXPECT_TRUE(printed.text.contains(row)) << printed.text.toStdString();
    EXPECT_TRUE(ReportWindows().empty());
    EXPECT_TRUE(TemporaryCopies().isEmpty());
}

// Makes the report component fail at a chosen call with a chosen code, and checks the returned
// text and that neither a window nor a copy remains.
TEST_F(ReportRun, AWindowThatDidNotRunIsFreedWithItsTemporaryCopy)
{
    struct Case
    {
        const char *call;
        int error;
        const char *result; // empty: the component's own message
    } cases[] = {
        { "SetCurrentValue", 500, nullptr },
        { "SetCurrentValue", 544, nullptr },
        { "Show", 500, "Error:500 Not enough memory for operation.\nExecute <PEStartPrintJob>" },
        { "Show", 505, "" },
        { "Show", -3, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.error));
        QStringList shown;
        km::test::ModalResponder box(u"TMessageForm"_s, [&](vcl::modal::Window &w) {
            shown << w.Text;
            w.Close(mrOk);
        });
        // The injected error is held by the class, not by one report, because the run creates its
        // own component. It is cleared straight after the run so that it does not reach the next
        // row.
        TCrpe::InjectError(QString::fromLatin1(c.call), c.error);
        Run r;
        const QString result = Start(Job(u"DL_LISTA.rpt"_s, rowsReport(5)), r);
        TCrpe::ClearInjectedErrors();
        // A null expectation asks just for the beginning, such as "Error:544". An empty string is
        // compared in full, so Show failing with 505 or -3 must return no text at all.
        if (c.result)
            EXPECT_EQ(result, QString::fromLatin1(c.result));
        else
            EXPECT_TRUE(result.startsWith(u"Error:%1"_s.arg(c.error))) << result.toStdString();
        // Errors at this call also bring up one message box. Its text is compared with the
        // translated resource, so the test does not depend on the wording.
        if (QByteArray(c.call) == "SetCurrentValue") {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(
                PobierzTekstZasobu(u"Resstrings_IDS_NiewystarczajacaIloscPamieci"_s)));
        }
        EXPECT_TRUE(ReportWindows().empty());
        EXPECT_TRUE(TemporaryCopies().isEmpty());
    }
}

// A definition that is not there or does not load fails the run; the window the run opened for
// it and its temporary copy go with the failure, whichever way the report was to be shown.
TEST_F(ReportRun, ADefinitionThatDoesNotLoadLeavesNoWindowAndNoCopy)
{
    const struct
    {
        const char *what;
        const char *xml; // nullptr: no file
        int error;
        int modal;
    } cases[] = {
        { "missing, preview", nullptr, 503, 0 },
        { "missing, modal preview", nullptr, 503, 1 },
        { "damaged, preview", "<report><section name=\"D\"", 504, 0 },
        { "damaged, modal preview", "<report><section name=\"D\"", 504, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // For a missing definition the file is first written and then deleted, which leaves the
        // job with a well-formed path that leads to nothing.
        crystal_param job = Job(u"DL_LISTA.rpt"_s, c.xml ? QByteArray(c.xml) : rowsReport(1));
        if (!c.xml)
            QFile::remove(job.ReportName);
        Run r;
        r.modal = c.modal;
        // The failure must arrive as ECrpeError; another type would leave the loop and fail the
        // test. If nothing is thrown, ADD_FAILURE records it and the checks below still run.
        try {
            Start(job, r);
            ADD_FAILURE() << "the run succeeded";
        } catch (const ECrpeError &e) {
            EXPECT_TRUE(e.Message.startsWith(u"Error:%1"_s.arg(c.error)))
                << e.Message.toStdString();
        }
        // Start was left by the exception before it handled messages, so that is done here before
        // windows and copies are counted.
        Application->ProcessMessages();
        EXPECT_TRUE(ReportWindows().empty());
        EXPECT_TRUE(TemporaryCopies().isEmpty()) << TemporaryCopies().join(u' ').toStdString();
    }
}

TEST_F(ReportRun, AFailedExportIsAFailureOfTheRun)
{
    // The folder of the wanted file does not exist: nothing can be written there.
    Run r;
    // Format 1 with output mode 1 exports in this process, as in the workbook row of the table
    // test, so the write error comes back as the result of this run.
    r.format = 1;
    r.outputMode = 1;
    r.preview = false;
    r.keepName = true;
    r.outFile = host.FilePath(u"brak/wynik.xls"_s);
    EXPECT_EQ(Start(Job(u"DL_LISTA.rpt"_s, rowsReport(5)), r), WynikBladEksportu);
    EXPECT_TRUE(r.outFile.isEmpty()) << "no file is given back that was never written";
    EXPECT_TRUE(ReportWindows().empty());
}

TEST_F(ReportRun, TheTripReportsStagingKeyIsBoundNotSpliced)
{
    // The tables must be there before the run, which looks the trip up by the key in @kto. The
    // dummy row leads from the key to trip 1, and that trip is marked as having several
    // currencies.
    Baza()->Execute(u"create table delegacja (id_d int, wiele_walut bit)"_s);
    Baza()->Execute(u"insert into delegacja values (1, 1)"_s);
    // The doubled quote is SQL escaping; the stored key is O'Brien.7, the same text the parameter
    // carries below.
    Baza()->Execute(u"insert into dummy (kto, str1, int1) values ('O''Brien.7', 'id_d', 1)"_s);
    // Two definitions with different titles lie side by side, so the title of the open report
    // tells which of them was used.
    writeReport(host, u"DL_RRSPS.rpt"_s, rowsReport(3, "Jedna waluta"));
    crystal_param job = Job(u"DL_RRSPS_ZUVO.rpt"_s, rowsReport(3));
    auto title = [] { return ReportOf(ReportWindows().back())->ReportTitle(); };

    job.ParamsByName[0].value = u"O'Brien.7"_s;
    Run r;
    EXPECT_EQ(Start(job, r), QString());
    ASSERT_EQ(ReportWindows().size(), 1u);
    EXPECT_EQ(title(), u"Raport wierszy"_s) << "a trip of several currencies keeps its layout";

    // A key that would match every row were it spliced into the SQL matches none.
    job.ParamsByName[0].value = u"x' or '1'='1"_s;
    EXPECT_EQ(Start(job, r), QString());
    // The first preview is still open, so the count goes to two, and title reads the newer window.
    ASSERT_EQ(ReportWindows().size(), 2u);
    // No staging row matches, so the job named DL_RRSPS_ZUVO.rpt is run with DL_RRSPS.rpt instead.
    EXPECT_EQ(title(), u"Jedna waluta"_s);
}

TEST_F(ReportRun, RepositoryRedirectionWritesXmlThroughRepbatch)
{
    InstallReceiver();
    // This points at settings the engine reads too, so entries written here steer the run and
    // outlive it unless they are removed.
    UstawieniaMain *mapa = PobierzWskUstawieniaMain();
    ASSERT_NE(mapa, nullptr);
    (*mapa)[u"rapToXML"_s] = Variant(true);
    (*mapa)[u"id_u"_s] = Variant(3);
    (*mapa)[u"id_f"_s] = Variant(1);
    (*mapa)[u"deleg"_s] = Variant(0);
    (*mapa)[u"user_name"_s] = Variant(u"Jan Nowak"_s);
    (*mapa)[u"kto"_s] = Variant(u"rc_KOMP01.x"_s);
    (*mapa)[u"szabRap"_s] = Variant(0);
    ZapiszZmienna(Variant(host.FilePath(u"repo"_s)), u"repozytorium"_s, u"ALL"_s);

    Run r;
    // The folder of this path does not count: the file is expected in the repository, under a name
    // made from this one.
    r.outFile = u"C:\\gdziekolwiek\\a_ROZ_ROZ_1.pdf"_s;
    r.outputMode = 1;
    EXPECT_EQ(Start(Job(u"DL_LISTA.rpt"_s, rowsReport(5)), r), QString());
    // The switch is removed right after the run, before any ASSERT can leave the test, so it
    // cannot redirect a later run that uses the same settings.
    mapa->erase(u"rapToXML"_s);
    EXPECT_TRUE(ReportWindows().empty());
    // The folder joins 3 from id_u, the user name with its space turned into an underscore, KOMP01
    // cut out of "rc_KOMP01.x", and 1 from id_f. In the file name the repeated _ROZ is written
    // once and .pdf becomes .xml.
    QFile file(host.FilePath(u"repo/Reports/3_Jan_Nowak_KOMP01_1/a_ROZ_1.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r.outFile.toStdString();
    // The run asked for format 0, yet the job handed to the receiver carries 4, the format of the
    // XML rows in the table test.
    EXPECT_TRUE(file.readAll().contains("format=\"4\""));
}

TEST_F(ReportRun, TheListReportIsPreparedOnceAndRunsWithoutACopy)
{
    QByteArray xml = rowsReport(70);
    // Adds a numeric parameter, to which the job gives the word "dużo". The mismatch brings up a
    // message at each preparation, and this makes the preparations countable.
    xml.replace(
        "<parameters>", "<parameters><parameter name=\"@ile\" type=\"number\" default=\"0\"/>");
    writeReport(host, u"SYS_R.rpt"_s, xml);
    // Built by hand because Job would add @kto, which this report is not meant to receive.
    crystal_param job;
    job.ReportName = host.FilePath(u"dane/Raporty/SYS_R.rpt"_s);
    job.ParamsByName.push_back({});
    job.ParamsByName.back().name = u"@ile"_s;
    job.ParamsByName.back().value = u"dużo"_s;
    QStringList shown;
    km::test::ModalResponder box(u"TMessageForm"_s, [&](vcl::modal::Window &w) {
        shown << w.Text;
        w.Close(mrOk);
    });
    Run r;
    EXPECT_EQ(Start(job, r), QString());
    // Each preparation tells of the parameter that does not fit: a list print prepares once.
    EXPECT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    ASSERT_EQ(ReportWindows().size(), 1u);
    // The window runs on the very path given in the job, which together with the empty temporary
    // folder shows that no copy was made. The 70 rows fill two pages.
    EXPECT_EQ(ReportOf(ReportWindows()[0])->ReportName(), job.ReportName);
    EXPECT_EQ(ReportOf(ReportWindows()[0])->Pages()->Count(), 2);
    EXPECT_TRUE(TemporaryCopies().isEmpty());
    // The host hears of a list report's window as such.
    ASSERT_EQ(of(WM_OKNO_NOWE).size(), 1u);
}

// The same failing job goes through both exports: run_crystal must return normally,
// run_crystal_ext must throw, and neither may leave a window behind.
TEST_F(ReportRun, RunCrystalSwallowsWhatTheRunLetsThrough)
{
    auto run = contract::Resolve(engine, contract::repengine::run_crystal);
    ASSERT_NE(run, nullptr);
    Baza()->Execute(u"drop table if exists delegacja"_s);
    // The trip report's query fails: no such table. The run lets it through; this export not.
    crystal_param job = Job(u"DL_RRSPS_ZUVO.rpt"_s, rowsReport(3));
    int answer = 6;
    EXPECT_NO_THROW(run(0, Application, 0, job, 0, &answer));
    QString result;
    QString outFile;
    EXPECT_ANY_THROW(runExt(&result, 0, Application, 0, job, 0, true, &outFile, &answer, false,
        nullptr, 1, 0, 0, false));
    EXPECT_TRUE(ReportWindows().empty());
}

// Here the caller makes the window with CreateChild, hands it the job with UstawChild and frees it
// itself, without going through a run export.
TEST_F(ReportRun, TheHostsOwnChildWindowTakesItsJobFromTheEngine)
{
    auto create = contract::Resolve(engine, contract::repengine::CreateChild);
    auto fill = contract::Resolve(engine, contract::repengine::UstawChild);
    ASSERT_TRUE(create && fill);
    // The engine takes a formula file only from a value holding ":\"; a folder named "C:"
    // gives one here. The file is read and deleted; one that is not there is left out.
    QDir().mkpath(host.FilePath(u"tmp/C:"_s));
    // The value keeps its backslash form in the job; NativePath turns it into the path on disk,
    // both for writing the file here and for checking later that it is gone.
    const QString formula = host.FilePath(u"tmp"_s) + u"/C:\\dopisek.txt"_s;
    {
        QFile f(rtl::NativePath(formula));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\"z pliku\"\r\n");
    }
    crystal_param job = Job(u"DL_LISTA.rpt"_s, rowsReport(5));
    parm fromFile, missing;
    fromFile.name = u"dopisek"_s;
    fromFile.value = formula;
    missing.name = u"stopka"_s;
    missing.value = u"C:\\nie\\ma.txt"_s;
    job.FormulasByName = { fromFile, missing };

    Tcrystal_raport_form *window = create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Owner(), Application);
    fill(window, 0, job);
    EXPECT_EQ(window->CrystalRaport->ReportName(), job.ReportName) << "no temporary copy";
    // The one parameter is the @kto that Job adds. Of the two formulas just dopisek is kept, as
    // the file named for stopka does not exist.
    EXPECT_EQ(window->zadanie.ParamsByName.size(), 1u);
    ASSERT_EQ(window->formulyZPlikow.size(), 1u);
    EXPECT_EQ(window->formulyZPlikow.begin()->first, u"dopisek"_s);
    EXPECT_FALSE(QFile::exists(rtl::NativePath(formula)));
    EXPECT_EQ(window->CrystalRaport->Pages()->Count(), 1);
    // The window works on the definition itself, so freeing it must not delete that file the way a
    // temporary copy is deleted.
    vcl::Free(window);
    EXPECT_TRUE(QFile::exists(job.ReportName)) << "the definition itself stays";
}

// Format -1 comes first and just prepares, even with a file name. With a file name, formats 0 and
// 4 go to repbatch, and so does a preview with format 0; a preview with format 3 stays a preview.
// Another output mode than 0 exports here, also when the name is empty. Without preview the modal
// flag changes nothing. Inside the report process the repbatch route is closed, so the same jobs
// export or preview there.
TEST(ReportRunRules, WhereAJobGoes)
{
    using T = TrasaRaportu;
    struct Case
    {
        int format, outputMode;
        bool preview;
        int modal;
        const char *outFile;
        bool reportProcess;
        TrasaRaportu expected;
    } cases[] = {
        { 0, 1, false, 0, "a.pdf", false, T::Repbatch },
        { 4, 2, false, 0, "a.xml", false, T::Repbatch },
        { 0, 0, true, 1, "a.pdf", false, T::Repbatch },
        { 0, 1, false, 0, "", false, T::Eksport },
        { 1, 1, false, 0, "a.xls", false, T::Eksport },
        { 5, 3, true, 0, "a.rtf", false, T::Eksport },
        { -1, 1, false, 0, "a.pdf", false, T::TylkoPrzygotuj },
        { -1, 0, true, 0, "", false, T::TylkoPrzygotuj },
        { 0, 0, false, 0, "", false, T::Wydruk },
        { 2, 0, false, 1, "", false, T::Wydruk },
        { 0, 0, true, 1, "", false, T::PodgladModalny },
        { 0, 0, true, 0, "", false, T::Podglad },
        { 3, 0, true, 0, "a.htm", false, T::Podglad },
        // The report process renders its own files.
        { 0, 1, false, 0, "a.pdf", true, T::Eksport },
        { 4, 2, false, 0, "a.xml", true, T::Eksport },
        { 0, 0, true, 1, "a.pdf", true, T::PodgladModalny },
        { -1, 1, false, 0, "a.pdf", true, T::TylkoPrzygotuj },
        { 1, 1, false, 0, "a.xls", true, T::Eksport },
    };
    for (const Case &c : cases)
        EXPECT_EQ(WybierzTrase(c.format, c.outputMode, c.preview, c.modal,
                      QString::fromLatin1(c.outFile), c.reportProcess),
            c.expected)
            << c.format << " " << c.outputMode << " " << c.preview << " " << c.modal << " "
            << c.outFile << " " << c.reportProcess;
}

// With deleg 0 the first three characters are skipped and the text up to the dot is taken:
// "rc_K.x" gives "K", while "abc.x" has nothing between them. With 1 it is the part before the
// dot, and with 2 the whole text. Where the dot is needed but missing, the result is empty.
TEST(ReportRunRules, WorkstationPartOfTheRepositoryFolder)
{
    struct Case
    {
        const char *kto;
        int deleg;
        const char *expected;
    } cases[] = {
        { "rc_KOMP01.x", 0, "KOMP01" },
        { "rc_K.x", 0, "K" },
        { "abc.x", 0, "" },
        { "bezkropki", 0, "" },
        { "KOMP.7", 1, "KOMP" },
        { "KOMP", 1, "" },
        { "", 0, "" },
        { "a.b", 2, "a.b" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(KtoDlaRepozytorium(QString::fromLatin1(c.kto), c.deleg),
            QString::fromLatin1(c.expected))
            << c.kto << " " << c.deleg;
}

TEST(ReportRunRules, DecimalSeparatorsOfParameterValues)
{
    // The separator is a setting of the whole process, so it is saved here and put back at the
    // end. The loop uses EXPECT, which lets a failed row still reach that last line.
    const QChar previous = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = u'.';
    // The first dot becomes a comma and later ones stay, so "1.2.3" turns into "1,2.3". A value
    // without a dot passes as it is, and so does any value when the unchanged flag is set.
    struct Case
    {
        const char *value;
        bool unchanged;
        const char *expected;
    } cases[] = {
        { "12.5", false, "12,5" },
        { "1.2.3", false, "1,2.3" },
        { "2024,3,1 10:00:00", false, "2024,3,1 10:00:00" },
        { "12.5", true, "12.5" },
        { "7", false, "7" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(WartoscParametru(QString::fromLatin1(c.value), c.unchanged),
            QString::fromLatin1(c.expected))
            << c.value;
    FormatSettings.DecimalSeparator = previous;
}

// Two codes have a text of their own, -1 and 500. The others tried here give an empty string,
// which agrees with the Show rows for 505 and -3 in the test of windows that did not run.
TEST(ReportRunRules, ResultTextsOfThePreparation)
{
    struct Case
    {
        int preparation;
        QString expected;
    } cases[] = {
        { -1, u"NO_DATA"_s },
        { 500, u"Error:500 Not enough memory for operation.\nExecute <PEStartPrintJob>"_s },
        { 2, QString() },
        { 505, QString() },
        { -3, QString() },
    };
    for (const Case &c : cases)
        EXPECT_EQ(WynikPrzygotowania(c.preparation), c.expected) << c.preparation;
}

} // namespace
