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

    void AddReportingHost()
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe()).constData(), 0600), 0);
        QFile script(dir.filePath("StartKM"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"started $*\" > \"$(dirname \"$0\")/args\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the stand-in host wrote, waiting at most ten seconds for it.
    QString ReadHostReport()
    {
        const int fd = ::open(QFile::encodeName(pipe()).constData(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        QByteArray text;
        pollfd p { fd, POLLIN, 0 };
        while (::poll(&p, 1, 10000) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
            if (text.endsWith('\n')) // the stand-in writes one line
                break;
        }
        ::close(fd);
        return QString::fromLocal8Bit(text).trimmed();
    }

    int RunLauncher(const QStringList &args)
    {
        QProcess launcher;
        launcher.start(dir.filePath("launcherKM"), args);
        EXPECT_TRUE(launcher.waitForFinished(30000));
        return launcher.exitCode();
    }

    QString pipe() const { return dir.filePath("args"); }
    QTemporaryDir dir;
};

TEST_F(LauncherTest, ReloginStartsTheHostOfItsOwnFolder)
{
    AddReportingHost();
    const int fd = ::open(QFile::encodeName(pipe()).constData(),
        O_RDONLY | O_NONBLOCK); // keeps the pipe open for the writer
    EXPECT_EQ(RunLauncher({ "-relogin" }), 0);
    EXPECT_EQ(ReadHostReport(), "started -relogin");
    ::close(fd);
}

TEST_F(LauncherTest, ReloginPassesTheUserWhoAskedOn)
{
    AddReportingHost();
    const int fd = ::open(QFile::encodeName(pipe()).constData(), O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(RunLauncher({ "-relogin", "-u", "jkowalski" }), 0);
    EXPECT_EQ(ReadHostReport(), "started -relogin -u jkowalski");
    ::close(fd);
}

TEST_F(LauncherTest, MissingHostProgramFails)
{
    EXPECT_EQ(RunLauncher({ "-relogin" }), 1);
}

} // namespace
