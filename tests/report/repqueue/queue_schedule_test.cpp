// The queue's schedule without its panel: which job runs next, the jobs taken up at the start,
// the end of a job and what it leaves to show. Report processes are stood in for by windows of
// this process, made when the schedule starts a program; they answer to a window of the test's
// own, which hands their messages to the schedule as the panel does.
#include "report/repqueue/queue_schedule.h"

#include "report/repqueue/queue_messages.h"
#include "report/repqueue/run_cr_form.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "host/core/session.h"
#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace repqueue;
using namespace Qt::StringLiterals;
using km::test::queue::Zachowanie;
using namespace std::chrono_literals;
using km::test::WaitUntil;

namespace {

class ScheduleTest : public km::test::HostFixture, protected km::test::queue::StandInProcesses
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(
            km::test::queue::StandInReportProgram(host.FilePath(QStringLiteral("StartKM_rpt"))));
        InstallHooks();
        startInProgress = [this] { return schedule && schedule->WatekPracuje(); };
        kto = PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu());
        // The panel's part: the reply window hands the processes' messages to the schedule.
        reply = win::CreateWindowHandle(
            QStringLiteral("TRamka"), [this](HWND, UINT msg, WPARAM w, LPARAM l) {
                if (!schedule)
                    return LRESULT(0);
                if (msg == WM_RAPORT_KONIEC)
                    Show(schedule->KoniecRaportu(w != 0, int(l)));
                else if (msg == WM_COPYDATA)
                    Show(schedule->Dane(w, reinterpret_cast<const COPYDATASTRUCT *>(l)));
                return LRESULT(0);
            });
    }

    void TearDown() override
    {
        schedule.reset();
        ReleaseProcesses();
        win::ReleaseWindowHandle(reply);
        rtl::hooks::resetAll();
        HostFixture::TearDown();
    }

    Harmonogram &MakeSchedule()
    {
        schedule = std::make_unique<Harmonogram>(
            kto, Baza(), reply, [this](Widok w) { Show(std::move(w)); });
        return *schedule;
    }

    // A schedule started as the panel starts it: the jobs it takes up are loaded.
    Harmonogram &StartSchedule()
    {
        MakeSchedule();
        Show(schedule->Wczytaj());
        return *schedule;
    }

    void Show(Widok w) { shown.push_back(std::move(w)); }

    // Everything the schedule left to show at once, in order.
    std::vector<Widok::Wynik> Results() const
    {
        std::vector<Widok::Wynik> results;
        for (const Widok &w : shown)
            results.insert(results.end(), w.wyniki.begin(), w.wyniki.end());
        return results;
    }

    QStringList Warnings() const
    {
        QStringList told;
        for (const Widok &w : shown)
            if (!w.ostrzezenie.isEmpty())
                told << w.ostrzezenie;
        return told;
    }

    int Insert(const QString &title, const QString &owner)
    {
        return Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"%1\"").arg(title), owner);
    }

    // A job of these attributes under `owner` (this user's own when empty).
    int Job(const QString &attributes, const QString &owner = {})
    {
        return km::test::queue::InsertJob(Baza(),
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"R.rpt\" "
                "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" %1/><Params/>")
                .arg(attributes),
            owner.isEmpty() ? kto : owner);
    }

    // The files a report process recorded as finished for its job.
    // A report process records its files: with their result once written, or with none before
    // it writes them.
    void RecordFiles(int id_rc, const QString &files, const Variant &result = Variant(u"OK"_s))
    {
        TADOQuery record;
        record.SetConnection(Baza());
        record.SQL()->SetText(QStringLiteral(
            "insert into run_crystal_wynik (id_rc, pliki, wynik) values (:id, :pliki, :wynik)"));
        record.Parameters()->ParamByName(QStringLiteral("id"))->SetValue(Variant(id_rc));
        record.Parameters()->ParamByName(QStringLiteral("pliki"))->SetValue(Variant(files));
        record.Parameters()->ParamByName(QStringLiteral("wynik"))->SetValue(result);
        record.ExecSQL();
    }

    // A file in this user's results folder, where the report processes write.
    QString ResultFile(const QString &name, const QByteArray &text = "%PDF-1.4\n")
    {
        const QString file = PobierzKatalogDanych(u"temp"_s) + u'/' + name;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
        f.write(text);
        return file;
    }

    // The host announces a job (message 1225).
    void Announce(int id_rc) { Show(schedule->Nowy(id_rc)); }
    // A report process says its job ended (message 1231).
    void End(bool success, int id_rc)
    {
        SendMessage(reply, WM_RAPORT_KONIEC, success ? 1 : 0, LPARAM(id_rc));
    }
    // The user removes the entry of run-list position `id`.
    bool Remove(int id, bool show = false)
    {
        Widok w;
        const bool removed = schedule->UsunElement(id, show, w);
        Show(std::move(w));
        return removed;
    }
    void Clear() { Show(schedule->WyczyscKolejke()); }
    // The queue ends with its host.
    void CloseSchedule()
    {
        if (schedule)
            Show(schedule->Zamknij());
        schedule.reset();
    }
    // `loops` loops of the busy mark: the watchdog's judgement, and the end it sends.
    void Watch(int loops)
    {
        for (int i = 0; i < loops; ++i) {
            bool recorded = false;
            if (schedule->PetlaAnimacji(&recorded))
                End(recorded, 0);
        }
    }

    QString Owner(int id)
    {
        const Variant kto
            = QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(id));
        return kto.IsNull() ? QString() : kto.toString();
    }

    int Rows() { return km::test::queue::JobRows(Baza()); }

    bool Until(const std::function<bool()> &condition, const char *what = "the schedule")
    {
        return WaitUntil(condition, 20s, what);
    }

    bool Idle()
    {
        return WaitUntil(
            [this] {
                return !schedule->Zajety() && !schedule->WatekPracuje()
                    && schedule->WierszeUsuniete();
            },
            20s, "the schedule to run its jobs");
    }

    QString kto;
    HWND reply = nullptr;
    std::unique_ptr<Harmonogram> schedule;
    std::vector<Widok> shown;
};

} // namespace

// At its start the schedule takes up the jobs no living queue holds and runs each once, whether
// the hold it writes for them comes before their claim or after; a job an ended queue was running
// shows as cut, one a living queue holds stays that queue's.
TEST_F(ScheduleTest, JobsTakenUpAtTheStartRunOnceAndTheCutOneShowsAsCut)
{
    const QString dead = QStringLiteral("2147483000.1");
    const int free = Insert(QStringLiteral("Wolny"), kto);
    const int held = Insert(QStringLiteral("Trzymany"), kto + QLatin1Char('@') + dead);
    const int cut = Insert(QStringLiteral("Przerwany"), kto + QLatin1Char('#') + dead);
    const QString living = kto + QStringLiteral("@%1.1").arg(getppid());
    const int others = Insert(QStringLiteral("Cudzy"), living);

    const Widok start = MakeSchedule().Wczytaj();
    EXPECT_TRUE(start.wiersze);
    EXPECT_TRUE(start.przerwane);
    // The first entry starts at once, without showing its result at once.
    EXPECT_TRUE(schedule->Zajety());
    EXPECT_EQ(schedule->BiezacyIndeks(), 0);
    EXPECT_FALSE(schedule->AutoPokaz());
    ASSERT_TRUE(Idle());

    EXPECT_EQ(JobsRun(), (std::vector<int> { free, held }));
    std::vector<int> listed;
    for (const TElementKolejki *e : schedule->ListaWierszy())
        listed.push_back(e->raporty.front().id_rc);
    EXPECT_EQ(listed, (std::vector<int> { free, held, cut }));
    const SElementKolejki &r = schedule->ListaWierszy().back()->raporty.front();
    EXPECT_TRUE(r.zakonczony);
    EXPECT_FALSE(r.wynik);
    EXPECT_EQ(r.log, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")));
    EXPECT_TRUE(Owner(free).isEmpty());
    EXPECT_TRUE(Owner(held).isEmpty());
    EXPECT_TRUE(Owner(cut).isEmpty());
    EXPECT_EQ(Owner(others), living);
    // Nothing ended at the start is shown at once.
    for (const Widok &w : shown)
        EXPECT_TRUE(w.wyniki.empty());
}

// A job cut short by the end of its queue is never said to be cut when its report process had
// recorded its files as finished: it shows them as a finished job's, waiting to be shown. With no
// such record it shows as cut. Either way its row and record go.
TEST_F(ScheduleTest, ACutJobWhoseFilesWereFinishedShowsThemNotACut)
{
    const QString dead = kto + QStringLiteral("#2147483000.1");
    const int whole = Insert(QStringLiteral("Zapisany"), dead);
    const int cut = Insert(QStringLiteral("Przerwany"), dead);
    // Cut after its file took its final name, before it recorded the result: the file is whole.
    const int named = Insert(QStringLiteral("Nazwany"), dead);
    // Cut before its file took its final name.
    const int unnamed = Insert(QStringLiteral("Nienazwany"), dead);
    const QString files = u"\"%1\" \"%2\""_s.arg(
        ResultFile(u"zapisany.csv"_s, "a;b\r\n"), ResultFile(u"zapisany_RWU.csv"_s, "a;b\r\n"));
    RecordFiles(whole, files);
    const QString namedFile = ResultFile(u"nazwany.pdf"_s);
    RecordFiles(named, u"\"%1\""_s.arg(namedFile), Variant::NullValue());
    RecordFiles(unnamed, u"\"%1\""_s.arg(PobierzKatalogDanych(u"temp"_s) + u"/nienazwany.pdf"_s),
        Variant::NullValue());

    const Widok start = MakeSchedule().Wczytaj();
    EXPECT_TRUE(start.przerwane);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(JobsRun().empty());
    ASSERT_EQ(schedule->ListaWierszy().size(), 4u);
    const struct
    {
        int id;
        bool result;
        QString status1, log;
    } cases[] = {
        { whole, true, files,
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_zapisany_przerwany")) },
        { cut, false, {}, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")) },
        { named, true, u"\"%1\""_s.arg(namedFile),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_zapisany_przerwany")) },
        { unnamed, false, {},
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")) },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.id);
        const SElementKolejki &r = schedule->ListaWierszy()[i]->raporty.front();
        EXPECT_EQ(r.id_rc, c.id);
        EXPECT_TRUE(r.zakonczony);
        EXPECT_EQ(r.wynik, c.result);
        EXPECT_EQ(r.status1, c.status1);
        EXPECT_FALSE(c.log.isEmpty());
        EXPECT_EQ(r.log, c.log);
        EXPECT_TRUE(Owner(c.id).isEmpty());
    }
    EXPECT_EQ(QueryValue(QStringLiteral("select count(*) from run_crystal_wynik")).toInt(), 0);
    for (const Widok &w : shown)
        EXPECT_TRUE(w.wyniki.empty());
}

// The rows and their records are written by every user of the office: a record naming a file
// that is not one of this user's results (elsewhere, up out of the results folder, through a
// link, or under a second name) is another user's pointer at this user's file. The job that
// records it, as a job cut short or one whose process died, fails naming its title and the file,
// and leaves nothing to open, mail or delete.
TEST_F(ScheduleTest, ARecordedFileThatIsNotThisUsersResultFailsItsJob)
{
    const QString results = PobierzKatalogDanych(u"temp"_s);
    const QString home = host.FilePath(u"dom"_s);
    ASSERT_TRUE(QDir().mkpath(home));
    const QString own = home + u"/praca.odt"_s;
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("prywatne");
    }
    ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QDir().mkpath(results));
    ASSERT_TRUE(QFile::link(own, results + u"/link.odt"_s));
    ASSERT_TRUE(QFile::link(home, results + u"/dom"_s));
    ASSERT_EQ(::link(QFile::encodeName(own).constData(),
                  QFile::encodeName(results + u"/drugi.odt"_s).constData()),
        0);
    // Another user's file where this user's results lie (a results folder the office shares).
    const QString others = ResultFile(u"cudzy.pdf"_s);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
    }
    std::vector<QString> places {
        own,
        results + u"/../../dom/praca.odt"_s,
        results + u"/link.odt"_s,
        results + u"/dom/praca.odt"_s,
        results + u"/drugi.odt"_s,
    };
    if (::geteuid() == 0)
        places.push_back(others);
    const QString summaryFile = ResultFile(u"zestaw.pdf"_s);
    const struct
    {
        const char *kind;
        int printOrExport;
    } kinds[] = { { "Pliki", 1 }, { "Poczta", 2 }, { "Podsumowanie", 3 } };
    const QString dead = kto + u"#2147483000.1"_s;
    std::map<int, std::pair<QString, QString>> forged; // title, file
    for (const auto &k : kinds)
        for (size_t p = 0; p < places.size(); ++p) {
            const QString title = u"%1 %2"_s.arg(QLatin1String(k.kind)).arg(p);
            const int id
                = Job(u"PrintOrExport=\"%1\" Tytul=\"%2\""_s.arg(k.printOrExport).arg(title), dead);
            // A summary's own file is this user's; the file its list names is not.
            if (k.printOrExport == 3)
                RecordFiles(id, u"\"%1\""_s.arg(summaryFile),
                    Variant(
                        u"<Szablony><Szablon nazwa=\"S\"><Plik ExportFileName=\"%1\" "
                        u"status_zatwierdzenia=\"2\" nazwa_raportu=\"R\"/></Szablon></Szablony>"_s
                            .arg(places[p])));
            else
                RecordFiles(id, u"\"%1\""_s.arg(places[p]));
            forged[id] = { title, places[p] };
        }

    MakeSchedule().Wczytaj();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(JobsRun().empty());
    ASSERT_EQ(schedule->ListaWierszy().size(), forged.size());
    for (const TElementKolejki *e : schedule->ListaWierszy()) {
        const SElementKolejki &r = e->raporty.front();
        const auto &[title, file] = forged.at(r.id_rc);
        SCOPED_TRACE(title.toStdString());
        EXPECT_TRUE(r.zakonczony);
        EXPECT_FALSE(r.wynik);
        EXPECT_TRUE(r.status1.isEmpty()) << r.status1.toStdString();
        EXPECT_EQ(r.log,
            TekstZParametrami(
                u"Resstrings_IDS_kolejka_plik_obcy"_s, title, file, results, nullptr));
        Widok w;
        ASSERT_TRUE(schedule->PokazWynik(e->id, w));
        EXPECT_TRUE(w.wyniki.empty());
    }
    // Whatever shows of a failed job at its end carries no file.
    const auto nothingCarried = [this] {
        for (const Widok &w : shown)
            for (const Widok::Wynik &x : w.wyniki)
                if (!x.pliki.isEmpty() || !x.status1.isEmpty() || !x.wynikTekst.isEmpty())
                    return false;
        return true;
    };
    EXPECT_TRUE(nothingCarried());
    const QStringList logged = host.DebugLogLines();
    EXPECT_EQ(logged.size(), qsizetype(forged.size())) << logged.join(u'\n').toStdString();

    // A record written for a running job whose process then died.
    behaviour = Zachowanie::Milczy;
    const int mail = Job(u"PrintOrExport=\"2\" Tytul=\"Poczta\""_s);
    Announce(mail);
    ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && ProcessOf(mail); }));
    RecordFiles(mail, u"\"%1\""_s.arg(own));
    win::ReleaseWindowHandle(ProcessOf(mail));
    Watch(12);
    const SElementKolejki &r = schedule->ListaUruchomien().back().raporty.front();
    ASSERT_EQ(r.id_rc, mail);
    EXPECT_TRUE(r.zakonczony);
    EXPECT_FALSE(r.wynik);
    EXPECT_TRUE(r.status1.isEmpty());
    EXPECT_EQ(r.log,
        TekstZParametrami(
            u"Resstrings_IDS_kolejka_plik_obcy"_s, u"Poczta"_s, own, results, nullptr));
    EXPECT_TRUE(nothingCarried());

    QFile kept(own);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "prywatne");
}

// A row's mark names its queue's process by id, start time and boot: the rows of a queue whose
// process ended go to the next queue even when another process has its id now (after a reboot
// too), while a living queue keeps its rows; rows marked by id alone are still read. The claim
// and the hold written off the UI thread meet in varied orders.
TEST_F(ScheduleTest, ARowsMarkNamesItsQueuesProcessWhoeverHasItsIdNow)
{
    const win::ProcessName parent = win::ProcessName::Of(getppid()); // living, not this one
    const win::ProcessName self = win::ProcessName::Current();
    ASSERT_FALSE(parent.IsEmpty());
    ASSERT_FALSE(self.IsEmpty());
    const auto another = [](win::ProcessName n, bool boot) {
        if (boot)
            n.bootId[0] = n.bootId[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        else
            n.startTime += 1;
        return n.ToText();
    };
    enum Expected { Runs, Cut, Kept };
    const struct
    {
        QString queue;
        char mark;
        Expected expected;
    } cases[] = {
        { parent.ToText() + QStringLiteral(".1"), '@', Kept },
        { parent.ToText() + QStringLiteral(".1"), '#', Kept },
        { another(parent, false) + QStringLiteral(".1"), '@', Runs }, // its id was reused
        { another(parent, false) + QStringLiteral(".1"), '#', Cut },
        { another(parent, true) + QStringLiteral(".2"), '@', Runs }, // another boot
        { another(self, false) + QStringLiteral(".1"), '#', Cut }, // this process got its id
        { another(self, true) + QStringLiteral(".1"), '@', Runs },
        { self.ToText() + QStringLiteral(".999"), '@', Runs }, // this process's, closed
        { QString::number(getppid()) + QStringLiteral(".1"), '@', Kept }, // by id alone
        { QStringLiteral("2147483000.1"), '#', Cut },
        { QString::number(getpid()) + QStringLiteral(".1"), '@', Runs },
    };
    const Qt::HANDLE ui = QThread::currentThreadId();
    const QString file = hostdb::FilesIn(host.Path()).main;
    for (const int delayMs : { 0, 1, 7, 20 }) {
        SCOPED_TRACE(delayMs);
        // The statements of the workers and of the row writer wait a little, so the hold and the
        // claim come in varied orders.
        ado::faults::setStatementHook(file, [ui, delayMs] {
            if (QThread::currentThreadId() != ui && delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        });
        std::vector<int> ids;
        for (const auto &c : cases)
            ids.push_back(Insert(c.queue, kto + QLatin1Char(c.mark) + c.queue));
        const Widok start = MakeSchedule().Wczytaj();
        EXPECT_TRUE(start.przerwane);
        ASSERT_TRUE(Idle());
        std::map<int, const SElementKolejki *> listed;
        for (const TElementKolejki *e : schedule->ListaWierszy())
            listed[e->raporty.front().id_rc] = &e->raporty.front();
        const std::vector<int> run = JobsRun();
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto &c = cases[i];
            SCOPED_TRACE(
                QStringLiteral("%1%2").arg(QLatin1Char(c.mark)).arg(c.queue).toStdString());
            const bool ran = std::count(run.begin(), run.end(), ids[i]) == 1;
            EXPECT_EQ(ran, c.expected == Runs);
            EXPECT_EQ(listed.count(ids[i]) == 1, c.expected != Kept);
            if (c.expected == Cut && listed.count(ids[i])) {
                EXPECT_FALSE(listed[ids[i]]->wynik);
                EXPECT_EQ(listed[ids[i]]->log,
                    PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_przerwany")));
            }
            if (c.expected == Kept)
                EXPECT_EQ(Owner(ids[i]), kto + QLatin1Char(c.mark) + c.queue);
            else
                EXPECT_TRUE(Owner(ids[i]).isEmpty());
        }
        schedule.reset();
        ado::faults::setStatementHook(file, nullptr);
    }
}

// A job announced to an idle queue starts at once and opens the panel; when it ends, its files are
// left to show and its entry leaves the list. The next one, not first in the queue, waits in the
// list to be shown.
TEST_F(ScheduleTest, TheEndOfAnEntryLeavesItsResultToShow)
{
    MakeSchedule();
    const int a = Insert(QStringLiteral("A"), kto);
    const int b = Insert(QStringLiteral("B"), kto);
    const Widok first = schedule->Nowy(a);
    EXPECT_TRUE(first.wiersze);
    EXPECT_TRUE(first.pokazKolejke);
    EXPECT_TRUE(schedule->Zajety());
    schedule->Nowy(b);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(JobsRun(), (std::vector<int> { a, b }));

    const std::vector<Widok::Wynik> results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].jak, UruchamianieZadan::Pokaz::Pliki);
    EXPECT_EQ(results[0].status1, QStringLiteral("\"%1\"").arg(ProducedFile(a)));
    ASSERT_EQ(schedule->ListaWierszy().size(), 1u);
    EXPECT_EQ(schedule->ListaWierszy().front()->raporty.front().id_rc, b);
    EXPECT_TRUE(schedule->ListaWierszy().front()->Zakonczony());
    EXPECT_EQ(km::test::queue::JobRows(Baza()), 0);
}

TEST_F(ScheduleTest, JobsJoinAnEntryOnlyWhenGroupedWithTheSameGenerationTime)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    struct Case
    {
        int group;
        const char *stamp;
        size_t entries;
        size_t reportsOfLast;
        int result;
    };
    const Case cases[] = {
        { 0, "A", 1, 1, 0 },
        { 1, "A", 1, 2, 0 }, // joins A
        { 0, "A", 2, 1, 0 }, // 0 always starts a new entry
        { 2, "B", 3, 1, 0 }, // no entry B yet
        { 1, "B", 3, 2, 0 },
        { -1, "C", 4, 1, -1 },
        { -3, "C", 5, 1, -3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        Widok w;
        const int r = schedule->DodajDoKolejki(7,
            QStringLiteral("<Report GroupStart=\"%1\" DataGeneracji=\"%2\" Tytul=\"T\"/>")
                .arg(c.group)
                .arg(QLatin1String(c.stamp)),
            w);
        // A new entry is a new row; one with 0 scrolls the list to it.
        EXPECT_EQ(w.przewin, c.group == 0 && w.wiersze);
        EXPECT_EQ(r, c.result);
        ASSERT_EQ(schedule->ListaUruchomien().size(), c.entries);
        EXPECT_EQ(schedule->ListaWierszy().size(), c.entries);
        EXPECT_EQ(schedule->ListaUruchomien().back().raporty.size(), c.reportsOfLast);
        EXPECT_EQ(schedule->ListaUruchomien().back().id, int(c.entries) - 1);
    }
}

// A process that ends its job before its worker handed the start over (its window and process
// id): the end waits for the hand-over, so the result names that process and a preview's window
// can hold it; no process is asked to close (an export's ends by itself, a preview's stays for
// its window).
TEST_F(ScheduleTest, AnEndBeforeTheStartIsHandedOverWaitsForIt)
{
    StartSchedule();
    const struct
    {
        const char *attributes;
        UruchamianieZadan::Pokaz jak;
    } cases[] = {
        // The first job of a queue is shown at once.
        { "PrintOrExport=\"0\" Tytul=\"Podgląd\"", UruchamianieZadan::Pokaz::Okno },
        { "PrintOrExport=\"1\" Tytul=\"Eksport\"", UruchamianieZadan::Pokaz::Pliki },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attributes);
        const int a = Job(QString::fromUtf8(c.attributes));
        Announce(a);
        ASSERT_TRUE(Idle());
        const auto p = std::find_if(
            procs.begin(), procs.end(), [a](const auto &p) { return p.second.id_rc == a; });
        ASSERT_NE(p, procs.end());
        EXPECT_TRUE(p->second.przedPrzekazaniem);
        // Its result names the process the start handed over: a preview's window holds it.
        const std::vector<Widok::Wynik> results = Results();
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back().jak, c.jak);
        EXPECT_EQ(results.back().oknoProcesu, p->first);
        EXPECT_FALSE(results.back().proces.IsEmpty());
        EXPECT_FALSE(p->second.zamkniety);
    }
}

TEST_F(ScheduleTest, AReportWhoseWindowNeverShowsIsTriedFiveTimesAndItsProcessesEnded)
{
    rtl::VirtualTime time;
    StartSchedule();
    behaviour = Zachowanie::BezOkna;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Starts(), 5);
    EXPECT_EQ(terminated, 5); // none left running unseen
    ASSERT_EQ(schedule->ListaWierszy().size(), 1u);
    const TElementKolejki &e = *schedule->ListaWierszy().front();
    EXPECT_TRUE(e.Zakonczony());
    EXPECT_FALSE(e.raporty.front().wynik);
    EXPECT_EQ(e.raporty.front().log.toStdString(), "Nie można znaleźć okna [StartKM_rpt.exe]");
    EXPECT_EQ(Rows(), 0); // a failed job's row goes too
}

TEST_F(ScheduleTest, AJobWhoseRowVanishedFailsWithoutStartingAProcess)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    // Announced, and gone before its worker reads it, after another job was read.
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    Announce(a);
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && procs.size() == 1; }));
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(b);
    TADOQuery gone;
    gone.SetConnection(Baza());
    gone.SQL()->SetText(QStringLiteral("delete from run_crystal where id_rc = %1").arg(b));
    gone.ExecSQL();
    End(true, a);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(RunCount(), 1); // the previous job was not run again
    const TElementKolejki &e = *schedule->ListaWierszy().back();
    EXPECT_TRUE(e.Zakonczony());
    EXPECT_FALSE(e.raporty.front().wynik);
}

TEST_F(ScheduleTest, AnnouncementsOfJobsWithoutARowEndAtOnceWithALogLine)
{
    StartSchedule();
    shown.clear();
    for (int i = 0; i < 50; ++i)
        Announce(100000 + i);
    EXPECT_TRUE(schedule->ListaUruchomien().empty());
    EXPECT_FALSE(schedule->Zajety());
    EXPECT_EQ(Starts(), 0);
    // Nothing to show: no row, no result, the panel stays as it is.
    for (const Widok &w : shown)
        EXPECT_FALSE(w.wiersze || w.pokazKolejke || !w.wyniki.empty());
    QFile log(host.FilePath(QStringLiteral("debug.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("run_crystal")), 50) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("100049")));
    // The queue is free for a job that exists.
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    Announce(a);
    EXPECT_TRUE(schedule->Zajety());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Starts(), 1);
}

TEST_F(ScheduleTest, AnEndReportedForAnotherJobIsNotTakenForTheCurrentOne)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    // Not shown at once, so its entry stays in the list when it ends.
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && procs.size() == 1; }));
    // A process closed earlier still says it ended.
    End(true, a + 1000);
    EXPECT_TRUE(schedule->Zajety());
    EXPECT_FALSE(schedule->ListaWierszy().front()->Zakonczony());
    End(true, a);
    EXPECT_FALSE(schedule->Zajety());
    ASSERT_EQ(schedule->ListaUruchomien().size(), 1u);
    EXPECT_TRUE(schedule->ListaUruchomien().front().raporty.front().wynik);
}

TEST_F(ScheduleTest, ADeadExportProcessFailsItsJobAndTheQueueGoesOn)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"2\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && ProcessOf(a); }));
    // The process dies without a word.
    win::ReleaseWindowHandle(ProcessOf(a));
    Watch(6);
    EXPECT_TRUE(schedule->Zajety());
    Watch(6);
    ASSERT_TRUE(Until([&] { return ProcessOf(b) != nullptr; }));
    const SElementKolejki &r = schedule->ListaUruchomien().front().raporty.front();
    EXPECT_TRUE(r.zakonczony);
    EXPECT_FALSE(r.wynik);
    EXPECT_EQ(
        r.log, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_blad_lub_zamkniecie_procesu")));
    EXPECT_EQ(schedule->BiezacyIndeks(), 1);
    // One line of debug.log names the job's report file and why it failed.
    ASSERT_TRUE(QFile::exists(host.FilePath(QStringLiteral("debug.log"))));
    const QStringList lines = host.DebugLogLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.front().contains(QStringLiteral("[%1] \"A\" (R.rpt)").arg(a))
        && lines.front().contains(QStringLiteral("przed zapisaniem pliku")))
        << lines.front().toStdString();
}

// A report process that dies after it recorded its files had written them whole: its job ends
// with them and says so, as a job cut short by the host's end does, and never that it failed.
TEST_F(ScheduleTest, ADeadExportProcessThatRecordedItsFilesEndsWithThem)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"2\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && ProcessOf(a); }));
    const QString files = u"\"%1\""_s.arg(ResultFile(u"a.csv"_s, "a;b\r\n"));
    RecordFiles(a, files);
    // The process dies between its record and its report.
    win::ReleaseWindowHandle(ProcessOf(a));
    Watch(12);
    ASSERT_TRUE(Until([&] { return ProcessOf(b) != nullptr; }));
    const SElementKolejki &r = schedule->ListaUruchomien().front().raporty.front();
    EXPECT_EQ(r.id_rc, a);
    EXPECT_TRUE(r.zakonczony);
    EXPECT_TRUE(r.wynik);
    EXPECT_EQ(r.status1, files);
    EXPECT_EQ(
        r.log, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_zapisany_przerwany")));
    EXPECT_EQ(schedule->BiezacyIndeks(), 1);
}

// A grouped entry whose running report ends with 0 (the report process, or the watchdog for a
// process that died) ends whole, and the next job starts.
TEST_F(ScheduleTest, AGroupedEntryEndsWholeWhenItsRunningReportEndsTheEntry)
{
    for (const bool processDies : { false, true }) {
        SCOPED_TRACE(processDies ? "the process died" : "the process ended the entry");
        StartSchedule();
        behaviour = Zachowanie::Milczy;
        const QString group = QStringLiteral("PrintOrExport=\"1\" DataGeneracji=\"G\" ");
        Job(group + QStringLiteral("GroupStart=\"0\" Tytul=\"A\""));
        for (int i = 0; i < 2; ++i)
            Job(group + QStringLiteral("GroupStart=\"1\" Tytul=\"A\""));
        const int next = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
        for (int id = next - 3; id <= next; ++id)
            Announce(id);
        ASSERT_EQ(schedule->ListaUruchomien().size(), 2u);
        ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && ProcessOf(next - 3); }));
        if (processDies) {
            win::ReleaseWindowHandle(ProcessOf(next - 3));
            Watch(12);
        } else {
            End(false, 0);
        }
        ASSERT_TRUE(Until([&] {
            return std::any_of(
                procs.begin(), procs.end(), [&](const auto &p) { return p.second.id_rc == next; });
        }));
        const TElementKolejki &grouped = schedule->ListaUruchomien().front();
        EXPECT_TRUE(grouped.Zakonczony());
        EXPECT_FALSE(grouped.JakisSukces());
        EXPECT_EQ(schedule->BiezacyIndeks(), 1);
        ASSERT_TRUE(Until([this] { return schedule->WierszeUsuniete(); }));
        EXPECT_EQ(Rows(), 1); // the grouped entry's three rows went, the next job's waits
        EXPECT_EQ(RunCount(), 2);
        Clear();
        CloseSchedule();
        TADOQuery clear;
        clear.SetConnection(Baza());
        clear.SQL()->SetText(QStringLiteral("delete from run_crystal"));
        clear.ExecSQL();
        std::lock_guard lock(mutex);
        starts.clear();
        for (auto &[h, p] : procs)
            win::ReleaseWindowHandle(h);
        procs.clear();
    }
}

// Another program holds the database's write lock while jobs end: the host goes on at once,
// the finished job's row goes once the database is free, and a queue started again meanwhile
// never runs that job again.
TEST_F(ScheduleTest, AFinishedJobWaitsForNoLockAndNeverRunsAgain)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    int sleepsOnTheUiThread = 0;
    const auto previousSleep = rtl::hooks::setSleep([&](unsigned ms) {
        if (QThread::currentThread() == qApp->thread())
            ++sleepsOnTheUiThread;
        QThread::msleep(ms);
    });
    const auto restoreSleep = qScopeGuard([&] { rtl::hooks::setSleep(previousSleep); });
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    const auto finishUnderLock = [&](int id) {
        Announce(id);
        // The queue holds the job's row for itself off the UI thread, maybe after its worker
        // claimed it: the lock is taken once that write is done, or it would find the database
        // busy.
        ASSERT_TRUE(Until([&] {
            return !schedule->WatekPracuje() && schedule->WierszeUsuniete()
                && std::any_of(procs.begin(), procs.end(),
                    [&](const auto &p) { return p.second.id_rc == id; });
        }));
        ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        sleepsOnTheUiThread = 0;
        End(true, id);
        EXPECT_EQ(sleepsOnTheUiThread, 0);
        EXPECT_FALSE(schedule->Zajety());
        EXPECT_EQ(Rows(), 1);
        EXPECT_FALSE(schedule->WierszeUsuniete());
    };

    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    finishUnderLock(a);
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    ASSERT_TRUE(Until([this] { return schedule->WierszeUsuniete(); }));
    EXPECT_EQ(Rows(), 0);

    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\" GroupStart=\"-1\""));
    finishUnderLock(b);
    CloseSchedule(); // the host ends before the database is free
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    StartSchedule();
    EXPECT_TRUE(schedule->ListaUruchomien().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(Starts(), 2);
}

// A job row is run by one queue only: announced twice, or already taken by another queue of
// the same user on this computer. A row a queue took before its process ended goes unrun.
TEST_F(ScheduleTest, AJobRowIsRunByOneQueueOnly)
{
    StartSchedule();
    const QString me = kto;
    CloseSchedule();
    const QString ofADeadQueue = me + QStringLiteral("#2147483000.1");
    Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"Porzucony\""), ofADeadQueue);
    StartSchedule();
    ASSERT_TRUE(Until([this] { return schedule->WierszeUsuniete() && Rows() == 0; }));
    ASSERT_EQ(schedule->ListaUruchomien().size(), 1u);
    EXPECT_TRUE(schedule->ListaUruchomien().front().Zakonczony());
    EXPECT_EQ(Starts(), 0);
    Clear();

    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    Announce(a);
    Announce(a);
    ASSERT_TRUE(Until([this] {
        return !schedule->Zajety() && !schedule->WatekPracuje() && schedule->BiezacyIndeks() == 1;
    }));
    EXPECT_EQ(RunCount(), 1);

    const QString ofALiveQueue = me + QStringLiteral("#%1.1").arg(getppid());
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""), ofALiveQueue);
    Announce(b);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(RunCount(), 1);
    for (const TElementKolejki *e : schedule->ListaWierszy())
        EXPECT_NE(e->raporty.front().id_rc, b);
    ASSERT_TRUE(Until([this] { return schedule->WierszeUsuniete(); }));
    EXPECT_EQ(QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(b))
                  .toString(),
        ofALiveQueue);
}

// At its start a queue takes up the jobs of its user that no living queue holds: those queued
// for nobody yet and those a queue that ended held. A job a queue was running when it ended
// never runs again: it shows as failed with the reason, and debug.log names it. Jobs it takes
// up, and jobs announced to it, it holds, so that a queue starting later leaves them alone.
TEST_F(ScheduleTest, AQueueTakesUpOnlyJobsNoLivingQueueHolds)
{
    StartSchedule();
    const QString me = kto;
    CloseSchedule();
    behaviour = Zachowanie::Milczy;
    const QString dead = QStringLiteral("2147483000.1");
    const QString live = QStringLiteral("%1.1").arg(getppid());
    const struct
    {
        QString kto;
        bool takenUp; // joins this queue's list to run
    } cases[] = {
        { me, true },
        { me + QLatin1Char('@') + dead, true },
        { me + QLatin1Char('@') + live, false },
        { me + QLatin1Char('#') + live, false },
    };
    std::map<int, QString> rows;
    for (const auto &c : cases)
        rows[Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"%1\"").arg(c.kto), c.kto)] = c.kto;
    const int cut = Job(
        QStringLiteral("PrintOrExport=\"1\" Tytul=\"Przerwany\""), me + QLatin1Char('#') + dead);

    StartSchedule();
    ASSERT_TRUE(Until([this] {
        return !schedule->WatekPracuje() && schedule->WierszeUsuniete() && RunCount() >= 1;
    }));
    const QString holds
        = QString(schedule->KluczZajecia()).replace(QLatin1Char('#'), QLatin1Char('@'));
    std::vector<int> listed;
    for (const TElementKolejki &e : schedule->ListaUruchomien())
        listed.push_back(e.raporty.front().id_rc);
    size_t i = 0;
    for (const auto &[id, kto] : rows) {
        SCOPED_TRACE(kto.toStdString());
        const bool takenUp = cases[i++].takenUp;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), id), takenUp ? 1 : 0);
        const QString now
            = QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(id))
                  .toString();
        if (takenUp)
            EXPECT_TRUE(now == holds || now == schedule->KluczZajecia()) << now.toStdString();
        else
            EXPECT_EQ(now, kto);
    }
    EXPECT_EQ(RunCount(), 1);

    ASSERT_EQ(listed.back(), cut);
    const TElementKolejki &interrupted = schedule->ListaUruchomien().back();
    EXPECT_TRUE(interrupted.Zakonczony());
    EXPECT_FALSE(interrupted.raporty.front().wynik);
    EXPECT_EQ(interrupted.raporty.front().log.toStdString(),
        "przerwane: program zakończył pracę w trakcie generowania");
    EXPECT_TRUE(QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(cut))
                    .IsNull());
    QFile log(host.FilePath(QStringLiteral("debug.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("[%1] \"Przerwany\"").arg(cut)))
        << logged.toStdString();

    const int announced = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"Nowy\""), me);
    Announce(announced);
    ASSERT_TRUE(Until([this] { return schedule->WierszeUsuniete(); }));
    EXPECT_EQ(
        QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(announced))
            .toString(),
        holds);
}

// The user removes waiting jobs while another program holds the database's write lock, and the
// host ends before the lock does: the removal holds, and the queue that starts next runs none
// of them.
TEST_F(ScheduleTest, JobsRemovedUnderALockNeverRunAfterTheHostEnds)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    std::vector<int> ids;
    for (const char *title : { "A", "B", "C" })
        ids.push_back(Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"%1\" GroupStart=\"-1\"")
                              .arg(QLatin1String(title))));
    for (const int id : ids)
        Announce(id);
    ASSERT_TRUE(Until([&] {
        return !schedule->WatekPracuje() && ProcessOf(ids[0]) && schedule->WierszeUsuniete();
    }));
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(Remove(2));
    ASSERT_TRUE(Remove(1));
    EXPECT_EQ(schedule->ListaWierszy().size(), 1u);
    EXPECT_FALSE(schedule->WierszeUsuniete());
    CloseSchedule();
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);

    StartSchedule();
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && schedule->WierszeUsuniete(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(RunCount(), 1);
    for (const TElementKolejki &e : schedule->ListaUruchomien())
        EXPECT_EQ(e.raporty.front().id_rc, ids[0]); // the one running when the host ended
    EXPECT_EQ(Rows(), 0);
}

// The queue's only job turns out to be another live queue's: its entry leaves and the emptied
// queue clears itself while the host goes on answering. A host that stops answering would hang
// the test; the guard ends the run as a failure instead.
TEST_F(ScheduleTest, AnOnlyJobAnotherQueueTookLeavesWithoutFreezingTheHost)
{
    StartSchedule();
    const km::test::queue::HangGuard guard("the host stopped answering");
    const QString ofALiveQueue = kto + QStringLiteral("#%1.1").arg(getppid());
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""), ofALiveQueue);
    Announce(a);
    ASSERT_TRUE(
        Until([this] { return schedule->ListaUruchomien().empty() && !schedule->Zajety(); }));
    EXPECT_FALSE(schedule->WatekPracuje());
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(a))
                  .toString(),
        ofALiveQueue);
}

TEST_F(ScheduleTest, RemovingARunningExportEntryFreesTheQueue)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && ProcessOf(a); }));
    ASSERT_TRUE(Remove(0));
    ASSERT_TRUE(Until([&] { return ProcessOf(b) && procs[ProcessOf(a)].zamkniety; }));
    EXPECT_EQ(schedule->BiezacyIndeks(), 1);
    EXPECT_EQ(schedule->ListaWierszy().size(), 1u);
}

// While a job runs and another waits, a report process is started ahead for the waiting one: it
// takes that job when its turn comes, so the job need not wait for a process to start and log in.
TEST_F(ScheduleTest, AWaitingJobTakesAReportProcessStartedAheadOfItsTurn)
{
    StartSchedule();
    behaviour = Zachowanie::BezKonca;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && procs.size() == 2; }));
    const HWND ahead = StartedAhead();
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(procs[ahead].id_rc, 0);
    End(true, a);
    ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && procs[ahead].id_rc == b; }));
    End(true, b);
    ASSERT_TRUE(Idle());
    // Nothing waited behind B: no process was started ahead of it.
    EXPECT_EQ(Starts(), 2);
}

// The next job's process starts only once the running job's process has its results: two
// report processes at work side by side each take far more processor time.
TEST_F(ScheduleTest, AProcessIsStartedAheadOnlyOnceTheRunningOneHasItsResults)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && ProcessOf(a); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(StartedAhead(), nullptr);
    {
        std::lock_guard lock(mutex);
        begun = true;
    }
    WyslijTekst(reply, WM_KOLEJKA_NOWY, QStringLiteral("Strona 1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(StartedAhead(), nullptr) << "started as the running one began its job";
    WyslijTekst(reply, WM_RAPORT_START, QStringLiteral("\"/tmp/ra.pdf\"\r\nR.rpt"));
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && StartedAhead(); }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(aheadAfterBegun, QList<bool> { true });
    }
    End(true, a);
    ASSERT_TRUE(Until([&] { return procs[StartedAhead()].id_rc == b; }));
    End(true, b);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Starts(), 2);
}

// A process started ahead that no job will take is closed: when the job it waited for was removed
// and the queue ran out of jobs, and when the queue is cleared.
TEST_F(ScheduleTest, AReportProcessStartedAheadIsClosedOnceNoJobWaitsForIt)
{
    StartSchedule();
    behaviour = Zachowanie::BezKonca;
    for (const bool clear : { false, true }) {
        SCOPED_TRACE(clear ? "cleared" : "removed");
        const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
        const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
        const size_t before = procs.size();
        Announce(a);
        Announce(b);
        ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && procs.size() == before + 2; }));
        const HWND ahead = StartedAhead();
        ASSERT_NE(ahead, nullptr);
        if (clear) {
            Clear();
        } else {
            ASSERT_TRUE(Remove(int(schedule->ListaUruchomien().size()) - 1));
            End(true, a);
        }
        EXPECT_TRUE(Until([&] { return procs[ahead].zamkniety; }));
        EXPECT_EQ(procs[ahead].id_rc, 0);
    }
    EXPECT_EQ(Starts(), 4);
}

// A process started ahead that died before its job's turn: the job gets a process of its own.
TEST_F(ScheduleTest, AJobWhoseProcessStartedAheadIsGoneGetsOneOfItsOwn)
{
    rtl::VirtualTime time;
    StartSchedule();
    behaviour = Zachowanie::BezKonca;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && procs.size() == 2; }));
    const HWND ahead = StartedAhead();
    ASSERT_NE(ahead, nullptr);
    win::ReleaseWindowHandle(ahead);
    End(true, a);
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && procs.size() == 3; }));
    EXPECT_EQ(std::prev(procs.end())->second.id_rc, b);
    EXPECT_TRUE(schedule->Zajety());
    EXPECT_EQ(Starts(), 3);
}

// A finished export's report process has ended by itself: closing the queue sends it nothing.
TEST_F(ScheduleTest, ClosingTheQueueAsksNoFinishedExportsProcessToClose)
{
    StartSchedule();
    // Not shown at once, so its entry stays in the list when it ends.
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(schedule->ListaWierszy().size(), 1u);
    schedule->Zamknij();
    QCoreApplication::processEvents();
    ASSERT_NE(ProcessOf(a), nullptr);
    EXPECT_FALSE(procs[ProcessOf(a)].zamkniety);
}

TEST_F(ScheduleTest, ClearingWaitsForAStartingWorkerAndStopsItsProcess)
{
    StartSchedule();
    behaviour = Zachowanie::BezOkna; // the worker keeps looking for the window
    const int a = Job(QStringLiteral("PrintOrExport=\"0\" Tytul=\"A\""));
    Announce(a);
    ASSERT_TRUE(Until([this] { return Starts() >= 1; }));
    Clear();
    EXPECT_FALSE(schedule->WatekPracuje());
    EXPECT_TRUE(schedule->ListaUruchomien().empty());
    EXPECT_EQ(schedule->BiezacyIndeks(), -1);
    const int before = Starts();
    QCoreApplication::processEvents();
    EXPECT_EQ(Starts(), before);
}

// Clearing the queue while a report process started ahead is still starting (logging in) does
// not wait for it: the host goes on answering, and the process is closed once it has started.
// A host that waits would hang the test; the guard ends the run as a failure instead.
TEST_F(ScheduleTest, ClearingTheQueueDoesNotWaitForAReportProcessStartingAhead)
{
    StartSchedule();
    behaviour = Zachowanie::BezKonca;
    holdAhead = true;
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until([this] {
        std::lock_guard lock(mutex);
        return aheadStarting && !schedule->WatekPracuje();
    }));
    {
        const km::test::queue::HangGuard guard("clearing the queue waited for a report process");
        Clear();
    }
    EXPECT_TRUE(schedule->ListaUruchomien().empty());
    EXPECT_FALSE(schedule->Zajety());
    {
        std::lock_guard lock(mutex);
        holdAhead = false;
    }
    released.notify_all();
    ASSERT_TRUE(Until([this] {
        const HWND ahead = StartedAhead();
        return ahead && procs[ahead].zamkniety;
    }));
    EXPECT_EQ(procs[StartedAhead()].id_rc, 0);
}

// A removal holds across the host's end, or the user is told: with the record of removals not
// writable and the database held by another program, the user learns in Polish that the removed
// job may still run. A value in the record that is not a queue's does not hide the others.
TEST_F(ScheduleTest, ARemovalThatCannotBeRecordedIsToldAndABadRecordValueIsSkipped)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    const QString store = TRegistry::StoreFile();
    QFile::remove(store);
    ASSERT_TRUE(QDir().mkpath(store)); // the record cannot be written
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""));
    const int b = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Until(
        [&] { return !schedule->WatekPracuje() && ProcessOf(a) && schedule->WierszeUsuniete(); }));
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(Remove(1));
    ASSERT_TRUE(Until([&] { return !Warnings().isEmpty(); }));
    const QStringList told = Warnings();
    EXPECT_EQ(told,
        QStringList {
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_kolejka_usuniecie_niezapisane")) });
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("Nie można zapisać")));
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    ASSERT_TRUE(Until([this] { return schedule->WierszeUsuniete(); }));
    EXPECT_TRUE(
        QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(b)).IsNull());
    CloseSchedule();
    ASSERT_TRUE(QDir(store).removeRecursively());

    // Another program's value of the wrong type stands first in the record.
    StartSchedule(); // it shows the job cut short by the host's end and deletes its row
    const QString me = kto;
    ASSERT_TRUE(Until([this] { return schedule->WierszeUsuniete(); }));
    CloseSchedule();
    const QString ended = QStringLiteral("2147483001.1");
    const int removed
        = Job(QStringLiteral("PrintOrExport=\"1\" Tytul=\"C\""), me + QLatin1Char('@') + ended);
    {
        TRegistry record;
        record.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(record.OpenKey(QStringLiteral("\\Software\\Kolmar\\Kolejka\\") + me, true));
        record.WriteInteger(QStringLiteral("2147483000.1"), 7);
        record.WriteString(ended, QString::number(removed));
    }
    const int before = Starts();
    StartSchedule();
    ASSERT_TRUE(Until([this] { return !schedule->WatekPracuje() && schedule->WierszeUsuniete(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Starts(), before);
    EXPECT_TRUE(schedule->ListaUruchomien().empty());
    EXPECT_TRUE(
        QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(removed))
            .IsNull());
}

TEST_F(ScheduleTest, RemovingTheLastRowClearsTheQueueAndDebugKeepsTheRows)
{
    StartSchedule();
    host::Session::Instance().MainSettings()[QStringLiteral("kolejkaDebug")] = Variant(true);
    const int a = Job(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows(), 1);
    ASSERT_EQ(schedule->ListaWierszy().size(), 1u);
    EXPECT_TRUE(Remove(schedule->ListaWierszy().front()->id));
    EXPECT_TRUE(schedule->ListaUruchomien().empty());
    EXPECT_EQ(schedule->BiezacyIndeks(), -1);
    host::Session::Instance().MainSettings()[QStringLiteral("kolejkaDebug")] = Variant(false);
    const int b = Job(QStringLiteral("PrintOrExport=\"1\""));
    Announce(b);
    EXPECT_EQ(schedule->ListaUruchomien().front().id, 0);
    EXPECT_TRUE(schedule->AutoPokaz());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Rows(), 1); // the debug-kept row of the first job
}

// How an ended job's result shows is decided once, by its kind: at its end when the queue shows
// results at once (a preview gets its window either way), and the same way later when the user
// asks, if any job of the entry succeeded. Something shown marks the entry shown; a summary shown
// before opens read-only.
TEST_F(ScheduleTest, AResultShowsTheSameWayAtItsEndAndWhenTheUserAsks)
{
    using Pokaz = UruchamianieZadan::Pokaz;
    StartSchedule();
    const struct
    {
        int printOrExport;
        Zachowanie how;
        Pokaz atTheEnd; // with results shown at once
        Pokaz asked; // shown later on request, after an end that showed nothing
    } cases[] = {
        { 0, Zachowanie::Sukces, Pokaz::Okno, Pokaz::Okno },
        { 1, Zachowanie::Sukces, Pokaz::Pliki, Pokaz::Pliki },
        { 2, Zachowanie::Sukces, Pokaz::Mail, Pokaz::Mail },
        { 3, Zachowanie::Sukces, Pokaz::Podsumowanie, Pokaz::Podsumowanie },
        { 1, Zachowanie::Porazka, Pokaz::Pliki, Pokaz::Nic },
        { 3, Zachowanie::Porazka, Pokaz::Nic, Pokaz::Nic },
    };
    std::vector<Trun_cr_form *> windows;
    const auto cleanup = qScopeGuard([&] {
        CloseSchedule();
        for (Trun_cr_form *w : windows)
            vcl::Free(w);
    });
    for (const auto &c : cases) {
        for (const bool atOnce : { true, false }) {
            SCOPED_TRACE(QStringLiteral("PrintOrExport %1, %2, %3")
                             .arg(c.printOrExport)
                             .arg(c.how == Zachowanie::Sukces ? "success" : "failure")
                             .arg(atOnce ? "shown at once" : "asked for")
                             .toStdString());
            Clear();
            shown.clear();
            behaviour = c.how;
            // A job announced to an idle queue shows its result at once unless it says not to.
            const int id = Job(QStringLiteral("PrintOrExport=\"%1\" GroupStart=\"%2\"")
                                   .arg(c.printOrExport)
                                   .arg(atOnce ? 0 : -1));
            Announce(id);
            ASSERT_TRUE(Idle());
            std::vector<Widok::Wynik> results = Results();
            // The panel's part: a preview's window is made for its entry.
            for (const Widok::Wynik &x : results)
                if (x.jak == Pokaz::Okno) {
                    windows.push_back(vcl::Create<Trun_cr_form>(Application));
                    schedule->UstawOknoWyniku(x.id, x.pokolenie, windows.back());
                }
            const Pokaz atEnd = atOnce ? c.atTheEnd
                : c.printOrExport == 0 ? Pokaz::Okno
                                       : Pokaz::Nic;
            ASSERT_EQ(results.size(), atEnd == Pokaz::Nic ? 0u : 1u);
            if (atEnd != Pokaz::Nic) {
                EXPECT_EQ(results.front().jak, atEnd);
            }
            if (atOnce)
                continue;
            ASSERT_EQ(schedule->ListaWierszy().size(), 1u);
            const TElementKolejki &e = *schedule->ListaWierszy().front();
            EXPECT_FALSE(e.pokazany);
            for (const bool again : { false, true }) {
                Widok w;
                ASSERT_TRUE(schedule->PokazWynik(e.id, w));
                ASSERT_EQ(w.wyniki.size(), c.asked == Pokaz::Nic ? 0u : 1u);
                if (c.asked == Pokaz::Nic)
                    continue;
                EXPECT_EQ(w.wyniki.front().jak, c.asked);
                EXPECT_EQ(w.wyniki.front().tylkoOdczyt, again);
                EXPECT_EQ(w.wyniki.front().okno.isNull(), c.asked != Pokaz::Okno);
                EXPECT_TRUE(e.pokazany);
            }
        }
    }
}

// At its end an entry counts as shown by what its kind showed: card data were shown as they came
// (and count as a success), a preview's window counts with auto-show unless the preview was
// stopped meanwhile, an export counts once its files opened or went by mail or its summary
// showed. A shown entry that succeeded leaves the list.
TEST_F(ScheduleTest, AnEndedEntryCountsAsShownByWhatItsKindShowed)
{
    StartSchedule();
    behaviour = Zachowanie::Milczy;
    const struct
    {
        int printOrExport;
        bool autoShow;
        bool success;
        bool results; // its files and its result text came
        bool cardData;
        bool windowClosed; // the report process's window was closed before its end
        bool leaves;
        bool shown; // while it stays
    } cases[] = {
        { 0, true, true, true, false, false, true, true },
        { 0, false, true, true, false, false, false, false },
        { 0, true, false, true, false, false, false, true },
        { 0, true, true, true, false, true, false, false },
        { 0, false, false, false, true, false, true, true },
        { 0, true, true, true, true, true, true, true },
        { 1, true, true, true, false, false, true, true },
        { 1, false, true, true, false, false, false, false },
        { 1, true, false, true, false, false, false, true },
        { 2, true, true, true, false, false, true, true },
        { 2, true, true, false, false, false, false, false },
        { 2, false, true, true, false, false, false, false },
        { 2, false, false, false, true, false, true, true },
        { 3, true, true, true, false, false, true, true },
        { 3, true, false, true, false, false, false, false },
        { 3, true, true, false, false, false, false, false },
        { 3, false, true, true, false, false, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("PrintOrExport %1%2, %3%4%5%6")
                         .arg(c.printOrExport)
                         .arg(c.autoShow ? " shown at once" : "")
                         .arg(c.success ? "success" : "failure")
                         .arg(c.results ? ", with results" : "")
                         .arg(c.cardData ? ", card data" : "")
                         .arg(c.windowClosed ? ", window closed" : "")
                         .toStdString());
        Clear();
        const int id = Job(QStringLiteral("PrintOrExport=\"%1\" GroupStart=\"%2\"")
                               .arg(c.printOrExport)
                               .arg(c.autoShow ? 0 : -1));
        Announce(id);
        ASSERT_TRUE(Until([&] { return !schedule->WatekPracuje() && ProcessOf(id); }));
        if (c.results) {
            WyslijTekst(
                reply, WM_RAPORT_START, QStringLiteral("\"/tmp/r%1.pdf\"\r\nR.rpt").arg(id));
            WyslijTekst(reply, WM_RAPORT_KONIEC, QStringLiteral("gotowe"));
        }
        if (c.cardData)
            schedule->DaneKarty();
        if (c.windowClosed)
            schedule->OknoZamkniete(ProcessOf(id));
        End(c.success, id);
        EXPECT_FALSE(schedule->Zajety());
        EXPECT_EQ(schedule->ListaWierszy().empty(), c.leaves);
        if (!c.leaves && !schedule->ListaWierszy().empty()) {
            EXPECT_EQ(schedule->ListaWierszy().front()->pokazany, c.shown);
        }
    }
    Clear();
}
