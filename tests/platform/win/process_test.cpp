#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/win/process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

TEST(Processes, CommandLinesSplitAsWindowsDoes)
{
    struct Case
    {
        const char *line;
        QStringList args;
    } cases[] = {
        {"launcherKM.exe -relogin", {"launcherKM.exe", "-relogin"}},
        {"\"C:\\Program Files\\KM\\StartKM.exe\"  a", {"C:\\Program Files\\KM\\StartKM.exe", "a"}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\\\"b c\" d", {"a\\b c", "d"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(win::CommandLineToArgv(c.line), c.args) << c.line;
}

TEST(Processes, ProgramsOfTheHostFolderDropExe)
{
    rtl::SetProgramPath("/opt/host");
    EXPECT_EQ(win::HostProgramPath("launcherKM.exe"), "/opt/host/launcherKM");
}

TEST(Processes, FindsThisProcessByItsExeName)
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(win::ProcessImageName(GetCurrentProcessId()), name + ".exe");
    EXPECT_TRUE(win::FindProcessesByName(name.toUpper() + ".EXE").contains(GetCurrentProcessId()));
    EXPECT_TRUE(win::FindProcessesByName("no_such_program.exe").isEmpty());
}

TEST(Processes, StartingAndEndingGoThroughTheHooks)
{
    QStringList started;
    int64_t killed = 0;
    rtl::hooks::setStartProgram([&](const QStringList &argv, bool) {
        started = argv;
        return int64_t(777);
    });
    rtl::hooks::setTerminateProcess([&](int64_t pid, int) {
        killed = pid;
        return true;
    });
    EXPECT_EQ(win::StartProcess({"/opt/host/launcherKM", "-relogin"}, true), 777);
    EXPECT_EQ(started, (QStringList{"/opt/host/launcherKM", "-relogin"}));
    EXPECT_TRUE(win::TerminateProcessById(4321, 0));
    EXPECT_EQ(killed, 4321);
    rtl::hooks::resetAll();
}

TEST(Processes, ARealProcessIsFoundByNameAndEnded)
{
    QTemporaryDir dir;
    const QString program = dir.path() + "/km_sleep_probe";
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    const int64_t pid = win::StartProcess({program, "60"});
    ASSERT_GT(pid, 0);
    QDeadlineTimer started(10000);
    while (!win::FindProcessesByName("km_sleep_probe.exe").contains(DWORD(pid)) && !started.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(win::FindProcessesByName("km_sleep_probe.exe").contains(DWORD(pid)));
    EXPECT_TRUE(win::TerminateProcessById(DWORD(pid), 0));
    QDeadlineTimer ended(10000);
    while (win::FindProcessesByName("km_sleep_probe.exe").contains(DWORD(pid)) && !ended.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_FALSE(win::FindProcessesByName("km_sleep_probe.exe").contains(DWORD(pid)));
}
