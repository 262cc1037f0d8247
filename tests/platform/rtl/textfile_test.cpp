#include "platform/rtl/textfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TextFile, CP1250RoundTripsPolishText)
{
    const QString text = QString::fromUtf8("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż € „cytat”");
    const QByteArray bytes = rtl::ToCP1250(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(bytes.left(3), QByteArray("\xA5\xC6\xCA"));
    EXPECT_EQ(rtl::FromCP1250(bytes), text);
}

TEST(TextFile, CharactersOutsideCP1250BecomeQuestionMarks)
{
    EXPECT_EQ(rtl::ToCP1250(QString::fromUtf8("a€日b😀c")), QByteArray("a\x80?b?c"));
    // Bytes the code page leaves undefined still come back as one character each.
    EXPECT_EQ(rtl::FromCP1250(QByteArray("\x81x")).size(), 2);
    EXPECT_EQ(rtl::ToCP1250(rtl::FromCP1250(QByteArray("\x81\x83\x88\x90\x98x"))),
              QByteArray("\x81\x83\x88\x90\x98x"));
}

// A long text (an exported list) is encoded through a table: it gives each character what a short
// text gives it, and a character beyond the basic plane still becomes one '?'.
TEST(TextFile, LongTextsEncodeAsEachCharacterAlone)
{
    QString every;
    QByteArray expected;
    for (char32_t u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const QString one{QChar(char16_t(u))};
        every += one;
        expected += rtl::ToCP1250(one);
    }
    EXPECT_EQ(rtl::ToCP1250(every), expected);
    const QString padding(5000, QLatin1Char('x'));
    EXPECT_EQ(rtl::ToCP1250(padding + QString::fromUtf8("ł😀ż")),
              padding.toLatin1() + QByteArray("\xB3?\xBF"));
}

// Encoding piece by piece, from a QString or from stored UTF-8, gives what ToCP1250 gives the
// whole text and tells whether a character was lost; bytes that are not plain UTF-8 are refused
// and leave the output as it was.
TEST(TextFile, AppendingEncodesAsToCP1250)
{
    const char *const valid[]
        = { "", "plain ascii", "Łódź Żółć ĄĘ", "a€日b😀c", "\x7F\xC2\x80\xC2\xA0", "x\xEF\xBB\xBFy",
              "\xC2\x81\xC2\x83\xC2\x88\xC2\x90\xC2\x98", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF" };
    for (const char *bytes : valid) {
        const QString text = QString::fromUtf8(bytes);
        const bool fits = rtl::ToCP1250(text).count('?') == text.count(u'?');
        std::string out = "<";
        bool lost = false;
        EXPECT_TRUE(rtl::AppendCP1250FromUtf8(bytes, out, &lost)) << bytes;
        EXPECT_EQ(out, "<" + rtl::ToCP1250(text).toStdString()) << bytes;
        EXPECT_EQ(lost, !fits) << bytes;
        out = "<";
        lost = false;
        rtl::AppendCP1250(text, out, &lost);
        EXPECT_EQ(out, "<" + rtl::ToCP1250(text).toStdString()) << bytes;
        EXPECT_EQ(lost, !fits) << bytes;
    }
    const char *const refused[] = { "\xEF\xBB\xBF"
                                    "first",
        "a\xC3", "\xC3(", "\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80", "\xFF" };
    for (const char *bytes : refused) {
        std::string out = "kept";
        EXPECT_FALSE(rtl::AppendCP1250FromUtf8(bytes, out)) << bytes;
        EXPECT_EQ(out, "kept");
    }
}

TEST(TextFile, EncodingsCarryTheirByteOrderMarks)
{
    EXPECT_EQ(rtl::EncodeText("A", rtl::TextEncoding::Utf16LE), QByteArray("\xFF\xFE" "A\0", 4));
    EXPECT_EQ(rtl::EncodeText("A", rtl::TextEncoding::Utf8), QByteArray("\xEF\xBB\xBF" "A"));
    EXPECT_EQ(rtl::EncodeText("A", rtl::TextEncoding::Utf8NoBom), QByteArray("A"));
    EXPECT_EQ(rtl::DecodeText(QByteArray("\xFE\xFF\0A", 4)), "A");
    EXPECT_EQ(rtl::ToCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
}

TEST(TextFile, WriteReplacesTheFileAtAPathWrittenWithBackslashes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "\\debug.log"; // the system writes '\'
    ASSERT_TRUE(rtl::WriteTextFile(path, "one\r\n", rtl::TextEncoding::Utf16LE));
    ASSERT_TRUE(rtl::WriteTextFile(path, "two\r\n", rtl::TextEncoding::Utf16LE));
    QString text;
    ASSERT_TRUE(rtl::ReadTextFile(dir.path() + "/debug.log", text));
    EXPECT_EQ(text, "two\r\n");
}
