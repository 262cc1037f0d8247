/*
 * Exercises ending and restarting the program and the window shown for a lost database. Starts and
 * ends of this program go through rtl hooks that only record them, while one test ends a real
 * child process. The Processes fixture works over an empty program folder, and RestartRoutes over
 * a prepared host whose database file is renamed to lose the server. A path that ends the program
 * unwinds through EndProcessRequested, so the tests expect that exception and then look at the
 * recorded arguments and exit code. Both fixtures keep the previous hooks and put them back in
 * TearDown.
 */
#include "funkcje/conn_err_unit.h"

#include "funkcje/database.h"
#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class Processes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = rtl::ProgramPath();
        rtl::SetProgramPath(m_dir.path());
        // Nothing is started: the hook notes the arguments and answers with a fixed number.
        m_oldStart = rtl::hooks::setStartProgram([this](const QStringList &argv, bool hidden) {
            started = argv;
            startedHidden = hidden;
            return int64_t(4242);
        });
        // The hook returns normally, so the EndProcessRequested that the tests expect is thrown by
        // the code around it.
        m_oldEnd = rtl::hooks::setEndProcess([this](int code) { endedWith = code; });
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they must be gone before it is destroyed.
        rtl::hooks::setEndProcess(m_oldEnd);
        rtl::hooks::setStartProgram(m_oldStart);
        rtl::SetProgramPath(m_previous);
    }

    // A program where the launcher stands: the restart hook starts it.
    void PlaceLauncher()
    {
        QFile launcher(m_dir.filePath(u"launcherKM"_s));
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.close();
        // A newly created file is normally not executable, and the launcher has to count as a
        // program.
        ASSERT_TRUE(launcher.setPermissions(launcher.permissions() | QFile::ExeOwner));
    }

    QStringList started;
    bool startedHidden = false;
    std::optional<int> endedWith;
    // The space in the folder name puts every path built from it to the test of being handled as
    // one piece.
    QTemporaryDir m_dir { QDir::tempPath() + u"/Program Files XXXXXX"_s };

private:
    QString m_previous;
    rtl::hooks::StartProgramFn m_oldStart;
    rtl::hooks::EndProcessFn m_oldEnd;
};

TEST_F(Processes, ReloginWithoutAUserStartsNothing)
{
    // Without the host's session nobody is known: the program would come back as the first
    // administrator, so it does not come back and the user is told.
    PlaceLauncher();
    QString told;
    // The responder answers the box only while it is in scope, so it has to exist before the call
    // that opens the box.
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        told = w.Text;
        w.Close(IDOK);
    });
    PonowneLogowanie();
    // The launcher is in place, so the empty list comes from the unknown user and not from a
    // missing program.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(told.contains(u"użytkownika"_s)) << told.toStdString();
}

TEST_F(Processes, TheProgramEndsItsOwnProcess)
{
    EXPECT_THROW(ZakonczProgramGlowny(), rtl::hooks::EndProcessRequested);
    EXPECT_EQ(endedWith, std::optional<int>(0));

    PlaceLauncher();
    // Cleared so that the second check cannot pass on the code recorded by the first.
    endedWith.reset();
    auto *window = vcl::Create<Tconn_err_form>(nullptr, nullptr);
    km::test::ModalResponder box(u"MessageBox"_s, [](vcl::modal::Window &w) { w.Close(IDOK); });
    // A new window has this button disabled, and the test has no outage and repair to enable it.
    window->uruchom->SetEnabled(true);
    EXPECT_THROW(window->uruchom->Click(), rtl::hooks::EndProcessRequested);
    EXPECT_EQ(endedWith, std::optional<int>(0)) << "ended, whether the launcher came or not";
    vcl::Free(window);
}

// The results seen here are 7 for a name that is refused (empty or 261 characters), 1 when no
// process matches and 0 when one was ended.
TEST_F(Processes, EndingAProgramByItsNameIgnoresCaseAndTheExeEnding)
{
    EXPECT_EQ(ZakonczProces(L""), 7);
    EXPECT_EQ(ZakonczProces(QString(261, QLatin1Char('a'))), 7);
    EXPECT_EQ(ZakonczProces(L"nie_ma_takiego_programu_km.exe"), 1);

    // A program of a name no other process has, so nothing else is ended.
    const QString name = u"KmProba%1"_s.arg(QRandomGenerator::global()->generate());
    const QString program = m_dir.filePath(name);
    // The process takes its name from the copied file. With a ten-digit number that is 17
    // characters, more than the 15 Linux keeps in a process's short name, so comparing the whole
    // name with the short one would miss it.
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, program));
    QProcess child;
    child.start(program, { u"60"_s });
    ASSERT_TRUE(child.waitForStarted());
    // For a file KmProba12 this asks for kmproba12.EXE, which differs in both case and ending.
    EXPECT_EQ(ZakonczProces(name.toLower() + u".EXE"_s), 0);
    // The child would sleep for 60 seconds, so finishing within 10 shows that the call ended it.
    // The wait also collects the child, so it is no longer listed as a process when the next call
    // looks for it.
    EXPECT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(ZakonczProces(name + u".exe"_s), 1);
}

TEST(ConnErrWindow, LooksAsDesigned)
{
    auto *window = vcl::Create<Tconn_err_form>(nullptr, nullptr);
    EXPECT_EQ(window->Name(), u"conn_err_form"_s);
    EXPECT_EQ(window->Caption(), u"Błąd połączenia z bazą"_s);
    EXPECT_EQ(window->ClientWidth(), 377);
    EXPECT_EQ(window->ClientHeight(), 111);
    EXPECT_EQ(window->Tag(), 0);
    EXPECT_EQ(window->mxFlatButton1->Caption(), u"Zamknij program"_s);
    EXPECT_EQ(window->uruchom->Caption(), u"Uruchom ponownie"_s);
    EXPECT_FALSE(window->uruchom->Enabled());
    EXPECT_FALSE(window->Label2->Visible());
    EXPECT_FALSE(CzySerwerDostepny(nullptr));
    vcl::Free(window);
}

// "Uruchom ponownie" of the connection-lost window, whichever call met the lost server, brings
// the program back for the user who was logged in, in that user's language, once this very
// process has ended; the program ends at once (the window holds the failed call).
struct RouteUser
{
    const char *login;
    // Only compared with the restart arguments, never set by the test: the code under test has to
    // find the language that belongs to the login.
    const char *language;
};

class RestartRoutes : public km::test::HostFixture, public testing::WithParamInterface<RouteUser>
{
protected:
    QString Login() const override { return QString::fromLatin1(GetParam().login); }
    void SetUp() override
    {
        HostFixture::SetUp();
        m_time.emplace(EncodeDateTime(2024, 3, 5, 14, 7, 0, 0));
        m_oldStart = rtl::hooks::setStartProgram([this](const QStringList &argv, bool) {
            started.push_back(argv);
            return int64_t(4242);
        });
        m_oldEnd = rtl::hooks::setEndProcess([this](int code) { ended.push_back(code); });
    }
    void TearDown() override
    {
        // An outage can leave a shared window behind. The shared pointer is cleared before the
        // window is freed, so nobody can pick up a dead form.
        if (TForm *shared = PobierzOknoBleduPolaczenia()) {
            UstawOknoBleduPolaczenia(nullptr);
            vcl::Free(shared);
        }
        rtl::hooks::setEndProcess(m_oldEnd);
        rtl::hooks::setStartProgram(m_oldStart);
        m_time.reset();
        HostFixture::TearDown();
    }

    std::vector<QStringList> started;
    std::vector<int> ended;
    std::optional<rtl::VirtualTime> m_time;

private:
    rtl::hooks::StartProgramFn m_oldStart;
    rtl::hooks::EndProcessFn m_oldEnd;
};

// Each route loses the file, runs into the window, gets the file back from the responder and
// leaves through the restart button.
TEST_P(RestartRoutes, EveryLostConnectionRouteComesBackAsTheUserWhoWasLoggedIn)
{
    const QString mainFile = hostdb::FilesIn(host.Path()).main;
    TADOQuery odczyt(nullptr);
    odczyt.SetName(u"Odczyt"_s);
    odczyt.SetConnection(Baza());
    odczyt.SQL()->SetText(u"select id_f from firma"_s);
    TADOQuery polecenie(nullptr);
    polecenie.SetName(u"Polecenie"_s);
    polecenie.SetConnection(Baza());
    polecenie.SQL()->SetText(u"update firma set nazwa = nazwa"_s);
    TADOStoredProc procedura(nullptr);
    procedura.SetName(u"Zapis"_s);
    procedura.SetConnection(Baza());
    procedura.SetProcedureName(u"PZapUst;1"_s);
    // The parameters are read from the database, so this has to happen before the file is taken
    // away.
    procedura.Parameters()->Refresh();
    procedura.Parameters()->ParamByName(u"@co"_s)->SetValue(u"test"_s);
    const struct
    {
        const char *route;
        std::function<void()> call;
    } routes[] = {
        { "a dataset open", [&] { OtworzDataSet(&odczyt, false); } },
        { "a statement", [&] { WykonajZapytanie(&polecenie, false); } },
        { "a procedure", [&] { WykonajProcedure(&procedura, false); } },
    };
    km::test::ModalResponder window(u"conn_err_form"_s, [&](vcl::modal::Window &w) {
        auto *form = static_cast<Tconn_err_form *>(w.Form);
        ASSERT_TRUE(QFile::rename(mainFile + u".away"_s, mainFile));
        // Moves the virtual clock far enough for the window to probe the server again and enable
        // the button.
        m_time->advance(5000);
        ASSERT_TRUE(form->uruchom->Enabled()) << "the server is back";
        form->uruchom->Click();
    });
    // For jkowalski the arguments are the launcher, -relogin, -u jkowalski, -lang en, and -host
    // with this process's name.
    const QStringList expected { host.FilePath(u"launcherKM"_s), u"-relogin"_s, u"-u"_s, Login(),
        u"-lang"_s, QString::fromLatin1(GetParam().language), u"-host"_s,
        win::ProcessName::Current().ToText() };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.route);
        started.clear();
        ended.clear();
        ASSERT_TRUE(QFile::rename(mainFile, mainFile + u".away"_s));
        EXPECT_THROW(r.call(), rtl::hooks::EndProcessRequested);
        // Comparing the whole list also catches a second start.
        EXPECT_EQ(started, std::vector<QStringList> { expected });
        EXPECT_EQ(ended, std::vector<int> { 0 });
    }
}

// The login becomes the test name's suffix, so it may hold only letters, digits and underscores
// and must be unique.
INSTANTIATE_TEST_SUITE_P(Users, RestartRoutes,
    testing::Values(RouteUser { "admin", "pl" }, RouteUser { "jkowalski", "en" }),
    [](const testing::TestParamInfo<RouteUser> &info) { return std::string(info.param.login); });

} // namespace
