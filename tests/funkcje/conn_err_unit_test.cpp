#include "funkcje/conn_err_unit.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <optional>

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
        m_oldStart = rtl::hooks::setStartProgram([this](const QStringList &argv, bool hidden) {
            started = argv;
            startedHidden = hidden;
            return int64_t(4242);
        });
        m_oldEnd = rtl::hooks::setEndProcess([this](int code) { endedWith = code; });
    }
    void TearDown() override
    {
        rtl::hooks::setEndProcess(m_oldEnd);
        rtl::hooks::setStartProgram(m_oldStart);
        rtl::SetProgramPath(m_previous);
    }

    QStringList started;
    bool startedHidden = false;
    std::optional<int> endedWith;
    QTemporaryDir m_dir { QDir::tempPath() + u"/Program Files XXXXXX"_s };

private:
    QString m_previous;
    rtl::hooks::StartProgramFn m_oldStart;
    rtl::hooks::EndProcessFn m_oldEnd;
};

TEST_F(Processes, ReloginStartsTheLauncherWithAnArgumentVector)
{
    PonowneLogowanie();
    EXPECT_TRUE(started.isEmpty()) << "no launcher, nothing started";

    QFile launcher(m_dir.filePath(u"launcherKM"_s));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    PonowneLogowanie();
    EXPECT_EQ(started, (QStringList { m_dir.filePath(u"launcherKM"_s), u"-relogin"_s }));
    EXPECT_TRUE(startedHidden);
}

TEST_F(Processes, TheProgramEndsItsOwnProcess)
{
    EXPECT_THROW(ZakonczProgramGlowny(), rtl::hooks::EndProcessRequested);
    EXPECT_EQ(endedWith, std::optional<int>(0));

    QFile launcher(m_dir.filePath(u"launcherKM"_s));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    endedWith.reset();
    auto *window = vcl::Create<Tconn_err_form>(nullptr, nullptr);
    window->uruchom->SetEnabled(true);
    EXPECT_THROW(window->uruchom->Click(), rtl::hooks::EndProcessRequested);
    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(endedWith, std::optional<int>(0));
    vcl::Free(window);
}

TEST_F(Processes, EndingAProgramByItsNameIgnoresCaseAndTheExeEnding)
{
    EXPECT_EQ(ZakonczProces(L""), 7);
    EXPECT_EQ(ZakonczProces(QString(261, QLatin1Char('a'))), 7);
    EXPECT_EQ(ZakonczProces(L"nie_ma_takiego_programu_km.exe"), 1);

    // A program of a name no other process has, so nothing else is ended.
    const QString name = u"KmProba%1"_s.arg(QRandomGenerator::global()->generate());
    const QString program = m_dir.filePath(name);
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, program));
    QProcess child;
    child.start(program, { u"60"_s });
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_EQ(ZakonczProces(name.toLower() + u".EXE"_s), 0);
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

} // namespace
