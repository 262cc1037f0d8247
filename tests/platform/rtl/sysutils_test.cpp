/*
 * Pins down how dates, numbers, texts and paths are converted, mostly as tables or pairs of input
 * and expected text. Many expectations rest on the default format settings: a decimal comma, a
 * no-break space between thousands, dd.MM.yyyy dates and Polish names. Where other settings are
 * wanted, they are passed to the call, so the shared ones stay as they were for the other tests.
 * Conversions that cannot be done must raise EConvertError and not return a guess.
 */
#include "platform/rtl/language_names.h"
#include "platform/rtl/sysutils.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Month, day, minute and second have one digit and the milliseconds two, so a missing or extra
// leading zero shows: "h:m" gives 14:7, "hh:nn" gives 14:07.
const TDateTime kSample = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
const QChar nbsp(0x00A0);

} // namespace

// The same letters can mean two things: mm is the month in "yyyy-mm-dd" (03) but the minutes after
// an hour in "hh 'x' mm" (07), even with quoted text between. An am/pm mark anywhere turns the
// hour to twelve-hour form, 14 to 2, and quoted text is copied as it is.
TEST(FormatDateTime, FollowsTheOriginalFormatLetters)
{
    struct Case
    {
        const char *format;
        const char *expected;
    } cases[] = {
        {"dd-MM-yyy hh:mm:ss", "05-03-2024 14:07:09"},
        {"dd-MM-yyyy hh:nn", "05-03-2024 14:07"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        {"yy/m/d", "24.3.5"},
        {"h:m", "14:7"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"z", "45"},
        {"yyyymmdd", "20240305"},
        {"'mm' mm \"dd\"", "mm 03 dd"},
        {"hh 'x' mm", "14 x 07"},
        {"h:mm am/pm", "2:07 pm"},
        {"hh:nn A/P", "02:07 P"},
        {"ddddd", "05.03.2024"},
        {"c", "05.03.2024 14:07:09"},
        {"t", "14:07"},
        {"ddd, d mmm", "wt., 5 mar"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), kSample), QString::fromUtf8(c.expected))
            << c.format;
    EXPECT_EQ(FormatDateTime("dddd mmmm", kSample), QString::fromUtf8("wtorek marzec"));
    // At midnight "c" leaves the time out; with the sample above it shows both parts.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05.03.2024");
    // Before day zero, 1899-12-30, the whole part counts days back while the fraction still counts
    // forward: -1 gives 1899-12-29 and .25 gives 06:00, not 18:00 the day before.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", TDateTime(-1.25)), "1899-12-29 06:00");
}

TEST(FormatDateTime, ShowsDayOnlyWhenNoLetterNamesATime)
{
    // The quoted word contains a z, which outside quotes would ask for milliseconds; quoted
    // letters do not count.
    for (const char *format :
        { "dd.mm.yyyy", "d/m/yy", "ddddd", "dddd, d mmmm", "'godz.' dd", "mmmm yyyy" })
        EXPECT_TRUE(FormatShowsDayOnly(format)) << format;
    // The empty format belongs here too: it is not taken as showing the day only.
    for (const char *format :
        { "", "dd.mm.yyyy hh:nn", "c", "t", "dddddd tt", "dd am/pm", "yyyy-mm-dd z", "n" })
        EXPECT_FALSE(FormatShowsDayOnly(format)) << format;
}

// Month and day names follow the user's language; numbers and date patterns stay as they are.
TEST(FormatSettingsForLanguage, NamesMonthsAndDaysInTheUsersLanguage)
{
    // The row without a language expects the same names as Polish.
    const struct
    {
        const char *language;
        const char *january;
        const char *shortMay;
        const char *monday;
    } cases[] = {
        { "pl", "styczeń", "maj", "poniedziałek" },
        { "", "styczeń", "maj", "poniedziałek" },
        { "en", "January", "May", "Monday" },
        { "de", "Januar", "Mai", "Montag" },
    };
    for (const auto &c : cases) {
        const TFormatSettings fs = FormatSettingsForLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(fs.LongMonthNames[0], QString::fromUtf8(c.january)) << c.language;
        // Months count from 0, so 4 is May. Days also count from 0 but begin with Sunday, so 1 is
        // Monday.
        EXPECT_EQ(fs.ShortMonthNames[4], QString::fromUtf8(c.shortMay)) << c.language;
        EXPECT_EQ(fs.LongDayNames[1], QString::fromUtf8(c.monday)) << c.language;
        EXPECT_EQ(fs.ShortDateFormat, QStringLiteral("dd.MM.yyyy")) << c.language;
        EXPECT_EQ(fs.DecimalSeparator, QLatin1Char(',')) << c.language;
    }
    // Day 45292 is 1 January 2024. The settings given to the call decide the name, not the shared
    // ones.
    EXPECT_EQ(FormatDateTime(QStringLiteral("MMMM yyyy"), TDateTime(45292.0),
                  FormatSettingsForLanguage(QStringLiteral("en"))),
        QStringLiteral("January 2024"));
}

// A 0 always prints a digit and a # only when there is one: 0.5 with "#.##" gives ",5". Halves go
// away from zero, and by the decimal value: 1.005 gives 1,01 although the stored double lies just
// below it. After rounding, a zero loses its sign (-0.001 gives 0,00) and picks the third section,
// so 0.001 gives "zero".
TEST(FormatFloat, FollowsTheOriginalPlaceholders)
{
    struct Case
    {
        const char *format;
        double value;
        // A QString, unlike the format, because some results are put together with the no-break
        // space.
        QString expected;
    } cases[] = {
        {"0.00", 1.5, "1,50"},
        {"0.00", -1.5, "-1,50"},
        {"0.00", 1.005, "1,01"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 0.125, "0,13"},
        {"0.00", -0.001, "0,00"},
        {"0.00", 1234567.891, "1234567,89"},
        {"#,##0.00", 1234567.891, QString("1") + nbsp + "234" + nbsp + "567,89"},
        {"#,##0.00", 12.5, "12,50"},
        {"#,##0", -1234, QString("-1") + nbsp + "234"},
        {"0", 2.5, "3"},
        {"#.##", 0.5, ",5"},
        {"0.##", 3.0, "3"},
        {"0.0#", 3.14159, "3,14"},
        {"000", 7, "007"},
        {"0.00 'zł'", 5, QString::fromUtf8("5,00 zł")},
        {"0.00;(0.00)", -2, "(2,00)"},
        {"0.00;-0.00;'zero'", 0.001, "zero"},
        {"", 1.5, "1,5"},
    };
    // Twice over: parsed formats are kept between calls, more of them than are kept at once.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case &c : cases)
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), c.expected)
                << c.format << " " << c.value;
}

TEST(FloatToStr, GivesFifteenSignificantDigits)
{
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    // The sum is really 0.30000000000000004; fifteen digits round the tail away.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(FloatToStr(100), "100");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(0.00001), "1E-5");
    EXPECT_DOUBLE_EQ(StrToFloat(" 1,25 "), 1.25);
    // The comma is the decimal separator, so a point is an error and is not skipped or accepted in
    // its place.
    EXPECT_THROW(StrToFloat("1.25"), EConvertError);
    EXPECT_THROW(StrToFloat("abc"), EConvertError);
}

TEST(StrToInt, AcceptsDecimalAndHexAndRejectsTheRest)
{
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -42"), -42);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_THROW(StrToInt("12a"), EConvertError);
    // This is 2 to the power 32: too large for an int, it must raise and not wrap round to 0.
    EXPECT_THROW(StrToInt("4294967296"), EConvertError);
    EXPECT_EQ(StrToIntDef("", 7), 7);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
}

TEST(StrToDateTime, ReadsTheShortDateFormatsOrder)
{
    EXPECT_TRUE(SameDateTime(StrToDateTime("05.03.2024 14:07:09"),
                             EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)));
    EXPECT_TRUE(SameDateTime(StrToDateTime("5.3.2024"), EncodeDate(2024, 3, 5)));
    // A time alone leaves the day part at zero, which is what EncodeTime gives.
    EXPECT_TRUE(SameDateTime(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0)));
    // A day the month does not have is refused, not carried over into March.
    EXPECT_THROW(StrToDateTime("31.02.2024"), EConvertError);
    EXPECT_THROW(StrToDateTime("yesterday"), EConvertError);

    // A copy, so the changed pattern does not reach the other tests.
    TFormatSettings iso = FormatSettings;
    iso.ShortDateFormat = "yyyy-MM-dd";
    EXPECT_TRUE(SameDateTime(StrToDateTime("2024-03-05 08:00", iso),
                             EncodeDateTime(2024, 3, 5, 8, 0, 0, 0)));
}

TEST(Strings, TrimAndCaseFollowTheOriginal)
{
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    // Only a to z are raised here, while AnsiUpperCase raises the Polish letters too.
    EXPECT_EQ(UpperCase(QString::fromUtf8("zażółć")), QString::fromUtf8("ZAżółć"));
    EXPECT_EQ(AnsiUpperCase(QString::fromUtf8("zażółć")), QString::fromUtf8("ZAŻÓŁĆ"));
    EXPECT_TRUE(SameText("Abc", "aBC"));
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
    // Without rfReplaceAll only the first match is replaced.
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", 0), "a+b-c");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
}

TEST(Paths, SplitOnEitherSeparator)
{
    EXPECT_EQ(ExtractFilePath("/opt/km/StartKM"), "/opt/km/");
    EXPECT_EQ(ExtractFileName("dane\\Raporty\\SYS_R.rpt"), "SYS_R.rpt");
    EXPECT_EQ(ExtractFileExt("dane\\Raporty\\SYS_R.rpt"), ".rpt");
    // The dot stands in the folder's name; only the part after the last separator can hold an
    // extension.
    EXPECT_EQ(ExtractFileExt("dane.d/plik"), "");
    EXPECT_EQ(ChangeFileExt("a/b.dll", ".so"), "a/b.so");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/x/"), "/x/");
}

TEST(Paths, FileFunctionsWorkOnRealFiles)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    EXPECT_FALSE(DirectoryExists(root + "/a/b"));
    // Creates both missing levels at once, and takes backslashes as separators.
    EXPECT_TRUE(ForceDirectories(root + "\\a\\b"));
    EXPECT_TRUE(DirectoryExists(root + "/a/b"));
    const QString file = root + "/a/b/f.txt";
    EXPECT_FALSE(FileExists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(root + "\\a\\b\\f.txt"));
    // The path exists but is a folder, and that does not count as a file.
    EXPECT_FALSE(FileExists(root + "/a/b"));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
    // Deleting what is already gone reports false and does not raise.
    EXPECT_FALSE(DeleteFile(file));
}
