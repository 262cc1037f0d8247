// A list's export file written line by line: a link at its name is not written through.
#include "ramka/export_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ExportFileWriter, ALinkAtTheNameIsNotWrittenThrough)
{
    // The link and the file it points to lie in separate folders, so the test reaches the second
    // folder only through the link.
    QTemporaryDir dir, elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret.csv"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    const QString target = dir.filePath(QStringLiteral("lista.csv"));
    ASSERT_TRUE(QFile::link(secret, target));
    ramka::ExportFileWriter writer(target, rtl::TextEncoding::Utf8);
    EXPECT_FALSE(writer.open());
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are read back because an open that reports failure could still have emptied the
    // file.
    EXPECT_EQ(f.readAll(), QByteArray("private\n"));

    // QFile::remove takes away the link, not the file behind it. The same name then opens, so the
    // link alone caused the refusal.
    ASSERT_TRUE(QFile::remove(target));
    ramka::ExportFileWriter again(target, rtl::TextEncoding::Utf8);
    ASSERT_TRUE(again.open());
    again.line(QStringLiteral("a;b"));
    EXPECT_TRUE(again.commit());
    EXPECT_FALSE(QFileInfo(target).isSymLink());
}

} // namespace
