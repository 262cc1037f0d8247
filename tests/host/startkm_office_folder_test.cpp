// The program folder of an office: laid out by scripts/office-folder, no member can replace or
// add a program or a library, while every member writes the office's data; a start whose
// programs another user could replace refuses, naming the folder or file, and a developer's own
// build (a private group, umask 002) starts.
#include "tests/support/host_fixture.h"
#include "tests/support/office_users.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using km::test::HostFolder;
using km::test::OfficeUsers;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class OfficeFolderTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        if (!office.Made())
            GTEST_SKIP() << office.Why().toStdString();
    }

    // A shell line run as the user on the host folder ($1).
    OfficeUsers::Result Shell(
        const OfficeUsers::User &user, const HostFolder &host, const QString &line) const
    {
        return office.Run(user, u"/bin/sh"_s, { u"-c"_s, line, u"sh"_s, host.Path() });
    }

    OfficeUsers::Result StartKM(
        const OfficeUsers::User &user, const HostFolder &host, const char *login) const
    {
        return office.Run(user, host.FilePath(u"StartKM"_s),
            { u"-u"_s, QString::fromLatin1(login), u"--screenshot"_s, user.home + u"/shot.png"_s });
    }

    static struct stat Stat(const QString &path)
    {
        struct stat st
        {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st;
    }

    static void Chown(const QString &path, uid_t uid, gid_t gid, mode_t mode)
    {
        const QByteArray native = QFile::encodeName(path);
        ASSERT_EQ(::lchown(native.constData(), uid, gid), 0) << native.constData();
        ASSERT_EQ(::chmod(native.constData(), mode), 0) << native.constData();
    }

    // The host folder's own files: the programs hard-linked to the build's become copies.
    static void OwnCopies(const HostFolder &host)
    {
        QDirIterator it(host.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isSymLink() || Stat(path).st_nlink < 2)
                continue;
            ASSERT_TRUE(QFile::copy(path, path + u".kopia"_s));
            ASSERT_EQ(::rename(QFile::encodeName(path + u".kopia"_s).constData(),
                          QFile::encodeName(path).constData()),
                0);
        }
    }

    // Every folder and file under the folder (not the links' targets) given to the user and
    // group, as `mode` makes them.
    static void GiveAll(const QString &folder, uid_t uid, gid_t gid, mode_t dirMode)
    {
        Chown(folder, uid, gid, dirMode);
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const struct stat st = Stat(path);
            if (S_ISLNK(st.st_mode)) {
                ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0);
                continue;
            }
            Chown(path, uid, gid, S_ISDIR(st.st_mode) ? dirMode : (st.st_mode & 0777) | 0660);
        }
    }

    OfficeUsers office;
};

// Laid out by the script, the folder keeps the programs to their owner: a member's attempt to
// replace or add one is refused by the file system, whatever it is; the office's own folders
// and the files the programs write in place are every member's; an account outside the office
// cannot enter.
TEST_F(OfficeFolderTest, AMemberCannotReplaceTheProgramsButWritesTheOfficesData)
{
    HostFolder host;
    // A library of the folder that is its own file, not a link to the build's.
    ASSERT_TRUE(QFile::remove(host.FilePath(u"verinfo.so"_s)));
    ASSERT_TRUE(QFile::copy(
        HostFolder::BuildHostFolder() + u"/verinfo.so"_s, host.FilePath(u"verinfo.so"_s)));
    ASSERT_TRUE(QDir().mkpath(host.FilePath(u"dane/Discora"_s)));
    office.Share(host.Path());

    const struct
    {
        const char *line;
        bool done;
    } attempts[] = {
        { "cp /bin/sh \"$1/StartKM_rpt\"", false },
        { "mv -f \"$1/StartKM_rpt\" \"$1/StartKM_rpt.stary\"", false },
        { "rm -f \"$1/StartKM\"", false },
        { "cp /bin/sh \"$1/verinfo.so\"", false },
        { "ln -sf /bin/sh \"$1/km_host.so\"", false },
        { "cp /bin/sh \"$1/fxrates.so\"", false },
        { "cp /bin/sh \"$1/aktualizacje/aktualizacja_4_5_001_4_5_001_r08.so\"", false },
        { "cp /bin/sh \"$1/aktualizacje/inna.so\"", false },
        { "cp /bin/sh \"$1/dane/Discora/cardview.so\"", false },
        { "mv \"$1/dane/Discora\" \"$1/dane/Inna\"", false },
        { "chmod g+w \"$1\"", false },
        { "echo linia >> \"$1/debug.log\"", true },
        { "echo wpis >> \"$1/registry.reg\"", true },
        { "echo wpis >> \"$1/aktualizacje/aktu_4.5.001_r08.log\"", true },
        { "echo tekst >> \"$1/aktualizacje/pl.txt\"", true },
        { "echo x > \"$1/baza/nowa.db\"", true },
        { "echo x > \"$1/dane/Raporty/NOWY.rpt\"", true },
        { "mkdir \"$1/dokumenty/PTW\" && echo x > \"$1/dokumenty/PTW/umowa.pdf\"", true },
        { "echo x > \"$1/Logs/ConnErr.log\"", true },
    };
    for (const auto &attempt : attempts) {
        SCOPED_TRACE(attempt.line);
        const auto run = Shell(office.Second(), host, QString::fromUtf8(attempt.line));
        EXPECT_EQ(run.exitCode == 0, attempt.done) << run.err.toStdString();
    }
    EXPECT_EQ(Stat(host.FilePath(u"StartKM_rpt"_s)).st_uid, 0u);
    EXPECT_TRUE(QFileInfo(host.FilePath(u"km_host.so"_s)).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(host.FilePath(u"aktualizacje/inna.so"_s)));
    // What a member made in the office's folders is the office's.
    for (const char *made : { "baza/nowa.db", "dane/Raporty/NOWY.rpt", "dokumenty/PTW",
             "dokumenty/PTW/umowa.pdf", "Logs/ConnErr.log" }) {
        EXPECT_EQ(Stat(host.FilePath(QString::fromLatin1(made))).st_gid, office.Group()) << made;
    }
    for (const char *laidOut : { "debug.log", "registry.reg", "aktualizacje/aktu_4.5.001_r08.log",
             "aktualizacje/pl.txt", "aktualizacje/nl.txt" }) {
        const struct stat st = Stat(host.FilePath(QString::fromLatin1(laidOut)));
        EXPECT_EQ(st.st_mode & 07777, 0664u) << laidOut;
        EXPECT_EQ(st.st_gid, office.Group()) << laidOut;
        EXPECT_EQ(st.st_uid, 0u) << laidOut;
    }
    const auto outside = Shell(office.Outsider(), host, u"ls \"$1\""_s);
    EXPECT_NE(outside.exitCode, 0);
}

// The report process a member's queue starts refuses as the host does, and says why on standard
// error in the words its job then fails with.
TEST_F(OfficeFolderTest, TheReportProcessRefusesProgramsOthersCouldReplace)
{
    HostFolder host;
    office.Share(host.Path());
    Chown(host.Path(), 0, office.Group(), 02775);
    const auto process = office.Start(office.First(), host.FilePath(u"StartKM_rpt"_s),
        { u"RunCrystal.1_1"_s, u"-u"_s, u"admin"_s });
    process->setReadChannel(QProcess::StandardError);
    QByteArray said;
    const bool refused = km::test::WaitUntil(
        [&] {
            process->waitForReadyRead(100);
            said += process->readAllStandardError();
            return said.contains("StartKM_rpt: Program nie zostanie uruchomiony: w folderze "
                + QFile::encodeName(QDir::toNativeSeparators(host.Path())) + " mogą");
        },
        60s, "the report process's refusal");
    process->kill();
    process->waitForFinished();
    EXPECT_TRUE(refused) << said.constData();
}

// A member's upgrade writes its log and extracts its language files in the files the script laid
// out in the upgrade's folder, which the member may not write, and leaves them there, emptied.
TEST_F(OfficeFolderTest, AMembersUpgradeWritesItsFilesInPlaceInTheUpgradesFolder)
{
    HostFolder host;
    office.Share(host.Path());
    const auto run = office.Run(office.First(), QStringLiteral(KM_OFFICE_UPGRADE), { host.Path() });
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    QFile log(host.FilePath(u"aktualizacje/aktu_4.5.001_r08.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Czas aktualizacji: "));
    const QDir folder(host.FilePath(u"aktualizacje"_s));
    const QStringList languages = folder.entryList({ u"*.txt"_s }, QDir::Files);
    EXPECT_EQ(languages.size(), 21);
    for (const QString &name : languages + QStringList { u"aktu_4.5.001_r08.log"_s }) {
        const struct stat st = Stat(folder.filePath(name));
        EXPECT_EQ(st.st_uid, 0u) << name.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0664u) << name.toStdString();
        if (name.endsWith(u".txt"_s)) {
            EXPECT_EQ(st.st_size, 0) << name.toStdString();
        }
    }
}

// Each row: how the folder stands, and the start as the first member: the folder or file it
// names with the words before it, or nullptr when the main window opens.
TEST_F(OfficeFolderTest, AStartWhoseProgramsOthersCouldReplaceRefusesNamingWhatTheyMayChange)
{
    const char *const FolderPl = "StartKM: Program nie zostanie uruchomiony: w folderze ";
    const char *const FolderEn = "StartKM: The program will not start: users other than the "
                                 "programs' owner may write in the folder ";
    const char *const FilePl = "StartKM: Program nie zostanie uruchomiony: plik ";
    const char *const OwnedPl = "StartKM: Program nie zostanie uruchomiony: folder ";
    using SetUp = std::function<void(OfficeFolderTest &, const HostFolder &)>;
    // The folder as an office gave it before: every folder and data file the group's to write.
    const SetUp oldLayout = [](OfficeFolderTest &t, const HostFolder &host) {
        t.OwnCopies(host);
        GiveAll(host.Path(), 0, t.office.Group(), 02775);
    };
    const struct
    {
        const char *what;
        SetUp setUp;
        const char *login;
        const char *says;
        QString names; // relative to the host folder; "" the folder itself
    } cases[] = {
        { "laid out the old way", oldLayout, "admin", FolderPl, u""_s },
        { "laid out the old way, in English", oldLayout, "jkowalski", FolderEn, u""_s },
        { "the upgrade's folder writable by the office",
            [](OfficeFolderTest &t, const HostFolder &host) {
                t.office.Share(host.Path());
                Chown(host.FilePath(u"aktualizacje"_s), 0, t.office.Group(), 02775);
            },
            "admin", FolderPl, u"aktualizacje"_s },
        { "the modules' folder dane/Discora writable by the office",
            [](OfficeFolderTest &t, const HostFolder &host) {
                ASSERT_TRUE(QDir().mkpath(host.FilePath(u"dane/Discora"_s)));
                t.office.Share(host.Path());
                Chown(host.FilePath(u"dane/Discora"_s), 0, t.office.Group(), 02775);
            },
            "admin", FolderPl, u"dane/Discora"_s },
        // A sticky folder lets no one replace what is in it, but anyone add a library to it.
        { "the program folder writable by everyone, sticky",
            [](OfficeFolderTest &t, const HostFolder &host) {
                t.office.Share(host.Path());
                Chown(host.Path(), 0, t.office.Group(), 01777);
            },
            "admin", FolderPl, u""_s },
        { "a library the office may write",
            [](OfficeFolderTest &t, const HostFolder &host) {
                ASSERT_TRUE(QFile::remove(host.FilePath(u"Cfgmod.so"_s)));
                ASSERT_TRUE(QFile::copy(HostFolder::BuildHostFolder() + u"/Cfgmod.so"_s,
                    host.FilePath(u"Cfgmod.so"_s)));
                t.office.Share(host.Path());
                Chown(host.FilePath(u"Cfgmod.so"_s), 0, t.office.Group(), 0775);
            },
            "admin", FilePl, u"Cfgmod.so"_s },
        { "a library linked from a folder the office may write",
            [](OfficeFolderTest &t, const HostFolder &host) {
                const QString shared = host.FilePath(u"dokumenty/biblioteki"_s);
                ASSERT_TRUE(QDir().mkpath(shared));
                ASSERT_TRUE(QFile::copy(
                    HostFolder::BuildHostFolder() + u"/Hubstate.so"_s, shared + u"/Hubstate.so"_s));
                ASSERT_TRUE(QFile::remove(host.FilePath(u"Hubstate.so"_s)));
                ASSERT_TRUE(
                    QFile::link(shared + u"/Hubstate.so"_s, host.FilePath(u"Hubstate.so"_s)));
                t.office.Share(host.Path());
            },
            "admin", FolderPl, u"dokumenty"_s },
        { "the upgrade's folder another member owns",
            [](OfficeFolderTest &t, const HostFolder &host) {
                t.office.Share(host.Path());
                Chown(host.FilePath(u"aktualizacje"_s), t.office.Second().uid, t.office.Group(),
                    0755);
            },
            "admin", OwnedPl, u"aktualizacje"_s },
        { "laid out by the script",
            [](OfficeFolderTest &t, const HostFolder &host) { t.office.Share(host.Path()); },
            "admin", nullptr, {} },
        // A developer's own build: everything the user's, writable by the user's own group.
        { "a developer's folder, umask 002",
            [](OfficeFolderTest &t, const HostFolder &host) {
                t.OwnCopies(host);
                GiveAll(host.Path(), t.office.First().uid, t.office.First().gid, 02775);
            },
            "admin", nullptr, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HostFolder host;
        c.setUp(*this, host);
        if (HasFatalFailure())
            return;
        const auto run = StartKM(office.First(), host, c.login);
        const QString said = QString::fromUtf8(run.err);
        if (!c.says) {
            EXPECT_EQ(run.exitCode, 0) << said.toStdString();
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        const QString named = QDir::toNativeSeparators(QDir::cleanPath(host.FilePath(c.names)));
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says) + named)
            && !said.contains(QString::fromUtf8(c.says) + named + u'/'))
            << said.toStdString();
        // Refused before the databases are touched.
        EXPECT_FALSE(QFileInfo::exists(host.FilePath(u"baza/KolmarMDF.db-wal"_s)));
    }
}

} // namespace
