// Real system users of one office on one program folder: a link to the first member's private
// file, a fifo or a folder planted where the programs keep a shared file (by the second member
// where the office may write, by root in the folder only the installation writes) is never
// followed nor waited on. The private file keeps its access and its content, the first member
// is told which file stands in the way, and the program ends.
#include "tests/support/host_fixture.h"
#include "tests/support/office_users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using km::test::HostFolder;
using km::test::OfficeUsers;
using namespace Qt::StringLiterals;

// Each case writes these bytes to the secret file and compares them after the run, so a single
// line appended or truncated through the planted name shows up.
const QByteArray Private = "the first member's own words\n";

// The values index the kinds array in the test body, so both must keep the same order.
enum class Plant { Link, Fifo, Folder };
enum class Planter { Second, Root };
// Start runs StartKM itself; Log and Registry run the probe with the matching second argument. The
// act also selects the expected exit code and message.
enum class Act { Start, Log, Registry };

class PlantedFilesTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Skipping here keeps the test body from running at all when the system users could not be
        // set up.
        if (!office.Made())
            GTEST_SKIP() << office.Why().toStdString();
    }

    OfficeUsers office;
};

TEST_F(PlantedFilesTest, APlantedLinkFifoOrFolderIsNeitherFollowedNorWaitedOnAndIsNamed)
{
    // The write-ahead, shared-memory and journal files of a database get their own rows, since a
    // link at any of those names could redirect writes even when the database file itself is a
    // regular one.
    const struct
    {
        const char *name; // relative to the host folder
        Plant plant;
        Planter by;
        Act act;
    } cases[] = {
        { "baza/KolmarMDF.db-journal", Plant::Link, Planter::Second, Act::Start },
        { "baza/KolmarMDF.db-wal", Plant::Link, Planter::Second, Act::Start },
        { "baza/KolmarMDF.db-shm", Plant::Link, Planter::Second, Act::Start },
        { "baza/KolmarKONFIG.db-wal", Plant::Link, Planter::Second, Act::Start },
        { "baza/KolmarMDF.db", Plant::Link, Planter::Second, Act::Start },
        { "baza/KolmarMDF.db", Plant::Fifo, Planter::Second, Act::Start },
        { "baza/KolmarMDF.db", Plant::Folder, Planter::Second, Act::Start },
        { "registry.reg", Plant::Link, Planter::Root, Act::Registry },
        { "registry.reg", Plant::Fifo, Planter::Root, Act::Registry },
        { "debug.log", Plant::Link, Planter::Root, Act::Log },
        { "debug.log.pending", Plant::Link, Planter::Root, Act::Log },
        { "debug.log.pending", Plant::Fifo, Planter::Root, Act::Log },
        { "debug.log.pending", Plant::Folder, Planter::Root, Act::Log },
        { "Logs/ConnErr.log", Plant::Link, Planter::Second, Act::Log },
        { "Logs/ConnErr.log.pending", Plant::Link, Planter::Second, Act::Log },
        { "Logs/ConnErr.log.pending", Plant::Fifo, Planter::Second, Act::Log },
    };
    for (const auto &c : cases) {
        const char *const kinds[] = { "a link", "a fifo", "a folder" };
        SCOPED_TRACE(std::string(c.name) + " as " + kinds[int(c.plant)]);
        // A fresh folder for every row keeps one row's plant from affecting the next; the office
        // and its users are shared by all rows.
        HostFolder host;
        office.Share(host.Path());
        const QString secret = office.First().home + u"/private.txt"_s;
        {
            // The first member's home outlives a row, so Truncate resets the content. The inner
            // scope closes the file, flushing it before the program runs.
            QFile file(secret);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(Private);
        }
        const QByteArray secretPath = QFile::encodeName(secret);
        // The test creates the file, so it is handed to the first member. The program then runs
        // with full rights to it, and only its own checks, not the file system's permissions, keep
        // it from writing there.
        ASSERT_EQ(::chown(secretPath.constData(), office.First().uid, office.First().gid), 0);
        ASSERT_EQ(::chmod(secretPath.constData(), 0600), 0);

        const QString planted = host.FilePath(QString::fromLatin1(c.name));
        // The -m 666 sets the fifo's mode regardless of the umask, so the first member may open it
        // and a careless open would block instead of failing on permissions.
        const QString command = c.plant == Plant::Link ? u"ln -s \"$1\" \"$2\""_s
            : c.plant == Plant::Fifo                   ? u"mkfifo -m 666 \"$2\""_s
                                                       : u"mkdir \"$2\""_s;
        // With sh -c the word after the script becomes $0, so "sh" fills that place, $1 is the
        // secret file and $2 the planted path. For a link the script reads rm -rf "$2" && ln -s
        // "$1" "$2"; -f lets it pass when the name does not exist yet.
        const QStringList plant { u"-c"_s, u"rm -rf \"$2\" && "_s + command, u"sh"_s, secret,
            planted };
        if (c.by == Planter::Second) {
            const auto made = office.Run(office.Second(), u"/bin/sh"_s, plant);
            ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        } else {
            // Runs as the user of the test process, which must be root for the chown above to
            // succeed.
            ASSERT_EQ(QProcess::execute(u"/bin/sh"_s, plant), 0);
        }

        OfficeUsers::Result run;
        const QString shot = office.First().home + u"/shot.png"_s;
        switch (c.act) {
        case Act::Start:
            run = office.Run(office.First(), host.FilePath(u"StartKM"_s),
                { u"-u"_s, u"admin"_s, u"--screenshot"_s, shot }, {}, 60000);
            break;
        case Act::Log:
            // The probe writes the same text to both debug.log and Logs/ConnErr.log, so one
            // command serves every Log row and the message tells which file was refused.
            run = office.Run(office.First(), QStringLiteral(KM_PLANTED_PROBE),
                { host.Path(), u"log"_s, u"a line the first member logged"_s }, {}, 60000);
            break;
        case Act::Registry:
            run = office.Run(office.First(), QStringLiteral(KM_PLANTED_PROBE),
                { host.Path(), u"registry"_s, u"value"_s }, {}, 60000);
            break;
        }
        const QString said = QString::fromUtf8(run.err);
        const QString named = QDir::toNativeSeparators(planted);

        // Nothing hangs, and nothing reaches the private file.
        EXPECT_NE(run.exitCode, -1) << said.toStdString();
        // Checked on the secret's own path: a chmod or chown that followed the link would change
        // the mode or owner here. The 07777 mask also catches the setuid, setgid and sticky bits.
        struct stat st;
        ASSERT_EQ(::stat(secretPath.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, office.First().uid);
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), Private);

        switch (c.act) {
        case Act::Start:
            EXPECT_EQ(run.exitCode, 1);
            // The message must name the planted file itself, so a link at baza/KolmarMDF.db-wal is
            // reported under that name and not as KolmarMDF.db.
            EXPECT_TRUE(said.contains(u"StartKM: Nie można otworzyć bazy danych: "_s + named
                + u" nie jest zwykłym plikiem"_s))
                << said.toStdString();
            break;
        case Act::Registry:
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(said.contains(named + u" is not a regular file"_s)) << said.toStdString();
            break;
        case Act::Log: {
            // Unlike a start or a registry write, logging carries on with exit code 0 when its
            // file is unusable.
            EXPECT_EQ(run.exitCode, 0) << said.toStdString();
            // The line goes to the user's own copy of the log, named where the user is told.
            const QRegularExpression told(QRegularExpression::escape(named)
                + u" is not a regular file of its own [^\n]*; it is not used, and the lines of "
                  "user [^ ]+ go to ([^\n]+)\n"_s);
            const auto match = told.match(said);
            // An expectation that does not return, so the removal after the switch still runs.
            // Without a match the captured name is empty, and opening it fails the next
            // expectation too.
            EXPECT_TRUE(match.hasMatch()) << said.toStdString();
            QFile own(match.captured(1));
            EXPECT_TRUE(own.open(QIODevice::ReadOnly)
                && own.readAll().contains("a line the first member logged"))
                << match.captured(1).toStdString();
            break;
        }
        }
        (void)QProcess::execute(u"rm"_s, { u"-rf"_s, planted, secret });
    }
}

} // namespace
