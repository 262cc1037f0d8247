#include "platform/win/process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A host folder holding the launcher and, where asked, a stand-in host program that reports
// its arguments through a named pipe.
class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::link(KM_HOST_DIR "/launcherKM",
                      QFile::encodeName(dir.filePath("launcherKM")).constData()),
            0);
    }
    void TearDown() override
    {
        for (QProcess *process : { &otherHost, &asking }) {
            process->kill();
            process->waitForFinished();
        }
        if (m_reader >= 0)
            ::close(m_reader);
    }

    void AddReportingHost()
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe()).constData(), 0600), 0);
        // Held open, so the stand-in's write does not wait for a reader.
        m_reader = ::open(QFile::encodeName(pipe()).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(m_reader, 0);
        ASSERT_TRUE(QFile::copy(FAKE_HOST, dir.filePath("StartKM")));
    }

    // What the stand-in host wrote, waiting at most ten seconds for it.
    QString ReadHostReport()
    {
        QByteArray text;
        pollfd p { m_reader, POLLIN, 0 };
        while (!text.endsWith('\n') && ::poll(&p, 1, 10000) > 0) {
            char buffer[256];
            const ssize_t n = ::read(m_reader, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
        // A fresh reader: the one a writer has left would tell of that at once next time.
        ::close(m_reader);
        m_reader = ::open(QFile::encodeName(pipe()).constData(), O_RDONLY | O_NONBLOCK);
        return QString::fromLocal8Bit(text).trimmed();
    }

    // Its exit code; what it said on its error output goes to `said`.
    int RunLauncher(const QStringList &args, QString *said = nullptr)
    {
        QProcess launcher;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen"); // a box closes unanswered
        launcher.setProcessEnvironment(env);
        launcher.start(dir.filePath("launcherKM"), args);
        EXPECT_TRUE(launcher.waitForFinished(60000));
        if (said)
            *said = QString::fromLocal8Bit(launcher.readAllStandardError());
        return launcher.exitCode();
    }

    QString pipe() const { return dir.filePath("args"); }
    QTemporaryDir dir;
    QProcess otherHost;
    QProcess asking;

private:
    int m_reader = -1;
};

TEST_F(LauncherTest, ReloginStartsTheHostOfItsOwnFolderForTheUserWhoAsked)
{
    AddReportingHost();
    EXPECT_EQ(RunLauncher({ "-relogin" }), 0);
    EXPECT_EQ(ReadHostReport(), "started -relogin");
    EXPECT_EQ(RunLauncher({ "-relogin", "-u", "jkowalski", "-lang", "en" }), 0);
    EXPECT_EQ(ReadHostReport(), "started -relogin -u jkowalski");
}

// Another host of the same folder runs on (a second user's, a second window's): the launcher
// waits for the host that asked, known by its id and start time, and for no other.
TEST_F(LauncherTest, ReloginWaitsForTheHostThatAskedNotForAnotherOfTheFolder)
{
    AddReportingHost();
    otherHost.start(dir.filePath("StartKM"), { "--stay" });
    ASSERT_TRUE(otherHost.waitForStarted());
    asking.start("/bin/sleep", { "60" });
    ASSERT_TRUE(asking.waitForStarted());
    const win::ProcessName askingName = win::ProcessName::Of(asking.processId());
    ASSERT_FALSE(askingName.IsEmpty());

    win::ProcessName ended = askingName;
    asking.kill();
    asking.waitForFinished();
    win::ProcessName reused = win::ProcessName::Of(otherHost.processId());
    ++reused.startTime; // the id a host had, now another program's
    const struct
    {
        const char *what;
        win::ProcessName name;
    } cases[] = { { "the asking host has ended", ended }, { "its id is another's now", reused } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunLauncher({ "-relogin", "-u", "jkowalski", "-host", c.name.ToText() }), 0);
        EXPECT_EQ(ReadHostReport(), "started -relogin -u jkowalski");
    }
    EXPECT_EQ(otherHost.state(), QProcess::Running) << "the other host is left alone";
}

TEST_F(LauncherTest, ReloginStartsTheHostOnceTheOneThatAskedHasEnded)
{
    AddReportingHost();
    asking.start("/bin/sleep", { "60" });
    ASSERT_TRUE(asking.waitForStarted());
    QProcess launcher;
    launcher.start(dir.filePath("launcherKM"),
        { "-relogin", "-u", "admin", "-host", win::ProcessName::Of(asking.processId()).ToText() });
    ASSERT_TRUE(launcher.waitForStarted());
    asking.kill();
    EXPECT_EQ(ReadHostReport(), "started -relogin -u admin");
    EXPECT_TRUE(launcher.waitForFinished(60000));
    EXPECT_EQ(launcher.exitCode(), 0);
}

// The user is told in a box, in the language of the user who asked, never left with nothing.
TEST_F(LauncherTest, AHostThatCannotStartIsToldInTheUsersLanguage)
{
    const struct
    {
        QStringList args;
        const char *text;
    } cases[] = {
        { { "-relogin", "-u", "admin", "-lang", "pl" }, "Nie można uruchomić programu" },
        { { "-relogin", "-u", "jkowalski", "-lang", "en" }, "The program cannot be started" },
        { {}, "Nie można uruchomić programu" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString said;
        EXPECT_EQ(RunLauncher(c.args, &said), 1);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.text))) << said.toStdString();
        EXPECT_TRUE(said.contains("modal window")) << "shown in a box: " << said.toStdString();
    }
}

} // namespace
