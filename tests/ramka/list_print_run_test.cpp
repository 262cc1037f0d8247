// List prints of two hosts of one program folder at once: the list report's data file has one
// name for the whole folder, and each print's engine must still read that print's own rows.
#include "tests/support/host_fixture.h"
#include "tests/support/office_users.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool exists(const QString &path)
{
    return QFile::exists(path);
}

void touch(const QString &path)
{
    QFile(path).open(QIODevice::WriteOnly);
}

// The test's own meeting place, where the users' prints say how far they got: the office's to
// write, as the folders the installation gives it are.
void ShareMeetingPlace(const km::test::OfficeUsers &office, const km::test::HostFolder &host)
{
    const QByteArray place = QFile::encodeName(host.FilePath(QStringLiteral("kolejnosc")));
    ASSERT_EQ(::chown(place.constData(), uid_t(-1), office.Group()), 0);
    ASSERT_EQ(::chmod(place.constData(), 02775), 0);
}

// Two users print two lists from one folder at the same moment. The first print's engine has
// begun when the second is started, and reads its data file only once the second print has
// either written its own rows (nothing holds the file) or shows that it waits for the first.
TEST(ListPrintRun, TwoUsersPrintingAtOnceEachPrintTheirOwnRows)
{
    km::test::OfficeUsers office;
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    km::test::HostFolder host;
    QFile::remove(host.FilePath(QStringLiteral("repengine.so")));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(KM_STAND_IN_ENGINE_SO), host.FilePath(QStringLiteral("repengine.so"))));
    ASSERT_TRUE(QDir().mkpath(host.FilePath(QStringLiteral("kolejnosc"))));
    office.Share(host.Path());
    ShareMeetingPlace(office, host);
    const QString alfa = host.FilePath(QStringLiteral("kolejnosc/alfa"));
    const QString beta = host.FilePath(QStringLiteral("kolejnosc/beta"));
    const auto print
        = [&](const km::test::OfficeUsers::User &user, const char *list, const QString &barrier) {
              return office.Start(user, QStringLiteral(KM_LIST_PRINTER),
                  { host.Path(), QString::fromLatin1(list) },
                  { QStringLiteral("KM_STAND_IN_BARRIER=") + barrier });
          };

    const auto first = print(office.First(), "Alfa", alfa);
    ASSERT_TRUE(km::test::WaitUntil(
        [&] { return exists(alfa + ".in-engine"); }, 60s, "the first print in its engine"));
    const auto second = print(office.Second(), "Beta", beta);
    ASSERT_TRUE(km::test::WaitUntil(
        [&] { return exists(beta + ".waiting") || exists(beta + ".in-engine"); }, 60s,
        "the second print waiting or in its engine"));
    touch(alfa + ".go");
    ASSERT_TRUE(first->waitForFinished(60000));
    touch(beta + ".go");
    ASSERT_TRUE(second->waitForFinished(60000));

    const struct
    {
        QProcess *process;
        const char *own, *other;
    } prints[] = { { first.get(), "Alfa", "Beta" }, { second.get(), "Beta", "Alfa" } };
    for (const auto &p : prints) {
        SCOPED_TRACE(p.own);
        EXPECT_EQ(p.process->exitCode(), 0) << p.process->readAllStandardError().toStdString();
        const QByteArray rows = p.process->readAllStandardOutput();
        EXPECT_EQ(rows.count("<row>"), 40);
        EXPECT_TRUE(rows.contains(QByteArray("<pole1>") + p.own + " 1</pole1>"));
        EXPECT_TRUE(rows.contains(QByteArray("<pole1>") + p.own + " 40</pole1>"));
        EXPECT_FALSE(rows.contains(p.other)) << "the other print's rows under this print's title";
    }
    EXPECT_TRUE(exists(beta + ".waiting")) << "the second print showed that it waits";
    EXPECT_FALSE(exists(host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"))));
}

// What another member leaves under the names of the folder's print lock and the print's data
// file, and what a member's print then does. Another's lock file the group may not write still
// locks, through reading (the print waits while it is held); anything else that cannot be used
// as a regular file stops the print with the user's words naming that file, nothing hangs, and
// a file a link points at stays as it was.
TEST(ListPrintRun, APrintUsesOnlyRegularFilesAndSaysWhichFileStopsIt)
{
    km::test::OfficeUsers office;
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    km::test::HostFolder host;
    QFile::remove(host.FilePath(QStringLiteral("repengine.so")));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(KM_STAND_IN_ENGINE_SO), host.FilePath(QStringLiteral("repengine.so"))));
    ASSERT_TRUE(QDir().mkpath(host.FilePath(QStringLiteral("kolejnosc"))));
    office.Share(host.Path());
    ShareMeetingPlace(office, host);
    const km::test::OfficeUsers::User &other = office.First();
    const km::test::OfficeUsers::User &user = office.Second();
    const QString folder = host.FilePath(QStringLiteral("dane/Raporty"));
    const QString lock = host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml.lock"));
    const QString data = host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"));
    // A private file of the printing user, where a planted link points.
    const QString secret = user.home + QStringLiteral("/prywatny.txt");
    const QByteArray secretText = "tylko moje\n";

    enum class Planted { File0600, File0644, Folder, Link, Fifo, FolderNotWritable };
    const QString noRight = QStringLiteral("permission denied");
    const QString link = QStringLiteral("a link stands in its place");
    const QString special = QStringLiteral("a folder or a special file stands in its place");
    const QString lockWords = QStringLiteral(
        "The list cannot be printed: the print lock file %1 cannot be used (%2). Nothing was "
        "printed.");
    const QString dataWords = QStringLiteral(
        "The list cannot be printed: the print data file %1 cannot be written (%2). Nothing was "
        "printed.");
    const struct
    {
        const char *what;
        QString file;
        Planted planted;
        QString words; // empty: it prints
    } cases[] = {
        { "another member's lock file 0600", lock, Planted::File0600,
            lockWords.arg(lock, noRight) },
        { "another member's lock file 0644", lock, Planted::File0644, {} },
        { "a folder as the lock file", lock, Planted::Folder, lockWords.arg(lock, special) },
        { "a link as the lock file", lock, Planted::Link, lockWords.arg(lock, link) },
        { "a fifo as the lock file", lock, Planted::Fifo, lockWords.arg(lock, special) },
        { "a data file that cannot be written", data, Planted::FolderNotWritable,
            dataWords.arg(data, noRight) },
        { "a link as the data file", data, Planted::Link, dataWords.arg(data, link) },
        { "a fifo as the data file", data, Planted::Fifo, dataWords.arg(data, special) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from an empty folder of the office's.
        for (const QString &name : { lock, data }) {
            if (QFileInfo(name).isDir() && !QFileInfo(name).isSymLink())
                QDir(name).removeRecursively();
            else
                ::unlink(QFile::encodeName(name).constData());
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        {
            QFile f(secret);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(secretText);
        }
        ASSERT_EQ(::chown(QFile::encodeName(secret).constData(), user.uid, user.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);

        const QByteArray planted = QFile::encodeName(c.file);
        const auto plantFile = [&](const QByteArray &name, mode_t mode) {
            QFile f(QString::fromLocal8Bit(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_EQ(::chown(name.constData(), other.uid, office.Group()), 0);
            ASSERT_EQ(::chmod(name.constData(), mode), 0);
        };
        switch (c.planted) {
        case Planted::File0600:
            plantFile(planted, 0600);
            break;
        case Planted::File0644:
            plantFile(planted, 0644);
            break;
        case Planted::Folder:
            ASSERT_EQ(::mkdir(planted.constData(), 02775), 0);
            ASSERT_EQ(::chown(planted.constData(), other.uid, office.Group()), 0);
            break;
        case Planted::Link:
            ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), planted.constData()), 0);
            ASSERT_EQ(::lchown(planted.constData(), other.uid, office.Group()), 0);
            break;
        case Planted::Fifo:
            ASSERT_EQ(::mkfifo(planted.constData(), 0664), 0);
            ASSERT_EQ(::chown(planted.constData(), other.uid, office.Group()), 0);
            break;
        case Planted::FolderNotWritable:
            // The office's lock file is there; no new file may be made beside it.
            plantFile(QFile::encodeName(lock), 0666);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            break;
        }

        // Another member's print holds the lock while this one starts.
        const QString barrier
            = host.FilePath(QStringLiteral("kolejnosc/%1").arg(&c - std::begin(cases)));
        touch(barrier + ".go");
        int held = -1;
        if (c.words.isEmpty()) {
            held = ::open(planted.constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
        const auto print = office.Start(user, QStringLiteral(KM_LIST_PRINTER),
            { host.Path(), QStringLiteral("Moja"), QStringLiteral("jkowalski") },
            { QStringLiteral("KM_STAND_IN_BARRIER=") + barrier });
        if (held >= 0) {
            km::test::WaitUntil(
                [&] {
                    return exists(barrier + ".waiting") || print->state() == QProcess::NotRunning;
                },
                60s, "the print waiting for the other or ended");
            EXPECT_TRUE(exists(barrier + ".waiting")) << "the print did not wait for the other";
            EXPECT_FALSE(exists(barrier + ".in-engine")) << "printed while the other held the lock";
            ::close(held);
        }
        if (print->state() != QProcess::NotRunning && !print->waitForFinished(60000)) {
            ADD_FAILURE() << "the print hangs";
            print->kill();
            print->waitForFinished();
            continue;
        }
        const QString told = QString::fromUtf8(print->readAllStandardError());
        const QByteArray rows = print->readAllStandardOutput();
        if (c.words.isEmpty()) {
            EXPECT_EQ(print->exitCode(), 0) << told.toStdString();
            EXPECT_EQ(rows.count("<row>"), 40);
        } else {
            EXPECT_EQ(print->exitCode(), 1) << "the engine was called";
            EXPECT_TRUE(told.contains(c.words)) << told.toStdString();
            EXPECT_FALSE(exists(barrier + ".in-engine"));
        }
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), secretText);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
}

} // namespace
