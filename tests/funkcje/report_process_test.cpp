// This test program carries the report process's internal name, so it runs as that process.
#include "funkcje/conn_err_unit.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the host's main window: its replaced window procedure catches WM_COPYDATA, stores
// what arrived in the fields and replies with m_answer. Other messages go on to the previous
// procedure. The tests then compare the fields with what PokazKomunikat was given.
class ReportProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = vcl::Create<TForm>(Application);
        Application->SetMainForm(m_main);
        TWndMethod previous = m_main->WindowProc;
        m_main->WindowProc = [this, previous](TMessage &m) {
            if (m.Msg == WM_COPYDATA) {
                const auto *block = reinterpret_cast<const COPYDATASTRUCT *>(m.LParam);
                m_wParam = m.WParam;
                m_dwData = block->dwData;
                m_bytes = block->cbData;
                // The block is only valid while the message is being handled, so the text is
                // copied into a QString here.
                m_text = QString::fromUtf16(static_cast<const char16_t *>(block->lpData));
                m_terminated = static_cast<const char16_t *>(block->lpData)[m_text.size()] == 0;
                m.Result = m_answer;
                return;
            }
            previous(m);
        };
        vcl::modal::ClearHistory();
    }
    void TearDown() override
    {
        Application->SetMainForm(nullptr);
        vcl::Free(m_main);
    }

    TForm *m_main = nullptr;
    WPARAM m_wParam = 0;
    // Starts at a value no test expects, so a message that never came is not mistaken for one of
    // type 0.
    ULONG_PTR m_dwData = 99;
    DWORD m_bytes = 0;
    QString m_text;
    bool m_terminated = false;
    LRESULT m_answer = 0; // what the main window answers: 0 took the text as a log line
};

TEST_F(ReportProcess, AQuestionGoesToTheMainWindowAndAnswersOk)
{
    ASSERT_TRUE(CzyProgramRaportowy());
    // m_answer is still 0, meaning the text was only logged, so the caller gets IDOK even though
    // the box would have offered Yes and No.
    EXPECT_EQ(PokazKomunikat(u"Drukować raport?"_s, MB_YESNO | MB_ICONQUESTION, nullptr), IDOK);
    // The box is not shown in this process as well.
    EXPECT_TRUE(vcl::modal::History().empty());
    EXPECT_EQ(m_wParam, 1u);
    EXPECT_EQ(m_dwData, ULONG_PTR(MB_YESNO | MB_ICONQUESTION)) << "the box's type goes along";
    EXPECT_EQ(m_text, u"Drukować raport?"_s);
    // The size is in bytes and includes the terminating zero: 16 characters give (16 + 1) * 2 =
    // 34.
    EXPECT_EQ(m_bytes, DWORD((m_text.size() + 1) * 2));
    EXPECT_TRUE(m_terminated);
}

// A main window that shows the box itself (a preview the user works in) gives back its answer.
TEST_F(ReportProcess, TheMainWindowsAnswerToAQuestionComesBack)
{
    // A reply other than 0 is a button and is returned unchanged.
    m_answer = IDNO;
    EXPECT_EQ(PokazKomunikat(u"Nadpisać plik?"_s, MB_YESNO | MB_ICONQUESTION, nullptr), IDNO);
    EXPECT_TRUE(vcl::modal::History().empty());
}

TEST_F(ReportProcess, TheComputerNameCarriesTheMainWindowsHint)
{
    m_main->SetHint(u"kolejka_A7_3"_s);
    // The machine name is cut at its first dot, put in capitals and limited to 15 characters:
    // biuro.siec gives BIURO. The hint then adds A7_3, without its leading kolejka_, after a dot.
    const QString plain
        = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper().left(15);
    EXPECT_EQ(PobierzNazweKomputera(), u"rc_"_s + plain + u".A7_3"_s);
}

// The report process serves a host that runs on: "Uruchom ponownie" of its connection-lost
// window ends it alone, and no second host is started beside the first.
TEST_F(ReportProcess, RestartingFromTheConnectionLostWindowStartsNoSecondHost)
{
    ASSERT_TRUE(CzyProgramRaportowy());
    QTemporaryDir dir;
    const QString previous = rtl::ProgramPath();
    rtl::SetProgramPath(dir.path());
    // An empty launcher is put in the program folder so that there is something a restart could
    // start; without it an empty started list would prove little.
    QFile launcher(dir.filePath(QStringLiteral("launcherKM")));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    QStringList started;
    // The hook only notes the arguments and returns an invented process number, so nothing is
    // really started.
    const rtl::hooks::StartProgramFn oldStart
        = rtl::hooks::setStartProgram([&](const QStringList &argv, bool) {
              started = argv;
              return int64_t(4242);
          });
    // Empty until the end of the process is requested, which tells an exit with code 0 from no
    // exit at all.
    std::optional<int> ended;
    const rtl::hooks::EndProcessFn oldEnd
        = rtl::hooks::setEndProcess([&](int code) { ended = code; });
    auto *window = vcl::Create<Tconn_err_form>(nullptr, nullptr);
    // Enabled by hand so that the click does not depend on the state in which the window opens.
    window->uruchom->SetEnabled(true);
    // The end of the process reaches the test as this exception, after the hook above has noted
    // the code.
    EXPECT_THROW(window->uruchom->Click(), rtl::hooks::EndProcessRequested);
    EXPECT_TRUE(started.isEmpty()) << started.join(' ').toStdString();
    EXPECT_EQ(ended, std::optional<int>(0));
    EXPECT_TRUE(vcl::modal::History().empty()) << "nothing asked";
    vcl::Free(window);
    // Both hooks capture locals of this test by reference, so they must be replaced before it
    // returns.
    rtl::hooks::setEndProcess(oldEnd);
    rtl::hooks::setStartProgram(oldStart);
    rtl::SetProgramPath(previous);
}

} // namespace
