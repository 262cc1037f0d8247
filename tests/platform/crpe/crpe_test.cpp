// The component's object model, binding and errors on small definitions.
#include "tests/platform/crpe/crpe_fixture.h"

#include "platform/rtl/classes.h"

#include <QFileInfo>
#include <QImage>

namespace {

// The definition that the CrpeModel tests load. @kto has no default, so it needs a value before
// pages can be laid out, while @ile and @data_od bring their own. The sub-report has parameters
// and formulas different from the main report's, so a switch between the two shows in the lists.
// logo.png is named but not written by the fixture, and the export is still expected to succeed.
const char *const kSmall = R"rpt(<?xml version="1.0" encoding="UTF-8"?>
<report title="Mały raport" orientation="portrait">
  <margins left="500" right="500" top="400" bottom="400"/>
  <parameters>
    <parameter name="@kto" type="string"/>
    <parameter name="@ile" type="number" default="2"/>
    <parameter name="@data_od" type="datetime" default="2024,03,05 00:00:00"/>
  </parameters>
  <formulas>
    <formula name="opis" type="string">"Dla: " + {?@kto} + " (" + ToText({?@ile}, 0) + ")"</formula>
    <formula name="stopka" type="string">"stopka"</formula>
  </formulas>
  <section name="RH" height="400">
    <text number="0" left="0" top="0" width="5000" height="300">Nagłówek raportu</text>
    <formula name="opis" left="5000" top="0" width="5000" height="300"/>
  </section>
  <section name="PH" height="300"><text number="1" left="0" top="0" width="4000" height="240">Zażółć gęślą jaźń</text></section>
  <section name="PF" height="300">
    <formula name="stopka" left="0" top="0" width="4000" height="240"/>
    <picture number="0" file="logo.png" left="9000" top="0" width="500" height="250"/>
  </section>
  <subreport name="Pozycje">
    <parameters><parameter name="@kto" type="string"/><parameter name="@id" type="number"/></parameters>
    <formulas><formula name="x" type="string">"sub"</formula></formulas>
    <section name="D" height="240"><text number="0" left="0" top="0" width="1000" height="240">x</text></section>
  </subreport>
</report>
)rpt";

// Starts each test with the small report loaded. The component is a member of the derived class,
// so it is destroyed before the temporary folder that the base class holds.
class CrpeModel : public CrpeFixture
{
protected:
    // Runs anew for each test, so texts deleted or formulas replaced in one test do not reach the
    // next.
    void SetUp() override { crpe.SetReportName(write("ROZ_TEST.rpt", kSmall)); }
    TCrpe crpe;
};

TEST_F(CrpeModel, LoadedDefinitionShowsItsObjectsByNumberAndSection)
{
    EXPECT_EQ(crpe.ReportTitle(), QString::fromUtf8("Mały raport"));
    EXPECT_EQ(crpe.Status(), crsJobNotStarted);
    // An assertion rather than an expectation, because the lines below index into this list.
    ASSERT_EQ(crpe.TextObjects()->Count(), 2);
    EXPECT_EQ(crpe.TextObjects()->Items(1)->Section(), "PH");
    EXPECT_EQ(crpe.TextObjects()->Items(1)->Text(), QString::fromUtf8("Zażółć gęślą jaźń"));
    EXPECT_EQ(crpe.OleObjects()->Count(), 1);
    EXPECT_EQ(crpe.OleObjects()->Items(0)->Section(), "PF");
    EXPECT_EQ(crpe.SectionSize()->ByName("PH")->Height(), 300);
    // Sections count from 0 in the order of the definition: RH 0, PH 1, PF 2. Looking PH up by
    // name leaves it as the current one.
    EXPECT_EQ(crpe.SectionSize()->Index(), 1);
    // The main report's sections only; section D of the sub-report is not among them.
    EXPECT_EQ(crpe.SectionFormat()->Count(), 3);
    EXPECT_EQ(crpe.Margins()->Left(), 500);
    EXPECT_EQ(crpe.Formulas()->Names(), (QStringList{"opis", "stopka"}));
    // The field name is the form in which other formulas refer to this one, with braces and the at
    // sign.
    EXPECT_EQ(crpe.Formulas()->Items(0)->FieldName(), "{@opis}");
    // The section is the one where the formula is placed, although it is defined in the list above
    // the sections.
    EXPECT_EQ(crpe.Formulas()->Items(0)->Section(), "RH");
    // A parameter is found with or without its leading at sign. An unknown name gives -1 here,
    // where ParamByName throws.
    EXPECT_EQ(crpe.ParamFields()->IndexOf("ile"), 1);
    EXPECT_EQ(crpe.ParamFields()->IndexOf("@brak"), -1);
    // Both parameters have a default, so having one does not decide the flag: it is true for the
    // datetime and false for the number.
    EXPECT_TRUE(crpe.ParamByName("@data_od")->PassValueUnchanged());
    EXPECT_FALSE(crpe.ParamByName("@ile")->PassValueUnchanged());

    // Switching to the sub-report switches every list; back to 0 the main report again.
    EXPECT_EQ(crpe.Subreports()->Count(), 2);
    // Index 0 is the main report, which is why a single sub-report makes a count of 2.
    crpe.Subreports()->SetIndex(1);
    EXPECT_EQ(crpe.Subreports()->Item()->Name(), "Pozycje");
    EXPECT_EQ(crpe.Formulas()->Names(), (QStringList{"x"}));
    // These are @kto and @id of the sub-report; the main report has three parameters.
    EXPECT_EQ(crpe.ParamFields()->Count(), 2);
    crpe.Subreports()->SetIndex(0);
    EXPECT_EQ(crpe.Formulas()->Count(), 2);

    TCrpeTextObjectsItem *t = crpe.TextObjects()->Items(0);
    // Inserting at 0 puts the new lines before the text that was there and keeps it as the last
    // line.
    t->InsertText({"a", "b"}, 0);
    EXPECT_EQ(t->Lines(), (QStringList{"a", "b", QString::fromUtf8("Nagłówek raportu")}));
    t->DeleteText();
    EXPECT_TRUE(t->Lines().isEmpty());
}

// Follows values from the setters through formulas and layout into the text of an exported PDF.
TEST_F(CrpeModel, ValuesAndFormulasReachThePages)
{
    crpe.ParamByName("@kto")->SetCurrentValue(QString::fromUtf8("Łukasz"));
    // The value is given as text with a decimal comma and read as the number 12. The formula then
    // prints it with no decimals, so the page shows "(12)".
    crpe.ParamByName("ile")->SetCurrentValue("12,0");
    TStringList lines;
    // The line is formula source, not the text to show, so a constant needs quotes of its own
    // inside the C++ string.
    lines.Add("\"Strona stopki\"");
    crpe.FormulaByName("stopka")->SetFormula(lines);
    // Asking for the page count is what makes the component lay out the report, so the values and
    // the new formula have to be set before it.
    EXPECT_EQ(crpe.Pages()->Count(), 1);
    EXPECT_EQ(crpe.LastErrNumber(), 0);

    crpe.ExportOptions()->SetFileType(etPDF);
    crpe.ExportOptions()->SetFileName(path("r.pdf"));
    // Stops here on failure, since without the file the checks below would only repeat that there
    // is no text.
    ASSERT_TRUE(crpe.Export());
    // pdfText gives an empty text when pdftotext cannot run or fails, so a machine without that
    // program fails the checks below too.
    const QString text = pdfText(path("r.pdf"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Dla: Łukasz (12)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Zażółć gęślą jaźń")));
    EXPECT_TRUE(text.contains("Strona stopki"));
}

// Every failure is an ECrpeError with its number, also kept as the last error.
TEST_F(CrpeFixture, FailuresRaiseTheirNumbers)
{
    // brak.xml is never written. The definition itself is well formed, so it loads, and the error
    // comes when the pages need the rows.
    const QByteArray withData = R"rpt(<report title="t"><data><xml file="brak.xml"/></data>
        <section name="D" height="200"><field name="{t.a}" width="100"/></section></report>)rpt";
    // The bracket is left open. Loading does not report it; the error comes when the formula is
    // needed for a page.
    const QByteArray badFormula = R"rpt(<report title="t"><formulas><formula name="f">"a" + (</formula></formulas>
        <section name="RH" height="200"><formula name="f" width="100"/></section></report>)rpt";
    // The parameter has neither a default nor a value set by the test, yet a section shows it.
    const QByteArray noValue = R"rpt(<report title="t"><parameters><parameter name="@kto"/></parameters>
        <section name="RH" height="200"><param name="@kto" width="100"/></section></report>)rpt";
    const struct
    {
        const char *file;
        QByteArray text; // empty: the file is not written
        int error;
        // True where SetReportName itself must throw. If it returns for such a case, the
        // expectation right after it fails.
        bool atLoad;
    } cases[] = {
            {"brak.rpt", {}, crpeReportNotFound, true},
            {"zly.rpt", "<report><section name=\"D\"", crpeBadDefinition, true},
            {"sekcja.rpt", "<report><section name=\"XY\" height=\"1\"/></report>", crpeBadDefinition, true},
            {"dane.rpt", withData, crpeDataFileMissing, false},
            {"formula.rpt", badFormula, crpeFormulaError, false},
            {"parametr.rpt", noValue, crpeParameterNoValue, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.text.isEmpty())
            write(c.file, c.text);
        // A new component for each case, so the last error checked below cannot be left over from
        // the case before.
        TCrpe crpe;
        try {
            crpe.SetReportName(path(c.file));
            EXPECT_FALSE(c.atLoad);
            crpe.Pages()->Count();
            ADD_FAILURE() << "no error";
        } catch (const ECrpeError &e) {
            // Both stages end up here, because loading and layout report failure through the same
            // exception type.
            EXPECT_EQ(e.ErrNo, c.error);
            EXPECT_EQ(crpe.LastErrNumber(), c.error);
            EXPECT_FALSE(crpe.LastErrString().isEmpty());
            // The message opens with the number, so a text shown to a user or written to a log can
            // be matched to the constant.
            EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Error:%1 ").arg(c.error))) << e.Message.toStdString();
        }
    }
}

// A malformed definition is refused with the component's error; none of them may end the process
// (a preview runs in the host's own), however deep it nests or however large its numbers.
TEST_F(CrpeFixture, MalformedDefinitionsAreRefusedWithoutACrash)
{
    auto report
        = [](const QByteArray &inner) { return "<report title=\"t\">" + inner + "</report>"; };
    // Always makes an RH section 200 high. A caller spoils it through the extra attributes, or by
    // replacing the "200", which stands only once in a section without objects.
    auto section = [](const QByteArray &attributes, const QByteArray &objects = {}) {
        return "<section name=\"RH\" height=\"200\" " + attributes + ">" + objects + "</section>";
    };
    // The main report places a, and a places itself, the shortest cycle there is.
    const QByteArray subInItself
        = report(section("", "<subreport name=\"a\" width=\"100\"/>") + "<subreport name=\"a\">"
            + section("", "<subreport name=\"a\" width=\"100\"/>") + "</subreport>");
    // Here a places b and b places a, so comparing a sub-report only with its direct parent would
    // not find the cycle.
    const QByteArray subsInEachOther = report(section("", "<subreport name=\"a\" width=\"100\"/>")
        + "<subreport name=\"a\">" + section("", "<subreport name=\"b\" width=\"100\"/>")
        + "</subreport><subreport name=\"b\">"
        + section("", "<subreport name=\"a\" width=\"100\"/>") + "</subreport>");
    // f0 is placed in the section so that layout has to work it out; the formulas it refers to are
    // then reached through it.
    auto withFormulas = [&](const QByteArray &formulas) {
        return report("<formulas>" + formulas + "</formulas>"
            + section("", "<formula name=\"f0\" width=\"100\"/>"));
    };
    QByteArray chain;
    // f0 is f1 + 1, f1 is f2 + 1 and so on to f10000, which is 1. Working out f0 would go 10,001
    // formulas deep.
    for (int i = 0; i < 10000; ++i)
        chain += "<formula name=\"f" + QByteArray::number(i) + "\">{@f" + QByteArray::number(i + 1)
            + "} + 1</formula>";
    chain += "<formula name=\"f10000\">1</formula>";
    QByteArray terms = "1";
    // No brackets and no references, just 20,000 additions in a row, so a limit on bracket depth
    // alone would let it through.
    for (int i = 0; i < 20000; ++i)
        terms += " + 1";
    // Work that multiplies with every level, though no level is deep.
    QByteArray repeated
        = section("", QByteArray("<subreport name=\"s0\" width=\"100\"/>").repeated(4));
    // The main report places s0 four times and each level places the next four times, so s14 would
    // be placed 4^15 times, over a thousand million. The depth is only 15, within the 16 levels
    // allowed, so the number of placements has to be limited as well.
    for (int i = 0; i < 15; ++i)
        repeated += "<subreport name=\"s" + QByteArray::number(i) + "\">"
            + section("",
                i == 14 ? QByteArray()
                        : ("<subreport name=\"s" + QByteArray::number(i + 1) + "\" width=\"100\"/>")
                              .repeated(4))
            + "</subreport>";
    QByteArray twice;
    // f0 to f39 each use the next formula twice and f40 is 1. That is only 41 levels, but working
    // it out plainly would evaluate f40 2^40 times.
    for (int i = 0; i < 40; ++i)
        twice += "<formula name=\"f" + QByteArray::number(i) + "\">{@f" + QByteArray::number(i + 1)
            + "} + {@f" + QByteArray::number(i + 1) + "}</formula>";
    twice += "<formula name=\"f40\">1</formula>";
    // Structure and sizes are refused while loading, formulas only at layout. The sizes are picked
    // to break int arithmetic: 2147483647 plus a width of 10 overflows, INT_MIN cannot be negated,
    // and 99999999999 and 1e300 do not fit an int at all.
    const struct
    {
        const char *what;
        QByteArray text;
        int error;
        bool atLoad;
    } cases[] = {
        { "a sub-report inside itself", subInItself, crpeBadDefinition, true },
        { "two sub-reports inside each other", subsInEachOther, crpeBadDefinition, true },
        { "2,500 brackets",
            withFormulas("<formula name=\"f0\">" + QByteArray(2500, '(') + "1"
                + QByteArray(2500, ')') + "</formula>"),
            crpeFormulaError, false },
        { "2,500 negations",
            withFormulas("<formula name=\"f0\">" + QByteArray(2500, '-') + "1</formula>"),
            crpeFormulaError, false },
        { "10,000 formulas each referring to the next", withFormulas(chain), crpeFormulaError,
            false },
        { "20,000 terms", withFormulas("<formula name=\"f0\">" + terms + "</formula>"),
            crpeFormulaError, false },
        { "15 levels of sub-reports, each placing the next four times", report(repeated),
            crpeBadDefinition, true },
        { "40 formulas each referring to the next twice", withFormulas(twice), crpeFormulaError,
            false },
        { "a height near 2^31", report(section("").replace("200", "2147483000")), crpeBadDefinition,
            true },
        { "a position near 2^31",
            report(section("", "<text left=\"2147483647\" width=\"10\">x</text>")),
            crpeBadDefinition, true },
        { "a width past an int", report(section("", "<text width=\"99999999999\">x</text>")),
            crpeBadDefinition, true },
        { "a margin of INT_MIN", report("<margins bottom=\"-2147483648\"/>" + section("")),
            crpeBadDefinition, true },
        { "a font size of 1e300", report(section("", "<text width=\"10\" size=\"1e300\">x</text>")),
            crpeBadDefinition, true },
        { "a height near 2^31", report(section("").replace("200", "2147483000")), crpeBadDefinition,
            true },
        { "a position near 2^31",
            report(section("", "<text left=\"2147483647\" width=\"10\">x</text>")),
            crpeBadDefinition, true },
        { "a width past an int", report(section("", "<text width=\"99999999999\">x</text>")),
            crpeBadDefinition, true },
        { "a margin of INT_MIN", report("<margins bottom=\"-2147483648\"/>" + section("")),
            crpeBadDefinition, true },
        { "a font size of 1e300", report(section("", "<text width=\"10\" size=\"1e300\">x</text>")),
            crpeBadDefinition, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, which the new component then reads from the start.
        write("zly.rpt", c.text);
        TCrpe crpe;
        try {
            crpe.SetReportName(path("zly.rpt"));
            // Reached only when loading did not throw, so a case that has to be refused at load
            // fails here.
            EXPECT_FALSE(c.atLoad);
            crpe.Pages()->Count();
            ADD_FAILURE() << "no error";
        } catch (const ECrpeError &e) {
            EXPECT_EQ(e.ErrNo, c.error) << e.Message.toStdString();
        }
    }

    // Sub-reports side by side and one inside another are no cycle.
    write("dobry.rpt",
        report(section(
                   "", "<subreport name=\"a\" width=\"100\"/><subreport name=\"b\" width=\"100\"/>")
            + "<subreport name=\"a\">" + section("", "<subreport name=\"b\" width=\"100\"/>")
            + "</subreport><subreport name=\"b\">" + section("", "<text width=\"900\">B</text>")
            + "</subreport>"));
    // In this definition b is placed twice, by the main report and by a. A check that refused each
    // sub-report it had met before would wrongly take that for a cycle.
    TCrpe crpe;
    crpe.SetReportName(path("dobry.rpt"));
    EXPECT_EQ(crpe.Pages()->Count(), 1);

    // The largest numbers taken are laid out without overflow (UBSan watches the sums).
    QByteArray large
        = "<margins left=\"1000000\" right=\"1000000\" top=\"1000000\" bottom=\"1000000\"/>";
    // Sections, margins and objects all use a million, and the line has negative values too. A
    // text starting at 1,000,000 and 1,000,000 wide ends at 2,000,000, so sums grow well past a
    // single value while each value is still accepted.
    for (const char *name : { "RH", "PH", "PHa", "D", "RF", "PF", "PFa" })
        large += "<section name=\"" + QByteArray(name) + "\" height=\"1000000\">"
            + "<text left=\"1000000\" top=\"1000000\" width=\"1000000\" height=\"1000000\">x</text>"
            + "<line left=\"-1000000\" top=\"-1000000\" width=\"-1000000\" "
              "height=\"1000000\"/></section>";
    write("duzy.rpt", report(large));
    TCrpe largest;
    largest.SetReportName(path("duzy.rpt"));
    // Only that the layout finishes matters here; the number of pages is left open.
    EXPECT_GE(largest.Pages()->Count(), 1);
}

// The limits on what a definition may nest or multiply hold exactly where they are set: what is
// at a limit runs, one more is refused.
TEST_F(CrpeFixture, LimitsHoldAtTheirEdge)
{
    auto section = [](const QByteArray &objects) {
        return "<section name=\"RH\" height=\"200\">" + objects + "</section>";
    };
    // The text goes into the XML as it is, so it must not contain characters such as < or &. f0 is
    // placed in the section so that its value is worked out and can be searched for.
    auto formula = [&](const QByteArray &text) {
        return "<report title=\"t\"><formulas><formula name=\"f0\">" + text
            + "</formula></formulas>" + section("<formula name=\"f0\" width=\"900\"/>")
            + "</report>";
    };
    // For n = 3 with brackets this gives "(((1)))"; with "abs(" it nests three calls. The value
    // stays 1 at any depth.
    auto nested = [](int n, const char *open, const char *close) {
        return QByteArray(open).repeated(n) + "1" + QByteArray(close).repeated(n);
    };
    // f0 refers to f1 ... to f<n>, which is 1: n + 1 formula levels.
    auto chain = [&](int n) {
        QByteArray formulas;
        for (int i = 0; i < n; ++i)
            formulas += "<formula name=\"f" + QByteArray::number(i) + "\">{@f"
                + QByteArray::number(i + 1) + "}</formula>";
        formulas += "<formula name=\"f" + QByteArray::number(n) + "\">1</formula>";
        return "<report title=\"t\"><formulas>" + formulas + "</formulas>"
            + section("<formula name=\"f0\" width=\"900\"/>") + "</report>";
    };
    // Each formula refers to the next twice: 2^(n+1) - 2 references for one value, 2^n.
    auto doubling = [&](int n) {
        QByteArray formulas;
        for (int i = 0; i < n; ++i) {
            // For n = 2, f0 is f1 + f1, f1 is f2 + f2 and f2 is 1: two references from f0 and four
            // below make 6, for a value of 4.
            const QByteArray next = "{@f" + QByteArray::number(i + 1) + "}";
            formulas += "<formula name=\"f" + QByteArray::number(i) + "\">" + next + " + " + next
                + "</formula>";
        }
        formulas += "<formula name=\"f" + QByteArray::number(n) + "\">1</formula>";
        return "<report title=\"t\"><formulas>" + formulas + "</formulas>"
            + section("<formula name=\"f0\" width=\"900\"/>") + "</report>";
    };
    // Sub-reports s1 ... s<n>, each placed once inside the one before.
    auto subChain = [&](int n) {
        QByteArray x = "<report title=\"t\">" + section("<subreport name=\"s1\" width=\"100\"/>");
        // The last sub-report holds a text instead of another sub-report, which ends the chain at
        // exactly n levels.
        for (int i = 1; i <= n; ++i)
            x += "<subreport name=\"s" + QByteArray::number(i) + "\">"
                + section(i == n
                        ? "<text width=\"100\">x</text>"
                        : "<subreport name=\"s" + QByteArray::number(i + 1) + "\" width=\"100\"/>")
                + "</subreport>";
        return x + "</report>";
    };
    // Replace(Replace(...(t, "a", r)...), "a", r) n times over.
    auto replaces = [&](int n, const QByteArray &t, const QByteArray &r) {
        // Each "a" grows into the whole of r. "aa" with 32,767 letters gives 65,534 characters,
        // and "aba" gives one more because the b stays. A hundred letters replaced by a hundred,
        // three times over, go 10,000, then 1,000,000, then 100,000,000.
        QByteArray x = "\"" + t + "\"";
        // Each round wraps the expression made so far, so the innermost Replace is worked out
        // first and its result feeds the next one.
        for (int i = 0; i < n; ++i)
            x = "Replace(" + x + ", \"a\", \"" + r + "\")";
        return formula(x);
    };
    // One sub-report placed n times.
    auto subTimes = [&](int n) {
        // The sub-report contains only a text, so nesting plays no part and the case counts
        // placements alone.
        return "<report title=\"t\">" + section(QByteArray("<subreport name=\"s\"/>").repeated(n))
            + "<subreport name=\"s\">" + section("<text width=\"100\">x</text>")
            + "</subreport></report>";
    };
    // Most rows come in pairs, the last amount taken and the first refused, so moving a limit by
    // one breaks one of the two. The doubling rows are further apart, as each step doubles the
    // references: 2^16 - 2 for 15 and 2^17 - 2 for 16. The value there is searched for as "768",
    // so it does not matter what stands between the thousands.
    const struct
    {
        const char *what;
        QByteArray text;
        int error; // 0: runs
        const char *value; // what f0 shows, when it runs
    } cases[] = {
        { "200 brackets", formula(nested(200, "(", ")")), 0, "1" },
        { "201 brackets", formula(nested(201, "(", ")")), crpeFormulaError, nullptr },
        { "200 function calls", formula(nested(200, "abs(", ")")), 0, "1" },
        { "201 function calls", formula(nested(201, "abs(", ")")), crpeFormulaError, nullptr },
        { "200 minus signs", formula(QByteArray(200, '-') + "1"), 0, "1" },
        { "201 minus signs", formula(QByteArray(201, '-') + "1"), crpeFormulaError, nullptr },
        { "200 ifs", formula(QByteArray("if true then ").repeated(200) + "1"), 0, "1" },
        { "201 ifs", formula(QByteArray("if true then ").repeated(201) + "1"), crpeFormulaError,
            nullptr },
        { "500 formula levels", chain(499), 0, "1" },
        { "501 formula levels", chain(500), crpeFormulaError, nullptr },
        { "65,534 references for a value", doubling(15), 0, "768" }, // 32,768
        { "131,070 references for a value", doubling(16), crpeFormulaError, nullptr },
        { "a text of 65,534 characters", replaces(1, "aa", QByteArray(32767, 'a')), 0, nullptr },
        { "a text of 65,535 characters", replaces(1, "aba", QByteArray(32767, 'a')),
            crpeFormulaError, nullptr },
        { "a text of 100,000,000 characters",
            replaces(3, QByteArray(100, 'a'), QByteArray(100, 'a')), crpeFormulaError, nullptr },
        { "16 sub-reports inside one another", subChain(16), 0, nullptr },
        { "17 sub-reports inside one another", subChain(17), crpeBadDefinition, nullptr },
        { "a sub-report placed 1,000 times", subTimes(1000), 0, nullptr },
        { "a sub-report placed 1,001 times", subTimes(1001), crpeBadDefinition, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write("granica.rpt", c.text);
        TCrpe crpe;
        try {
            crpe.SetReportName(path("granica.rpt"));
            // Unlike the tables above, this one does not say when a refusal comes: an error from
            // loading and one from layout are caught alike.
            EXPECT_GE(crpe.Pages()->Count(), 1);
            // Reached only when nothing was thrown, so a case that expects an error number fails
            // at this point.
            EXPECT_EQ(c.error, 0) << "no error";
            // Null for refused cases and for those where finishing the layout is the whole point,
            // such as the long text and the sub-reports.
            if (c.value) {
                EXPECT_TRUE(crpe.Search(QString::fromLatin1(c.value)));
            }
        } catch (const ECrpeError &e) {
            // A case meant to run has 0 as its error, so an exception there shows up as a mismatch
            // together with its message.
            EXPECT_EQ(e.ErrNo, c.error) << e.Message.toStdString();
        }
    }
}

// A data file nested deeper than any list is read without recursion: the report runs or fails
// with the component's error, and the process goes on.
TEST_F(CrpeFixture, ADataFileNestedDeepFailsCleanly)
{
    // All the nesting sits inside the one field that the report shows, so reading the value of
    // {t.a} means passing through it.
    QByteArray deep = "<xml><row><a>";
    for (int i = 0; i < 300000; ++i)
        deep += "<b>";
    deep += "x";
    // As many closing tags as opening ones, so the file is well-formed XML and depth is the only
    // thing wrong with it.
    for (int i = 0; i < 300000; ++i)
        deep += "</b>";
    deep += "</a></row></xml>";
    write("gleboki.xml", deep);
    write("gleboki.rpt", R"rpt(<report title="t"><data><xml file="gleboki.xml"/></data>
        <section name="D" height="200"><field name="{t.a}" width="1000"/></section></report>)rpt");
    TCrpe crpe;
    // Outside the try block on purpose: the definition is sound, so an exception from loading has
    // to fail the test.
    crpe.SetReportName(path("gleboki.rpt"));
    try {
        crpe.Pages()->Count();
        ADD_FAILURE() << "no error";
    } catch (const ECrpeError &e) {
        // The same number as for a data file that does not exist: a file that cannot be used
        // counts as missing.
        EXPECT_EQ(e.ErrNo, crpeDataFileMissing) << e.Message.toStdString();
    }
}

// The definitions' folder is anyone's of the office to write: a definition reads its pictures
// and data files from there only, never a file of the user's beyond it. Inside, it reads them
// as before, a link within the folder included.
TEST_F(CrpeFixture, ADefinitionReadsPicturesAndDataFilesOnlyFromItsOwnFolder)
{
    // The temporary folder plays the part of the user's own files, and Raporty below it is the
    // definitions' folder. The same picture is saved in both, so only its place decides whether it
    // may be read.
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path("prywatny.png")));
    write("prywatne.xml", "<xml><r><a>Tajne dane</a></r></xml>");
    ASSERT_TRUE(QDir().mkpath(path("Raporty")));
    ASSERT_TRUE(red.save(path("Raporty/logo.png")));
    write("Raporty/dane.xml", "<xml><r><a>Dane raportu</a></r></xml>");
    // These two links have names inside the folder but lead out of it, so checking the name alone
    // would accept them. The third link, logo2.png, leads to a file inside and must go on working.
    ASSERT_TRUE(QFile::link(path("prywatny.png"), path("Raporty/obraz.png")));
    ASSERT_TRUE(QFile::link(path("prywatne.xml"), path("Raporty/wiersze.xml")));
    ASSERT_TRUE(QFile::link(path("Raporty/logo.png"), path("Raporty/logo2.png")));
    // A one-picture report; the name goes in exactly as given, because the error has to quote it
    // in that form.
    const auto picture = [](const QString &file) {
        return QStringLiteral("<report title=\"t\"><section name=\"RH\" height=\"300\"><picture "
                              "number=\"0\" file=\"%1\" left=\"0\" top=\"0\" width=\"300\" "
                              "height=\"300\"/></section></report>")
            .arg(file)
            .toUtf8();
    };
    // A report with one field that reads its rows from the named file: each r element is a row,
    // and {t.a} is its a element.
    const auto data = [](const QString &file) {
        return QStringLiteral("<report title=\"t\"><data table=\"t\"><xml file=\"%1\" row=\"r\"/>"
                              "</data><section name=\"D\" height=\"300\"><field number=\"0\" "
                              "name=\"{t.a}\" left=\"0\" top=\"0\" width=\"3000\" height=\"300\"/>"
                              "</section></report>")
            .arg(file)
            .toUtf8();
    };
    // The Windows-style row matters where the backslash is an ordinary character in a file name:
    // the name must still be seen as leading upwards.
    const struct
    {
        const char *name;
        QByteArray definition;
        QString file; // as the definition names it; empty: the definition is read as before
    } cases[] = {
        { "absolute picture", picture(path("prywatny.png")), path("prywatny.png") },
        { "picture up", picture("../prywatny.png"), "../prywatny.png" },
        { "picture up, Windows style", picture("..\\prywatny.png"), "..\\prywatny.png" },
        { "linked picture", picture("obraz.png"), "obraz.png" },
        { "absolute data", data(path("prywatne.xml")), path("prywatne.xml") },
        { "data up", data("../prywatne.xml"), "../prywatne.xml" },
        { "linked data", data("wiersze.xml"), "wiersze.xml" },
        { "picture inside", picture("logo.png"), {} },
        { "link inside", picture("logo2.png"), {} },
        { "data inside", data("dane.xml"), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder was made above, because opening a file for writing does not create the
        // folders on its way.
        const QString definition = write("Raporty/OBCY.rpt", c.definition);
        TCrpe crpe;
        crpe.SetReportName(definition);
        crpe.ExportOptions()->SetFileType(etPDF);
        crpe.ExportOptions()->SetFileName(path("wynik.pdf"));
        // Each case exports to the same name. Without removing the file, a PDF from an earlier
        // case would make the check that nothing was written fail.
        QFile::remove(path("wynik.pdf"));
        try {
            const bool exported = crpe.Export();
            // No exception means the file was read, which is right only for the cases inside the
            // folder. The PDF's text in the message shows what got through.
            EXPECT_TRUE(c.file.isEmpty()) << "read: " << pdfText(path("wynik.pdf")).toStdString();
            EXPECT_TRUE(exported);
        } catch (const ECrpeError &e) {
            // An exception in a case that should have been read as before ends the test, as the
            // checks below would have no file name to compare with.
            ASSERT_FALSE(c.file.isEmpty()) << e.Message.toStdString();
            EXPECT_EQ(e.ErrNo, crpeBadDefinition);
            // The number alone is shared with malformed definitions; the kind of the cause tells a
            // file outside the folder from those.
            EXPECT_EQ(e.Cause.kind, TCrpeErrorCause::OutsideFolder);
            EXPECT_EQ(e.Cause.report, QStringLiteral("OBCY.rpt"));
            // The file is named as the definition names it, not as it resolves: the linked picture
            // is reported as obraz.png, not prywatny.png.
            EXPECT_EQ(e.Cause.file, c.file);
            EXPECT_TRUE(
                e.Message.contains(QStringLiteral("OBCY.rpt")) && e.Message.contains(c.file))
                << e.Message.toStdString();
            // The refusal comes before any output is written, so no partly made PDF is left
            // behind.
            EXPECT_FALSE(QFileInfo::exists(path("wynik.pdf")));
        }
    }
}

TEST_F(CrpeModel, UnknownNamesAndBadValuesAreErrors)
{
    EXPECT_THROW(crpe.ParamByName("@nieznany"), ECrpeError);
    // The last error is set by a failed lookup as well, not only by loading and layout.
    EXPECT_EQ(crpe.LastErrNumber(), crpeNoSuchName);
    EXPECT_THROW(crpe.FormulaByName("nieznana"), ECrpeError);
    // The report has two text objects, so 7 is past the end; the index is refused when it is set.
    EXPECT_THROW(crpe.TextObjects()->SetIndex(7), ECrpeError);
    try {
        // The value is checked against the parameter's type when it is set, so the caller hears of
        // it before any layout.
        crpe.ParamByName("@data_od")->SetCurrentValue("wczoraj");
        ADD_FAILURE();
    } catch (const ECrpeError &e) {
        EXPECT_EQ(e.ErrNo, crpeBadParameterValue);
    }
    // The call is static, so it is not tied to this component: the next SetCurrentValue fails with
    // the given number although its value is good. The fixture's TearDown clears injected errors
    // that no call has used up.
    TCrpe::InjectError("SetCurrentValue", crpeNotEnoughMemory);
    try {
        crpe.ParamByName("@kto")->SetCurrentValue("x");
        ADD_FAILURE();
    } catch (const ECrpeError &e) {
        EXPECT_EQ(e.ErrNo, crpeNotEnoughMemory);
    }
    crpe.ParamByName("@kto")->SetCurrentValue("x"); // injected once only
}

} // namespace
