#include "funkcje/text_utils.h"

#include <gtest/gtest.h>

#include "platform/rtl/sysutils.h"

#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct NaturalCase
{
    const char16_t *a;
    const char16_t *b;
    int expected;
};

TEST(PorownajNaturalnie, OrdersDigitRunsByLengthThenValue)
{
    const NaturalCase cases[] = {
        { u"", u"", 0 },
        { u"", u"a", -1 },
        { u"a", u"", 1 },
        { u"abc", u"abc", 0 },
        { u"a1b", u"a1c", -1 },
        { u"file2", u"file10", -1 },
        { u"file10", u"file2", 1 },
        { u"9", u"10", -1 },
        { u"01", u"1", 1 },
        { u"01", u"9", 1 },
        { u"1a", u"a", -1 },
        { u"a", u"1a", 1 },
        { u"x12y3", u"x12y20", -1 },
        { u"07", u"08", -1 },
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        EXPECT_EQ(PorownajNaturalnie(a, b), c.expected)
            << a.toStdString() << " vs " << b.toStdString();
        EXPECT_EQ(MniejszyNaturalnie(a, b), c.expected < 0);
    }
}

TEST(PorownajNaturalnie, DifferingLettersFollowTheLocaleNotTheCodePoint)
{
    // In the users' locale lower case comes first and national letters sit by their base letter.
    EXPECT_EQ(PorownajNaturalnie(u"file1"_s, u"File1"_s), -1);
    EXPECT_EQ(PorownajNaturalnie(u"File1"_s, u"file1"_s), 1);
    EXPECT_EQ(PorownajNaturalnie(u"ł"_s, u"m"_s), -1);
    EXPECT_EQ(PorownajNaturalnie(u"Z"_s, u"ą"_s), 1);

    QStringList names { u"plik10"_s, u"plik2"_s, u"plik1"_s, u"łódź"_s, u"lodz"_s };
    std::sort(names.begin(), names.end(), MniejszyNaturalnie);
    EXPECT_EQ(names, (QStringList { u"lodz"_s, u"łódź"_s, u"plik1"_s, u"plik2"_s, u"plik10"_s }));
}

TEST(UsunSufiksNumeru, RemovesOnlyAnUnderscoreAndDigitsAtTheEnd)
{
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        { u"abc_12", u"abc" },
        { u"abc12", u"abc12" },
        { u"_12", u"" },
        { u"123", u"" },
        { u"abc_", u"abc_" },
        { u"", u"0" },
        { u"a_1_2", u"a_1" },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(UsunSufiksNumeru(QString::fromUtf16(in)), QString::fromUtf16(out));
}

TEST(ZamienZnakiNarodowe, ReplacesTableLettersAndKeepsTheRest)
{
    EXPECT_EQ(ZamienZnakiNarodowe(u"Łódź źrebię"_s), u"Lodz zrebie"_s);
    EXPECT_EQ(ZamienZnakiNarodowe(u"Straße Čšž ŰŐ"_s), u"Strase Csz UO"_s);
    EXPECT_EQ(ZamienZnakiNarodowe(u"100 € ~ ©"_s), u"100 € ~ ©"_s);
}

TEST(TekstyPlikow, ForbiddenCharactersAndEmptyNames)
{
    EXPECT_EQ(UsunZnakiNiedozwolone(u"a\\b/c:d*e?f\"g<h>i|j.pdf"_s), u"abcdefghij.pdf"_s);
    EXPECT_EQ(TekstLubPusty(u"---"_s), QString());
    EXPECT_EQ(TekstLubPusty(u"-a-"_s), u"-a-"_s);
    EXPECT_EQ(TekstLubPusty(u"ąę"_s), QString());
}

TEST(SciezkaWDokumentach, OnlyPathsThatStayUnderTheDocumentsFolder)
{
    const struct
    {
        const char16_t *wpis;
        bool wDokumentach;
    } cases[] = {
        { u"umowy\\2024\\umowa ż.pdf", true },
        { u"umowy/skan..pdf", true },
        { u"..plik.pdf", true },
        { u"", false },
        { u"  ", false },
        { u"\\serwer\\udzial\\a.pdf", false },
        { u"/etc/passwd", false },
        { u"C:\\Windows\\a.pdf", false },
        { u"umowy\\..\\..\\a.pdf", false },
        { u"umowy/ .. /a.pdf", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(SciezkaWDokumentach(QString::fromUtf16(c.wpis)), c.wDokumentach)
            << QString::fromUtf16(c.wpis).toStdString();
}

TEST(UsunPowtorzoneLinie, KeepsFirstOccurrencesAndEndsEachLineWithCrLf)
{
    QString text = u"a\nb\r\na\rc\n"_s;
    UsunPowtorzoneLinie(text);
    EXPECT_EQ(text, u"a\r\nb\r\nc\r\n"_s);

    QString unique = u"a\nb\nA"_s;
    UsunPowtorzoneLinie(unique);
    EXPECT_EQ(unique, u"a\nb\nA"_s);
}

TEST(FormatujZakresDat, OpenOrFarEndsShowInfinity)
{
    const QString f = u"dd-MM-yyyy"_s;
    const TDateTime from = EncodeDate(2024, 2, 5);
    EXPECT_EQ(FormatujZakresDat(f, from, EncodeDate(2024, 3, 1)), u"05-02-2024 - 01-03-2024"_s);
    EXPECT_EQ(FormatujZakresDat(f, from, TDateTime(0.0)), u"05-02-2024 - \u221E"_s);
    EXPECT_EQ(FormatujZakresDat(f, from, EncodeDate(9999, 1, 1)), u"05-02-2024 - \u221E"_s);
    EXPECT_EQ(FormatujZakresDat(f, from, EncodeDate(9998, 12, 31)), u"05-02-2024 - 31-12-9998"_s);
}

TEST(ZaokraglijDoMinuty, RoundsAndCarriesIntoHoursAndDays)
{
    const struct
    {
        TDateTime in;
        bool halfUp;
        TDateTime out;
    } cases[] = {
        { EncodeDateTime(2024, 1, 1, 10, 15, 30, 900), true,
            EncodeDateTime(2024, 1, 1, 10, 16, 0, 0) },
        { EncodeDateTime(2024, 1, 1, 10, 15, 30, 900), false,
            EncodeDateTime(2024, 1, 1, 10, 15, 0, 0) },
        { EncodeDateTime(2024, 1, 1, 10, 15, 31, 0), false,
            EncodeDateTime(2024, 1, 1, 10, 16, 0, 0) },
        { EncodeDateTime(2024, 1, 1, 10, 59, 45, 0), false,
            EncodeDateTime(2024, 1, 1, 11, 0, 0, 0) },
        { EncodeDateTime(2024, 12, 31, 23, 59, 45, 0), true,
            EncodeDateTime(2025, 1, 1, 0, 0, 0, 0) },
        { EncodeTime(0, 0, 29, 999), true, EncodeTime(0, 0, 0, 0) },
    };
    for (const auto &c : cases) {
        TDateTime t = c.in;
        ZaokraglijDoMinuty(t, c.halfUp);
        EXPECT_TRUE(SameDateTime(t, c.out))
            << FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz"_s, c.in).toStdString();
    }
}

} // namespace
