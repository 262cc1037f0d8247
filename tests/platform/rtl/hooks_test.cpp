/*
 * Tests the replaceable clock, timers and outside-world calls that the rest of the runtime goes
 * through. While a VirtualTime object is in scope, time moves only through sleep and advance;
 * advance also runs the timers that fall due, whereas sleep leaves them for fireDueTimers. Calls
 * that would start programs, end the process or pick random numbers are redirected to recorders.
 * Mail and document opening go to stub desktop programs, and their answers arrive later through a
 * callback, so those tests must run the event loop.
 */
#include "platform/rtl/hooks.h"

#include "platform/rtl/hostpath.h"
#include "tests/support/stub_mail_program.h"
#include "tests/support/stub_opener.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using rtl::VirtualTime;
namespace timers = rtl::timers;

namespace {

// The desktop's answer to what `ask` handed it, once it has come (the event loop runs while it
// is awaited); none when it did not come within a minute.
std::optional<bool> AnswerOf(const std::function<void(rtl::hooks::Answer)> &ask)
{
    // Shared with the callback, so an answer that comes after the wait has given up still has
    // somewhere to be written.
    auto answer = std::make_shared<std::optional<bool>>();
    ask([answer](bool taken) { *answer = taken; });
    QDeadlineTimer guard(std::chrono::seconds(60));
    // Tests whether an answer has come, not whether it was true: the dereferenced pointer is an
    // optional, so an answer of false ends the loop as well.
    while (!*answer && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return *answer;
}

} // namespace

TEST(VirtualTime, ClockStandsStillAndSleepAdvancesIt)
{
    VirtualTime vt(EncodeDateTime(2024, 1, 15, 8, 0, 0, 0));
    // Only differences are compared, so the tests do not depend on where the tick counter starts.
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
    // Each entry records the clock as its callback sees it, which shows that advance stops at
    // every due time instead of jumping to the end first.
    const auto a = timers::start(5000, [&] { fired.push_back({'a', rtl::hooks::tickCount() - t0}); });
    const auto b = timers::start(2000, [&] { fired.push_back({'b', rtl::hooks::tickCount() - t0}); });
    // One millisecond short of the first due time, so nothing may fire yet.
    vt.advance(1999);
    EXPECT_TRUE(fired.empty());
    vt.advance(8001);
    // Each timer repeats from its last due time. At 10000 both are due, and 'a', started first and
    // last fired at 5000, goes before 'b', last fired at 8000.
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
    // The ids are captured by reference because `first` gets its value only after start returns;
    // the callback reads it later, when it is set.
    first = timers::start(100, [&] {
        fired.push_back(1);
        timers::stop(first);
        second = timers::start(50, [&] { fired.push_back(2); });
    });
    // The first timer fires at 100 and starts the second, which fires at 150, 200 and 250. One
    // advance thus also serves timers started by callbacks during it.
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
    // Passes ten periods of the timer without running its callback.
    rtl::hooks::sleep(10000);
    EXPECT_EQ(count, 0);
    // Late timers fire once, as a message loop would deliver one timer message.
    EXPECT_EQ(timers::fireDueTimers(), 1);
    EXPECT_EQ(count, 1);
    // After the late firing at 10000 the next one is due a full period later, at 11000; the missed
    // periods are not made up.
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
    // 20000 ms in all; an update lost between threads would leave the sum short. The joins above
    // make sure every sleep has finished before the clock is read.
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
    // The recorder's return value reaches the caller as the result of startProgram.
    EXPECT_EQ(rtl::hooks::startProgram({"/opt/km/launcherKM", "-relogin"}, true), 4242);
    EXPECT_EQ(started, (QStringList{"/opt/km/launcherKM", "-relogin"}));

    int exitCode = -1;
    rtl::hooks::setEndProcess([&](int code) { exitCode = code; });
    try {
        // The recorder returns instead of ending the process, so endProcess throws after calling
        // it. Code behind the call is not reached, just as if the process had ended.
        rtl::hooks::endProcess(3);
        FAIL() << "endProcess returned";
    } catch (const rtl::hooks::EndProcessRequested &e) {
        EXPECT_EQ(e.exitCode, 3);
    }
    EXPECT_EQ(exitCode, 3);

    rtl::hooks::setRandom([](int n) { return n - 1; });
    EXPECT_EQ(rtl::hooks::random(10), 9);
    // The recorders hold references to locals of this test, so they must be gone before it
    // returns.
    rtl::hooks::resetAll();
    const int r = rtl::hooks::random(10);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
}

TEST(Hooks, MailOpensTheComposeWindowOfTheDesktopsMailProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("lista ż.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 lista");
    file.close();

    rtl::hooks::MailMessage m;
    // The line break becomes a single space, which keeps the "Bcc:" text inside the subject
    // instead of making it a field of its own.
    m.subject = QStringLiteral("Wydruk listy\r\nBcc: ktos@example.com");
    m.body = QStringLiteral("Dzień dobry,\nw załączeniu lista.");
    m.to = QStringList { QStringLiteral("biuro@example.com") };
    // Named as the system names its files.
    m.attachments << folder.path() + QStringLiteral("\\lista ż.pdf");
    {
        km::test::StubMailProgram desktop(folder.filePath(QStringLiteral("pulpit")), true);
        const auto send = [&m](rtl::hooks::Answer a) { rtl::hooks::sendMail(m, a); };
        ASSERT_EQ(AnswerOf(send), true);
        // A true answer says the request was taken; the link itself is awaited separately.
        const QList<QUrl> links = desktop.WaitForReceived(1);
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links[0].path(), QStringLiteral("biuro@example.com"));
        using km::test::StubMailProgram;
        EXPECT_EQ(StubMailProgram::Field(links[0], QStringLiteral("subject")),
            QStringList { QStringLiteral("Wydruk listy Bcc: ktos@example.com") })
            << "a subject is one line";
        // The lone line feed of the body goes out as CR LF.
        EXPECT_EQ(StubMailProgram::Field(links[0], QStringLiteral("body")),
            QStringList { QStringLiteral("Dzień dobry,\r\nw załączeniu lista.") });
        EXPECT_EQ(StubMailProgram::Field(links[0], QStringLiteral("attach")),
            QStringList { folder.filePath(QStringLiteral("lista ż.pdf")) });
    }
    {
        // The previous stub was destroyed with its block, so this one, set up without a mail
        // program, is now the desktop.
        km::test::StubMailProgram desktop(folder.filePath(QStringLiteral("bez-poczty")), false);
        EXPECT_EQ(AnswerOf([&m](rtl::hooks::Answer a) { rtl::hooks::sendMail(m, a); }), false)
            << "no mail program answers";
    }
}

TEST(Hooks, ALineBreakInARecipientIsRefusedAndANameIsEncoded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    km::test::StubMailProgram desktop(folder.filePath(QStringLiteral("pulpit")), true);
    // Accepted recipients are trimmed, and a name with non-ASCII letters is encoded while its
    // address stays readable. Refused are line breaks anywhere, two addresses in one entry, text
    // without an address, and an address starting with a dash.
    const struct
    {
        const char *recipient;
        const char *to; // the To line of the message; nullptr: refused
    } cases[] = {
        { "biuro@example.com", "To: biuro@example.com\r\n" },
        { "  biuro@example.com ", "To: biuro@example.com\r\n" },
        { "Biuro Łódź <biuro@example.com>",
            "To: =?UTF-8?B?Qml1cm8gxYHDs2TFug==?= <biuro@example.com>\r\n" },
        { "biuro@example.com\r\nBcc: ktos@example.com", nullptr },
        { "biuro@example.com\nBcc: ktos@example.com", nullptr },
        { "Biuro\r\nBcc: ktos@example.com <biuro@example.com>", nullptr },
        { "biuro@example.com, ktos@example.com", nullptr },
        { "Adres e-mail", nullptr },
        { "-x@example.com", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recipient);
        rtl::hooks::MailMessage m;
        m.subject = QStringLiteral("Lista");
        m.to = QStringList { QString::fromUtf8(c.recipient) };
        // Building the message and sending it must agree on each recipient: a refusal gives an
        // empty message here and the answer false there.
        const QByteArray message = rtl::hooks::mimeMessage(m);
        EXPECT_EQ(
            AnswerOf([&m](rtl::hooks::Answer a) { rtl::hooks::sendMail(m, a); }), c.to != nullptr);
        if (!c.to) {
            EXPECT_TRUE(message.isEmpty());
            continue;
        }
        EXPECT_TRUE(message.startsWith(c.to)) << message.constData();
        EXPECT_EQ(message.count("\r\nBcc:"), 0);
    }
    // Three of the cases are accepted. Their links carry the bare address, even where the
    // recipient had a name or spaces around it.
    const QList<QUrl> links = desktop.WaitForReceived(3);
    EXPECT_EQ(links.size(), 3) << "only the plain addresses reach the mail program";
    for (const QUrl &link : links)
        EXPECT_EQ(link.path(), QStringLiteral("biuro@example.com"));
}

// The desktop's opener may take its time to say that no program opens a file (seconds on a
// busy machine): the call returns at once, and its answer comes on the event loop's thread
// whenever the opener ends, late or early, with what the opener said.
TEST(Hooks, TheOpenersAnswerComesWhenItEndsHoweverLate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    km::test::StubOpener opener(folder.path());
    // Only exit code 0 counts as taken; 3 and 4 both give false. The delays mix early and late
    // answers, the longest being 3.5 seconds.
    const struct
    {
        double delay; // seconds after the test lets it answer
        int code;
        bool taken;
    } cases[] = { { 0, 4, false }, { 0.3, 0, true }, { 3.5, 3, false }, { 0, 0, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " s, exit " << c.code);
        opener.Answer(c.code, c.delay);
        // Holds the opener back and has to come before openDocument; otherwise a case with no
        // delay could answer before the check that nothing has come yet.
        opener.Close();
        auto answer = std::make_shared<std::optional<bool>>();
        rtl::hooks::openDocument(
            QStringLiteral("/tmp/raport ż.pdf"), [answer](bool taken) { *answer = taken; });
        // Returned while the opener waits: nothing answered yet, not even once events ran.
        QCoreApplication::processEvents();
        EXPECT_FALSE(answer->has_value());
        // Lets the opener go on; the delay of the case counts from here.
        opener.Open();
        QDeadlineTimer guard(std::chrono::seconds(60));
        while (!*answer && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // An empty optional equals neither true nor false, so running out of time fails here too.
        EXPECT_EQ(*answer, c.taken);
    }
    // One launch per case, each receiving the path whole despite its space and its non-ASCII
    // letter.
    EXPECT_EQ(opener.Targets(), QStringList(std::size(cases), QStringLiteral("/tmp/raport ż.pdf")));
}
