// A log whose lock another program holds never stops the caller for long, and loses no line.
#include "platform/rtl/hostpath.h"
#include "platform/vcl/debug_log.h"
#include "platform/vcl/forms.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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

} // namespace
