#include "platform/rtl/hooks.h"

#include "platform/rtl/hostpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using rtl::VirtualTime;
namespace timers = rtl::timers;

TEST(VirtualTime, ClockStandsStillAndSleepAdvancesIt)
{
    VirtualTime vt(EncodeDateTime(2024, 1, 15, 8, 0, 0, 0));
    const int64_t t0 = rtl::hooks::tickCount();
    EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 1, 15, 8, 0, 0, 0)));
    rtl::hooks::sleep(17000);
    EXPECT_EQ(rtl::hooks::tickCount() - t0, 17000);
    EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 1, 15, 8, 0, 17, 0)));
    vt.advance(3 * 3600 * 1000);
    EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 1, 15, 11, 0, 17, 0)));
}

TEST(VirtualTime, AdvanceFiresDueTimersInOrderOfDueTime)
{
    VirtualTime vt;
    std::vector<std::pair<char, int64_t>> fired;
    const int64_t t0 = rtl::hooks::tickCount();
    const auto a = timers::start(5000, [&] { fired.push_back({'a', rtl::hooks::tickCount() - t0}); });
    const auto b = timers::start(2000, [&] { fired.push_back({'b', rtl::hooks::tickCount() - t0}); });
    vt.advance(1999);
    EXPECT_TRUE(fired.empty());
    vt.advance(8001);
    const std::vector<std::pair<char, int64_t>> expected = {
        {'b', 2000}, {'b', 4000}, {'a', 5000}, {'b', 6000}, {'b', 8000}, {'a', 10000}, {'b', 10000}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(rtl::hooks::tickCount() - t0, 10000);
    timers::stop(a);
    timers::stop(b);
    vt.advance(10000);
    EXPECT_EQ(fired.size(), expected.size());
}

TEST(VirtualTime, ATimerCanStopItselfAndStartAnother)
{
    VirtualTime vt;
    std::vector<int> fired;
    timers::TimerId first = 0, second = 0;
    first = timers::start(100, [&] {
        fired.push_back(1);
        timers::stop(first);
        second = timers::start(50, [&] { fired.push_back(2); });
    });
    vt.advance(260);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_FALSE(timers::isRunning(first));
    timers::stop(second);
}

TEST(VirtualTime, SleepLeavesTimersToTheNextPassOfTheLoop)
{
    VirtualTime vt;
    int count = 0;
    const auto id = timers::start(1000, [&] { ++count; });
    rtl::hooks::sleep(10000);
    EXPECT_EQ(count, 0);
    // Late timers fire once, as a message loop would deliver one timer message.
    EXPECT_EQ(timers::fireDueTimers(), 1);
    EXPECT_EQ(count, 1);
    vt.advance(999);
    EXPECT_EQ(count, 1);
    vt.advance(1);
    EXPECT_EQ(count, 2);
    timers::stop(id);
}

TEST(VirtualTime, SleepFromWorkerThreadsIsThreadSafe)
{
    VirtualTime vt;
    const int64_t t0 = rtl::hooks::tickCount();
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([] {
            for (int k = 0; k < 1000; ++k)
                rtl::hooks::sleep(5);
        });
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(rtl::hooks::tickCount() - t0, 4 * 1000 * 5);
}

TEST(Hooks, RecordersStandInForActsThatLeaveTheProcess)
{
    QStringList started;
    auto oldStart = rtl::hooks::setStartProgram([&](const QStringList &argv, bool hidden) {
        started = argv;
        EXPECT_TRUE(hidden);
        return int64_t(4242);
    });
    EXPECT_EQ(rtl::hooks::startProgram({"/opt/km/launcherKM", "-relogin"}, true), 4242);
    EXPECT_EQ(started, (QStringList{"/opt/km/launcherKM", "-relogin"}));

    int exitCode = -1;
    rtl::hooks::setEndProcess([&](int code) { exitCode = code; });
    try {
        rtl::hooks::endProcess(3);
        FAIL() << "endProcess returned";
    } catch (const rtl::hooks::EndProcessRequested &e) {
        EXPECT_EQ(e.exitCode, 3);
    }
    EXPECT_EQ(exitCode, 3);

    rtl::hooks::setRandom([](int n) { return n - 1; });
    EXPECT_EQ(rtl::hooks::random(10), 9);
    rtl::hooks::resetAll();
    const int r = rtl::hooks::random(10);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
}

TEST(Hooks, MailWithoutSendmailGoesToTheOutboxWithItsAttachments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = rtl::ProgramPath();
    rtl::SetProgramPath(folder.path());
    qunsetenv("KM_SENDMAIL");
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("temp")));
    QFile file(folder.filePath(QStringLiteral("temp/lista.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 lista");
    file.close();

    rtl::hooks::MailMessage m;
    m.subject = QStringLiteral("Wydruk listy");
    m.to = QStringList { QStringLiteral("biuro@example.com") };
    // Named as the system names its files.
    m.attachments << folder.path() + QStringLiteral("\\temp\\lista.pdf");
    EXPECT_TRUE(rtl::hooks::sendMail(m));
    rtl::SetProgramPath(previous);

    const QDir outbox(folder.filePath(QStringLiteral("outbox")));
    const QStringList messages = outbox.entryList({ QStringLiteral("*.eml") }, QDir::Files);
    ASSERT_EQ(messages.size(), 1);
    QFile eml(outbox.filePath(messages.first()));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray text = eml.readAll();
    EXPECT_TRUE(text.contains("To: biuro@example.com\r\n"));
    EXPECT_TRUE(
        text.contains("filename=\"=?UTF-8?B?" + QByteArray("lista.pdf").toBase64() + "?=\""));
    EXPECT_TRUE(text.contains(QByteArray("%PDF-1.4 lista").toBase64()));
}
