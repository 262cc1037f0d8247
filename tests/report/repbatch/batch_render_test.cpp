// The render of one job in-process: what ends it as a failure, what it leaves behind, and the
// report window's steps that differ in the batch renderer.
#include "report/repbatch/batch_render.h"

#include "platform/crpe/crpe.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/modal.h"
#include "report/repbatch/form27.h"
#include "report/repengine/preview_window.h"
#include "tests/report/repbatch/repbatch_fixture.h"
#include "tests/report/repengine/engine_error_cases.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace repbatch::test;

namespace {

class BatchRender : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        // The host must be up first: the report is written into its folder.
        km::test::HostFixture::SetUp();
        savedFormats = FormatSettings;
        report = repengine::test::writeReport(host, u"BATCH_T.rpt"_s, stagedRowsReport());
        form = vcl::Create<TForm27>(nullptr, QString());
    }
    void TearDown() override
    {
        // Injected errors and FormatSettings outlive a test, so both are put back here, also when
        // an assertion ended the test early. The form goes before the host it was made under.
        TCrpe::ClearInjectedErrors();
        vcl::Free(form);
        FormatSettings = savedFormats;
        km::test::HostFixture::TearDown();
    }

    // A job with the least it needs; tests change the other fields afterwards. kto has to equal
    // the key given to stageRows, otherwise the report finds no rows.
    Job JobFor(const QString &kto, const QString &out)
    {
        Job job;
        job.report = report;
        job.out = out;
        job.connection = Baza()->ConnectionString();
        job.kto = kto;
        return job;
    }

    // The job through a fresh window, as the program gets it.
    LRESULT Run(const Job &job)
    {
        // The member is replaced, so after Run a test can ask form for the exit code of the very
        // window that did the job.
        vcl::Free(form);
        form = vcl::Create<TForm27>(nullptr, QString());
        // SendMessage returns only when the job is done, so the message may live on the stack
        // while the window reads it through lParam.
        JobMessage message(job.xml());
        return SendMessage(form->Handle(), WM_COPYDATA, 0, message.lParam());
    }

    // Counts the report windows Application still owns. Zero after a run means the window was
    // freed on that path, not merely hidden.
    static int ReportWindows()
    {
        int n = 0;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            n += dynamic_cast<Tcrystal_raport_form *>(Application->Components(i)) != nullptr;
        return n;
    }

    TForm27 *form = nullptr;
    QString report;
    TFormatSettings savedFormats;
};

TEST_F(BatchRender, AWrittenFileIsTheOnlySuccess)
{
    stageRows(Baza(), u"KOMP.1"_s, { u"Wiersz raportu"_s });
    Job job = JobFor(u"KOMP.1"_s, host.FilePath(u"ok.pdf"_s));
    // Neither a parameter the report does not declare nor a number with a decimal comma may stop
    // the render.
    job.params = { { u"@nie_zadeklarowany"_s, u"x"_s }, { u"@liczba"_s, u"1,5"_s } };
    EXPECT_EQ(Run(job), RepbatchGotowe) << qPrintable(debugLog(host));
    EXPECT_TRUE(pdfText(job.out).contains(u"Wiersz raportu"_s));
    EXPECT_EQ(form->KodWyjscia(), 0);

    // Format -1 prepares the report without exporting it, which counts as a failure because no
    // file comes of it. A path in a missing folder has an answer of its own, so the caller can
    // tell an unwritten file from a failed report.
    struct Case
    {
        const char *what;
        QString out;
        int format;
        LRESULT answer;
    } cases[] = {
        { "prepared only", host.FilePath(u"przygotowany.pdf"_s), -1, OdpowiedzBlad },
        { "a folder that is not there", host.FilePath(u"nie/ma/x.pdf"_s), 0, OdpowiedzNieZapisano },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows have to be staged for each run, since the render before removed them; without this
        // the cases would end as "no data".
        stageRows(Baza(), u"KOMP.1"_s, { u"Wiersz"_s });
        job.out = c.out;
        job.format = c.format;
        EXPECT_EQ(Run(job), c.answer);
        EXPECT_FALSE(QFile::exists(c.out));
        EXPECT_EQ(form->KodWyjscia(), 1);
    }
    EXPECT_EQ(ReportWindows(), 0);
}

TEST_F(BatchRender, AReportWithoutRowsIsNoDataAndLeavesNoWindow)
{
    const QString out = host.FilePath(u"pusty.pdf"_s);
    EXPECT_EQ(Run(JobFor(u"KOMP.PUSTY"_s, out)), OdpowiedzBrakDanych);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(ReportWindows(), 0);
}

// Whatever stops the run fails the job: no file, the reason in one line of the log, no window
// left.
TEST_F(BatchRender, AnErrorDuringTheRunFailsTheJob)
{
    // Only the table name in the definition changes, so the report loads as usual and fails when
    // its query runs.
    const QString broken = repengine::test::writeReport(host, u"ZLY.rpt"_s,
        QByteArray(stagedRowsReport()).replace("from dummy where", "from nie_ma_tabeli where"));
    // A null injectCall means the report itself causes the failure; otherwise the named component
    // call is made to fail with injectError.
    struct Case
    {
        const char *what;
        QString report;
        const char *injectCall;
        int injectError;
        const char *logged;
        LRESULT answer;
    } cases[] = {
        { "a query that fails", broken, nullptr, 0, "Error:520", OdpowiedzBladZapytania },
        { "pages cannot be counted", report, "Pages", crpeWindowClosed, "542", OdpowiedzBlad },
        { "out of memory", report, "Pages", crpeNotEnoughMemory, "Error:500", OdpowiedzBlad },
        { "the export fails", report, "Export", crpeExportFormatError,
            "Error:524 Injected error in Export.", OdpowiedzBlad },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        stageRows(Baza(), u"KOMP.E"_s, { u"Wiersz"_s });
        if (c.injectCall)
            TCrpe::InjectError(QString::fromLatin1(c.injectCall), c.injectError);
        // A new file name for each case, so that a file from one case cannot be taken for the
        // output of another.
        Job job = JobFor(u"KOMP.E"_s, host.FilePath(u"blad%1.pdf"_s.arg(++n)));
        job.report = c.report;
        EXPECT_EQ(Run(job), c.answer);
        TCrpe::ClearInjectedErrors();
        EXPECT_FALSE(QFile::exists(job.out));
        // The reason once: one failure, one line.
        EXPECT_TRUE(debugLog(host).contains(QString::fromLatin1(c.logged)))
            << qPrintable(debugLog(host));
        EXPECT_EQ(debugLog(host).count(u"\r\n"_s), 1) << qPrintable(debugLog(host));
        // The log is removed after each case, or the count of one line would include the failures
        // before it.
        QFile::remove(host.FilePath(u"debug.log"_s));
        EXPECT_EQ(ReportWindows(), 0);
    }
}

// The reports the component cannot generate, as the report process meets them: the renderer
// answers with the cause, the engine that handed the job over tells it in the user's words (the
// failed formula unnamed: the answer is a number), debug.log keeps the component's own words in
// the failure's one line, nothing is shown, and a failed run is not run again.
TEST_F(BatchRender, AReportTheComponentCannotGenerateIsAnsweredWithItsCause)
{
    const auto cases = repengine::test::engineErrorCases();
    // Goes by index because the same entry is fetched again after the run, when its texts come in
    // the job's language.
    for (size_t i = 0; i < cases.size(); ++i) {
        const repengine::test::EngineErrorCase &c = cases[i];
        // The definition is wrapped to count how often its query runs; the counter is set to zero
        // before each job and compared with the case afterwards.
        const QString path = repengine::test::writeReport(
            host, QString::fromLatin1(c.file), repengine::test::countingRuns(c.definition));
        for (const int format : { 0, 4 }) {
            SCOPED_TRACE(std::string(c.what) + ", format " + std::to_string(format));
            // The job's rows go when its render ends.
            repengine::test::stageEngineErrorRows(Baza(), u"KOMP.E"_s, c.rows);
            Job job = JobFor(u"KOMP.E"_s, host.FilePath(u"e%1.pdf"_s.arg(format)));
            job.report = path;
            job.format = format;
            vcl::modal::ClearHistory();
            repengine::test::queryRuns() = 0;
            int64_t now = 0;
            // A clock of the test's own. For a slow case each reading is 1000 ms later than the
            // last (1000, 2000, 3000), so time limits run out without waiting; for the others it
            // stands at 0 and no limit is reached.
            const auto previousTick = rtl::hooks::setTickCount(
                [&now, slow = c.slow]() -> int64_t { return slow ? now += 1000 : now; });
            const LRESULT answer = Run(job);
            // Put back right after the run: the hook refers to the local variable now, which ends
            // with this pass of the loop.
            rtl::hooks::setTickCount(previousTick);

            // The texts as the job's language gives them, now that the job brought it.
            const QString said = repengine::test::engineErrorCases()[i].saidByRenderer;
            EXPECT_EQ(WynikOdpowiedziRepbatch(answer, job.report, job.out).toStdString(),
                said.toStdString());
            EXPECT_FALSE(QFile::exists(job.out));
            EXPECT_TRUE(vcl::modal::History().empty());
            EXPECT_EQ(repengine::test::loggedTimes(debugLog(host), c), 1)
                << qPrintable(debugLog(host));
            // One failure, one line: the engine that handed the job over adds none. (The slow
            // clock runs the clean-up of the job's rows out of time too: a failure of its own.)
            QStringList lines = debugLog(host).split(u"\r\n"_s, Qt::SkipEmptyParts);
            lines.removeIf([](const QString &l) { return l.contains(u"usunWierszeZadania"_s); });
            EXPECT_EQ(lines.size(), 1) << qPrintable(debugLog(host));
            EXPECT_EQ(repengine::test::queryRuns(), c.queryRuns);
            QFile::remove(host.FilePath(u"debug.log"_s));
        }
    }
}

TEST_F(BatchRender, AnExceptionAHandlerLetsOutDuringTheRunFailsTheJobWithItsReason)
{
    stageRows(Baza(), u"KOMP.H"_s, { u"Wiersz"_s });
    const Job job = JobFor(u"KOMP.H"_s, host.FilePath(u"h.pdf"_s));
    // Run is not used here, as it would make another window, one on which PrzejmijOknaModalne has
    // not been called.
    vcl::Free(form);
    form = vcl::Create<TForm27>(nullptr, QString());
    form->PrzejmijOknaModalne();
    // Runs while the report loads.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { throw vcl::Exception(u"Błąd obsługi zdarzenia"_s); },
        Qt::QueuedConnection);
    // The throwing call is already queued at this point. It has to be queued before the message is
    // sent, since sending blocks until the job ends, and it fires when the run handles events.
    JobMessage message(job.xml());
    EXPECT_EQ(SendMessage(form->Handle(), WM_COPYDATA, 0, message.lParam()), OdpowiedzBlad);
    EXPECT_EQ(form->KodWyjscia(), 1);
    EXPECT_TRUE(debugLog(host).contains(u"Application::HandleException"_s)
        && debugLog(host).contains(u"Błąd obsługi zdarzenia"_s))
        << qPrintable(debugLog(host));
    EXPECT_EQ(ReportWindows(), 0);
}

TEST_F(BatchRender, AnErrorWhileSettingParametersStopsTheRunAndFreesTheWindow)
{
    // Calls the render function directly, without a window message, so the failure comes back as
    // text with the error number in it rather than as an answer code.
    for (int error : { int(crpeNotEnoughMemory), int(crpeOutOfResources) }) {
        SCOPED_TRACE(error);
        crystal_param job;
        job.ReportName = report;
        repengine::test::addParam(job, u"@kto"_s, u"KOMP.P"_s);
        // Setting @kto is the first thing that can meet this error, so the run has to stop before
        // any export and still free the report window.
        TCrpe::InjectError(u"SetCurrentValue"_s, error);
        QString out = host.FilePath(u"p.pdf"_s);
        int answer = 0;
        const QString result = repbatch::_run_crystal_ext_file(
            0, Application, 1, job, 0, false, &out, &answer, false, nullptr, 1, 1, 0, true);
        TCrpe::ClearInjectedErrors();
        EXPECT_TRUE(result.contains(u"Error:%1"_s.arg(error))) << qPrintable(result);
        EXPECT_EQ(ReportWindows(), 0);
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(BatchRender, TheJobsStagedRowsGoWhenItsRenderEnds)
{
    // Rows under a second key stand for another job waiting in the same table. They must survive
    // both the good and the failed render, so the clean-up has to go by key and not empty the
    // table.
    stageRows(Baza(), u"KOMP.INNY"_s, { u"cudzy"_s });
    stageRows(Baza(), u"KOMP.S"_s, { u"swoj"_s });
    EXPECT_EQ(Run(JobFor(u"KOMP.S"_s, host.FilePath(u"s.pdf"_s))), RepbatchGotowe);
    EXPECT_EQ(stagedCount(Baza(), u"KOMP.S"_s), 0);

    stageRows(Baza(), u"KOMP.S"_s, { u"swoj"_s });
    TCrpe::InjectError(u"Export"_s, crpeExportFormatError);
    EXPECT_EQ(Run(JobFor(u"KOMP.S"_s, host.FilePath(u"s2.pdf"_s))), OdpowiedzBlad);
    EXPECT_EQ(stagedCount(Baza(), u"KOMP.S"_s), 0) << "also after a failed render";
    EXPECT_EQ(stagedCount(Baza(), u"KOMP.INNY"_s), 1) << "another job's rows stay";
}

TEST_F(BatchRender, NothingOutsideTheTemporaryFolderIsDeleted)
{
    // The environment belongs to the whole process, so the value is kept and put back once both
    // jobs have run. Both spellings are emptied because they are separate variables where names
    // are case-sensitive.
    const QByteArray temp = qgetenv("TEMP");
    qputenv("TEMP", "");
    qputenv("temp", "");
    // Files a careless clean-up could hit with no temporary folder set: a report beside the job's
    // own, a PDF named from the job's key and report, and a report in the reports folder.
    const QStringList planted = { host.FilePath(u"inny.rpt"_s),
        host.FilePath(u"KOMP.T_BATCH_T.pdf"_s), host.FilePath(u"dane/Raporty/inny.rpt"_s) };
    for (const QString &path : planted) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    stageRows(Baza(), u"KOMP.T"_s, { u"Wiersz"_s });
    EXPECT_EQ(Run(JobFor(u"KOMP.T"_s, host.FilePath(u"t.pdf"_s))), RepbatchGotowe);
    // The first job took the rows with it, so the second finds none. That way the clean-up is
    // tried after a success and after an empty report.
    EXPECT_EQ(Run(JobFor(u"KOMP.T"_s, host.FilePath(u"t2.pdf"_s))), OdpowiedzBrakDanych);
    qputenv("TEMP", temp);
    qunsetenv("temp");
    EXPECT_TRUE(QFile::exists(report)) << "the report definition stays";
    for (const QString &path : planted)
        EXPECT_TRUE(QFile::exists(path)) << qPrintable(path);
}

TEST_F(BatchRender, AMissingSettingFailsTheJobWithoutAMessage)
{
    stageRows(Baza(), u"KOMP.L"_s, { u"Wiersz"_s });
    Job job = JobFor(u"KOMP.L"_s, host.FilePath(u"logo.pdf"_s));
    // Stretching the logo needs the setting logo_szerokosc, which is not there. The job must fail
    // with its name in the log, and no dialog may open, as nobody would be there to close it.
    job.rozciagajLogo = 1;
    vcl::modal::ClearHistory();
    EXPECT_EQ(Run(job), OdpowiedzBlad);
    EXPECT_FALSE(QFile::exists(job.out));
    EXPECT_TRUE(debugLog(host).contains(u"GETZM: logo_szerokosc"_s));
    EXPECT_TRUE(vcl::modal::History().empty());
}

TEST_F(BatchRender, TheConnectionStringIsNeverLogged)
{
    Job job = JobFor(u"KOMP.H"_s, host.FilePath(u"h.pdf"_s));
    // Names a database that does not exist, so connecting fails and an error is logged while the
    // password is at hand.
    job.connection = u"Provider=SQLOLEDB.1;Data Source=%1;Initial Catalog=KolmarMDF;"
                     "User ID=sa;Password=Sekret-123"_s.arg(host.FilePath(u"nie_ma"_s));
    EXPECT_EQ(Run(job), OdpowiedzBladZapytania);
    const QString log = debugLog(host);
    // An empty log would pass the next check without proving anything.
    EXPECT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.contains(u"Sekret-123"_s)) << qPrintable(log);
    // Both the whole connection string and the password standing alone are masked: "x", the string
    // and the password come out as "x *** ***".
    EXPECT_EQ(repbatch::bezHasla(u"x "_s + job.connection + u" Sekret-123"_s, job.connection),
        u"x *** ***"_s);
}

// The business-trip statement in several currencies falls back to the plain one unless a trip
// of the job has several; the job's key is bound, whatever it holds.
TEST_F(BatchRender, TheTripStatementVariantFollowsTheJobsTrips)
{
    // Trip 1 is marked as having several currencies and trip 2 is not.
    TADOQuery q(nullptr);
    q.SetConnection(Baza());
    q.SQL()->SetText(u"create table delegacja (id_d integer primary key, wiele_walut bit);"
                     "insert into delegacja values (1, 1);"
                     "insert into delegacja values (2, 0)"_s);
    q.ExecSQL();
    // Both variants lie in the same folder with different headers, so the header in the PDF tells
    // which one was printed. The jobs ask for the several-currency one each time.
    const QString multi = repengine::test::writeReport(
        host, u"DL_RRSPS_ZUVO.rpt"_s, stagedRowsReport("Wiele walut"));
    repengine::test::writeReport(host, u"DL_RRSPS.rpt"_s, stagedRowsReport("Jedna waluta"));
    // Links a job to a trip by a row in dummy: the key in kto, the text id_d in str1 and the trip
    // number in int1.
    auto stageTrip = [&](const QString &kto, int trip) {
        TADOQuery s(nullptr);
        s.SetConnection(Baza());
        s.SQL()->SetText(u"insert into dummy (kto, str1, int1) values (:kto, 'id_d', :d)"_s);
        s.Parameters()->ParamByName(u"kto"_s)->SetValue(Variant(kto));
        s.Parameters()->ParamByName(u"d"_s)->SetValue(Variant(trip));
        s.ExecSQL();
    };
    // The first key holds a quote and a condition. Pasted into the SQL it would end the literal
    // early and change the query; bound as a value it matches just its own row.
    struct Case
    {
        QString kto;
        int trip;
        const char *header;
    } cases[] = {
        { u"K'1 or 1=1 --"_s, 1, "Wiele walut" },
        { u"K.2"_s, 2, "Jedna waluta" },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        stageTrip(c.kto, c.trip);
        Job job = JobFor(c.kto, host.FilePath(u"dl%1.pdf"_s.arg(++n)));
        job.report = multi;
        EXPECT_EQ(Run(job), RepbatchGotowe) << qPrintable(debugLog(host));
        EXPECT_TRUE(pdfText(job.out).contains(QString::fromLatin1(c.header)));
    }
}

TEST_F(BatchRender, OnlyTheWeeklyChartGetsItsTitle)
{
    auto raport = repengine::test::loadReport(report);
    // The title depends on the file name and the parameter count together. TS_RWT with 13
    // parameters gets the weekly title, with 12 another one, and dc_rwt with 13 keeps what it had.
    // Folder and letter case do not matter.
    struct Case
    {
        QString name;
        int params;
        QString title;
    } cases[] = {
        { u"C:\\R\\TS_RWT.rpt"_s, 13, u"Resstrings_IDS_wykres_tygodniowy_7_tygodni"_s },
        { u"ts_rwt.rpt"_s, 12, u"Resstrings_IDS_Quintor__drukuj_wykroczenia_all_unit__wiz"_s },
        { u"dc_rwt.rpt"_s, 13, u"Raport wsadowy"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // One report object serves all cases, so the title is reset first; otherwise the last case
        // would show the title set by the one before.
        raport->SetReportTitle(u"Raport wsadowy"_s);
        crystal_param job;
        job.ReportName = c.name;
        for (int i = 0; i < c.params; ++i)
            repengine::test::addParam(job, u"@p%1"_s.arg(i), u"1"_s);
        repbatch::UstawTytulRaportu(raport.get(), job);
        EXPECT_EQ(raport->GetReportTitle(), c.title);
    }
}

TEST_F(BatchRender, TheLogoIsPlacedByItsSizeSettings)
{
    // The sizes come as text, as settings do. At 693 and 88 the logo sits at the origin; at zero
    // it moves by 5386 and 660, where rounding halves up would give 661.
    EXPECT_EQ(repbatch::PolozenieLogo(Variant(u"693"_s), Variant(u"88"_s)), QPoint(0, 0));
    EXPECT_EQ(repbatch::PolozenieLogo(Variant(u"0"_s), Variant(u"0"_s)), QPoint(5386, 660))
        << "660.5 rounds to the even neighbour";
}

TEST_F(BatchRender, ExportOptionsAreReadWhateverTheLanguage)
{
    QFile config(host.FilePath(u"dane/Raporty/ExportConfig.xml"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"(<Raporty>
  <TInfo><NazwaRaportu>A.RPT</NazwaRaportu><XLS>-1</XLS><CSV>-1</CSV><RTF>0</RTF><HTML>0</HTML><XML>1</XML><PHPFOncePerReport>1</PHPFOncePerReport></TInfo>
</Raporty>)");
    // Closing writes the buffered text out, so the reader below finds the whole file.
    config.close();
    // The entry is found although the file spells the name A.RPT, and its -1 is read as 1.
    const TInfo listed = repbatch::PobierzOpcjeEksportu(u"a.rpt"_s);
    EXPECT_EQ(listed.XLS, 1);
    EXPECT_EQ(listed.CSV, 1);
    EXPECT_EQ(listed.RTF, 0);
    EXPECT_FALSE(listed.HTML);
    EXPECT_TRUE(listed.PHPFOncePerReport);
    // A report that is not listed gets the defaults: CSV on and XLS off.
    const TInfo other = repbatch::PobierzOpcjeEksportu(u"b.rpt"_s);
    EXPECT_EQ(other.XLS, 0);
    EXPECT_EQ(other.CSV, 1);
}

} // namespace
