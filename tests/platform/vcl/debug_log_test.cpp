// A log whose lock another program holds never stops the caller for long, and loses no line.
#include "platform/rtl/hostpath.h"
#include "platform/vcl/debug_log.h"
#include "platform/vcl/forms.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using km::test::WaitUntil;

namespace {

// Holds the file's lock through a descriptor of its own, as another program would, until told
// to let go (or, so that no run hangs, for a minute at most).
class ForeignLock
{
public:
    explicit ForeignLock(const QString &path)
    {
        std::unique_lock lock(m_mutex);
        m_thread = std::thread([this, native = QFile::encodeName(path)] {
            const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
            std::unique_lock lock(m_mutex);
            m_held = held;
            m_taken = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_released; });
            if (fd >= 0)
                ::close(fd);
        });
        m_changed.wait(lock, [this] { return m_taken; });
    }
    ~ForeignLock()
    {
        Release();
        m_thread.join();
    }
    bool Held() const { return m_held; }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_taken = false;
    bool m_held = false;
    bool m_released = false;
    std::thread m_thread;
};

// Holds the file's lock on this thread alone, so that a fork of this process (which has no other
// threads) stands for another program while the lock is held.
class HeldHere
{
public:
    explicit HeldHere(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~HeldHere() { Release(); }
    bool Held() const { return m_held; }
    void Release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_held = false;
};

// A disk that fills once the file written reaches `bytes`: a write past it is cut short, the next
// one fails. With `killed`, that next write ends the program there (the signal's own action).
void FillDiskAt(qint64 bytes, bool killed)
{
    std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    const rlimit none { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &none);
    rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void EmptyDiskAgain()
{
    rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

// The debug log's lines without their times, one "\n" each.
std::string WithoutTimes(const QByteArray &text)
{
    static const QRegularExpression time(u" \\[ [^]]* \\]"_s);
    return QString::fromUtf8(text).remove(time).remove(u'\r').toStdString();
}

void WriteLine(const QString &text)
{
    vcl::WriteDebugLog(u"/src/a.cpp"_s, u"A::b"_s, 11, text);
}

class LockedLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldProgramPath = rtl::ProgramPath();
        rtl::SetProgramPath(m_dir.path());
    }
    void TearDown() override { rtl::SetProgramPath(m_oldProgramPath); }

    QByteArray Read(const QString &name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_oldProgramPath;
};

// Every writer that locks a log: the debug log, and the append that the connection log and the
// other logs of the program folder go through.
TEST_F(LockedLogTest, AWriterGoesOnAtOnceAndItsLinesFollowWhenTheLockFrees)
{
    const struct
    {
        const char *what;
        QString file;
        QByteArray before;
        std::function<void(const QString &text)> write;
        // The lines as they stand in the file at the end.
        QByteArray expected;
    } cases[] = {
        { "debug.log", u"debug.log"_s, QByteArray(),
            [](const QString &text) { vcl::WriteDebugLog(u"/src/a.cpp"_s, u"A::b"_s, 11, text); },
            "pierwsza | A::b : 10   a.cpp\ndruga | A::b : 10   a.cpp\ntrzecia | A::b : 10   "
            "a.cpp\n" },
        { "a log whose entries start lines of their own", u"Logs/ConnErr.log"_s, "stara",
            [this](const QString &text) {
                vcl::AppendToLog(
                    m_dir.filePath(u"Logs/ConnErr.log"_s), text.toLatin1() + "\r\n", true);
            },
            "stara\npierwsza\ndruga\ntrzecia\n" },
    };
    // The lines without their times, one "\n" each.
    const auto lines = [this](const QString &file) {
        QByteArray text = Read(file);
        static const QRegularExpression time(u" \\[ [^]]* \\]"_s);
        return QString::fromUtf8(text).remove(time).remove(u'\r').toUtf8();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_dir.filePath(c.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        {
            ForeignLock other(path);
            ASSERT_TRUE(other.Held());
            const auto start = std::chrono::steady_clock::now();
            c.write(u"pierwsza"_s);
            c.write(u"druga"_s);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
                << "the writer waited for the lock";
            EXPECT_EQ(Read(c.file), c.before) << "written under another's lock";
            other.Release();
        }
        c.write(u"trzecia"_s);
        WaitUntil([&] { return lines(c.file) == c.expected; }, std::chrono::seconds(30),
            "the held-back lines");
        EXPECT_EQ(lines(c.file), c.expected);
    }
}

// A program that ends while another holds its log keeps the lines it could not write, however it
// ends: at once after its end steps (the report process), or through exit. The log's next
// writer puts them in before its own line once the lock frees.
TEST_F(LockedLogTest, AProgramThatEndsWhileTheLogIsHeldKeepsItsLines)
{
    const QString path = m_dir.filePath(u"debug.log"_s);
    const struct
    {
        const char *what;
        void (*end)();
    } ends[] = {
        { "at once after its end steps",
            [] {
                Application->RunEndSteps();
                std::_Exit(0);
            } },
        { "through exit", [] { std::exit(0); } },
    };
    for (const auto &e : ends) {
        SCOPED_TRACE(e.what);
        QFile::remove(path);
        {
            // Held by this thread alone: the ending program is a fork of this process, and a
            // fork has no other threads.
            const int held
                = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
            GTEST_FLAG_SET(death_test_style, "fast");
            EXPECT_EXIT(
                {
                    vcl::WriteDebugLog(u"/src/a.cpp"_s, u"A::b"_s, 11, u"z procesu"_s);
                    e.end();
                },
                testing::ExitedWithCode(0), "");
            EXPECT_EQ(Read(u"debug.log"_s), QByteArray()) << "written under another's lock";
            ::close(held);
        }
        vcl::WriteDebugLog(u"/src/a.cpp"_s, u"A::b"_s, 11, u"po nim"_s);
        static const QRegularExpression time(u" \\[ [^]]* \\]"_s);
        EXPECT_EQ(QString::fromUtf8(Read(u"debug.log"_s)).remove(time).remove(u'\r').toStdString(),
            "z procesu | A::b : 10   a.cpp\npo nim | A::b : 10   a.cpp\n");
        EXPECT_FALSE(QFile::exists(path + u".pending"_s));
    }
}

// Two system users share the program folder and its log: the lines either of them holds back
// wait beside the log for whichever writes next, and reach the log once, in order.
TEST_F(LockedLogTest, TwoUsersOfTheFolderKeepAndTakeEachOthersHeldBackLines)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two system users need a test run as root";
    const QString path = m_dir.filePath(u"debug.log"_s);
    // The folder and its log are shared, as an administrator sets them up for several users.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const auto asUser = [](uid_t uid) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0
            || ::setresuid(uid, uid, uid) != 0)
            std::_Exit(3);
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    {
        HeldHere other(path);
        ASSERT_TRUE(other.Held());
        EXPECT_EXIT(
            {
                asUser(61001);
                WriteLine(u"pierwszy 1"_s);
                WriteLine(u"pierwszy 2"_s);
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EXIT(
            {
                asUser(61002);
                WriteLine(u"drugi 1"_s);
                WriteLine(u"drugi 2"_s);
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
    EXPECT_EXIT(
        {
            asUser(61002);
            WriteLine(u"drugi 3"_s);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(WithoutTimes(Read(u"debug.log"_s)),
        "pierwszy 1 | A::b : 10   a.cpp\npierwszy 2 | A::b : 10   a.cpp\n"
        "drugi 1 | A::b : 10   a.cpp\ndrugi 2 | A::b : 10   a.cpp\n"
        "drugi 3 | A::b : 10   a.cpp\n");
    EXPECT_FALSE(QFile::exists(path + u".pending"_s));
}

// The office: a program folder shared by the members of one group (setgid, so that what is made
// in it belongs to the group), two system users in that group and one outside it, each with a
// data folder of their own. The users and the group are made for the test and removed after it.
class OfficeFolderTest : public LockedLogTest
{
protected:
    struct User
    {
        QByteArray name;
        uid_t uid = 0;
        gid_t gid = 0;
        std::vector<gid_t> groups;
        QString data; // XDG_DATA_HOME
    };

    void SetUp() override
    {
        LockedLogTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "system users are made by root";
        const QStringList sbin { u"/usr/sbin"_s, u"/sbin"_s };
        for (const char *tool : { "groupadd", "useradd", "userdel", "groupdel" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(tool), sbin).isEmpty())
                GTEST_SKIP() << tool << " is missing";
        }
        const QByteArray stem = "kmlog" + QByteArray::number(qint64(::getpid()));
        m_group = stem + "g";
        ASSERT_EQ(Run("groupadd " + m_group), 0);
        m_groupMade = true;
        for (const char *who : { "a", "b", "c" }) {
            const QByteArray name = stem + who;
            // The third is no member of the office group.
            const QByteArray office = *who == 'c' ? QByteArray() : " -G " + m_group;
            m_made.push_back(name);
            ASSERT_EQ(Run("useradd -M -U -s /usr/sbin/nologin" + office + " " + name), 0);
            const passwd *pw = ::getpwnam(name.constData());
            ASSERT_NE(pw, nullptr);
            User user { name, pw->pw_uid, pw->pw_gid, {}, {} };
            int count = 16;
            user.groups.resize(size_t(count));
            ASSERT_GE(::getgrouplist(name.constData(), user.gid, user.groups.data(), &count), 0);
            user.groups.resize(size_t(count));
            user.data = m_dir.filePath(u"dane-"_s + QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(user.data));
            ASSERT_EQ(::chown(QFile::encodeName(user.data).constData(), user.uid, user.gid), 0);
            m_users.push_back(user);
        }
        const group *gr = ::getgrnam(m_group.constData());
        ASSERT_NE(gr, nullptr);
        m_officeGid = gr->gr_gid;
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        m_folder = m_dir.filePath(u"program"_s);
        ASSERT_TRUE(QDir().mkpath(m_folder));
        const QByteArray folder = QFile::encodeName(m_folder);
        ASSERT_EQ(::chown(folder.constData(), 0, m_officeGid), 0);
        ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
        rtl::SetProgramPath(m_folder);
    }

    void TearDown() override
    {
        // Each user's own group goes with the user, or after it.
        for (const QByteArray &name : m_made) {
            Run("userdel " + name);
            if (::getgrnam(name.constData()))
                Run("groupdel " + name);
        }
        if (m_groupMade)
            Run("groupdel " + m_group);
        LockedLogTest::TearDown();
    }

    static int Run(const QByteArray &command)
    {
        const QByteArray line = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " >/dev/null";
        const int status = std::system(line.constData());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs `work` in a child process as the user, with the office's umask; what the child
    // writes on standard error goes to `errors`.
    void AsUser(const User &user, const std::function<void()> &work,
        const QString &errors = QString()) const
    {
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                if (!errors.isEmpty()) {
                    const int fd = ::open(QFile::encodeName(errors).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0 || ::dup2(fd, 2) < 0)
                        std::_Exit(4);
                }
                if (::setgroups(user.groups.size(), user.groups.data()) != 0
                    || ::setresgid(user.gid, user.gid, user.gid) != 0
                    || ::setresuid(user.uid, user.uid, user.uid) != 0)
                    std::_Exit(3);
                ::umask(002);
                ::setenv("XDG_DATA_HOME", QFile::encodeName(user.data).constData(), 1);
                work();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }

    QByteArray ReadIn(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QByteArray m_group;
    bool m_groupMade = false;
    std::vector<QByteArray> m_made;
    std::vector<User> m_users;
    gid_t m_officeGid = 0;
    QString m_folder;
};

// Each user of the office writes the log in turn; every line of both is in it, and the log stays
// the office group's to write, whoever made it.
TEST_F(OfficeFolderTest, BothUsersOfTheOfficeGroupWriteTheSharedLog)
{
    const User &first = m_users[0];
    const User &second = m_users[1];
    const auto debugLine
        = [](const char *text) { return [text] { WriteLine(QString::fromLatin1(text)); }; };
    const auto connErrLine = [this](const char *text) {
        return [this, text] {
            QDir().mkpath(m_folder + u"/Logs"_s);
            vcl::AppendToLog(m_folder + u"/Logs/ConnErr.log"_s, QByteArray(text) + "\r\n", true);
        };
    };
    const std::string debugExpected = "pierwszy 1 | A::b : 10   a.cpp\ndrugi 1 | A::b : 10   "
                                      "a.cpp\npierwszy 2 | A::b : 10   a.cpp\n";
    const struct
    {
        const char *what;
        QString file;
        bool earlierBuild; // the first user's log was made 0644 by an earlier build
        bool heldBack; // another program holds the log while the first user writes and ends
        std::function<std::function<void()>(const char *)> line;
        std::string expected;
    } cases[] = {
        { "debug.log", u"debug.log"_s, false, false, debugLine, debugExpected },
        { "a line the second user held back", u"debug.log"_s, false, true, debugLine,
            debugExpected },
        { "a log an earlier build made 0644", u"debug.log"_s, true, false, debugLine,
            debugExpected },
        { "the connection log", u"Logs/ConnErr.log"_s, false, false, connErrLine,
            "pierwszy 1\ndrugi 1\npierwszy 2\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        const QByteArray folder = QFile::encodeName(m_folder);
        ASSERT_EQ(::chown(folder.constData(), 0, m_officeGid), 0);
        ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
        const QString path = m_folder + u'/' + c.file;
        if (c.earlierBuild) {
            AsUser(first, [&] {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0644);
                if (fd < 0)
                    std::_Exit(5);
                ::close(fd);
            });
        }
        if (c.heldBack) {
            AsUser(first, [] { WriteLine(u"pierwszy 1"_s); });
            // The line waits beside the log for whoever writes it next.
            HeldHere other(path);
            ASSERT_TRUE(other.Held());
            AsUser(second, [] { WriteLine(u"drugi 1"_s); });
            EXPECT_TRUE(QFile::exists(path + u".pending"_s));
        } else {
            AsUser(first, c.line("pierwszy 1"));
            AsUser(second, c.line("drugi 1"));
        }
        AsUser(first, c.line("pierwszy 2"));
        EXPECT_EQ(WithoutTimes(ReadIn(path)), c.expected);
        EXPECT_FALSE(QFile::exists(path + u".pending"_s));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, m_officeGid);
        EXPECT_EQ(st.st_mode & 0777, 0664u);
    }
}

// A user whom the folder does not let write the log keeps its lines, in the log's own form, in a
// file of the same name under its own data, and is told so once, on standard error.
TEST_F(OfficeFolderTest, AUserWhoCannotWriteTheLogIsToldOnceWhereItsLinesWent)
{
    const struct
    {
        const char *what;
        bool earlierBuild; // the first user's log was made 0644 by an earlier build
        size_t user;
    } cases[] = {
        { "a user outside the office group", false, 2 },
        { "a log an earlier build made 0644 that its owner has not written since", true, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const User &user = m_users[c.user];
        const QString path = m_folder + u"/debug.log"_s;
        QFile::remove(path);
        const QString own = user.data + u"/Kolmar/debug.log"_s;
        QFile::remove(own);
        AsUser(m_users[0], [&] {
            if (c.earlierBuild) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0644);
                if (fd < 0)
                    std::_Exit(5);
                if (::write(fd, "stara\r\n", 7) != 7)
                    std::_Exit(6);
                ::close(fd);
            } else {
                WriteLine(u"stara"_s);
            }
        });
        const QByteArray before = ReadIn(path);
        const QString errors = m_dir.filePath(u"stderr.txt"_s);
        AsUser(
            user,
            [] {
                WriteLine(u"obcy 1"_s);
                WriteLine(u"obcy 2"_s);
            },
            errors);
        EXPECT_EQ(ReadIn(path), before);
        EXPECT_EQ(
            WithoutTimes(ReadIn(own)), "obcy 1 | A::b : 10   a.cpp\nobcy 2 | A::b : 10   a.cpp\n");
        // The user's own copy is nobody else's to read, whatever the office's umask.
        for (const auto &[path, mode] :
            { std::pair { own, 0600u }, std::pair { user.data + u"/Kolmar"_s, 0700u } }) {
            struct stat st
            {
            };
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, mode) << path.toStdString();
            EXPECT_EQ(st.st_uid, user.uid) << path.toStdString();
        }
        const QString told = QString::fromLocal8Bit(ReadIn(errors));
        EXPECT_EQ(told.count(u'\n'), 1) << told.toStdString();
        EXPECT_TRUE(told.contains(path)) << told.toStdString();
        EXPECT_TRUE(told.contains(own)) << told.toStdString();
    }
}

// An office's log laid out by the installation in a folder its members may not write: lines are
// written in place, nothing is made beside the log, and a program that ends while another holds
// the log goes on to its end, its lines in the user's own copy.
TEST_F(OfficeFolderTest, ALogInAFolderMembersMayNotWriteIsWrittenInPlace)
{
    const QByteArray folder = QFile::encodeName(m_folder);
    ASSERT_EQ(::chmod(folder.constData(), 02755), 0);
    const QString path = m_folder + u"/debug.log"_s;
    {
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, m_officeGid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    const auto listing = [&] {
        return QDir(m_folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };

    AsUser(m_users[0], [] { WriteLine(u"pierwszy"_s); });
    EXPECT_EQ(WithoutTimes(ReadIn(path)), "pierwszy | A::b : 10   a.cpp\n");

    const QString errors = m_dir.filePath(u"stderr.txt"_s);
    {
        HeldHere other(path);
        ASSERT_TRUE(other.Held());
        AsUser(
            m_users[1],
            [] {
                WriteLine(u"drugi"_s);
                std::exit(0);
            },
            errors);
    }
    EXPECT_EQ(listing(), QStringList { u"debug.log"_s });
    EXPECT_EQ(WithoutTimes(ReadIn(path)), "pierwszy | A::b : 10   a.cpp\n");
    const QString told = QString::fromLocal8Bit(ReadIn(errors));
    static const QRegularExpression own(u"go to ([^\n]+)\n"_s);
    const auto match = own.match(told);
    ASSERT_TRUE(match.hasMatch()) << told.toStdString();
    EXPECT_EQ(WithoutTimes(ReadIn(match.captured(1))), "drugi | A::b : 10   a.cpp\n");

    AsUser(m_users[0], [] { WriteLine(u"po nim"_s); });
    EXPECT_EQ(
        WithoutTimes(ReadIn(path)), "pierwszy | A::b : 10   a.cpp\npo nim | A::b : 10   a.cpp\n");
    EXPECT_EQ(listing(), QStringList { u"debug.log"_s });
}

// A link, a fifo or a folder where the side file of the log should be is neither read, written
// through nor waited on: the line goes to the user's own copy, and the user is told which file.
TEST_F(LockedLogTest, ALinkFifoOrFolderAsTheSideFileIsNotUsed)
{
    const QString path = m_dir.filePath(u"debug.log"_s);
    const QString side = path + u".pending"_s;
    QTemporaryDir elsewhere, data;
    const QString secret = elsewhere.filePath(u"secret"_s);
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const struct
    {
        const char *what;
        std::function<bool()> plant;
    } cases[] = {
        { "a link", [&] { return QFile::link(secret, side); } },
        { "a fifo", [&] { return ::mkfifo(QFile::encodeName(side).constData(), 0666) == 0; } },
        { "a folder", [&] { return QDir().mkdir(side); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        const QString errors = m_dir.filePath(u"stderr.txt"_s);
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                const int fd = ::open(QFile::encodeName(errors).constData(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || ::dup2(fd, 2) < 0)
                    std::_Exit(4);
                WriteLine(u"linia"_s);
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
        const auto readIn = [](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QString told = QString::fromLocal8Bit(readIn(errors));
        static const QRegularExpression own(
            u" is not a regular file of its own [^\n]* go to ([^\n]+)\n"_s);
        const auto match = own.match(told);
        ASSERT_TRUE(match.hasMatch() && told.startsWith(side)) << told.toStdString();
        EXPECT_EQ(WithoutTimes(readIn(match.captured(1))), "linia | A::b : 10   a.cpp\n");
        EXPECT_EQ(readIn(secret), QByteArray("private\n"));
        ASSERT_TRUE(QFile::remove(side) || QDir().rmdir(side));
        QFile::remove(match.captured(1));
    }
    qputenv("XDG_DATA_HOME", previousData);
}

// A disk that fills while lines are appended: what a failed append wrote is taken back, so the
// held-back lines reach the log once, whole and in order, when there is room again.
TEST_F(LockedLogTest, AnAppendThatFailsPartWayLeavesNothingOfIt)
{
    const QString path = m_dir.filePath(u"debug.log"_s);
    const QString side = path + u".pending"_s;
    const auto size = [](const QString &file) { return QFileInfo(file).size(); };
    const struct
    {
        const char *what;
        std::function<void()> fail;
    } cases[] = {
        { "putting the held-back lines into the log",
            [&] {
                FillDiskAt(size(path) + size(side) / 2, false);
                WriteLine(u"bez miejsca"_s);
                EmptyDiskAgain();
            } },
        { "holding a line back beside the log",
            [&] {
                HeldHere other(path);
                ASSERT_TRUE(other.Held());
                GTEST_FLAG_SET(death_test_style, "fast");
                EXPECT_EXIT(
                    {
                        FillDiskAt(size(side) + 20, false);
                        WriteLine(u"bez miejsca "_s + QString(200, u'x'));
                        std::exit(0);
                    },
                    testing::ExitedWithCode(0), "");
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray held;
        std::string expected = "stara\n";
        for (int i = 1; i <= 30; ++i) {
            held += "wiersz " + QByteArray::number(i) + " | A::b : 10   a.cpp [ 01-02-2026 ]\r\n";
            expected += "wiersz " + std::to_string(i) + " | A::b : 10   a.cpp\n";
        }
        expected += "po nim | A::b : 10   a.cpp\n";
        for (const auto &[file, text] :
            { std::pair { path, QByteArray("stara\r\n") }, { side, held } }) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        c.fail();
        WriteLine(u"po nim"_s);
        EXPECT_EQ(WithoutTimes(Read(u"debug.log"_s)), expected);
        EXPECT_FALSE(QFile::exists(side));
    }
}

// A program killed while it leaves a line beside the log (its disk filled mid-line): whatever
// comes after starts a line of its own, beside the log and in it.
TEST_F(LockedLogTest, ALineCutByAKilledWriterEndsWhole)
{
    const QString path = m_dir.filePath(u"debug.log"_s);
    const QString side = path + u".pending"_s;
    const struct
    {
        const char *what;
        bool another; // another program ends while the log is still held
        std::string expected;
    } cases[] = {
        { "another ending program holds its line back after it", true,
            "przed\nprzerwany\nz innego | A::b : 10   a.cpp\npo nich | A::b : 10   a.cpp\n" },
        { "the log's next writer takes it", false,
            "przed\nprzerwany\npo nich | A::b : 10   a.cpp\n" },
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        {
            QFile f(side);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("przed\r\n");
        }
        {
            HeldHere other(path);
            ASSERT_TRUE(other.Held());
            EXPECT_EXIT(
                {
                    FillDiskAt(QFileInfo(side).size() + 9, true);
                    WriteLine(u"przerwany w pół słowa"_s);
                    std::exit(0);
                },
                testing::KilledBySignal(SIGXFSZ), "");
            ASSERT_EQ(Read(u"debug.log.pending"_s), "przed\r\nprzerwany");
            if (c.another) {
                EXPECT_EXIT(
                    {
                        WriteLine(u"z innego"_s);
                        std::exit(0);
                    },
                    testing::ExitedWithCode(0), "");
            }
        }
        WriteLine(u"po nich"_s);
        EXPECT_EQ(WithoutTimes(Read(u"debug.log"_s)), c.expected);
        EXPECT_FALSE(QFile::exists(side));
    }
}

} // namespace
