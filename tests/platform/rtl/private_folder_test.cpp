/*
 * Checks that a private folder or file ends up closed to everyone but its owner, whatever already
 * stands under its name. The first test plants one obstacle after another at the same path, asks
 * for the folder and compares the answer with the case's row; what was refused must keep its mode
 * and owner. It needs a second account and the right to give files away, so it is skipped where
 * those cannot be had. The second test does the same for single files, with the umask, a symbolic
 * link and a hard link.
 */
#include "platform/rtl/private_folder.h"

#include "tests/support/office_users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Looks at the name itself: lstat does not follow a link, so a link's own bits come back and not
// those of its target. The mask drops the file type and keeps the permissions with the setuid,
// setgid and sticky bits. If lstat fails, the zeroed struct gives 0, which matches none of the
// modes expected here.
mode_t ModeOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Hands the entry to another account. lchown changes a link itself, where chown would change what
// it points to. A failed assertion returns from this helper alone; the caller goes on, with the
// failure recorded.
void Give(const QString &path, uid_t uid, gid_t gid)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
}

// What another account of the machine left under the name this user wants: the folder is used
// only when it is this user's own and no link, and only once nobody else may enter it; otherwise a
// fresh folder beside it, whose name nobody could take first, and the refused one is named with
// its owner.
TEST(PrivateFolder, IsTheUsersOwnOrAFreshOneBesideIt)
{
    km::test::OfficeUsers office;
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    const auto &other = office.Second();
    const QString otherName = QString::fromLatin1(other.name);
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString wanted = place.filePath(u"kolmar"_s);
    const QString target = place.filePath(u"cel"_s);

    // One row for each thing found under the wanted name: plant makes it, used tells whether that
    // name is to be taken after all. The reason is null for the rows that are used, as the loop
    // moves on before reading it.
    const struct
    {
        const char *what;
        std::function<void()> plant;
        bool used;
        const char *reason; // the start of why not
    } cases[] = {
        { "nothing there", [] {}, true, nullptr },
        { "this user's own folder, open to all",
            [&] {
                QDir().mkdir(wanted);
                ::chmod(QFile::encodeName(wanted).constData(), 0777);
            },
            true, nullptr },
        { "another account's folder, open to all",
            [&] {
                QDir().mkdir(wanted);
                ::chmod(QFile::encodeName(wanted).constData(), 0777);
                Give(wanted, other.uid, other.gid);
            },
            false, "it belongs to user " },
        { "another account's folder, closed",
            [&] {
                // Mode 0700 is just what a private folder should have, so here the owner alone
                // decides.
                QDir().mkdir(wanted);
                ::chmod(QFile::encodeName(wanted).constData(), 0700);
                Give(wanted, other.uid, other.gid);
            },
            false, "it belongs to user " },
        { "another account's link to its folder",
            [&] {
                QDir().mkdir(target);
                ::chmod(QFile::encodeName(target).constData(), 0777);
                Give(target, other.uid, other.gid);
                QFile::link(target, wanted);
                Give(wanted, other.uid, other.gid);
            },
            false, "it is a link of user " },
        { "another account's link to a folder of this user's",
            [&] {
                // The target would pass every check, being this user's and closed; only the link
                // belongs to someone else. A check that followed the link would accept it.
                QDir().mkdir(target);
                ::chmod(QFile::encodeName(target).constData(), 0700);
                QFile::link(target, wanted);
                Give(wanted, other.uid, other.gid);
            },
            false, "it is a link of user " },
        { "another account's file",
            [&] {
                QFile f(wanted);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.close();
                Give(wanted, other.uid, other.gid);
            },
            false, "it is no folder, but a file of user " },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, fresh folders included. isDir() follows links, so a
        // link to a folder has to be told apart and removed as a file. System is among the filters
        // because QDir lists broken links only with it.
        for (const QFileInfo &entry : QDir(place.path())
                                          .entryInfoList(QDir::AllEntries | QDir::Hidden
                                              | QDir::System | QDir::NoDotAndDotDot))
            entry.isDir() && !entry.isSymLink() ? (void)QDir(entry.filePath()).removeRecursively()
                                                : (void)QFile::remove(entry.filePath());
        c.plant();
        // Taken before the call, to show later that a refused entry was not touched. It stays
        // zeroed when nothing was planted, but that case never reaches the comparison.
        const struct stat before = [&] {
            struct stat st
            {
            };
            ::lstat(QFile::encodeName(wanted).constData(), &st);
            return st;
        }();

        const rtl::PrivateFolder got = rtl::OwnPrivateFolder(wanted);
        ASSERT_FALSE(got.path.isEmpty()) << got.reason.toStdString();
        EXPECT_TRUE(rtl::IsOwnPrivateFolder(got.path));
        // Holds for the used folders too: the one planted with 0777 must have been narrowed by the
        // call.
        EXPECT_EQ(ModeOf(got.path), 0700u);
        if (c.used) {
            EXPECT_EQ(got.path, wanted);
            EXPECT_TRUE(got.refused.isEmpty());
            continue;
        }
        EXPECT_TRUE(got.path.startsWith(wanted + u'-')) << got.path.toStdString();
        // Seven more characters: the dash and six that vary, as in "kolmar-" followed by six.
        EXPECT_EQ(got.path.size(), wanted.size() + 7);
        EXPECT_EQ(got.refused, wanted);
        EXPECT_EQ(got.owner, otherName);
        // The account's name follows the fixed words directly, so the row's text ends in a space.
        EXPECT_TRUE(got.reason.startsWith(QString::fromLatin1(c.reason) + otherName))
            << got.reason.toStdString();
        EXPECT_TRUE(rtl::DescribeRefusal(got).contains(wanted));
        // The refused one is left as it was.
        struct stat after
        {
        };
        ::lstat(QFile::encodeName(wanted).constData(), &after);
        // st_mode holds the file type as well, so a link or file replaced by a folder would show
        // here, not only changed permissions.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // A second look takes a fresh one again: the refused name is never taken.
        const rtl::PrivateFolder again = rtl::OwnPrivateFolder(wanted);
        EXPECT_NE(again.path, got.path);
        EXPECT_NE(again.path, wanted);
    }

    // Where the folder cannot be made, nothing is made beside it either.
    const rtl::PrivateFolder none = rtl::OwnPrivateFolder(place.filePath(u"nie/ma"_s));
    // The parent "nie" does not exist. The call gives an empty path, still names what was asked
    // for, and does not create the parent.
    EXPECT_TRUE(none.path.isEmpty());
    EXPECT_EQ(none.refused, place.filePath(u"nie/ma"_s));
    EXPECT_FALSE(QFileInfo::exists(place.filePath(u"nie"_s)));
}

// A file of the user's own in a private folder: made 0600, never opened through a link or when
// it is not the user's plain file.
TEST(PrivateFolder, FilesAreTheUsersAloneAndNeverALink)
{
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    // With this umask a file asked for with 0666 would come out as 0664, open to the group; 0600
    // below therefore cannot be owed to the umask.
    const mode_t umask = ::umask(002);
    const QString file = place.filePath(u"kopia.log"_s);
    int fd = rtl::OpenPrivateFile(file, O_WRONLY | O_CREAT | O_APPEND);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(file), 0600u);
    ::chmod(QFile::encodeName(file).constData(), 0664);
    // No O_CREAT this time: the file exists with 0664 and opening it has to narrow it.
    fd = rtl::OpenPrivateFile(file, O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(file), 0600u) << "an earlier one open to others is closed";

    const QString target = place.filePath(u"cudzy"_s);
    // Creates an empty file of this user's own; the temporary QFile closes it at the end of the
    // statement.
    QFile(target).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(target).constData(), 0644);
    const QString link = place.filePath(u"link.log"_s);
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_LT(rtl::OpenPrivateFile(link, O_WRONLY | O_CREAT | O_APPEND), 0);
    const QString hard = place.filePath(u"twardy.log"_s);
    // A hard link is no link to lstat: it shows a plain file of this user's. Only the count of
    // names, now 2, sets it apart.
    ASSERT_EQ(
        ::link(QFile::encodeName(target).constData(), QFile::encodeName(hard).constData()), 0);
    EXPECT_LT(rtl::OpenPrivateFile(hard, O_WRONLY | O_APPEND), 0);
    // Both refusals must come before any narrowing, or the target would now be 0600 through its
    // other name.
    EXPECT_EQ(ModeOf(target), 0644u);
    ::umask(umask);
}

} // namespace
