// The formula language: what the definitions and the engine write, and what does not parse.
#include "platform/crpe/formula.h"

#include "platform/crpe/crpe.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace crpe;

namespace {

// Gives formulas a fixed set of fields, parameters and formulas to read, and throws FormulaError
// for a name outside it. Most tests run a table of formula texts through eval, which parses,
// evaluates against a Rows and formats the result; the others call parse and evaluate themselves
// to look at the value or the error. The number format, the clock and the time zone belong to the
// whole process, so a test that changes them sets them back at its end.
class Rows : public FormulaContext
{
public:
    std::map<QString, Value> shared;
    // The map has the same name as the base's pointer and hides it, so the base member needs its
    // qualified name. Shared variables therefore live as long as this object.
    Rows() { FormulaContext::shared = &shared; }
    Value field(const QString &r) override
    {
        if (r == "t.kwota")
            return Value::number(1234.56);
        if (r == "t.nazwa")
            return Value::string("Kowalski");
        throw FormulaError("no field " + r);
    }
    // The same value for every field: with formula "pi" giving 3, {@pi} + Previous({t.kwota})
    // comes to 4,00.
    Value previousField(const QString &) override { return Value::number(1); }
    Value parameter(const QString &n) override
    {
        if (n == "@kto")
            return Value::string("PC1.7");
        if (n == "@data_od")
            return Value::date(toDays(2024, 3, 5), true);
        throw FormulaError("no parameter " + n);
    }
    Value formula(const QString &n) override
    {
        if (n == "pi")
            return Value::number(3);
        throw FormulaError("no formula " + n);
    }
};

QString eval(const QString &text, Rows &rows)
{
    // A number comes out with two decimals and no thousands separator: 1234.56 * 2 - 1 reads
    // 2468,12. ToText inside a formula does group, so the same field there reads 1 234,56.
    return toText(Formula::parse(text).evaluate(rows), 2, false);
}

TEST(Formula, EvaluatesTheSubset)
{
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
    // Noon on 1 July 2025; the CurrentDate case needs its year, 2025.
    rtl::hooks::setNow([] { return TDateTime(toDays(2025, 7, 1) + 0.5); });
    const struct
    {
        const char *text, *result;
    } cases[] = {
        { "'a' + \"b\" & 1", "ab1,00" },
        { "\"say \"\"hi\"\"\"", "say \"hi\"" },
        { "{?@kto} + '/' + {t.nazwa}", "PC1.7/Kowalski" },
        { "{t.kwota} * 2 - 1", "2468,12" },
        { "ToText({t.kwota})", "1 234,56" },
        { "ToText({t.kwota}, 0)", "1 235" },
        { "CStr({t.kwota}, '#')", "1235" },
        { "if {t.kwota} > 1000 and not ({t.nazwa} = 'X') then 'duzo' else 'malo'", "duzo" },
        { "if 1 = 2 or 3 <= 2 then 'a' else 'b'", "b" },
        { "'x' + chr(13) + 'y'", "x\ry" },
        { "UpperCase(Trim('  abc '))", "ABC" },
        { "Cstr(DatePart('yyyy', CurrentDate), \"#\")", "2025" },
        { "ToText(Date({?@data_od}))", "05.03.2024" },
        { "ToText({?@data_od}, 'yyyy-MM-dd')", "2024-03-05" },
        { "{@pi} + Previous({t.kwota})", "4,00" },
        { "// komentarz\n'po' // i jeszcze\n", "po" },
        { "Shared StringVar Resstrings_IDS_a := \"Ala\";\nShared StringVar Resstrings_IDS_a; "
          "Resstrings_IDS_a",
            "Ala" },
        { "Local NumberVar n := 2; n := n * 5; n", "10,00" },
        // Declared without a value: its type's empty value.
        { "NumberVar n; n := n + 1; n", "1,00" },
        { "Shared CurrencyVar c; ToText(c, 2)", "0,00" },
        { "BooleanVar b; if b then 'tak' else 'nie'", "nie" },
        { "StringVar s; s + 'x'", "x" },
        { "", "" },
    };
    for (const auto &c : cases) {
        // A new context for each case, so a Shared variable set by one formula cannot reach the
        // next.
        Rows rows;
        EXPECT_EQ(eval(QString::fromUtf8(c.text), rows), QString::fromUtf8(c.result)) << c.text;
    }
    rtl::hooks::setNow({});
    FormatSettings = saved;
}

// A report's date-times carry no zone: the hour skipped when the clocks go forward still reads as
// written. A zone letter names the local zone in force at that wall-clock time.
TEST(Formula, DateTimesAreTheWallClockWritten)
{
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Warsaw");
    // The C library takes up a changed TZ for certain only after tzset, so it is called here and
    // again once the old value is back.
    tzset();
    // Two times have no single answer by the clock alone. 02:30 on 31 March 2024 is skipped in
    // Warsaw and is named CET, the zone before the change; 02:30 on 27 October comes twice and is
    // named CEST, its first pass.
    const struct
    {
        const char *text, *result;
    } cases[] = {
        { "DatePart('h', #2024-03-31 02:30:00#)", "2,00" },
        { "DatePart('d', #2024-03-31 02:30:00#)", "31,00" },
        { "ToText(#2024-03-31 02:30:00#, 'yyyy-MM-dd HH:mm')", "2024-03-31 02:30" },
        { "ToText(#2024-10-27 02:30:00#, 'HH:mm')", "02:30" },
        { "ToText(#2024-07-15 13:45:00#, 'HH:mm:ss t')", "13:45:00 CEST" },
        { "ToText(#2024-01-15 12:00:00#, 'HH:mm t')", "12:00 CET" },
        { "ToText(#2024-03-31 01:59:00#, 'HH:mm t')", "01:59 CET" },
        { "ToText(#2024-03-31 02:30:00#, 'HH:mm t')", "02:30 CET" },
        { "ToText(#2024-03-31 03:00:00#, 'HH:mm t')", "03:00 CEST" },
        { "ToText(#2024-10-27 02:30:00#, 'HH:mm t')", "02:30 CEST" },
        { "ToText(#2024-10-27 03:00:00#, 'HH:mm t')", "03:00 CET" },
        { "ToText(#2024-07-15 13:45:00#, \"t HH 'at''t' t\")", "CEST 13 at't CEST" },
        { "ToText(CurrentDateTime, 'HH:mm t')", "06:51 CET" },
        // The 12-hour clock holds whatever stands between the hour and "AP".
        { "ToText(#2024-06-14 13:45:00#, 'h:mm t AP')", "1:45 CEST PM" },
        { "ToText(#2024-01-15 00:30:00#, 'h:mm t ap')", "12:30 CET am" },
        { "ToText(#2024-06-14 13:45:00#, \"AP t'x' hh\")", "PM CESTx 01" },
        { "ToText(#2024-06-14 13:45:00#, \"'a't h:mm A\")", "aCEST 1:45 PM" },
        { "ToText(#2024-06-14 13:45:00#, \"h 'AP' t\")", "13 AP CEST" },
    };
    // 6 * 60 + 51 is 411 of the day's 1440 minutes, so the clock stands at 06:51 on a December
    // day, when Warsaw has CET. The previous clock is kept to be put back.
    const rtl::hooks::NowFn clock = rtl::hooks::setNow(
        [] { return TDateTime(toDays(2026, 12, 16) + (6 * 60 + 51) / 1440.0); });
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    for (const auto &c : cases) {
        Rows rows;
        EXPECT_EQ(eval(QString::fromUtf8(c.text), rows), QString::fromUtf8(c.result)) << c.text;
    }
    FormatSettings = saved;
    rtl::hooks::setNow(clock);
    // A null array means TZ was not set at all, which differs from set but empty, so it is removed
    // rather than written back.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

// A formula builds no text longer than 65,534 characters, whichever way it grows one; the
// length is checked before the text is built.
TEST(Formula, BuildsNoTextPastItsBound)
{
    const QString half = '"' + QString(32767, 'a') + '"';
    const QString sharpS = '"' + QString(32768, QChar(0xdf)) + '"';
    // Pairs sit on both sides of the bound. Two halves make 2 * 32767 = 65534, and one more letter
    // is refused. ToText(1, 65532) gives "1", a separator and 65532 decimals, again 65534. The
    // mask of '.' and 2 * 32766 zeros gives the same length, and '.0' adds one too many. The
    // product of five 10000s is 10^20, past a 64-bit integer, and must be refused as a count of
    // decimals too.
    const struct
    {
        QString text;
        qsizetype length; // -1: refused
    } cases[] = {
        { half + " & " + half, 65534 },
        { half + " & " + half + " & 'b'", -1 },
        { half + " + " + half, 65534 },
        { half + " + " + half + " + 'b'", -1 },
        { "Replace(" + half + ", 'a', 'bb')", 65534 },
        { "Replace(" + half + " & 'a', 'a', 'bb')", -1 },
        { "UpperCase(" + sharpS + ")", -1 }, // each becomes "SS"
        { "UpperCase(Left(" + sharpS + ", 32767))", 65534 },
        { "ToText(1, 65532)", 65534 },
        { "ToText(1, 65533)", -1 },
        { "ToText(1, 10000 * 10000 * 10000 * 10000 * 10000)", -1 },
        { "ToText(1, '.' & Replace(Left(" + half + ", 32766), 'a', '00'))", 65534 },
        { "ToText(1, '.0' & Replace(Left(" + half + ", 32766), 'a', '00'))", -1 },
    };
    for (const auto &c : cases) {
        Rows rows;
        // The texts run to tens of thousands of characters, so the trace shows only their start.
        SCOPED_TRACE(c.text.left(60).toStdString());
        try {
            const Value v = Formula::parse(c.text).evaluate(rows);
            // A size is never -1, so a text that should have been refused fails here when it is
            // built.
            EXPECT_EQ(v.str.size(), c.length);
        } catch (const FormulaError &e) {
            EXPECT_EQ(c.length, -1) << e.text.toStdString();
            EXPECT_TRUE(e.text.contains("65534")) << e.text.toStdString();
        }
    }
}

TEST(Formula, SharedVariablesOutliveTheFormulaThatSetsThem)
{
    Rows rows;
    Formula::parse("Shared StringVar Resstrings_IDS_x := \"Kierowca \"\"A\"\"\"+chr(13)+\"B\";").evaluate(rows);
    // Needs the same rows as the line before. Declaring the variable again without a value keeps
    // what the first formula stored.
    EXPECT_EQ(eval("Shared StringVar Resstrings_IDS_x; Resstrings_IDS_x", rows), "Kierowca \"A\"\rB");
    // Answered from the parsed text, without evaluating it; a declaration alone does not count as
    // assigning.
    EXPECT_TRUE(Formula::parse("Shared StringVar a := 'x'").assignsShared());
    EXPECT_FALSE(Formula::parse("Shared StringVar a; a").assignsShared());
}

TEST(Formula, FaultsAreFormulaErrors)
{
    // Refused while parsing, before there is a context: an unknown function and a date with month
    // 13 are found this early.
    const char *unparsable[] = {"'a' + (", "if 1 then", "'open", "{?@x", "Nieznana(1)", "1 +* 2", "#2024-13-45#"};
    for (const char *t : unparsable)
        EXPECT_THROW(Formula::parse(t), FormulaError) << t;
    const char *failing[] = {"1 / 0", "'a' + 1", "{t.brak}", "{?@brak}", "nieznana", "ToNumber('x')"};
    for (const char *t : failing) {
        Rows rows;
        EXPECT_THROW(Formula::parse(t).evaluate(rows), FormulaError) << t;
    }
}

TEST(Formula, ParameterValuesByType)
{
    double d = 0;
    bool t = false;
    // Asserted, since d and t mean nothing after a failed parse. 10:30 is 10.5 of 24 hours, the
    // fraction expected below.
    ASSERT_TRUE(parseDateText("2024,3,5 10:30:00", d, t));
    EXPECT_TRUE(t);
    EXPECT_DOUBLE_EQ(d, toDays(2024, 3, 5) + 10.5 / 24);
    EXPECT_TRUE(parameterValueFits(fvNumber, "12,5"));
    // A decimal comma and a decimal point both fit, and so does a space between thousands.
    EXPECT_TRUE(parameterValueFits(fvNumber, "1 234.5"));
    EXPECT_FALSE(parameterValueFits(fvNumber, "abc"));
    EXPECT_TRUE(parameterValueFits(fvDate, "2024-03-05"));
    // Well formed, but February has no 30th day: the date must exist.
    EXPECT_FALSE(parameterValueFits(fvDateTime, "2024,02,30 00:00:00"));
    EXPECT_TRUE(parameterValueFits(fvBoolean, "1"));
    EXPECT_TRUE(parameterValueFits(fvString, "cokolwiek"));
    EXPECT_EQ(parameterValue(fvNumber, "12,5", true).num, 12.5);
    // With false as the last argument, an empty text becomes a null value, not an empty string.
    EXPECT_TRUE(parameterValue(fvString, "", false).isNull());
}

} // namespace
