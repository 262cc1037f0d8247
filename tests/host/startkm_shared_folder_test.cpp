// The host program started by real system users of one office on one program folder, setgid to
// their group, under umask 002, 022 or 077: the databases and the log are made for every user of
// the folder, and a start that may not write one says which file or folder refuses and whose it
// is, in the user's language, before the main window and without leaving anything behind that
// would refuse another user.
#include "tests/support/host_fixture.h"
#include "tests/support/office_users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using km::test::HostFolder;
using km::test::OfficeUsers;
using namespace Qt::StringLiterals;

const QString Mdf = QStringLiteral("baza/KolmarMDF.db");
const QString Konfig = QStringLiteral("baza/KolmarKONFIG.db");

const char *const FilePl = "Nie można zapisywać w bazie danych: plik ";
const char *const FileEn = "The database cannot be written: the file ";
const char *const FolderPl = "Nie można zapisywać w bazie danych: folder ";
const char *const FolderEn = "The database cannot be written: the folder ";
const char *const DamagedPl = "Plik bazy danych ";
const char *const DamagedEn = "The database file ";
const char *const OwnerPl = "Właścicielem pliku jest użytkownik ";
const char *const OwnerEn = "The file belongs to the user ";

class SharedFolderTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        if (!office.Made())
            GTEST_SKIP() << office.Why().toStdString();
    }

    const OfficeUsers::User &User(int which) const
    {
        return which == 0 ? office.First() : office.Second();
    }

    void Own(const HostFolder &host, const QString &file, int who, mode_t mode) const
    {
        const QByteArray path = QFile::encodeName(host.FilePath(file));
        ASSERT_EQ(::chown(path.constData(), User(who).uid, office.Group()), 0);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
    }

    // What the database folder holds: each entry's owner and access.
    static std::map<std::string, std::tuple<uid_t, gid_t, mode_t>> Listing(const HostFolder &host)
    {
        std::map<std::string, std::tuple<uid_t, gid_t, mode_t>> listing;
        const QDir baza(host.FilePath(QStringLiteral("baza")));
        for (const QString &name : baza.entryList(QDir::Files | QDir::Hidden)) {
            struct stat st;
            if (::stat(QFile::encodeName(baza.filePath(name)).constData(), &st) == 0)
                listing[name.toStdString()] = { st.st_uid, st.st_gid, st.st_mode & 07777 };
        }
        return listing;
    }

    OfficeUsers::Result StartKM(const HostFolder &host, int who, const char *login) const
    {
        return office.Run(User(who), host.FilePath(u"StartKM"_s),
            { u"-u"_s, QString::fromLatin1(login), u"--screenshot"_s,
                User(who).home + u"/shot.png"_s });
    }

    OfficeUsers office;
};

class SharedFolderUnderUmask : public SharedFolderTest, public ::testing::WithParamInterface<mode_t>
{
public:
    void SetUp() override
    {
        SharedFolderTest::SetUp();
        office.SetUmask(GetParam());
    }
};

// Each row: how the folder's databases stand, then starts as the first or the second user (with
// a login of Polish or English), each either opening the main window or saying what refuses
// (and, of another user's file, whose it is). Whatever the umask, the folder's group writes what
// the programs make there.
TEST_P(SharedFolderUnderUmask, EveryUserStartsOnTheDatabasesOrIsToldWhichFileRefuses)
{
    // What a new database is made with: the group writes it, the others as the umask says.
    const mode_t made = (0666 & ~GetParam()) | 0660;
    struct Start
    {
        int user; // 0 the first, 1 the second
        const char *login; // admin speaks Polish, jkowalski English
        const char *says; // the start's words before the path; nullptr: the main window opens
        QString names; // the file or folder named, relative to the host folder
    };
    const struct
    {
        const char *what;
        std::function<void(SharedFolderTest &, const HostFolder &)> setUp;
        std::vector<Start> starts;
        mode_t mode; // of both databases at the end; 0 where they are left as they were
        bool saves; // a save as each user lands at the end, and its line in the folder's log
    } cases[] = {
        { "a fresh folder",
            [](SharedFolderTest &, const HostFolder &host) {
                ASSERT_TRUE(QFile::remove(host.FilePath(Mdf)));
                ASSERT_TRUE(QFile::remove(host.FilePath(Konfig)));
            },
            { { 0, "admin", nullptr, {} }, { 1, "jkowalski", nullptr, {} },
                { 0, "admin", nullptr, {} } },
            made, true },
        { "a database an earlier build made 0644",
            [](SharedFolderTest &t, const HostFolder &host) {
                t.Own(host, Mdf, 0, 0644);
                t.Own(host, Konfig, 0, 0644);
            },
            { { 1, "admin", FilePl, Mdf }, { 1, "jkowalski", FileEn, Mdf },
                { 0, "admin", nullptr, {} }, { 1, "jkowalski", nullptr, {} } },
            0664, true },
        { "a database file 0444 on an up-to-date database",
            [](SharedFolderTest &t, const HostFolder &host) {
                t.Own(host, Mdf, 0, 0664);
                t.Own(host, Konfig, 0, 0444);
            },
            { { 1, "admin", FilePl, Konfig }, { 0, "jkowalski", FileEn, Konfig } }, 0, false },
        { "-wal and -shm another user left",
            [](SharedFolderTest &t, const HostFolder &host) {
                t.Own(host, Mdf, 0, 0664);
                t.Own(host, Konfig, 0, 0664);
                for (const QString &left : { Mdf + u"-wal"_s, Mdf + u"-shm"_s }) {
                    QFile file(host.FilePath(left));
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.close();
                    t.Own(host, left, 1, 0644);
                }
            },
            { { 0, "admin", FilePl, Mdf + u"-wal"_s }, { 0, "jkowalski", FileEn, Mdf + u"-wal"_s },
                // Its owner's start widens them, and the session's end takes them away.
                { 1, "admin", nullptr, {} }, { 0, "jkowalski", nullptr, {} } },
            0664, true },
        { "the folder read-only",
            [](SharedFolderTest &t, const HostFolder &host) {
                t.Own(host, Mdf, 0, 0664);
                t.Own(host, Konfig, 0, 0664);
                ASSERT_EQ(
                    ::chmod(QFile::encodeName(host.FilePath(u"baza"_s)).constData(), 02555), 0);
            },
            { { 0, "admin", FolderPl, u"baza"_s }, { 1, "jkowalski", FolderEn, u"baza"_s } }, 0,
            false },
        { "a configuration database cut short",
            [](SharedFolderTest &t, const HostFolder &host) {
                t.Own(host, Mdf, 0, 0664);
                t.Own(host, Konfig, 0, 0664);
                QFile file(host.FilePath(Konfig));
                ASSERT_TRUE(file.resize(file.size() / 2));
            },
            { { 0, "admin", DamagedPl, Konfig }, { 1, "jkowalski", DamagedEn, Konfig } }, 0,
            false },
        // Its users' languages are in it: it is told in Polish, as the host speaks before
        // anyone is known.
        { "a main database that is no database",
            [](SharedFolderTest &t, const HostFolder &host) {
                QFile file(host.FilePath(Mdf));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(QByteArray(4096, 'x'));
                file.close();
                t.Own(host, Mdf, 0, 0664);
                t.Own(host, Konfig, 0, 0664);
            },
            { { 0, "admin", DamagedPl, Mdf }, { 1, "jkowalski", DamagedPl, Mdf } }, 0, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HostFolder host;
        office.Share(host.Path());
        c.setUp(*this, host);
        if (HasFatalFailure())
            return;
        for (const Start &start : c.starts) {
            SCOPED_TRACE(std::string(User(start.user).name.constData()) + " " + start.login);
            const auto before = Listing(host);
            const auto run = StartKM(host, start.user, start.login);
            const QString said = QString::fromUtf8(run.err);
            if (!start.says) {
                EXPECT_EQ(run.exitCode, 0) << said.toStdString();
                continue;
            }
            EXPECT_EQ(run.exitCode, 1);
            const QString named = QDir::toNativeSeparators(
                QFileInfo(host.FilePath(start.names)).absoluteFilePath());
            EXPECT_TRUE(said.contains(u"StartKM: "_s + QString::fromUtf8(start.says) + named))
                << said.toStdString();
            // Of a file another user owns, that user is named.
            if (start.says == FilePl || start.says == FileEn) {
                struct stat refusing;
                ASSERT_EQ(::stat(QFile::encodeName(named).constData(), &refusing), 0);
                const QString owner = QString::fromUtf8(start.says == FileEn ? OwnerEn : OwnerPl);
                if (refusing.st_uid == User(start.user).uid)
                    EXPECT_FALSE(said.contains(owner)) << said.toStdString();
                else
                    EXPECT_TRUE(said.contains(
                        owner + QString::fromLatin1(User(1 - start.user).name) + u'.'))
                        << said.toStdString();
            }
            // A start that is refused leaves the folder as it found it.
            EXPECT_EQ(Listing(host), before);
        }
        const auto listing = Listing(host);
        for (const QString &file : { Mdf, Konfig }) {
            const std::string name = QFileInfo(file).fileName().toStdString();
            ASSERT_TRUE(listing.count(name)) << name;
            EXPECT_EQ(std::get<1>(listing.at(name)), office.Group()) << name;
            if (c.mode) {
                EXPECT_EQ(std::get<2>(listing.at(name)), c.mode) << name;
            }
        }
        if (!c.saves)
            continue;
        for (int who : { 1, 0 }) {
            SCOPED_TRACE(User(who).name.constData());
            const auto saved = office.Run(User(who), QStringLiteral(KM_OFFICE_SAVE),
                { host.Path(), u"admin"_s, QString::fromLatin1(User(who).name) });
            EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
            // What SQLite keeps beside the databases while they are written is as shared.
            const QList<QByteArray> beside = saved.out.split('\n');
            EXPECT_GE(beside.size(), 2);
            for (const QByteArray &line : beside) {
                if (line.isEmpty())
                    continue;
                EXPECT_TRUE(line.endsWith(
                    ' ' + QByteArray::number(c.mode, 8) + ' ' + QByteArray::number(office.Group())))
                    << line.constData();
            }
            // Its line went to the folder's log, not to the user's own copy.
            EXPECT_FALSE(saved.err.contains("cannot be written")) << saved.err.constData();
        }
        const QString log = host.DebugLog();
        for (int who : { 0, 1 })
            EXPECT_TRUE(log.contains(u"office_save "_s + QString::fromLatin1(User(who).name)))
                << log.toStdString();
        // Both rows are in the databases, whoever wrote them.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(host.FilePath(Mdf)).constData(), &db), SQLITE_OK);
        const QByteArray attach
            = "attach database '" + QFile::encodeName(host.FilePath(Konfig)) + "' as KolmarKONFIG";
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
        for (const char *sql : { "select count(*) from ustawienia where co = 'biuro'",
                 "select count(*) from KolmarKONFIG.zmienne where nazwa like 'biuro_%'" }) {
            sqlite3_stmt *stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(stmt, 0), 2) << sql;
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
    }
}

// While the first user's host holds the main database, its -wal and -shm are the first user's
// and narrower than the folder's: as an earlier build made them (0644), or as SQLite made an empty
// -wal when the first user's program opened the database in a moment it was read-only (0444). The
// second user is refused, told whose file it is; the first user's next start widens them and
// works, and then the second user's does.
TEST_F(SharedFolderTest, TheOwnersStartWidensItsCompanionsWhileItsHostHoldsThem)
{
    const QString wal = Mdf + u"-wal"_s;
    const QString shm = Mdf + u"-shm"_s;
    const struct
    {
        const char *what;
        std::function<void(SharedFolderTest &, const HostFolder &)> narrow;
    } cases[] = {
        { "an earlier build's 0644",
            [&](SharedFolderTest &t, const HostFolder &host) {
                t.Own(host, wal, 0, 0644);
                t.Own(host, shm, 0, 0644);
            } },
        { "a moment's read-only database",
            [&](SharedFolderTest &t, const HostFolder &host) {
                t.Own(host, Mdf, 0, 0444);
                const auto run = t.StartKM(host, 0, "admin");
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.err.contains(FilePl)) << run.err.constData();
                t.Own(host, Mdf, 0, 0664);
                struct stat st;
                ASSERT_EQ(::stat(QFile::encodeName(host.FilePath(wal)).constData(), &st), 0);
                ASSERT_EQ(st.st_mode & 07777, 0444u) << "SQLite gave the -wal another mode";
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HostFolder host;
        office.Share(host.Path());
        Own(host, Mdf, 0, 0664);
        Own(host, Konfig, 0, 0664);
        const auto holder = office.Start(office.First(), QStringLiteral(KM_OFFICE_SAVE),
            { host.Path(), u"admin"_s, u"--hold"_s });
        QByteArray held;
        while (!held.contains("held\n") && holder->waitForReadyRead(120000))
            held += holder->readAllStandardOutput();
        ASSERT_TRUE(held.contains("held\n")) << holder->readAllStandardError().constData();
        std::map<QString, ino_t> kept;
        for (const QString &file : { wal, shm }) {
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(host.FilePath(file)).constData(), &st), 0);
            kept[file] = st.st_ino;
        }
        c.narrow(*this, host);
        if (HasFatalFailure())
            return;

        const auto refused = StartKM(host, 1, "jkowalski");
        EXPECT_EQ(refused.exitCode, 1);
        const QString said = QString::fromUtf8(refused.err);
        EXPECT_TRUE(said.contains(QString::fromUtf8(FileEn)
            + QDir::toNativeSeparators(QFileInfo(host.FilePath(wal)).absoluteFilePath())))
            << said.toStdString();
        EXPECT_TRUE(said.contains(
            QString::fromUtf8(OwnerEn) + QString::fromLatin1(office.First().name) + u'.'))
            << said.toStdString();
        for (int who : { 0, 1 }) {
            const auto run = StartKM(host, who, "admin");
            EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        }
        // The holder kept them all along: they were widened, not made anew.
        for (const QString &file : { wal, shm }) {
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(host.FilePath(file)).constData(), &st), 0);
            EXPECT_EQ(st.st_ino, kept[file]) << file.toStdString();
            EXPECT_EQ(st.st_mode & 07777, 0664u) << file.toStdString();
        }
        holder->closeWriteChannel();
        EXPECT_TRUE(holder->waitForFinished(120000));
        EXPECT_EQ(holder->exitCode(), 0) << holder->readAllStandardError().constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, SharedFolderUnderUmask, ::testing::Values(002, 022, 077),
    [](const ::testing::TestParamInfo<mode_t> &info) {
        return "Umask0" + std::to_string(info.param / 8) + std::to_string(info.param % 8);
    });

} // namespace
