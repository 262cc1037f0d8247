// Output files written whole: a link, a fifo or a folder where the file should be is not replaced
// nor written through, and the words say so.
#include "platform/crpe/file_commit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// Puts each obstacle at the target name in turn, calls crpe::saveWhole on it, and expects the
// refusal text for that path and reason, with the obstacle left in place. Each round clears the
// name for the next one. The final call finds the name free and returns an empty string, which
// means the file was written.
TEST(FileCommit, ALinkAFifoOrAFolderAtTheNameIsNotReplacedNorWrittenThrough)
{
    QTemporaryDir dir, elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret.pdf"));
    // Never created here: a write that followed the dangling link would make it appear.
    const QString missing = elsewhere.filePath(QStringLiteral("made.pdf"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    const QString target = dir.filePath(QStringLiteral("Raport.pdf"));
    const char *notAFile = "to nie jest zwykły plik: dowiązanie, folder albo plik specjalny";
    const struct
    {
        const char *what;
        std::function<bool()> plant;
        const char *why;
    } cases[] = {
        { "a link to a file", [&] { return QFile::link(secret, target); }, notAFile },
        { "a link to nothing yet", [&] { return QFile::link(missing, target); }, notAFile },
        { "a fifo", [&] { return ::mkfifo(QFile::encodeName(target).constData(), 0666) == 0; },
            notAFile },
        { "a folder", [&] { return QDir().mkdir(target); },
            "brak prawa zapisu w folderze lub do pliku" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        const QString said = crpe::saveWhole(target, "report");
        EXPECT_EQ(said, crpe::NotWrittenText(target, QString::fromUtf8(c.why)));
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("private\n"));
        EXPECT_FALSE(QFile::exists(missing));
        // Without QDir::System a fifo or a dangling link would not be listed. A single entry also
        // shows that no temporary file stays behind.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("Raport.pdf") });
        // QFile::remove takes away a link itself, not its target, but cannot remove a folder,
        // hence rmdir.
        ASSERT_TRUE(QFile::remove(target) || QDir().rmdir(target));
    }
    EXPECT_EQ(crpe::saveWhole(target, "report"), QString());
}

} // namespace
