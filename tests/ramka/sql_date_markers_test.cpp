/*
 * Checks how date markers in SQL text turn into values and how the column they bound is exchanged
 * for another, with two tables of named cases and one single test. Results are compared as exact
 * text, so blanks and letter case count. For the markers, a lookup passed in by the caller decides
 * which parameters exist: it answers a name with a precision, or with nullopt when the marker must
 * stay as written.
 */
#include "ramka/sql_date_markers.h"

#include <gtest/gtest.h>

#include <map>

using namespace ramka;

namespace {

// TDateTime counts days from 1899-12-30 and SQL Server from 1900-01-01, so the number in the SQL
// is two lower: 45292 - 2 = 45290.
const TDateTime kFrom = EncodeDate(2024, 1, 1); // day 45292: the server counts 45290
// 0.99999 of a day is 86399.136 seconds, which falls in the last second of the day and so reads
// 23:59:59.
const TDateTime kEnd(EncodeDate(2024, 3, 15).Val + 0.99999);
// The blanks at both ends belong to the replacement: "d <= :okres_do" gets two blanks after the
// operator, and a bracket right after the marker gets one before it.
const QString kConvert = " convert(datetime,'2024-03-15 23:59:59',120) ";

struct MarkerCase
{
    const char *name;
    QString sql;
    std::map<QString, int> parameters; // name -> precision
    // Zero means a period without an end: the marker then takes a far day number instead of a
    // convert.
    TDateTime end;
    QString expected;
};

void PrintTo(const MarkerCase &c, std::ostream *os)
{
    *os << c.name;
}

class MarkerTable : public testing::TestWithParam<MarkerCase>
{
};

TEST_P(MarkerTable, ReplacesWholeMarkersOfExistingParameters)
{
    const MarkerCase &c = GetParam();
    const auto precision = [&](const QString &name) -> std::optional<int> {
        auto it = c.parameters.find(name);
        if (it == c.parameters.end())
            return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(replaceDateMarkers(c.sql, kFrom, c.end, precision), c.expected);
}

const std::map<QString, int> kPair { { "okres_od", 0 }, { "okres_do", 0 } };
// The precision shows in the open end: 16 gives 65535, the highest number two bytes hold, and 0
// gives 1000000.
const std::map<QString, int> kSmallPair { { "okres_od", 16 }, { "okres_do", 16 } };
// The middle end parameter alone has precision 16, so using one pair's precision for the others
// would show in the result.
const std::map<QString, int> kAll { { "okres_od", 0 }, { "okres_do", 0 }, { "okres_od1", 0 },
    { "okres_do1", 16 }, { "okres_od2", 0 }, { "okres_do2", 0 } };

// okres_od is also the beginning of okres_od1. Replaced as plain text, :okres_od1 would become
// 452901, so one case declares the first pair only and expects the longer markers to stay whole.
INSTANTIATE_TEST_SUITE_P(Markers, MarkerTable,
    testing::Values(
        MarkerCase { "startIsServerDayNumber", "d >= :okres_od", kPair, kEnd, "d >= 45290" },
        MarkerCase { "endIsConvertOfTheMoment", "d <= :okres_do", kPair, kEnd, "d <= " + kConvert },
        MarkerCase { "openEndOfDatetime", "d <= :okres_do", kPair, 0.0, "d <= 1000000" },
        MarkerCase { "openEndOfSmalldatetime", "d <= :okres_do", kSmallPair, 0.0, "d <= 65535" },
        MarkerCase { "everyOccurrence", "a>=:okres_od or b>=:okres_od", kPair, kEnd,
            "a>=45290 or b>=45290" },
        MarkerCase { "noParameterNoChange", "d >= :okres_od and d <= :okres_do", {}, kEnd,
            "d >= :okres_od and d <= :okres_do" },
        MarkerCase { "firstPairLeavesLongerMarkers",
            "a >= :okres_od and b >= :okres_od1 and c <= :okres_do2", kPair, kEnd,
            "a >= 45290 and b >= :okres_od1 and c <= :okres_do2" },
        MarkerCase { "allPairsEachWithItsOwnPrecision",
            "(:okres_od,:okres_do,:okres_od1,:okres_do1,:okres_od2,:okres_do2)", kAll, 0.0,
            "(45290,1000000,45290,65535,45290,1000000)" },
        MarkerCase { "markerFollowedByPunctuation", "d between :okres_od and :okres_do)", kPair,
            kEnd, "d between 45290 and " + kConvert + ")" }),
    [](const testing::TestParamInfo<MarkerCase> &info) { return std::string(info.param.name); });

TEST(Markers, ReportTheValueEachParameterTakes)
{
    // The SQL holds no marker, yet both existing parameters are reported, start before end: the
    // list follows the lookup, not the text. The end keeps its full fraction here, which the
    // convert text drops.
    std::vector<DateMarkerValue> values;
    replaceDateMarkers(
        "x", kFrom, kEnd,
        [](const QString &n) -> std::optional<int> {
            if (n == "okres_od" || n == "okres_do")
                return 0;
            return std::nullopt;
        },
        &values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].parameter, "okres_od");
    EXPECT_TRUE(values[0].isNumber);
    EXPECT_EQ(values[0].number, 45290);
    EXPECT_EQ(values[1].parameter, "okres_do");
    EXPECT_FALSE(values[1].isNumber);
    EXPECT_DOUBLE_EQ(values[1].moment.Val, kEnd.Val);
}

struct ColumnCase
{
    const char *name;
    QString sql;
    QString column;
    QString expected;
};

void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << c.name;
}

class ColumnTable : public testing::TestWithParam<ColumnCase>
{
};

TEST_P(ColumnTable, ExchangesTheBoundColumn)
{
    const ColumnCase &c = GetParam();
    EXPECT_EQ(exchangeDateColumn(c.sql, c.column), c.expected);
}

// The old column is not passed in: it is the name before ">= :okres_od" or its @ form. In
// longerNamesStay that is data, so data becomes data_zlec at both bounds, while the select list
// and the longer name stay. An upper bound alone names no column, hence noBoundNoChange.
INSTANTIATE_TEST_SUITE_P(Columns, ColumnTable,
    testing::Values(ColumnCase { "qualifiedColumn",
                        "SELECT * FROM Zlec z WHERE z.data_zlec >= :okres_od AND z.data_zlec <= "
                        ":okres_do",
                        "z.data_real",
                        "SELECT * FROM Zlec z WHERE z.data_real >= :okres_od AND z.data_real <= "
                        ":okres_do" },
        ColumnCase { "longerNamesStay",
            "select data, data_zlec from t where data >= :okres_od and data <= "
            ":okres_do and data_zlec is not null",
            "data_zlec",
            "select data, data_zlec from t where data_zlec >= :okres_od and "
            "data_zlec <= :okres_do and data_zlec is not null" },
        ColumnCase { "literalsKeepTheirText",
            "select * from t where (data >= :okres_od) and opis <> 'data Data'", "termin",
            "select * from t where (termin >= :okres_od) and opis <> 'data Data'" },
        ColumnCase { "atFormAndOtherCase", "SELECT * FROM t\nWHERE\tDATA >= @okres_od", "termin",
            "SELECT * FROM t\nWHERE\ttermin >= @okres_od" },
        ColumnCase { "selectListBeforeWhereStays",
            "select data as d from t where data >= :okres_od", "termin",
            "select data as d from t where termin >= :okres_od" },
        // Blanks between the column and ">=" do not hide the column.
        ColumnCase { "blanksBeforeTheBound",
            "select * from t where data  >= :okres_od and data <= :okres_do", "termin",
            "select * from t where termin  >= :okres_od and termin <= :okres_do" },
        ColumnCase { "noWhereNoChange", "select Data from t", "termin", "select Data from t" },
        ColumnCase { "noBoundNoChange", "select * from T where data <= :okres_do", "termin",
            "select * from T where data <= :okres_do" },
        ColumnCase { "emptyNewColumnNoChange", "select * from T where Data >= :okres_od", "",
            "select * from T where Data >= :okres_od" },
        ColumnCase { "whereInsideANameIsNotTheClause",
            "select somewhere from t where data >= :okres_od", "termin",
            "select somewhere from t where termin >= :okres_od" }),
    [](const testing::TestParamInfo<ColumnCase> &info) { return std::string(info.param.name); });

} // namespace
