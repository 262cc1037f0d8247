/*
 * These tests write to the debug log and the connection log and compare the files byte by byte.
 * The fixture points the program path at a temporary folder and holds the clock still, so paths
 * and time stamps are known in advance. Two tests put an obstacle where a log should go, and the
 * last one writes from several threads at once.
 */
#include "funkcje/logs.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/textfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class LogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The program path is global to the process, so the old one is saved here and put back in
        // TearDown.
        m_oldProgramPath = rtl::ProgramPath();
        rtl::SetProgramPath(m_dir.path());
    }
    void TearDown() override { rtl::SetProgramPath(m_oldProgramPath); }

    // A file that cannot be opened reads as empty, so a missing log fails the comparison.
    QByteArray read(const QString &relative) const
    {
        QFile f(m_dir.filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_oldProgramPath;
    // The virtual clock lasts as long as the fixture and starts at 14:07:09; a test moves it on
    // with advance.
    rtl::VirtualTime m_time { EncodeDateTime(2024, 3, 5, 14, 7, 9, 0) };
};

TEST_F(LogsTest, DebugLogLinesAreAppendedInTheirFixedFormat)
{
    // The logged line number is one less than the number passed, 2859 for 2860, and the path is
    // cut to the file name for both kinds of slash.
    ZapiszDebugLog(u"/src/ramka/ramka_lista_vt.cpp"_s, u"Tramka_lista_vtree::odswiezClick"_s, 2860,
        u"CATCH"_s);
    // 61000 ms are 61 seconds, which takes the stamp from 14:07:09 to 14:08:10.
    m_time.advance(61000);
    ZapiszDebugLog(u"C:\\zrodla\\funkcje.cpp"_s, u"Tlista::Zamknij"_s, 1, u"Błąd zapisu"_s);

    EXPECT_EQ(read(u"debug.log"_s),
        "CATCH | Tramka_lista_vtree::odswiezClick : 2859   ramka_lista_vt.cpp "
        "[ 05-03-2024 14:07:09 ]\r\n"
            + u"Błąd zapisu | Tlista::Zamknij : 0   funkcje.cpp [ 05-03-2024 14:08:10 ]\r\n"_s
                  .toUtf8());
}

// The line goes to the user's own copy of the log, never into the caller's way.
TEST_F(LogsTest, AnUnwritableDebugLogNeverThrows)
{
    // A folder with the log's name keeps the file from being opened for writing.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"debug.log"_s));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so this
    // flag is needed to restore the right state.
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"dane"_s)));
    EXPECT_NO_THROW(ZapiszDebugLog(u"a.cpp"_s, u"A::b"_s, 10, u"CATCH"_s));
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", dataHome);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(
        read(u"dane/Kolmar/debug.log"_s), "CATCH | A::b : 9   a.cpp [ 05-03-2024 14:07:09 ]\r\n");
}

TEST_F(LogsTest, ConnectionLogCreatesItsFolderAndAppendsCp1250Lines)
{
    ASSERT_FALSE(QDir(m_dir.filePath(u"Logs"_s)).exists());
    EXPECT_TRUE(ZapiszConnErrLog(funkcje::connErrEntry(u"Brak połączenia na kwerendzie: Lista"_s)));
    // The bare \n inside the entry becomes \r\n. The break at its end is kept and the log adds its
    // own, which leaves a blank line.
    EXPECT_TRUE(ZapiszConnErrLog(funkcje::connErrEntry(u"DEADLOCK:select 1\nfrom dual\r\n"_s)));

    EXPECT_EQ(read(u"Logs/ConnErr.log"_s),
        rtl::ToCP1250(u"05-03-2024 14:07\tBrak połączenia na kwerendzie: Lista\r\n"
                      u"05-03-2024 14:07\tDEADLOCK:select 1\r\nfrom dual\r\n\r\n"_s));
}

TEST_F(LogsTest, AnEntryAfterALastLineWithoutBreakStartsALineOfItsOwn)
{
    const QString path = m_dir.filePath(u"inny.log"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("stara linia");
    f.close();
    EXPECT_TRUE(DopiszDoPliku(u"nowa"_s, path));
    EXPECT_EQ(read(u"inny.log"_s), QByteArray("stara linia\r\nnowa\r\n"));
}

TEST_F(LogsTest, AConnectionLogThatCannotBeWrittenReportsFalseWithoutThrowing)
{
    // A plain file named Logs stands where the folder would have to be created.
    QFile blocker(m_dir.filePath(u"Logs"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Starting from true shows that the false really comes from the call.
    bool written = true;
    EXPECT_NO_THROW(written = ZapiszConnErrLog(u"x"_s));
    EXPECT_FALSE(written);
}

TEST_F(LogsTest, ConcurrentWritersKeepEveryLine)
{
    constexpr int threads = 8, lines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, since the loop goes on changing it while the threads run.
        writers.emplace_back([t] {
            for (int i = 0; i < lines; ++i)
                ZapiszConnErrLog(u"w%1 l%2"_s.arg(t).arg(i));
        });
    }
    for (auto &w : writers)
        w.join();
    const QList<QByteArray> written = read(u"Logs/ConnErr.log"_s).split('\n');
    // 8 threads with 200 lines make 1600, plus the empty piece after the last break. The count
    // together with the search below rules out lost, doubled and torn lines; the order between
    // threads is left open.
    ASSERT_EQ(written.size(), threads * lines + 1);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < lines; ++i)
            EXPECT_TRUE(written.contains(u"w%1 l%2\r"_s.arg(t).arg(i).toLatin1()));
}

} // namespace
