#include "platform/ado/filter_sort.h"
#include "platform/ado/sort_keys.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <random>

namespace {

using ado::CellType;
using ado::RowStore;

// Texts where folding and byte order could part from comparing the texts without case: Polish
// letters in both cases, ties, prefixes, the empty text, letters that fold to ASCII (Kelvin sign,
// long s), a letter whose folding is longer in UTF-8, a character beyond the BMP, an invalid byte.
const char *const kTexts[] = {
    "Łódź", "łódź", "ŁÓDŹ", "Lodz", "lodz", "Łomża", "Łowicz", "Zabrze", "Żory", "Źródła",
    "zabrze", "Ąbc", "ąbc", "Abc", "abc", "abcdefghij", "ABCDEFGHIJ", "abcdefghi", "abcdefgh",
    "Abcdefgh\xC5\x81", "", "Świdnica", "świdnica", "Sosnowiec", "\xE2\x84\xAA" "elvin", "kelvin",
    "\xC5\xBF" "s", "ss", "Stra\xC3\x9F" "e", "STRASSE", "\xC8\xBA" "x", "\xE2\xB1\xA5" "x",
    "\xF0\x9F\x98\x80 u\xC5\x9Bmiech", "\xEE\x80\x80 prywatny", "bad \xFF byte", "bad ? byte",
    "ÉCOLE", "école", "Ölberg", "ölberg", "Nowak", "NOWAK", "nowak", "Nowakowski"};

RowStore storeOf(const std::vector<const char *> &texts, bool withNullsAndNumbers)
{
    RowStore s;
    s.setColumns({{QStringLiteral("t"), QString()}, {QStringLiteral("id"), QString()}});
    int id = 0;
    for (const char *t : texts) {
        s.appendEmptyRow();
        const int r = s.rowCount() - 1;
        s.setText(0, r, QString::fromUtf8(t));
        // Duplicate ids make the second key tie too, so stability shows.
        s.setInteger(1, r, id++ / 3);
    }
    if (withNullsAndNumbers) {
        s.appendEmptyRow();
        s.setInteger(1, s.rowCount() - 1, 1);
        s.appendEmptyRow();
        s.setReal(0, s.rowCount() - 1, 2.5);
        s.setInteger(1, s.rowCount() - 1, 0);
        s.appendEmptyRow();
        s.setInteger(0, s.rowCount() - 1, 2);
    }
    return s;
}

// The order rows had when every comparison went through compareCells; all of them in stored order
// unless given.
std::vector<int> comparatorOrder(
    const RowStore &s, const std::vector<ado::SortKey> &keys, std::vector<int> rows = {})
{
    if (rows.empty()) {
        rows.resize(size_t(s.rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const ado::SortKey &k : keys) {
            const int cmp = ado::compareCells(s, k.field.column, a, b);
            if (cmp != 0)
                return k.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    return rows;
}

TEST(SortKeys, OrderTextsAsTheComparatorDoesWithTiesInLoadedOrder)
{
    std::vector<const char *> texts(std::begin(kTexts), std::end(kTexts));
    std::mt19937 random(19);
    for (int round = 0; round < 4; ++round) {
        std::vector<const char *> shuffled = texts;
        shuffled.insert(shuffled.end(), texts.begin(), texts.end()); // every text twice
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (bool mixed : {false, true}) {
            const RowStore s = storeOf(shuffled, mixed);
            for (const std::vector<ado::SortKey> &keys :
                 {std::vector<ado::SortKey>{{{0, ado::CompareAs::Text}, false}},
                  std::vector<ado::SortKey>{{{0, ado::CompareAs::Text}, true}},
                  std::vector<ado::SortKey>{{{0, ado::CompareAs::Text}, false}, {{1, ado::CompareAs::Number}, true}},
                  std::vector<ado::SortKey>{{{1, ado::CompareAs::Number}, false}, {{0, ado::CompareAs::Text}, true}}}) {
                std::vector<int> rows(size_t(s.rowCount()));
                std::iota(rows.begin(), rows.end(), 0);
                ado::sortRows(rows, s, keys);
                EXPECT_EQ(rows, comparatorOrder(s, keys)) << "round " << round << (mixed ? " mixed" : "");
            }
        }
    }
}

// Amounts with ties, signs, nulls, infinities and both zeros, some whole ones stored as integers
// (and, in one store, integers too large for a double); alone, and next to a column of a few
// whole numbers with nulls, whose ties are large; all rows in stored order, and some of them in
// an order of their own.
TEST(SortKeys, OrderNumbersAsTheComparatorDoesWithTiesInLoadedOrder)
{
    for (const bool huge : { false, true }) {
        std::mt19937 random(7);
        RowStore s;
        s.setColumns(
            { { QStringLiteral("kwota"), QString() }, { QStringLiteral("id"), QString() } });
        for (int i = 0; i < 600; ++i) {
            s.appendEmptyRow();
            const int r = s.rowCount() - 1;
            const int pick = int(random() % 20);
            if (pick == 0)
                s.setNull(0, r);
            else if (pick == 1)
                s.setReal(0, r, (random() % 2 ? 1 : -1) * std::numeric_limits<double>::infinity());
            else if (pick < 5)
                s.setInteger(0, r, int(random() % 50) - 25);
            else if (pick == 5 && huge)
                s.setInteger(0, r, (int64_t(1) << 60) + int(random() % 3));
            else if (pick == 6)
                s.setReal(0, r, random() % 2 ? -0.0 : 0.0);
            else
                s.setReal(0, r, double(int(random() % 200) - 100) / 4);
            if (random() % 17 == 0)
                s.setNull(1, r);
            else
                s.setInteger(1, r, int(random() % 5));
        }
        const auto key = [](int column, bool descending) {
            return ado::SortKey { { column, ado::CompareAs::Number }, descending };
        };
        for (const std::vector<ado::SortKey> &keys : { std::vector { key(0, false) },
                 std::vector { key(0, true) }, std::vector { key(0, false), key(1, false) },
                 std::vector { key(0, true), key(1, true) },
                 std::vector { key(1, false), key(0, true) },
                 std::vector { key(1, true), key(0, false) } }) {
            std::vector<int> rows(size_t(s.rowCount()));
            std::iota(rows.begin(), rows.end(), 0);
            ado::sortRows(rows, s, keys);
            EXPECT_EQ(rows, comparatorOrder(s, keys)) << (huge ? "huge" : "");

            std::vector<int> some;
            for (int r = 0; r < s.rowCount(); r += 1 + int(random() % 2))
                some.push_back(r);
            std::shuffle(some.begin(), some.end(), random);
            rows = some;
            ado::sortRows(rows, s, keys);
            EXPECT_EQ(rows, comparatorOrder(s, keys, some)) << (huge ? "huge, " : "") << "shuffled";
        }
    }
}

TEST(SortKeys, FoldedTextsCompareAndMatchAsQtDoesWithoutCase)
{
    for (const char *a : kTexts) {
        const QString qa = QString::fromUtf8(a);
        for (const char *b : kTexts) {
            const QString qb = QString::fromUtf8(b);
            std::string folded;
            ado::appendFolded(QByteArrayView(b), folded);
            const int expected = qa.compare(qb, Qt::CaseInsensitive);
            EXPECT_EQ(ado::compareFolded(QByteArrayView(a), folded) == 0, expected == 0) << a << " | " << b;
            using Where = ado::FoldedMatcher::Where;
            EXPECT_EQ(ado::FoldedMatcher(folded, Where::Anywhere).matches(QByteArrayView(a)),
                      qa.contains(qb, Qt::CaseInsensitive)) << a << " | " << b;
            EXPECT_EQ(ado::FoldedMatcher(folded, Where::Start).matches(QByteArrayView(a)),
                      qa.startsWith(qb, Qt::CaseInsensitive)) << a << " | " << b;
            EXPECT_EQ(ado::FoldedMatcher(folded, Where::End).matches(QByteArrayView(a)),
                      qa.endsWith(qb, Qt::CaseInsensitive)) << a << " | " << b;
            EXPECT_EQ(ado::FoldedMatcher(folded, Where::Whole).matches(QByteArrayView(a)), expected == 0)
                << a << " | " << b;
        }
    }
}

// A filter answering for every row at once (as a list filters) gives each row the answer it gets
// alone: across blocks, over nulls, numbers and texts in one column, inside and/or chains.
TEST(SortKeys, AFilterOverTheWholeColumnAnswersAsRowByRow)
{
    std::mt19937 random(7);
    std::vector<const char *> texts;
    for (int i = 0; i < 2 * RowStore::kBlockRows + 500; ++i)
        texts.push_back(kTexts[random() % std::size(kTexts)]);
    RowStore s = storeOf(texts, false);
    // Nulls, numbers and a blob among the texts, some blocks in, so a block's cells differ.
    for (int r = 3; r < s.rowCount(); r += 997) {
        if (r % 3 == 0)
            s.setNull(0, r);
        else if (r % 3 == 1)
            s.setInteger(0, r, r);
        else
            s.setReal(0, r, 2.5);
    }
    s.appendEmptyRow();
    const ado::FieldResolver resolve = [](const QString &name) -> std::optional<ado::FieldRef> {
        if (name == QLatin1String("t"))
            return ado::FieldRef { 0, ado::CompareAs::Text };
        if (name == QLatin1String("id"))
            return ado::FieldRef { 1, ado::CompareAs::Number };
        return std::nullopt;
    };
    for (const char *text :
        { "t = 'łódź'", "t <> 'ŁÓDŹ'", "t = '2.5'", "t <> ''", "t like 'ł%'", "t like '%ELVIN'",
            "t like '%ow%'", "t < 'm'", "t = 'Nowak' or id = 3", "id > 2 and t <> 'nowak'",
            "(t = 'abc' or t like 'ż%') and id < 900 or t = 'Zabrze'", "t = 'Nowak' and id < 0" }) {
        const ado::RowFilter filter(QString::fromUtf8(text), resolve);
        const std::vector<uint8_t> all = filter.matchAll(s);
        ASSERT_EQ(all.size(), size_t(s.rowCount()));
        int differing = 0;
        for (int r = 0; r < s.rowCount(); ++r)
            differing += bool(all[size_t(r)]) != filter.matches(s, r);
        EXPECT_EQ(differing, 0) << text;
    }
}

} // namespace
