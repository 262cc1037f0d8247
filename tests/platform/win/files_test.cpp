/*
 * Runs CopyFile on real files in temporary folders and checks the result, the last error, the
 * bytes and the permission bits. The cases set the process umask around the call, because the
 * copy's access depends on it, and put it back afterwards. The helpers use Qt and POSIX calls
 * directly, so the checks do not lean on the code under test.
 */
#include "platform/win/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mode is set after writing and closing, so a file can be filled first and then made
// read-only. A failed ASSERT leaves this helper but not the test that called it.
void Write(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Gives 0 when stat fails, which matches none of the modes expected here.
mode_t ModeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// The copy takes what the umask gives a new file, whatever the source's mode; the bytes are
// the source's, past the size of one block.
TEST(CopyFile, TheCopyHasTheAccessOfANewFileAndTheSourcesBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    // A new file asks for 0666 and the umask clears bits from it: 0666 with 022 gives 0644. So a
    // 0755 source loses its execute bits and a 0444 source gains write access.
    const struct
    {
        mode_t source;
        mode_t umask;
        mode_t copy;
    } rows[] = { { 0600, 002, 0664 }, { 0644, 002, 0664 }, { 0755, 002, 0664 }, { 0444, 002, 0664 },
        { 0600, 022, 0644 }, { 0666, 077, 0600 } };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << std::oct << row.source << " umask " << row.umask);
        const QString from = dir.filePath(QStringLiteral("z%1").arg(n));
        const QString to = dir.filePath(QStringLiteral("c%1").arg(n++));
        Write(from, bytes, row.source);
        const mode_t before = ::umask(row.umask);
        const BOOL copied = CopyFile(from, to, TRUE);
        ::umask(before);
        ASSERT_TRUE(copied);
        EXPECT_EQ(ModeOf(to), row.copy);
        EXPECT_EQ(Read(to), bytes);
    }
}

TEST(CopyFile, ReplacesATargetUnlessToldNotToAndMakesNothingWithoutASource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.filePath(QStringLiteral("a.txt"));
    const QString to = dir.filePath(QStringLiteral("b.txt"));
    Write(from, "new", 0600);
    // The read-only target is still replaced, and ends with 0664 instead of keeping 0444.
    Write(to, "old", 0444);
    const mode_t before = ::umask(002);

    EXPECT_FALSE(CopyFile(from, to, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Read(to), "old");

    // A path in the system's own spelling, with '\'.
    EXPECT_TRUE(CopyFile(from, QDir::toNativeSeparators(to).replace(u'/', u'\\'), FALSE));
    EXPECT_EQ(Read(to), "new");
    EXPECT_EQ(ModeOf(to), 0664u);

    const QString missing = dir.filePath(QStringLiteral("brak.txt"));
    const QString target = dir.filePath(QStringLiteral("c.txt"));
    EXPECT_FALSE(CopyFile(missing, target, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(CopyFile(dir.path(), target, FALSE));
    EXPECT_FALSE(QFile::exists(target));
    ::umask(before);
}
