// A queued report job read from its run_crystal row: the job XML's fields and parameters, the
// mandatory-field check and the error log.
#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_jobs.h"
#include "report/repqueue/run_cr_form.h"

#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "platform/win/wintypes.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the job text with Report and Params as two top-level elements side by side, so the reader
// has to accept text with more than one root. Both values go in through one arg call, which keeps
// a percent sign and digit inside the first from being taken for a placeholder.
QString job(const QString &report, const QString &params)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report %1/>\n<Params>%2</Params>")
        .arg(report, params);
}

// The attributes that satisfy every mandatory check for an ordinary report; tests append further
// attributes to it, starting with a space.
const QString Valid = QStringLiteral(
    "ReportName=\"KP_R.rpt\" AktywnaFirma=\"1\" Idu=\"5\" id_jezyka=\"1\" MessageCase=\"0\" "
    "str_kto=\"PC.5\"");

} // namespace

// A parameter is stored as text in the form its type gives it: type 2 passes through an integer,
// so 007 becomes 7, while types 0 and 1 keep their spaces and both end up as type 1. A value that
// does not fit its type, or an unknown type such as 9, drops the whole parameter.
TEST(JobXml, ParametersAreTakenByTheirTypeWithFullPrecision)
{
    // FormatSettings is shared by the whole process, so the old settings are saved here and put
    // back at the end. The decimal comma is needed for values such as 1234567,125 to read as
    // numbers.
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    // storedType and stored are compared only when kept is true; rows for dropped parameters leave
    // them empty.
    struct Case { const char *type; const char *value; bool kept; int storedType; QString stored; };
    // 45321 plus 13:37:00 as a day fraction: a 32-bit float would land minutes away.
    const Case cases[] = {
        {"0", "tekst", true, 1, QStringLiteral("tekst")},
        {"1", " z  odstępami ", true, 1, QStringLiteral(" z  odstępami ")},
        {"2", "007", true, 2, QStringLiteral("7")},
        {"2", "12a", false, 0, {}},
        {"3", "x", false, 0, {}},
        {"4", "1234567,125", true, 4, QStringLiteral("1234567,125")},
        {"4", "abc", false, 0, {}},
        {"5", "45321,5673611111", true, 5, QStringLiteral("45321,5673611111")},
        {"6", "surowy", true, 6, QStringLiteral("surowy")},
        {"9", "x", false, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        // The braces matter: with round brackets this line would declare a function taking a
        // QString-returning function, not an object.
        CRXmlParams p{QString()};
        p.CzytajXml(job(Valid, QStringLiteral("<Param name=\"p\" value=\"%1\" pole_id=\"f\" "
                                              "FieldType=\"%2\" Dummy=\"3\" crystal_param=\"4\"/>")
                                   .arg(QString::fromUtf8(c.value), QLatin1String(c.type))));
        // A rejected value must leave no entry at all, not one with an empty value, and the size
        // has to be right before element 0 is read below.
        ASSERT_EQ(p.Parametry.size(), c.kept ? 1u : 0u);
        if (!c.kept)
            continue;
        EXPECT_EQ(p.Parametry[0].typ, c.storedType);
        EXPECT_EQ(p.Parametry[0].value, c.stored);
        EXPECT_EQ(p.Parametry[0].pole_id, QStringLiteral("f"));
        EXPECT_EQ(p.Parametry[0].Dummy, 3);
        EXPECT_EQ(p.Parametry[0].crystal_param, 4);
    }
    // The date-time keeps its minute.
    CRXmlParams p{QString()};
    // The element is called P here and Param above; both are read, so the parameter is known by
    // its attributes and not by its tag.
    p.CzytajXml(job(Valid, QStringLiteral("<P name=\"d\" value=\"45321,5673611111\" FieldType=\"5\"/>")));
    ASSERT_EQ(p.Parametry.size(), 1u);
    // Day 45321 counted from 1899-12-30 is 2024-01-30, and 0,5673611111 of 1440 minutes is 817,
    // that is 13:37. The text falls about a microsecond short of the full minute, so cutting
    // instead of rounding would show 13:36. A 32-bit float has steps of 1/256 day here, over five
    // minutes.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), StrToFloat(p.Parametry[0].value)),
              QStringLiteral("2024-01-30 13:37"));
    FormatSettings = saved;
}

// Integers are read from the start of the text up to the first character that does not belong: "
// +3x" gives 3, "-3" gives -3, and "abc", with no leading number, gives 0 instead of an error.
TEST(JobXml, ReportAttributesKeepPolishTextAndReadIntegersFromTheirStart)
{
    CRXmlParams p{QString()};
    p.CzytajXml(job(QStringLiteral("ReportName=\"R.rpt\" Nazwa=\"Zażółć gęślą jaźń\" "
                                   "Tytul=\"Ewidencja czasu pracy\" Format=\" +3x\" GroupStart=\"-3\" "
                                   "PrintOrExport=\"abc\" DataGeneracji=\"2024-01-31 13:37:00.000\" "
                                   "Id_rc=\"99\""),
                    QString()));
    EXPECT_EQ(p.Nazwa, QStringLiteral("Zażółć gęślą jaźń"));
    EXPECT_EQ(p.Tytul, QStringLiteral("Ewidencja czasu pracy"));
    EXPECT_EQ(p.Format, 3);
    EXPECT_EQ(p.GroupStart, -3);
    EXPECT_EQ(p.PrintOrExport, 0);
    EXPECT_EQ(p.MessageCase, 0); // missing reads as 0
    EXPECT_EQ(p.Id_rc, 99);

    // Params inside Report are not the job's parameters.
    p.CzytajXml(QStringLiteral("<Report ReportName=\"R.rpt\"><Params><P name=\"a\" value=\"1\" "
                               "FieldType=\"1\"/></Params></Report>"));
    EXPECT_TRUE(p.Parametry.empty());
    // Text that does not parse leaves every field at its default.
    p.CzytajXml(QStringLiteral("<Report ReportName="));
    // The object still held R.rpt from the read before, so an empty name shows that a failed parse
    // clears old values and does not merely skip the new ones.
    EXPECT_TRUE(p.ReportName.isEmpty());
    EXPECT_FALSE(p.SprawdzParametry());
}

// The check stops at the first field that fails, in the order ReportName, AktywnaFirma,
// MessageCase, Idu, id_jezyka, kto, kto2. Several rows leave later fields out too and still expect
// one message. MessageCase may be missing, as it then reads as 0, but -1 fails; kto2 is demanded
// for DC_CARDVIEW.rpt and not for the ordinary report in the first row.
TEST(JobXml, MandatoryFieldsAreCheckedInOrder)
{
    struct Case { QString attributes; QString message; };
    const Case cases[] = {
        {Valid, {}},
        {QStringLiteral("AktywnaFirma=\"1\" Idu=\"5\" id_jezyka=\"1\" str_kto=\"k\""),
         QStringLiteral("CRXmlParams::Parametr [ReportName] nie został ustawiony")},
        {QStringLiteral("ReportName=\"R\" Idu=\"5\""),
         QStringLiteral("CRXmlParams::Parametr [AktywnaFirma] nie został ustawiony")},
        {QStringLiteral("ReportName=\"R\" AktywnaFirma=\"1\" MessageCase=\"-1\""),
         QStringLiteral("CRXmlParams::Parametr [MessageCase] nie został ustawiony")},
        {QStringLiteral("ReportName=\"R\" AktywnaFirma=\"1\" Idu=\"0\""),
         QStringLiteral("CRXmlParams::Parametr [Idu] nie został ustawiony")},
        {QStringLiteral("ReportName=\"R\" AktywnaFirma=\"1\" Idu=\"5\""),
         QStringLiteral("CRXmlParams::Parametr [id_jezyka] nie został ustawiony")},
        {QStringLiteral("ReportName=\"R\" AktywnaFirma=\"1\" Idu=\"5\" id_jezyka=\"1\""),
         QStringLiteral("CRXmlParams::Parametr [kto] nie został ustawiony")},
        {QStringLiteral("ReportName=\"DC_CARDVIEW.rpt\" AktywnaFirma=\"1\" Idu=\"5\" id_jezyka=\"1\" "
                        "str_kto=\"k\""),
         QStringLiteral("CRXmlParams::Parametr [kto2] nie został ustawiony")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes.toStdString());
        CRXmlParams p{QString()};
        p.CzytajXml(job(c.attributes, QString()));
        EXPECT_EQ(p.SprawdzParametry(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            ASSERT_NE(p.Bledy(), nullptr);
            // Joining the whole list makes a second message visible as text after a bar, so this
            // also proves that nothing else was reported.
            EXPECT_EQ(p.Bledy()->join('|'), c.message);
        }
    }
    // An object that never read a job fails on its constructor's values.
    CRXmlParams fresh(QStringLiteral("R.rpt"));
    // Filling in one mandatory field is not enough: those still at their constructor's values fail
    // the check.
    fresh.AktywnaFirma = 1;
    EXPECT_FALSE(fresh.SprawdzParametry());
}

TEST(JobXml, TheLogHoldsEachDistinctErrorOnce)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // ZapiszLog writes to the current folder, so the test moves into an empty one where the files
    // can be counted.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    CRXmlParams p{QString()};
    p.ZapiszLog();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // no error, no file
    // Well-formed XML without a Report element fills no field, which makes the mandatory check
    // below fail.
    p.CzytajXml(QStringLiteral("<x/>"));
    EXPECT_FALSE(p.SprawdzParametry());
    // The second call fails for the same reason as the first and so offers the log a duplicate.
    EXPECT_FALSE(p.SprawdzParametry());
    p.ZapiszLog();
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("logCRXmlParams*.log")});
    ASSERT_EQ(files.size(), 1);
    QFile f(dir.filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Trimming takes off the closing line break, so no break left inside means exactly one line
    // was written.
    EXPECT_EQ(QString::fromLatin1(f.readAll()).trimmed().count(QLatin1Char('\n')), 0);
    // Steps out of the temporary folder before dir is destroyed and removes it.
    QDir::setCurrent(previous);
}

// The log lies in the current folder, which others may write: a link at its name is not written
// through; the next tick's name is taken.
TEST(JobXml, TheLogIsNotWrittenThroughALinkAtItsName)
{
    // With the clock held by the test, the tick count in the log's name is known before the log is
    // written.
    rtl::VirtualTime time;
    QTemporaryDir dir, elsewhere;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString secret = elsewhere.filePath(QStringLiteral("secret"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    // The name ZapiszLog would pick first at this tick, worked out in the same way and occupied by
    // the link.
    const QString planted = QStringLiteral("logCRXmlParams%1.log").arg(GetTickCount());
    ASSERT_TRUE(QFile::link(secret, dir.filePath(planted)));
    CRXmlParams p { QString() };
    p.CzytajXml(QStringLiteral("<x/>"));
    EXPECT_FALSE(p.SprawdzParametry());
    p.ZapiszLog();
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The link's target keeps its content, so the log was neither appended to it nor put in its
    // place.
    EXPECT_EQ(f.readAll(), QByteArray("private\n"));
    // The clock has not moved since the link was made, so this is the planted name's number plus
    // one.
    const QString written = QStringLiteral("logCRXmlParams%1.log").arg(GetTickCount() + 1);
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("logCRXmlParams*.log") }),
        QStringList({ planted, written }));
    // The size shows that the error text really went into the second file and that the name was
    // not just reserved.
    EXPECT_GT(QFileInfo(dir.filePath(written)).size(), 0);
    QDir::setCurrent(previous);
}

// Runs against the host fixture's database; Insert puts one job row into it and returns the id by
// which WczytajZadanie finds it.
class JobRowTest : public km::test::HostFixture
{
protected:
    int Insert(const QString &xml)
    {
        return km::test::queue::InsertJob(Baza(), xml, QStringLiteral("PC.1"));
    }
};

TEST_F(JobRowTest, AVanishedRowFailsInsteadOfKeepingThePreviousJob)
{
    // The title and the parameter are there to be noticed if they survive the second, failing
    // read.
    const int first = Insert(job(Valid + QStringLiteral(" Tytul=\"Pierwszy\""),
                                 QStringLiteral("<P name=\"a\" value=\"1\" FieldType=\"1\"/>")));
    CRXmlParams p{QString()};
    ASSERT_TRUE(p.WczytajZadanie(first, Baza()));
    EXPECT_EQ(p.Id_rc, first);
    EXPECT_EQ(p.Tytul, QStringLiteral("Pierwszy"));
    EXPECT_TRUE(p.SprawdzParametry());

    EXPECT_FALSE(p.WczytajZadanie(first + 100, Baza()));
    // The id asked for is recorded even though no row was found, while everything read from the
    // earlier job is gone.
    EXPECT_EQ(p.Id_rc, first + 100);
    EXPECT_TRUE(p.Tytul.isEmpty());
    EXPECT_TRUE(p.Parametry.empty());
    EXPECT_FALSE(p.SprawdzParametry());
    EXPECT_FALSE(p.WczytajZadanie(0, Baza()));
}

// The job starts keep one connection from one start to the next, and only while it serves them:
// one given back as failed, one that lost its database, and one kept for another database are
// not taken again.
TEST_F(JobRowTest, TheJobStartsTakeTheirKeptConnectionOnlyWhileItServesTheirDatabase)
{
    QTemporaryDir otherHost;
    // The second host folder gets its baza subfolder before the databases are prepared in it.
    ASSERT_TRUE(QDir(otherHost.path()).mkpath(QStringLiteral("baza")));
    hostdb::PrepareDatabases(otherHost.path());
    const QString here = Baza()->ConnectionString();
    const QString there = hostdb::ConnectionString(otherHost.path());
    // If both strings were equal, the last row could not tell a refused connection from a reused
    // one.
    ASSERT_NE(here, there);
    enum Givenback { Working, Failed, Closed };
    const struct
    {
        const char *what;
        Givenback givenBack;
        QString next; // the database the next start wants
        bool sameConnection;
    } cases[] = {
        { "kept", Working, here, true },
        { "failed", Failed, here, false },
        { "closed", Closed, here, false },
        { "another database", Working, there, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with an empty keeper, so no connection from an earlier row can be handed
        // out.
        repqueue::PolaczenieZadan kept;
        std::unique_ptr<TADOConnection> first = kept.Wez(here);
        ASSERT_TRUE(first->Connected());
        // The tag marks this very connection. Comparing addresses would not do, since a new object
        // may be placed where a deleted one was.
        first->SetTag(7);
        // The closed connection is still given back as working below, so the keeper has to find
        // out for itself that it is no longer open.
        if (c.givenBack == Closed)
            first->Close();
        // Ownership moves to the keeper, which may hold the connection or drop it; first is empty
        // from here on.
        kept.Oddaj(std::move(first), c.givenBack != Failed);
        std::unique_ptr<TADOConnection> next = kept.Wez(c.next);
        EXPECT_TRUE(next->Connected());
        EXPECT_EQ(next->ConnectionString(), c.next);
        EXPECT_EQ(next->Tag() == 7, c.sameConnection);
        // It reads its own database.
        TADOQuery q;
        q.SetConnection(next.get());
        // A count returns one row even for an empty table, so Eof being false means only that the
        // query ran on a usable database.
        q.SQL()->SetText(QStringLiteral("select count(*) as n from run_crystal"));
        q.Open();
        EXPECT_FALSE(q.Eof());
    }
}

// A report process started ahead of its job that ended (killed, crashed, or tired of waiting)
// while its id went to another program of the user: the queue neither waits for it nor ends that
// program.
TEST_F(JobRowTest, AnEndedSpareWhoseIdWasReusedIsNeitherWaitedForNorEnded)
{
    // An unrelated program that outlives the test; its id plays the reused one.
    QProcess inny;
    inny.start(QStringLiteral("sleep"), { QStringLiteral("60") });
    ASSERT_TRUE(inny.waitForStarted());
    // The guard ends the program even when an assertion leaves the test early.
    const auto sprzatanie = qScopeGuard([&] {
        inny.kill();
        inny.waitForFinished();
    });
    // No real report process is started: each attempt gets -1 back, so UruchomRaport cannot
    // succeed by starting a fresh one in place of the spare.
    rtl::hooks::setStartProgram([](const QStringList &, bool) { return int64_t(-1); });
    const auto bezHookow = qScopeGuard([] { rtl::hooks::resetAll(); });
    // Time spent waiting shows up as a jump of the virtual clock, which lets the checks below
    // measure it.
    rtl::VirtualTime czas;

    // The spare as it was started: the id the other program has now, an earlier start.
    win::ProcessName spare = win::ProcessName::Of(inny.processId());
    ASSERT_FALSE(spare.IsEmpty());
    // A start time one unit earlier with the same id names a different process, one that is no
    // longer there.
    --spare.startTime;
    // Builds a new spare with its own attached handle on each call, so the closing check does not
    // depend on what the start did to the first one.
    const auto zapasNaId = [&] {
        ProcesRaportu zapas;
        zapas.tytul = QStringLiteral("RunCrystal.1.2.3_0");
        zapas.proces = win::ProcessHandle::Attach(spare);
        zapas.start = GetTickCount64();
        return zapas;
    };
    CRXmlParams p { QString() };
    p.CzytajXml(job(Valid, QString()));
    ProcesRaportu zapas = zapasNaId();
    HWND okno = nullptr;
    const int64_t przed = czas.tickCount();
    EXPECT_NE(p.UruchomRaport(&okno, &zapas), urUruchomiony);
    EXPECT_LT(czas.tickCount() - przed, 1000) << "waited for a process known to have ended";
    repqueue::ZamknijProcesZapasowy(zapasNaId());
    // przed was taken before UruchomRaport, so zero here covers both calls together.
    EXPECT_EQ(czas.tickCount() - przed, 0) << "waited for a process known to have ended";
    // The program holding the id must have survived the closing of the spare.
    EXPECT_TRUE(win::IsProcessRunning(DWORD(inny.processId())));
}

// A report process whose id went to another program counts as ended: the watch over a running
// job and the preview window judge it by its name, not by whoever has its id now.
TEST_F(JobRowTest, AReportProcessWhoseIdWasReusedCountsAsEnded)
{
    QProcess inny;
    inny.start(QStringLiteral("sleep"), { QStringLiteral("60") });
    ASSERT_TRUE(inny.waitForStarted());
    const auto sprzatanie = qScopeGuard([&] {
        inny.kill();
        inny.waitForFinished();
    });
    const win::ProcessName zywy = win::ProcessName::Of(inny.processId());
    ASSERT_FALSE(zywy.IsEmpty());
    // Same id as the live process but an earlier start, as when the system has given the id out
    // again.
    win::ProcessName idPonownie = zywy;
    --idPonownie.startTime;
    win::ProcessName poRestarcie = zywy;
    // Changes one character so that it is sure to differ: 0 becomes 1 and anything else becomes 0.
    // Id and start time still match, so only the boot id tells this process apart.
    poRestarcie.bootId[0]
        = poRestarcie.bootId[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // A window of this process stands in for the report process's own.
    const HWND okno = win::CreateWindowHandle(
        QStringLiteral("TRunCrystal"), [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
    // Released on every way out of the test, after the last row has used it.
    const auto bezOkna = qScopeGuard([&] { win::ReleaseWindowHandle(okno); });
    const struct
    {
        win::ProcessName proces;
        bool dziala;
    } przypadki[] = { { zywy, true }, { idPonownie, false }, { poRestarcie, false } };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.proces.ToText().toStdString());
        auto *podglad = vcl::Create<Trun_cr_form>(Application);
        // The id belongs to a running process in all three rows, so an answer of false can come
        // only from comparing the full name.
        podglad->IdProcesu = p.proces.pid;
        podglad->Proces = p.proces;
        EXPECT_EQ(podglad->CzyProcesDziala(), p.dziala);
        vcl::Free(podglad);
        SElementKolejki raport;
        raport.oknoProcesu = okno;
        raport.proces = p.proces;
        // The window is valid in every row as well, so the queue's answer also turns on the name
        // and has to agree with the preview's.
        EXPECT_EQ(repqueue::UruchamianieZadan::ProcesZyje(raport), p.dziala);
    }
}
