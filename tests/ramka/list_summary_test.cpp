/*
 * Checks the sums a list shows for its columns. Some tests add up the rows of an open query and
 * format the total; others format a sum the server has already returned, or compare the statement
 * that asks the server for one. The fixture writes its values to a real table and reads them back,
 * so the column's database type decides how the total is shown.
 */
#include "ramka/list_summary.h"

#include "tests/ramka/list_fixture.h"

using namespace ramka;

namespace {

class Summary : public ListFixture
{
protected:
    // One summed column over the given SQL values, formatted as the summary row shows it.
    QString summed(const QString &type, const QStringList &values, const QString &field = "v",
                   const QString &format = "")
    {
        // The cases share one table name within a test, so the table of the case before must go
        // first.
        exec("drop table if exists s");
        exec("create table s (" + field + " " + type + ")");
        for (const QString &v : values)
            exec("insert into s values (" + v + ")");
        auto q = query("select * from s");
        const std::vector<SummaryTotal> t = sumColumns(q.get(), {field});
        return formatSummary(field, t[0].type, t[0].sum, "0", format, {"dni", "dzień"});
    }
};

// Durations are date-times counted from 1900-01-01 (day number 0 in the database).
TEST_F(Summary, SectionTextsByKindOfColumn)
{
    const double h = 1.0 / 24;
    // Fixed notation for use as an SQL literal; eight decimals of a day are steps of under a
    // millisecond, fine enough to tell 29 seconds from 30.
    auto at = [](double days) { return QString::number(days, 'f', 8); };
    const struct
    {
        const char *type;
        QStringList values;
        const char *field;
        const char *format;
        const char *text;
    } cases[] = {
            {"int", {"1", "2", "null"}, "v", "", "3"},
            {"int", {"null", "4"}, "v", "", "4"},
            {"money", {"10.005", "0.004"}, "v", "", "10,01"},
            {"money", {"1234.5"}, "v", "#,##0.000", "1\u00A0234,500"},
            {"float", {"0.5", "0.25"}, "v", "", "0,75"},
            {"datetime", {at(10 * h), at(1 + 20.5 * h)}, "v", "", "2 dni 06:30"},
            {"datetime", {at(10 * h), at(20.5 * h)}, "v", "", "1 dzień 06:30"},
            {"datetime", {at(3 * h), at(4.5 * h + 29.0 / 86400)}, "v", "", "07:30"},
            {"datetime", {at(3 * h), at(4.5 * h + 30.0 / 86400)}, "v", "", "07:31"},
            {"datetime", {at(1 + 10 * h), at(1 + 20.5 * h)}, "czas_trw", "", "3 d 06:30"},
            {"datetime", {"null", "null"}, "v", "", ""},
            {"int", {"null"}, "v", "", ""},
            {"nvarchar(10)", {"'a'", "'b'"}, "v", "", ""},
    };
    // Durations are added before they are split: 10 h and 1 day 20.5 h make 54.5 h, shown as 2
    // days 06:30. Seconds round to the nearest minute, so 07:30:29 shows 07:30 and 07:30:30 shows
    // 07:31.
    for (const auto &c : cases)
        EXPECT_EQ(summed(c.type, c.values, c.field, c.format), QString::fromUtf8(c.text))
                << c.type << " " << c.values.join(",").toStdString();
}

TEST_F(Summary, UnknownFieldRaises)
{
    exec("create table s (v int)");
    auto q = query("select * from s");
    EXPECT_THROW(sumColumns(q.get(), {"brak"}), EDatabaseError);
}

// A server-computed sum: the value itself, added to the section's text.
TEST(SummaryValue, TextsByTypeOfTheValue)
{
    const double h = 1.0 / 24;
    EXPECT_EQ(formatSummaryValue(Variant(5), "2", "", "dni"), "7");
    EXPECT_EQ(formatSummaryValue(Variant(1.25), "1,5", "0.000", "dni"), "2,750");
    // A TDateTime counts from 1899-12-30, two days before the server's day 0, so two days come
    // off: 4 days 5 h shows as 2 days 05:00.
    EXPECT_EQ(formatSummaryValue(Variant(TDateTime(2 + 5 * h)), "0", "", "dni"), "05:00");
    EXPECT_EQ(formatSummaryValue(Variant(TDateTime(4 + 5 * h)), "0", "", "dni"), "2 dni 05:00");
    EXPECT_EQ(formatSummaryValue(Variant(QStringLiteral("x")), "0", "", "dni"), "");
    EXPECT_EQ(formatSummaryValue(Variant(), "0", "", "dni"), "");
}

TEST(SummaryValue, TheSumStatementDropsTheOrderAndJoinsTheCondition)
{
    // The server cannot sum a datetime, so czas_trw goes through float and back. The brackets hold
    // a condition with an "or" in it together after the "and".
    EXPECT_EQ(summaryQuery("select a, czas_trw from t where x = 1 order by a", {"a", "czas_trw"},
                           "y = 2"),
              "select cast(sum(cast(czas_trw as float)) as datetime) as czas_trw ,sum(a) as a "
              "from t where x = 1  and (y = 2) ");
    // With no where to join, the condition becomes the where itself.
    EXPECT_EQ(summaryQuery("select a from t", {"a"}, "y = 2"), "select sum(a) as a from t where y = 2 ");
    EXPECT_EQ(summaryQuery("select a from t", {"a"}, ""), "select sum(a) as a from t");
}

} // namespace
