// Files in folders others may write: a link, a fifo or a folder where a file should be is not
// opened, written through or waited on, and a file is widened only when it has one name.
#include "platform/rtl/shared_file.h"
#include "platform/rtl/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Private = "private\n";

// Gives each test its own temporary folder with a 0600 file in it, the secret. The tests plant
// other names beside it or onto it and then check that it kept its mode and text.
class RegularFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        secret = QFile::encodeName(dir.filePath(QStringLiteral("secret")));
        QFile file(QFile::decodeName(secret));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Private);
        file.close();
        ASSERT_EQ(::chmod(secret.constData(), 0600), 0);
    }

    // Mode and content are checked apart: a widening leaves the text alone, and a write through a
    // link leaves the mode alone.
    void ExpectSecretUntouched() const
    {
        struct stat st;
        ASSERT_EQ(::stat(secret.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        QFile file(QFile::decodeName(secret));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), Private);
    }

    QTemporaryDir dir;
    // Full path in the file system's encoding, ready for the POSIX calls; QFile needs it decoded
    // again.
    QByteArray secret;
};

TEST_F(RegularFileTest, ALinkAFifoOrAFolderIsNotOpenedNorWrittenThrough)
{
    const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("shared.log")));
    // Nothing is ever made here on purpose. Opening a link to it with O_CREAT would create it,
    // which the loop checks for.
    const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("made")));
    const struct
    {
        const char *what;
        std::function<int()> plant;
        rtl::FileKind kind;
    } cases[] = {
        { "a link to a private file",
            [&] { return ::symlink(secret.constData(), name.constData()); }, rtl::FileKind::Link },
        { "a link to nothing yet", [&] { return ::symlink(missing.constData(), name.constData()); },
            rtl::FileKind::Link },
        { "a fifo", [&] { return ::mkfifo(name.constData(), 0666); }, rtl::FileKind::Special },
        { "a folder", [&] { return ::mkdir(name.constData(), 0777); }, rtl::FileKind::Folder },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.plant(), 0);
        EXPECT_EQ(rtl::KindOf(name), c.kind);
        // The fifo makes O_RDONLY matter: a plain blocking open for reading would wait for a
        // writer that never comes, and the test would hang.
        for (const int flags : { O_RDWR | O_CREAT, O_RDWR | O_APPEND | O_CREAT, O_RDONLY }) {
            EXPECT_EQ(rtl::OpenSharedFile(name, flags), -1);
            // errno belongs to the call just above; another system call put between them could
            // overwrite it.
            EXPECT_TRUE(rtl::IsNotRegular(errno)) << errno;
        }
        EXPECT_FALSE(rtl::WriteTextFile(
            QFile::decodeName(name), QStringLiteral("overwritten"), rtl::TextEncoding::Ansi));
        EXPECT_FALSE(rtl::WriteNewTextFile(
            QFile::decodeName(name), QStringLiteral("overwritten"), rtl::TextEncoding::Ansi));
        ExpectSecretUntouched();
        EXPECT_FALSE(QFile::exists(QFile::decodeName(missing)));
        // remove() takes an empty folder as well as a file, and a link without its target, so one
        // call frees the name for the next case.
        ASSERT_EQ(::remove(name.constData()), 0);
    }
    // A regular file is written as before.
    EXPECT_TRUE(rtl::WriteTextFile(
        QFile::decodeName(name), QStringLiteral("written"), rtl::TextEncoding::Ansi));
    const int fd = rtl::OpenSharedFile(name, O_RDWR | O_APPEND);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

// A file with a second name may be someone's private file under that name: its access stays.
TEST_F(RegularFileTest, AnOwnFileWithASecondNameIsNotWidened)
{
    const QByteArray other = QFile::encodeName(dir.filePath(QStringLiteral("KolmarMDF.db-wal")));
    // Now two names share one inode, so widening the access through this one would open the secret
    // too.
    ASSERT_EQ(::link(secret.constData(), other.constData()), 0);
    int fd = rtl::OpenSharedFile(other, O_RDWR);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ExpectSecretUntouched();

    // With the first name gone the link count is 1 again, and the same open may widen the file.
    ASSERT_EQ(::unlink(secret.constData()), 0);
    fd = rtl::OpenSharedFile(other, O_RDWR);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat st;
    ASSERT_EQ(::stat(other.constData(), &st), 0);
    // Asks only that the mode has changed from 0600, not what it became.
    EXPECT_NE(st.st_mode & 07777, 0600u);
}

} // namespace
