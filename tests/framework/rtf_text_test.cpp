// The plain text of an RTF document as the linked-files preview shows it.
#include "framework/rtf_text.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// One row per rule of the reader. The name is a C string because it becomes part of the test's
// name, while rtf is raw bytes: the reader does the decoding, so the table must not do it first.
struct Case
{
    const char *name;
    QByteArray rtf;
    QString text;
};

const Case kCases[] = {
    { "NotRtfIsCp1250Text", "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9", u"Zażółć gęślą"_s },
    { "ParagraphsLinesAndTabs", "{\\rtf1 a\\par b\\line c\\tab d\\sect e\\page f}",
        u"a\nb\nc\td\ne\nf"_s },
    { "SourceLineEndsAreNoText", "{\\rtf1 a\r\nb\nc}", u"abc"_s },
    { "OneSpaceEndsAControlWord", "{\\rtf1 \\b  bold\\b0 x}", u" boldx"_s },
    { "EscapedBracesAndBackslash", "{\\rtf1 \\{a\\\\b\\}}", u"{a\\b}"_s },
    { "NonBreakingSpace", "{\\rtf1 a\\~b}", u"a\u00a0b"_s },
    { "OtherControlSymbolsDropped", "{\\rtf1 a\\-b\\_c}", u"abc"_s },
    { "HexBytesDecodeAsCp1250", "{\\rtf1 \\'b3\\'f3d\\'9f}", u"łódź"_s },
    { "UnicodeSkipsOneFallback", "{\\rtf1 \\u8364?2}", u"€2"_s },
    { "NegativeUnicodeWraps", "{\\rtf1 \\u-3913?}", QString(QChar(char16_t(61623))) },
    { "HexByteAsFallback", "{\\rtf1 \\u322\\'b3x}", u"łx"_s },
    { "UcCountsFallbackInItsGroup", "{\\rtf1 {\\uc2 \\u8364 ab}\\u8364?c}", u"€€c"_s },
    { "Uc0HasNoFallback", "{\\rtf1 \\uc0\\u8364 x}", u"€x"_s },
    { "TablesInfoPicturesLeftOut",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\pict 0a0b}{\\header H}"
        "{\\footer F}\\f0 body}",
        u"body"_s },
    { "IgnorableDestinationsLeftOut", "{\\rtf1 {\\*\\generator Writer;}text}", u"text"_s },
    { "BackslashAtTheEnd", "{\\rtf1 abc\\", u"abc"_s },
    { "UnbalancedClosingBraces", "{\\rtf1 a}}b}", u"ab"_s },
};

class TextOfRtf : public testing::TestWithParam<Case>
{
};

TEST_P(TextOfRtf, Reads)
{
    EXPECT_EQ(framework::textOfRtf(GetParam().rtf), GetParam().text);
}

// The name must be unique and made of letters, digits and underscores, or the framework refuses
// the suite.
INSTANTIATE_TEST_SUITE_P(Cases, TextOfRtf, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
