/*
 * Checks how a version text is split into numbers and how a file's version data are read into a
 * TFileInfo. Outputs start with values that the inputs do not produce, which shows whether a call
 * wrote them or left them alone. Reading answers 0 when the file has version data and -1 when it
 * has none or is missing.
 */
#include "funkcje/file_version.h"

#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

TEST(RozbijNumerWydania, SplitsUpToThreeNumbersAndLeavesMissingPartsAlone)
{
    // Dots and commas both separate, and a fourth number is ignored. With two numbers the release
    // keeps its -7; a single number goes to minor and major keeps its -5.
    const struct
    {
        const char *text;
        int major, minor;
        short release;
    } cases[] = {
        { "4.5.1.9", 4, 5, 1 },
        { "10,1", 10, 1, -7 },
        { "12", -5, 12, -7 },
        { "3.0", 3, 0, -7 },
        { "", -5, -6, -7 },
        { "7,8.9", 7, 8, 9 },
    };
    for (const auto &c : cases) {
        int major = -5, minor = -6;
        short release = -7;
        RozbijNumerWydania(QString::fromLatin1(c.text), &major, &minor, &release);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.text[0] ? c.minor : -6) << c.text;
        EXPECT_EQ(release, c.release) << c.text;
    }
    int major = 0, minor = 0;
    short release = 0;
    // A part that is not a number raises an exception instead of being skipped.
    EXPECT_THROW(RozbijNumerWydania(u"10.x"_s, &major, &minor, &release), EConvertError);
}

TEST(CzytajInformacjeOPliku, ReadsTheFirstTranslationsStringsAndTheFixedVersion)
{
    TFileInfo info;
    // Cleared first, so the empty Comments below means that the file carries no such text.
    WyczyscInformacjeOPliku(&info);
    ASSERT_EQ(CzytajInformacjeOPliku(QStringLiteral(VERSIONED_FILE), &info), 0);
    EXPECT_EQ(info.InternalName, u"StartKM_rpt.exe"_s);
    EXPECT_EQ(info.CompanyName, u"Kelvo"_s);
    EXPECT_EQ(info.ProductName, u"Kolmar – raporty"_s);
    EXPECT_EQ(info.FileVersion, u"4.3.1.17"_s);
    EXPECT_EQ(info.NumerWersji, u"4.3.1.17"_s);
    EXPECT_EQ(info.Comments, QString());
    EXPECT_FALSE(info.TypPliku.isEmpty());
    EXPECT_FALSE(info.SystemDocelowy.isEmpty());
    EXPECT_FALSE(info.FlagiPliku.isEmpty());
    EXPECT_EQ(PobierzNazweWewnetrzna(QStringLiteral(VERSIONED_FILE)), u"StartKM_rpt.exe"_s);
}

TEST(CzytajInformacjeOPliku, AFileWithoutVersionDataOrNoFileLeavesTheRecordUntouched)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(u"zwykly.txt"_s);
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("bez wersji");
    // Closed so that the bytes are on disk before the file is read as plain content without
    // version data.
    f.close();
    TFileInfo info;
    // Set beforehand to show that neither failed read clears or overwrites the record.
    info.ProductName = u"bez zmian"_s;
    EXPECT_EQ(CzytajInformacjeOPliku(plain, &info), -1);
    EXPECT_EQ(CzytajInformacjeOPliku(dir.filePath(u"brak.dll"_s), &info), -1);
    EXPECT_EQ(info.ProductName, u"bez zmian"_s);
    EXPECT_EQ(PobierzNazweWewnetrzna(plain), QString());
}

} // namespace
