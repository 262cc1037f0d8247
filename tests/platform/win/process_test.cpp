/*
 * Covers command line splitting, lookup of processes by name, and starting and ending them. Some
 * tests put recorders in the rtl hooks and start nothing; others run a real sleep program and end
 * it. ProcessName ties a process id to a start time and a boot id, so that a reused id is not
 * taken for the old process, and ProcessHandle acts on the process that such a name describes. The
 * hooks are shared by the process, so tests that set them finish with resetAll.
 */
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/win/process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>
#include <vector>

TEST(Processes, CommandLinesSplitAsWindowsDoes)
{
    // Backslashes matter only before a quote. Two of them and a quote give one backslash and open
    // a quoted part, so a\\"b c" becomes a\b c; one backslash and a quote give a plain quote
    // character.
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
    // The host file has no .exe; the lookup adds it and ignores case.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(win::ProcessImageName(GetCurrentProcessId()), name + ".exe");
    EXPECT_TRUE(win::FindProcessesByName(name.toUpper() + ".EXE").contains(GetCurrentProcessId()));
    EXPECT_TRUE(win::FindProcessesByName("no_such_program.exe").isEmpty());
}

TEST(Processes, StartingAndEndingGoThroughTheHooks)
{
    QStringList started;
    int64_t killed = 0;
    // The 777 returned here comes back from StartProcess as the process id. Both recorders write
    // to locals of this test, which is why the hooks are reset before it returns.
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
    // A copy under its own name keeps other sleep processes out of the lookup.
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    const int64_t pid = win::StartProcess({program, "60"});
    ASSERT_GT(pid, 0);
    // The new name may show up a moment after StartProcess returns, so the loop polls for up to 10
    // seconds and the ASSERT after it decides.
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

TEST(ProcessNames, NameOneProcessInOneBootAndReadBackFromText)
{
    const win::ProcessName self = win::ProcessName::Current();
    ASSERT_EQ(self.pid, int64_t(GetCurrentProcessId()));
    EXPECT_EQ(self.bootId.size(), 32);
    EXPECT_TRUE(self.IsAlive());
    EXPECT_EQ(win::ProcessName::Of(self.pid), self);
    EXPECT_EQ(win::ProcessName::FromText(self.ToText()), self);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f-]+$").match(self.ToText()).hasMatch());

    // The same id as another process had it: started earlier, or in another boot.
    win::ProcessName earlier = self;
    // One step off in the start time is enough to make it another process, though the id is the
    // same and running.
    --earlier.startTime;
    win::ProcessName otherBoot = self;
    otherBoot.bootId = QString(32, QLatin1Char('0'));
    EXPECT_FALSE(earlier.IsAlive());
    EXPECT_FALSE(otherBoot.IsAlive());
    EXPECT_FALSE(win::ProcessName().IsAlive());

    const QString boot = self.bootId;
    // The text form is id, start time and boot id joined by dashes. Refused here are missing
    // parts, id 0 or a negative id, a boot id of 31 characters or in upper case, a start time that
    // is no number, extra characters at either end, and an id too large for 32 bits.
    for (const QString &text : { QString(), QStringLiteral("123"), QStringLiteral("123.5"),
             "0-5-" + boot, "-1-5-" + boot, "12-5-" + boot.left(31), "12-5-" + boot.toUpper(),
             "12-x-" + boot, "12-5-" + boot + "-", " 12-5-" + boot, "99999999999-5-" + boot })
        EXPECT_TRUE(win::ProcessName::FromText(text).IsEmpty()) << text.toStdString();
    // A start time of 0 is accepted, unlike an id of 0.
    EXPECT_EQ(win::ProcessName::FromText("12-0-" + boot), (win::ProcessName { 12, 0, boot }));
}

TEST(ProcessHandles, ReachTheStartedProgramOnlyAndKnowWhenItEnded)
{
    const win::ProcessHandle started = win::ProcessHandle::Start({ "sleep", "60" }, true);
    ASSERT_FALSE(started.IsEmpty());
    EXPECT_TRUE(started.IsRunning());
    EXPECT_EQ(started.Name(), win::ProcessName::Of(started.Pid()));
    // With a limit of 0 this asks without waiting.
    EXPECT_FALSE(started.WaitForEnd(0));
    EXPECT_TRUE(started.PollDescriptor() >= 0);

    // A handle on the name an earlier process of that id had: nothing of it reaches this one.
    win::ProcessName earlier = started.Name();
    --earlier.startTime;
    // The id belongs to a running process but the start time does not match, so the handle counts
    // as ended and Terminate refuses. That started still runs afterwards shows that no signal got
    // through.
    const win::ProcessHandle ended = win::ProcessHandle::Attach(earlier);
    EXPECT_FALSE(ended.IsRunning());
    EXPECT_TRUE(ended.WaitForEnd(60000));
    EXPECT_FALSE(ended.Terminate());
    EXPECT_EQ(ended.Name(), earlier);
    EXPECT_TRUE(started.IsRunning());
    EXPECT_TRUE(win::ProcessHandle::Attach(started.Name()).IsRunning());

    EXPECT_TRUE(started.Terminate());
    EXPECT_TRUE(started.WaitForEnd(60000));
    EXPECT_FALSE(started.IsRunning());
    EXPECT_FALSE(started.Name().IsAlive());
    // Once the process has ended, a second Terminate reports false.
    EXPECT_FALSE(started.Terminate());
    EXPECT_TRUE(win::ProcessHandle::Start({ "/no/such/program" }).IsEmpty());
}

TEST(ProcessHandles, ATestsRecorderStartsAndEndsThem)
{
    std::vector<int64_t> killed;
    // The parent's id names a process that really runs, so IsRunning has something to find.
    // Terminate must go through the recorder below, or it would end the parent of this test.
    rtl::hooks::setStartProgram([](const QStringList &, bool) { return int64_t(getppid()); });
    rtl::hooks::setTerminateProcess([&](int64_t pid, int) {
        killed.push_back(pid);
        return true;
    });
    const win::ProcessHandle stand_in = win::ProcessHandle::Start({ "StartKM_rpt" }, true);
    EXPECT_EQ(stand_in.Pid(), int64_t(getppid()));
    EXPECT_TRUE(stand_in.IsRunning());
    EXPECT_TRUE(stand_in.Terminate());
    EXPECT_EQ(killed, std::vector<int64_t> { getppid() });

    // An id that names no process: known to have ended, never signalled.
    rtl::hooks::setStartProgram([](const QStringList &, bool) { return int64_t(INT_MAX); });
    const win::ProcessHandle none = win::ProcessHandle::Start({ "StartKM_rpt" }, true);
    EXPECT_EQ(none.Pid(), int64_t(INT_MAX));
    EXPECT_FALSE(none.IsRunning());
    EXPECT_FALSE(none.Terminate());
    // Still 1: Terminate on the ended process did not reach the recorder.
    EXPECT_EQ(killed.size(), 1u);
    rtl::hooks::resetAll();
}
