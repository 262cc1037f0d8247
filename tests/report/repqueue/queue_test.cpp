// The report queue on the host's main window: jobs announced by message 1225 run one after
// another through report processes (stood in for by windows of this process, made when the
// queue starts a program), their results are dispatched and their rows go.
#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_messages.h"
#include "report/repqueue/repqueue_frame.h"

#include "funkcje/conn_err_unit.h"
#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "host/db/hostdb.h"
#include "host/startkm/main_form.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/virtualtrees.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "report/repengine/mailing.h"
#include "report/repengine/report_utils.h"
#include "report/repqueue/run_cr_form.h"
#include "report/repqueue/summary_form.h"
#include "tests/platform/vcl/window_mouse.h"
#include "tests/report/repqueue/queue_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/stub_mail_program.h"
#include "tests/support/stub_opener.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace repqueue;

namespace {

using km::test::queue::Proces;
using km::test::queue::Zachowanie;

class QueueTest : public km::test::HostFixture, protected km::test::queue::StandInProcesses
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(
            km::test::queue::StandInReportProgram(host.FilePath(QStringLiteral("StartKM_rpt"))));
        form = vcl::Create<host::THostMainForm>(Application);
        Application->SetMainForm(form);
        InstallHooks();
        kto = PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu());
    }
    void TearDown() override
    {
        if (frame)
            vcl::Free(frame);
        // Result windows live in the host's MDI area: they go before it, as the host frees its
        // child windows at the end.
        for (int i = Application->ComponentCount() - 1; i >= 0; --i)
            if (auto *w = dynamic_cast<Trun_cr_form *>(Application->Components(i)))
                vcl::Free(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vcl::Free(form);
        ReleaseProcesses();
        rtl::hooks::resetAll();
        HostFixture::TearDown();
    }

    Tramka_repqueue *MakeFrame()
    {
        frame = vcl::Create<Tramka_repqueue>(form);
        frame->SetParent(form);
        km::test::queue::RelayToPanel(form, frame);
        return frame;
    }

    int Insert(const QString &attributes, const QString &owner = {})
    {
        return km::test::queue::InsertJob(Baza(),
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report ReportName=\"R.rpt\" "
                "AktywnaFirma=\"1\" Idu=\"1\" id_jezyka=\"1\" str_kto=\"k\" %1/><Params/>")
                .arg(attributes),
            owner.isEmpty() ? kto : owner);
    }

    int Rows() { return km::test::queue::JobRows(Baza()); }

    void Announce(int id_rc)
    {
        SendMessage(reinterpret_cast<HWND>(form->Handle()), WM_KOLEJKA_NOWY, 0, id_rc);
    }

    // Serves the UI thread until the condition holds (the workers are real threads).
    bool Until(const std::function<bool()> &condition)
    {
        QElapsedTimer guard;
        guard.start();
        while (!condition()) {
            if (guard.elapsed() > 20000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // The busy mark runs beside the running row.
    bool Busy() const { return frame->tAnimacja->Enabled() && frame->gif->Visible(); }
    // No job runs and the rows of the ended ones went.
    bool Idle(int rows = 0)
    {
        return Until([this, rows] { return !Busy() && Rows() == rows; });
    }

    unsigned RowCount() const { return frame->vdt->RootNodeCount(); }
    // The entry the list shows in row `n`.
    const TElementKolejki *Row(unsigned n) const
    {
        PVirtualNode node = frame->vdt->GetFirst();
        for (unsigned i = 0; node && i < n; ++i)
            node = frame->vdt->GetNext(node);
        return frame->ElementWiersza(node);
    }
    // The report of row `n`, for a test that sets what its report process would have sent.
    SElementKolejki &ReportToSet(unsigned n) const
    {
        return const_cast<SElementKolejki &>(Row(n)->raporty.front());
    }

    host::THostMainForm *form = nullptr;
    Tramka_repqueue *frame = nullptr;
    QString kto; // this computer's user
};

} // namespace

TEST_F(QueueTest, AnnouncedJobsRunOneAfterAnotherAndLeaveWithTheirRows)
{
    MakeFrame();
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"Pierwszy\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Format=\"0\" Tytul=\"Drugi\""));
    const auto store = [] {
        struct stat s
        {
        };
        ::stat(QFile::encodeName(TRegistry::StoreFile()).constData(), &s);
        return std::pair(s.st_ino, s.st_mtim.tv_nsec + s.st_mtim.tv_sec * 1000000000LL);
    };
    const auto storeBefore = store();
    Announce(a);
    Announce(b);
    EXPECT_TRUE(Busy());
    ASSERT_TRUE(Until([this] { return Starts() == 2 && !Busy() && Rows() == 0; }));
    // Rows of jobs run to their end go without a removal record: the registry store is not
    // rewritten for every job.
    EXPECT_EQ(store(), storeBefore);
    // Each process got its own job; the first entry started at position 0 showed its files.
    ASSERT_EQ(procs.size(), 2u);
    std::vector<int> jobs;
    for (auto &[h, p] : procs)
        jobs.push_back(p.id_rc);
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (std::vector<int>{a, b}));
    EXPECT_EQ(opened, QStringList { ProducedFile(a) });
    EXPECT_EQ(Rows(), 0);
    // A report process ends by itself once it has sent its end: none is asked to close.
    for (const auto &[h, p] : procs)
        EXPECT_FALSE(p.zamkniety) << p.id_rc;
    // The shown entry left the list; the second waits to be shown.
    ASSERT_EQ(RowCount(), 1u);
    const SElementKolejki &r = Row(0)->raporty.front();
    EXPECT_TRUE(r.wynik);
    EXPECT_EQ(r.status2, QStringLiteral("R.rpt"));
    EXPECT_EQ(r.log, QStringLiteral("przygotowanie"));
    EXPECT_EQ(r.wynikTekst, QStringLiteral("gotowe"));
    auto *counter = dynamic_cast<TToolBar *>(form->FindComponent(QStringLiteral("lblKolejka")));
    EXPECT_EQ(counter->Buttons(0)->Caption(),
              QStringLiteral("1") + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_PodgladZ")) + QStringLiteral("1 "));
}

// The ways the host or its queue's panel goes away.
// UtrataPolaczenia: a button of the connection-lost window ends the program at once.
enum class Odejscie { Zakoncz, Krzyzyk, PonowneLogowanie, ZwolnienieOkna, UtrataPolaczenia };

struct KoniecHosta
{
    Odejscie droga; // ZwolnienieOkna: the library lets go of its panel
    bool bazaZwolniona; // the other program lets go of the database as the host ends
};

class QueueEndTest : public QueueTest, public ::testing::WithParamInterface<KoniecHosta>
{
};

// A job removed while the record of removals cannot be written and another program holds the
// database: whichever way the host ends, its end waits a while for the delete and, when the
// database still refuses it, tells the user that the removed job will run at the next start,
// before the program is gone. A database freed meanwhile takes the delete, and nothing is said.
TEST_P(QueueEndTest, ARemovalTheHostsEndCannotKeepIsToldOnEveryWay)
{
    const KoniecHosta c = GetParam();
    behaviour = Zachowanie::Milczy;
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    // The queue of the host's own library, as StartKM runs it; the host relays its messages.
    ASSERT_TRUE(form->StartReportLibraries());
    TFrame *panel = form->ReportQueue();
    ASSERT_NE(panel, nullptr);
    const QString kto = PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu());
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"A\""), kto);
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" Tytul=\"B\""), kto);
    Announce(a);
    Announce(b);
    const auto owner = [this](int id) {
        const Variant kto
            = QueryValue(QStringLiteral("select kto from run_crystal where id_rc = %1").arg(id));
        return kto.IsNull() ? QString() : kto.toString();
    };
    // A runs and B is held for this queue: no write of the queue is waiting.
    ASSERT_TRUE(Until([&] {
        return ProcessOf(a) && owner(b).startsWith(kto + QLatin1Char('@'))
            && owner(a).startsWith(kto + QLatin1Char('#'));
    }));
    const QString store = TRegistry::StoreFile();
    QFile::remove(store);
    ASSERT_TRUE(QDir().mkpath(store)); // the record cannot be written
    const auto restoreStore = qScopeGuard([&] { QDir(store).removeRecursively(); });
    sqlite3 *other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(hostdb::FilesIn(host.Path()).main).constData(), &other),
        SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);

    // The user removes B from the list.
    auto *list = dynamic_cast<TBaseVirtualTree *>(panel->FindComponent(QStringLiteral("vdt")));
    auto *remove = dynamic_cast<TMenuItem *>(panel->FindComponent(QStringLiteral("miUsun")));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(remove, nullptr);
    ASSERT_EQ(list->RootNodeCount(), 2u);
    list->SetSelected(list->GetNext(list->GetFirst()), true);
    remove->Click();
    ASSERT_EQ(list->RootNodeCount(), 1u);
    if (c.bazaZwolniona)
        sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);

    // At once, before the queue would have said anything on its own.
    auto *tools = dynamic_cast<TMenuItem *>(form->FindComponent(QStringLiteral("mNarzedzia")));
    ASSERT_NE(tools, nullptr);
    switch (c.droga) {
    case Odejscie::Zakoncz:
        ASSERT_NE(tools->Find(QStringLiteral("Zakończ")), nullptr);
        tools->Find(QStringLiteral("Zakończ"))->Click();
        break;
    case Odejscie::Krzyzyk: {
        QCloseEvent close;
        QCoreApplication::sendEvent(form->Widget(), &close);
        break;
    }
    case Odejscie::PonowneLogowanie:
        ASSERT_NE(tools->Find(QStringLiteral("Zaloguj ponownie")), nullptr);
        tools->Find(QStringLiteral("Zaloguj ponownie"))->Click();
        break;
    case Odejscie::ZwolnienieOkna:
        // The library lets go of its panel, as at its unload.
        vcl::Free(panel);
        break;
    case Odejscie::UtrataPolaczenia: {
        std::vector<int> ended;
        const rtl::hooks::EndProcessFn previous
            = rtl::hooks::setEndProcess([&](int code) { ended.push_back(code); });
        EXPECT_THROW(ZakonczProgramGlowny(), rtl::hooks::EndProcessRequested);
        rtl::hooks::setEndProcess(previous);
        EXPECT_EQ(ended, std::vector<int> { 0 });
        break;
    }
    }
    EXPECT_EQ(form->ReportQueue(), nullptr) << "the panel went before the host";
    EXPECT_EQ(Application->Terminated(),
        c.droga != Odejscie::ZwolnienieOkna && c.droga != Odejscie::UtrataPolaczenia);
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    if (c.bazaZwolniona) {
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(owner(b).isEmpty());
    } else {
        EXPECT_EQ(told,
            QStringList {
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_kolejka_usuniecie_utracone")) });
        EXPECT_TRUE(owner(b).startsWith(kto + QLatin1Char('@'))) << "left for the next start";
        QFile log(host.FilePath(QStringLiteral("debug.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("[%1]").arg(b)));
    }
}

INSTANTIATE_TEST_SUITE_P(Drogi, QueueEndTest,
    ::testing::Values(KoniecHosta { Odejscie::Zakoncz, false },
        KoniecHosta { Odejscie::Krzyzyk, false }, KoniecHosta { Odejscie::PonowneLogowanie, false },
        KoniecHosta { Odejscie::ZwolnienieOkna, false },
        KoniecHosta { Odejscie::UtrataPolaczenia, false }, KoniecHosta { Odejscie::Zakoncz, true },
        KoniecHosta { Odejscie::PonowneLogowanie, true },
        KoniecHosta { Odejscie::UtrataPolaczenia, true }));

TEST_F(QueueTest, ASettingChangedElsewhereIsReadWithItsNameBound)
{
    MakeFrame();
    const int user = PobierzIdu();
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText(QStringLiteral(
        "insert into ustawienia (co, kod, id_u, id_f, wartosc) values (:co, 'ALL', :u, null, 'nowa')"));
    q.Parameters()->ParamByName(QStringLiteral("co"))->SetValue(Variant(QStringLiteral("x'y")));
    q.Parameters()->ParamByName(QStringLiteral("u"))->SetValue(Variant(user));
    q.ExecSQL();
    Variant seen;
    const auto previous = [&] { return PobierzZmienna(QStringLiteral("x'y"), QStringLiteral("ALL")); };
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    WyslijTekst(main, KOLEJKA_USTAWIENIE, QStringLiteral("x'y:%1:0").arg(user)); // three fields
    EXPECT_NE(previous().toString(), QStringLiteral("nowa"));
    WyslijTekst(main, KOLEJKA_USTAWIENIE, QStringLiteral("x'y:%1:0:ALL").arg(user + 1));
    EXPECT_NE(previous().toString(), QStringLiteral("nowa"));
    WyslijTekst(main, KOLEJKA_USTAWIENIE, QStringLiteral("x'y:%1:0:ALL").arg(user));
    EXPECT_EQ(previous().toString(), QStringLiteral("nowa"));
}

// A block's text is read by the platform's reading (win::CopyDataText, tested with it).
TEST(QueueMessages, ALogRecordIsReadOnlyWhenWholeAndMarked)
{
    RekordLogu r{};
    r.tekst[0] = u'x';
    r.znacznik = ZnacznikLogu;
    r.cel = 1;
    QString t;
    int cel = 0;
    COPYDATASTRUCT whole{0, sizeof r, &r};
    EXPECT_TRUE(RekordLoguBloku(&whole, &t, &cel));
    EXPECT_EQ(t, QStringLiteral("x"));
    EXPECT_EQ(cel, 1);
    COPYDATASTRUCT shortBlock{0, sizeof r - 4, &r};
    EXPECT_FALSE(RekordLoguBloku(&shortBlock, &t, &cel));
    r.znacznik = 1229;
    EXPECT_FALSE(RekordLoguBloku(&whole, &t, &cel));
}

TEST_F(QueueTest, AFrameFreedWithTheMainWindowIsNotFreedAgain)
{
    frame = MakeFrame();
    _ramka_repqueue = frame;
    vcl::Free(form);
    form = nullptr;
    frame = nullptr;
    EXPECT_EQ(_ramka_repqueue, nullptr);
    form = vcl::Create<host::THostMainForm>(Application);
    Application->SetMainForm(form);
}

TEST_F(QueueTest, AtStartTheQueueReloadsItsJobsAndClearsTemporaryReportsOfAnIdleComputer)
{
    const QString temp = host.FilePath(QStringLiteral("tmp"));
    // Later tests write their temporary files where the host keeps them.
    const QByteArray previousTemp = qgetenv("temp");
    const bool hadTemp = qEnvironmentVariableIsSet("temp");
    const auto restore = qScopeGuard([&] {
        if (hadTemp)
            qputenv("temp", previousTemp);
        else
            qunsetenv("temp");
    });
    qputenv("temp", temp.toLocal8Bit());
    const QString stale = temp + QStringLiteral("/Discora/stary.rpt");
    QDir().mkpath(QFileInfo(stale).path());
    const auto touch = [&] {
        QFile f(stale);
        f.open(QIODevice::WriteOnly);
    };
    touch();
    const QString me = kto;
    // Another user of this computer still has a job: the copies stay.
    Insert(QStringLiteral("Tytul=\"Cudzy\""), PobierzNazweKomputera() + QStringLiteral(".999"));
    MakeFrame();
    EXPECT_TRUE(QFileInfo::exists(stale));
    EXPECT_EQ(RowCount(), 0u);
    vcl::Free(frame);
    frame = nullptr;

    TADOQuery clear;
    clear.SetConnection(Baza());
    clear.SQL()->SetText(QStringLiteral("delete from run_crystal"));
    clear.ExecSQL();
    behaviour = Zachowanie::Milczy;
    MakeFrame();
    EXPECT_FALSE(QFileInfo::exists(stale));
    vcl::Free(frame);
    frame = nullptr;

    touch();
    Insert(QStringLiteral("GroupStart=\"0\" DataGeneracji=\"A\" PrintOrExport=\"1\""), me);
    Insert(QStringLiteral("GroupStart=\"1\" DataGeneracji=\"A\" PrintOrExport=\"1\""), me);
    Insert(QStringLiteral("GroupStart=\"0\" DataGeneracji=\"B\" PrintOrExport=\"1\""), me);
    MakeFrame();
    EXPECT_TRUE(QFileInfo::exists(stale));
    // One row per entry; the first starts at once, its busy mark beside the first row.
    ASSERT_EQ(RowCount(), 2u);
    EXPECT_EQ(Row(0)->raporty.size(), 2u);
    EXPECT_TRUE(Busy());
    ASSERT_TRUE(Until([this] { return RunCount() == 1; }));
    EXPECT_NE(ProcessOf(Row(0)->raporty.front().id_rc), nullptr);
}

TEST_F(QueueTest, AnIdleStartWithoutATemporaryFolderDeletesNothingOfTheHostFolder)
{
    QTemporaryDir system;
    const auto restore = [](const char *name) {
        return qScopeGuard([name, had = qEnvironmentVariableIsSet(name), old = qgetenv(name)] {
            if (had)
                qputenv(name, old);
            else
                qunsetenv(name);
        });
    };
    const auto temp = restore("TEMP"), tmp = restore("TMP"), tmpdir = restore("TMPDIR");
    qunsetenv("TEMP");
    qunsetenv("TMP");
    qputenv("TMPDIR", QFile::encodeName(system.path()));
    const QString own = host.FilePath(QStringLiteral("dane/Raporty/R.rpt"));
    const QString stale
        = system.path() + QStringLiteral("/kolmar-%1/Discora/R0.rpt").arg(::getuid());
    QDir().mkpath(QFileInfo(stale).path());
    for (const QString &plik : { own, stale }) {
        QFile f(plik);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile(own).copy(host.FilePath(QStringLiteral("R.rpt")));
    MakeFrame();
    EXPECT_TRUE(QFileInfo::exists(host.FilePath(QStringLiteral("R.rpt"))));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(stale));
}

TEST_F(QueueTest, AFinishedPreviewGetsItsWindowShownAtOnceOrWhenTheUserAsks)
{
    MakeFrame();
    const int a = Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"Podgląd\" pt_to_list=\"7\""));
    Announce(a);
    ASSERT_TRUE(Until([this] { return !Busy() && RowCount() == 0 && Rows() == 0; }));
    // Auto-show: embedded in the host at once, and the entry left the list.
    ASSERT_EQ(procs.size(), 1u);
    Proces &p = procs.begin()->second;
    auto *shown = dynamic_cast<Trun_cr_form *>(
        reinterpret_cast<TControl *>(win::WindowObject(p.rodzic)));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Visible());
    EXPECT_EQ(shown->FormStyle(), fsMDIChild);
    EXPECT_EQ(shown->Tag(), 7);
    EXPECT_FALSE(p.zamkniety); // the preview process stays for its window
    EXPECT_EQ(shown->mLog1->Lines()->Text().trimmed(), QStringLiteral("do pierwszego"));
    EXPECT_EQ(shown->mLog2->Lines()->Text().trimmed(), QStringLiteral("do drugiego"));
    EXPECT_EQ(shown->PlikTekst, QStringLiteral("/tmp/podglad.pdf"));

    // Auto-show off: a hidden, plain window until the user shows it.
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    const int b = Insert(QStringLiteral("PrintOrExport=\"0\" Tytul=\"Drugi\" GroupStart=\"-1\""));
    Announce(b);
    ASSERT_TRUE(Until([this] { return !Busy() && RowCount() == 1 && Rows() == 0; }));
    const TElementKolejki *entry = Row(0);
    Trun_cr_form *hidden = entry->raporty.front().oknoWyniku.data();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->Visible());
    EXPECT_NE(hidden->FormStyle(), fsMDIChild);
    EXPECT_TRUE(frame->PokazWynik(frame->vdt->GetFirst()));
    EXPECT_TRUE(hidden->Visible());
    EXPECT_EQ(hidden->FormStyle(), fsMDIChild);
    // Closing the window stops its entry and closes its process.
    hidden->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(entry->stop);
    (void)main;
}

class EnglishQueueTest : public QueueTest
{
protected:
    QString Login() const override { return QStringLiteral("jkowalski"); }
};

TEST_F(EnglishQueueTest, APreviewWindowSpeaksTheUsersLanguage)
{
    auto *window = vcl::Create<Trun_cr_form>(Application);
    EXPECT_EQ(window->Logi->Caption(), QStringLiteral("Logs"));
    EXPECT_EQ(window->Caption(), QStringLiteral("Generating the report..."));
    vcl::Free(window);
}

// The auto-show switch (1232): 0 turns showing results at once off and closes the panel the
// queue opened itself; 2 leaves showing as it is and makes that panel the user's, which a later 0
// no longer closes. A job that ends then shows its files at once only while showing is on.
TEST_F(QueueTest, TheAutoShowSwitchClosesOnlyThePanelTheQueueOpened)
{
    behaviour = Zachowanie::BezKonca;
    const HWND main = reinterpret_cast<HWND>(form->Handle());
    const struct
    {
        std::vector<int> switches;
        bool stillOpen;
        bool filesOpened;
    } cases[] = {
        { {}, true, true },
        { { 0 }, false, false },
        { { 1 }, true, true },
        { { 2 }, true, true },
        { { 2, 0 }, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.switches));
        MakeFrame();
        opened.clear();
        const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"0\""));
        Announce(a);
        ASSERT_TRUE(frame->Visible()) << "the queue opens its panel";
        for (const int value : c.switches)
            SendMessage(main, WM_KOLEJKA_AUTOPOKAZ, 0, value);
        EXPECT_EQ(frame->Visible(), c.stillOpen);
        ASSERT_TRUE(Until([&] { return ProcessOf(a) != nullptr; }));
        SendMessage(main, WM_RAPORT_KONIEC, 1, a);
        ASSERT_TRUE(Until([this] { return !Busy(); }));
        EXPECT_EQ(opened.contains(ProducedFile(a)), c.filesOpened);
        vcl::Free(frame);
        frame = nullptr;
    }
}

TEST_F(QueueTest, TheListFitsTheWindowAndTheCounterFollowsTheRunningRow)
{
    form->SetClientHeight(30 + 35 + 41 + form->StatusLine()->Height() + 4 * 60 + 30);
    MakeFrame();
    frame->SetTop(30);
    behaviour = Zachowanie::Milczy;
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(Insert(QStringLiteral("Tytul=\"R%1\" PrintOrExport=\"1\"").arg(i)));
    for (const int id : ids)
        Announce(id);
    frame->DopasujWysokosc();
    EXPECT_EQ(frame->vdt->Height(), 240);
    EXPECT_EQ(frame->vdt->VisibleRowCount(), 4) << "no header strip over the rows";
    auto *counter = dynamic_cast<TToolBar *>(form->FindComponent(QStringLiteral("lblKolejka")));
    const QString of = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_PodgladZ"));
    EXPECT_EQ(counter->Buttons(0)->Caption(), QStringLiteral("0") + of + QStringLiteral("10 "));
    EXPECT_TRUE(dynamic_cast<TControl *>(form->FindComponent(QStringLiteral("panRepqueue")))->Visible());
    // The first job's stand-in process is made on this thread: it gets its job before the end.
    ASSERT_TRUE(Until([&] { return ProcessOf(ids.front()) != nullptr; }));
}

TEST_F(QueueTest, AMailedOrderGoesToTheOutboxWithItsFilesUnderItsTitle)
{
    ZapiszZmienna(Variant(true), QStringLiteral("WysylajPowiazanePlikiSP"), QStringLiteral("SP"));
    // No mail program on this desktop: the message is kept in the user's folder, and the user
    // is told so on the UI thread.
    km::test::StubMailProgram desktop(host.FilePath(QStringLiteral("pulpit")), false);
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    QStringList pliki;
    for (const QString &nazwa :
        { QStringLiteral("zlecenie.pdf"), QStringLiteral("zlecenie 2.pdf") }) {
        QFile f(host.FilePath(nazwa));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        pliki << f.fileName();
    }
    WyslijRaportMailem(pliki, QStringLiteral("C:\\Kolmar\\dane\\Raporty\\SP_RZLEC.rpt"),
        QStringLiteral("Zlecenie"), 0, 0);

    // The mail goes from a thread of its own: its message is whole once its last boundary is.
    const QDir outbox(desktop.UndeliveredFolder());
    QByteArray eml;
    ASSERT_TRUE(Until([&] {
        const QStringList files = outbox.entryList(QDir::Files);
        QFile f(files.isEmpty() ? QString() : outbox.filePath(files.constFirst()));
        eml = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return eml.endsWith("--\r\n");
    }));
    const auto decoded = [&eml](const char *pattern) {
        QStringList texts;
        const QRegularExpression re(QString::fromLatin1(pattern));
        for (auto it = re.globalMatch(QString::fromLatin1(eml)); it.hasNext();)
            texts << QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
        return texts;
    };
    // Both document numbers are 0: no document of the order is looked up.
    EXPECT_EQ(decoded(R"(filename="=\?UTF-8\?B\?([^?]*)\?=")"),
        (QStringList { QStringLiteral("zlecenie.pdf"), QStringLiteral("zlecenie 2.pdf") }))
        << eml.constData();
    // The default address text is no address: the user names the recipient.
    EXPECT_FALSE(eml.contains("To:"));
    EXPECT_EQ(decoded(R"(Subject: =\?UTF-8\?B\?([^?]*)\?=)"),
        QStringList { PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Raporty"))
            + QStringLiteral(" - Zlecenie") });
    EXPECT_EQ(
        decoded(
            R"(charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n([A-Za-z0-9+/=\r\n]*)\r\n--)"),
        QStringList { QStringLiteral("Zlecenie\nzlecenie.pdf\nzlecenie 2.pdf") });
    EXPECT_TRUE(Until([&told] { return told.size() == 1; })) << "the user is told where it is";
}

// The note comes from the engine loaded as the host loads it; its window goes once exported.
TEST_F(QueueTest, AMailedOrderTakesItsConsignmentNoteFromTheEngine)
{
    ASSERT_NE(host::LoadHostLibrary(QStringLiteral("repengine.dll")), nullptr);
    ZapiszZmienna(Variant(true), QStringLiteral("WysylajPowiazanePlikiSP"), QStringLiteral("SP"));
    ZapiszZmienna(
        Variant(true), QStringLiteral("WysylajPowiazanePlikiSPiCMR"), QStringLiteral("SP"));
    const QString zlecenie = host.FilePath(QStringLiteral("zlecenie.pdf"));
    const struct
    {
        const char *definicja;
        bool nota;
    } przypadki[] = {
        { "", false },
        { "not xml", false },
        { R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="CMR"><parameters><parameter name="@kto" type="string"/></parameters>
<section name="RH" height="400"><text number="0" left="0" top="0" width="5000" height="300">CMR</text></section></report>)",
            true },
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.definicja);
        QFile rpt(host.FilePath(QStringLiteral("dane/Raporty/SP_RCMR.rpt")));
        ASSERT_TRUE(rpt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rpt.write(p.definicja);
        rpt.close();
        dsll zadanie;
        zadanie.czy_zlecenie = true;
        zadanie.id_realizacji = 7;
        zadanie.tekst2 = QStringLiteral("C:\\Kolmar\\dane\\Raporty\\SP_RZLEC.rpt");
        QStringList pliki { zlecenie };
        PobierzPowiazanePliki(zadanie, pliki);
        ASSERT_EQ(pliki.size(), p.nota ? 2 : 1);
        EXPECT_EQ(pliki.first(), zlecenie);
        if (p.nota) {
            EXPECT_TRUE(QFileInfo::exists(rtl::HostPath(pliki.last())))
                << pliki.last().toStdString();
        }
    }
}

// "Pokaż" on a finished export opens its files; one that nothing on the desktop opens is said so
// with where it lies, as the generated-files window says it, and so is one gone since.
TEST_F(QueueTest, AProducedFileNothingOpensIsSaidSoWithItsPlace)
{
    MakeFrame();
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(RowCount(), 1u);
    SElementKolejki &r = ReportToSet(0);
    ASSERT_TRUE(r.wynik);
    const QString folder = host.FilePath(QStringLiteral("wyniki 1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : { "a.pdf", "b.csv" }) {
        QFile made(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    r.status1 = QStringLiteral("\"%1/a.pdf\" \"%1/b.csv\" \"%1/c.pdf\"").arg(folder);
    rtl::hooks::setOpenDocument([this](const QString &f) {
        opened << f;
        return !f.endsWith(QLatin1String(".csv"));
    });
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    frame->vdt->SetSelected(frame->vdt->GetFirst(), true);
    frame->miPokaz->Click();
    EXPECT_EQ(opened,
        (QStringList { folder + QStringLiteral("/a.pdf"), folder + QStringLiteral("/b.csv") }));
    EXPECT_EQ(told,
        (QStringList { TekstZParametrami(QStringLiteral("Resstrings_IDS_nie_mozna_otworzyc_pliku"),
                           folder + QStringLiteral("/b.csv"), nullptr),
            QStringLiteral("Nie znaleziono pliku %1/c.pdf.").arg(folder) }));
}

// The queue's rows and records are written by every user of the office. Records of jobs cut
// short that name a private file of this user's, as a summary's listed file, a mail's and an
// opened-files job's: shown by the user (the summary's Ok pressed, were it shown), they delete,
// mail and open nothing, and each job is told failed naming its title and the file. Jobs whose
// files are this user's results mail and open them, through the desktop's own programs.
TEST_F(QueueTest, AForgedResultNamingAPrivateFileIsNeitherDeletedMailedNorOpened)
{
    const QString own = host.FilePath(QStringLiteral("dom/praca.odt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).path()));
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("prywatne");
    }
    ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
    km::test::StubMailProgram desktop(host.FilePath(QStringLiteral("pulpit")), true);
    ASSERT_TRUE(QDir().mkpath(host.FilePath(QStringLiteral("otwieracz"))));
    km::test::StubOpener opener(host.FilePath(QStringLiteral("otwieracz")));
    rtl::hooks::setOpenDocument({});
    const QString results = PobierzKatalogDanych(QStringLiteral("temp"));
    const auto result = [&](const char *name) {
        const QString file = results + QLatin1Char('/') + QLatin1String(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        return file;
    };
    const QString summary = result("zestaw.pdf"), mailed = result("wyslany.pdf"),
                  opened = result("otwarty.pdf");
    const QString cut = kto + QStringLiteral("#2147483000.1");
    const auto record = [&](int id, const QString &file, const QString &text) {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(QStringLiteral(
            "insert into run_crystal_wynik (id_rc, pliki, wynik) values (:id, :pliki, :wynik)"));
        q.Parameters()->ParamByName(QStringLiteral("id"))->SetValue(Variant(id));
        q.Parameters()->ParamByName(QStringLiteral("pliki"))->SetValue(Variant(u'"' + file + u'"'));
        q.Parameters()->ParamByName(QStringLiteral("wynik"))->SetValue(Variant(text));
        q.ExecSQL();
    };
    const QString ok = QStringLiteral("OK");
    const struct
    {
        const char *title;
        int printOrExport;
        QString file, result;
        bool forged;
    } jobs[] = {
        { "Zestaw", 3, summary,
            QStringLiteral("<Szablony><Szablon nazwa=\"S\"><Plik ExportFileName=\"%1\" "
                           "status_zatwierdzenia=\"2\" nazwa_raportu=\"R\"/></Szablon></Szablony>")
                .arg(own),
            true },
        { "Poczta", 2, own, ok, true },
        { "Pliki", 1, own, ok, true },
        { "Poczta własna", 2, mailed, ok, false },
        { "Pliki własne", 1, opened, ok, false },
    };
    for (const auto &j : jobs)
        record(Insert(QStringLiteral("PrintOrExport=\"%1\" Tytul=\"%2\"")
                          .arg(j.printOrExport)
                          .arg(QString::fromUtf8(j.title)),
                   cut),
            j.file, j.result);
    MakeFrame();
    ASSERT_EQ(RowCount(), std::size(jobs));
    for (unsigned i = 0; i < std::size(jobs); ++i) {
        SCOPED_TRACE(jobs[i].title);
        const SElementKolejki &r = Row(i)->raporty.front();
        EXPECT_EQ(r.wynik, !jobs[i].forged);
        if (jobs[i].forged) {
            EXPECT_EQ(r.log,
                TekstZParametrami(QStringLiteral("Resstrings_IDS_kolejka_plik_obcy"),
                    QString::fromUtf8(jobs[i].title), own, results, nullptr));
        }
        PVirtualNode node = frame->vdt->GetFirst();
        for (unsigned n = 0; n < i; ++n)
            node = frame->vdt->GetNext(node);
        frame->PokazWynik(node);
        // A summary shown would delete its files not approved at the user's Ok.
        for (int f = Screen->FormCount() - 1; f >= 0; --f)
            if (auto *shown = dynamic_cast<Tpodsumowanie_gen_raport_form *>(Screen->Forms(f)))
                shown->Button1Click(shown);
    }
    // The desktop's opener answers in a process of its own, for the files and, as the registered
    // mail program's link, for the mail: the user's own results came, and nothing else.
    ASSERT_TRUE(Until([&] { return opener.Targets().size() >= 2; }));
    QStringList files, attached;
    for (const QString &target : opener.Targets()) {
        if (target.startsWith(QLatin1String("mailto:")))
            attached += km::test::StubMailProgram::Field(QUrl(target), QStringLiteral("attach"));
        else
            files << target;
    }
    EXPECT_EQ(attached, QStringList { mailed }) << opener.Targets().join(u'\n').toStdString();
    ASSERT_EQ(files.size(), 1) << files.join(u'\n').toStdString();
    EXPECT_TRUE(files.front().endsWith(QStringLiteral("otwarty.pdf")))
        << files.front().toStdString();
    QFile kept(own);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "prywatne");
    EXPECT_TRUE(QFileInfo::exists(summary));
}

// Two quick clicks on a row's delete mark: the first removes the row, and the second lands on the
// mark of the row that moved up under it, which is a click there, not a double click on that row.
TEST_F(QueueTest, TwoQuickClicksOnADeleteMarkNeverShowTheRowThatMovedUnderIt)
{
    MakeFrame();
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    const int b = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    Announce(a);
    Announce(b);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(RowCount(), 2u);
    const QString plik = host.FilePath(QStringLiteral("e%1.csv"));
    for (unsigned i = 0; i < 2; ++i) {
        QFile made(plik.arg(i + 2));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        ReportToSet(i).status1 = QLatin1Char('"') + made.fileName() + QLatin1Char('"');
    }
    frame->SetVisible(true);
    frame->DopasujWysokosc();
    ASSERT_EQ(frame->vdt->Height(), 120);
    const int drugi = Row(1)->id;

    QWidget *lista = frame->vdt->ClientWidget();
    const QPoint znak(368, 9);
    window_mouse::send(
        lista, znak, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, window_mouse::clock() += 10000);
    window_mouse::twoQuickClicks(lista, znak);
    ASSERT_EQ(RowCount(), 1u);
    EXPECT_EQ(Row(0)->id, drugi);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(frame->Enabled()) << "no removal of a shown row is pending";

    // The row's own double click shows it.
    window_mouse::twoQuickClicks(lista, QPoint(150, 30));
    EXPECT_EQ(opened, QStringList { plik.arg(3) });
}

// The row's file location shows its first file selected in the file manager; a folder that is
// gone, or that no program shows, is told.
TEST_F(QueueTest, TheFilesLocationShowsTheFirstProducedFileInTheFileManager)
{
    MakeFrame();
    QStringList shown;
    bool taken = true;
    rtl::hooks::setShowInFolder([&](const QString &file) {
        shown << file;
        return taken;
    });
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&told](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    const int a = Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\""));
    Announce(a);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(RowCount(), 1u);
    SElementKolejki &r = ReportToSet(0);
    const QString one = host.FilePath(QStringLiteral("tmp/r%1.pdf").arg(a));
    const QString folder = host.FilePath(QStringLiteral("tmp/raporty 1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString gone = host.FilePath(QStringLiteral("tmp/nie ma/a.pdf"));
    const struct
    {
        QString status;
        bool taken;
        QStringList shown;
        QString told;
    } cases[] = {
        { QStringLiteral("\"%1\"").arg(one), true, { one }, {} },
        // Two files of one export: the first is selected, not a path made of both.
        { QStringLiteral("\"%1/a.pdf\" \"%1/b.csv\"").arg(folder), true,
            { folder + QStringLiteral("/a.pdf") }, {} },
        { QString(), true, {}, {} },
        { QStringLiteral("\"%1\"").arg(gone), true, {},
            QStringLiteral("Nie znaleziono folderu %1.").arg(QFileInfo(gone).path()) },
        { QStringLiteral("\"%1\"").arg(one), false, { one },
            QStringLiteral("Nie można otworzyć folderu %1:\nbrak programu, który go otwiera.")
                .arg(QFileInfo(one).path()) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        shown.clear();
        told.clear();
        taken = c.taken;
        r.status1 = c.status;
        frame->OtworzLokalizacjePliku(frame->vdt->GetFirst());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList {} : QStringList { c.told });
    }
    EXPECT_TRUE(opened.isEmpty());
}

// The delete mark under the mouse removes its row when clicked; a click beside it removes
// nothing, and a row that came to the place of the marked one under a mouse that has not moved
// since is not removed.
TEST_F(QueueTest, AClickRemovesTheRowWhoseDeleteMarkIsUnderTheMouse)
{
    MakeFrame();
    const auto move = [this](int x, int y) { frame->vdt->OnMouseMove(frame->vdt, {}, x, y); };
    const auto click
        = [this](int x, int y) { frame->vdt->OnMouseUp(frame->vdt, mbLeft, {}, x, y); };
    const auto job = [this](const char *title) {
        Announce(Insert(QStringLiteral("PrintOrExport=\"1\" GroupStart=\"-1\" Tytul=\"%1\"")
                            .arg(QLatin1String(title))));
    };
    job("A");
    job("B");
    ASSERT_TRUE(Until([this] { return !Busy() && Rows() == 0 && RowCount() == 2; }));
    move(300, 69);
    click(300, 69);
    EXPECT_EQ(RowCount(), 2u);
    move(368, 69);
    click(368, 69);
    ASSERT_EQ(RowCount(), 1u);
    EXPECT_EQ(Row(0)->raporty.front().Tytul, QStringLiteral("A"));

    move(368, 9);
    frame->UsunElement(Row(0)->id, false);
    ASSERT_EQ(RowCount(), 0u);
    job("C");
    ASSERT_TRUE(Until([this] { return !Busy() && Rows() == 0 && RowCount() == 1; }));
    click(368, 9);
    EXPECT_EQ(RowCount(), 1u);
    move(368, 9);
    click(368, 9);
    EXPECT_EQ(RowCount(), 0u);
}
