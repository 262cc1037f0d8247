/*
 * Reads version resources from the test program and a library through the Win32 version calls. The
 * order is fixed: ask for the size, fill a block of that size, then query the block. VerQueryValue
 * hands out pointers into the block, so the block has to stay alive while they are used;
 * stringValue copies the text into a QString before returning.
 */
#include "platform/win/version.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace {

// An empty block means that the size call gave 0 and no version data was read.
std::vector<char> versionBlock(const QString &file)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(file, &handle);
    std::vector<char> block(size);
    if (size) {
        EXPECT_TRUE(GetFileVersionInfo(file, handle, size, block.data()));
    }
    return block;
}

QString stringValue(const std::vector<char> &block, const QString &name)
{
    DWORD *translation = nullptr;
    UINT len = 0;
    if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation",
                       reinterpret_cast<void **>(&translation), &len)
        || len < 4)
        return "<no translation>";
    // The string table is named by two words of the translation, low word first, as four hex
    // digits apiece: 0x0415 and 0x04E2 give 041504e2.
    const QString path = QString::asprintf("\\StringFileInfo\\%04x%04x\\", LOWORD(*translation),
                                           HIWORD(*translation))
        + name;
    char16_t *text = nullptr;
    if (!VerQueryValue(block.data(), path, reinterpret_cast<void **>(&text), &len))
        return "<missing>";
    // len counts UTF-16 units including the terminator, so the text is one shorter.
    EXPECT_EQ(text[len - 1], 0);
    return QString::fromUtf16(text, len - 1);
}

} // namespace

TEST(VersionInfo, ReadsTheRunningProgramsOwnVersion)
{
    const auto block = versionBlock(QCoreApplication::applicationFilePath());
    ASSERT_FALSE(block.empty());
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", reinterpret_cast<void **>(&fixed), &len));
    EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half packs two numbers of 16 bits: 4.2 is 0x00040002 and 3.1 is 0x00030001, together
    // 4.2.3.1.
    EXPECT_EQ(fixed->dwFileVersionMS, (4u << 16) | 2u);
    EXPECT_EQ(fixed->dwFileVersionLS, (3u << 16) | 1u);
    EXPECT_EQ(fixed->dwProductVersionLS, (3u << 16) | 0u);

    DWORD *translation = nullptr;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation",
                              reinterpret_cast<void **>(&translation), &len));
    EXPECT_EQ(LOWORD(*translation), 0x0415);
    EXPECT_EQ(HIWORD(*translation), 0x04E2);

    EXPECT_EQ(stringValue(block, "InternalName"), "StartKM_rpt");
    EXPECT_EQ(stringValue(block, "FileVersion"), "4.2.3.1");
    EXPECT_EQ(stringValue(block, "ProductVersion"), "4.2.3.0");
    EXPECT_EQ(stringValue(block, "CompanyName"), "Test Company");
    EXPECT_EQ(stringValue(block, "LegalCopyright"), "<missing>");
}

TEST(VersionInfo, ReadsALibrarysVersionByPath)
{
    const auto block = versionBlock(KM_TESTLIB);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(stringValue(block, "InternalName"), "km_testlib");
    EXPECT_EQ(stringValue(block, "FileDescription"), "Test host library");
    EXPECT_EQ(stringValue(block, "FileVersion"), "2.5.0.7");
}

TEST(VersionInfo, AFileWithoutTheSectionHasNoVersionResource)
{
    QTemporaryDir dir;
    const QString text = dir.path() + "/plain.txt";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a binary");
    f.close();
    DWORD handle = 0;
    for (const QString &file : {text, QString(KM_RTL), dir.path() + "/missing.exe"}) {
        // Cleared for each file, so a nonzero error must come from this call and not from the file
        // before.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSize(file, &handle), 0u) << file.toStdString();
        EXPECT_NE(GetLastError(), 0u);
    }
}

// A file replaced at the same path gives its own version, not the one read before.
TEST(VersionInfo, AFileReplacedAtItsPathIsReadAnew)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/program";
    ASSERT_TRUE(QFile::copy(KM_TESTLIB, file));
    EXPECT_EQ(stringValue(versionBlock(file), "InternalName"), "km_testlib");
    // QFile::copy does not overwrite, so the old file has to go before the other program can take
    // its path.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), file));
    EXPECT_EQ(stringValue(versionBlock(file), "InternalName"), "StartKM_rpt");
}
