#include "platform/ado/row_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QByteArray>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace {

using ado::CellType;
using ado::RowStore;

// What a cell should hold: the class and the value of that class.
struct Expected
{
    CellType type = CellType::Null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;
};

void expectCell(const RowStore &s, int c, int r, const Expected &e)
{
    SCOPED_TRACE(testing::Message() << "column " << c << ", row " << r);
    ASSERT_EQ(s.type(c, r), e.type);
    switch (e.type) {
    case CellType::Integer:
        EXPECT_EQ(s.integer(c, r), e.integer);
        break;
    case CellType::Real:
        EXPECT_EQ(s.real(c, r), e.real);
        break;
    case CellType::Text:
    case CellType::Blob: {
        const QByteArrayView b = s.bytes(c, r);
        EXPECT_EQ(std::string(b.data(), size_t(b.size())), e.bytes);
        break;
    }
    case CellType::Null:
        EXPECT_TRUE(s.bytes(c, r).isEmpty());
        break;
    }
}

// Texts whose length prefix takes one, two and three bytes, the empty one and Polish letters.
std::string textOfRow(int r)
{
    switch (r % 11) {
    case 0: return std::string();
    case 1: return std::string(127, 'a');
    case 2: return std::string(128, 'b');
    case 3: return std::string(16384, 'c') + "Łódź";
    default: return "Żółć " + std::to_string(r);
    }
}

// Rows built by hand over several blocks and a part of one, with cells set again afterwards:
// each cell reads back as it was last set, whatever its neighbours in the block hold.
TEST(RowStore, CellsReadBackAcrossBlocksAndChangesOfClass)
{
    RowStore s;
    s.setColumns({{"tekst", "nvarchar"}, {"mieszana", QString()}, {"pusta", QString()}, {"liczba", "int"}});
    const int rows = RowStore::kBlockRows * 2 + 37;
    std::vector<std::vector<Expected>> model(4, std::vector<Expected>(size_t(rows)));
    for (int r = 0; r < rows; ++r) {
        s.appendEmptyRow();
        if (r % 7 != 3) {
            const std::string t = textOfRow(r);
            s.setText(0, r, QString::fromStdString(t));
            model[0][size_t(r)] = {CellType::Text, 0, 0, t};
        }
        // A class that changes from row to row, and a block that starts all null.
        if (r >= RowStore::kBlockRows) {
            switch (r % 3) {
            case 0:
                s.setInteger(1, r, -r);
                model[1][size_t(r)] = {CellType::Integer, -r, 0, {}};
                break;
            case 1:
                s.setReal(1, r, r + 0.25);
                model[1][size_t(r)] = {CellType::Real, 0, r + 0.25, {}};
                break;
            default:
                s.setText(1, r, QString::number(r));
                model[1][size_t(r)] = {CellType::Text, 0, 0, std::to_string(r)};
            }
        }
        s.setInteger(3, r, int64_t(r) << 33);
        model[3][size_t(r)] = {CellType::Integer, int64_t(r) << 33, 0, {}};
    }
    // Cells set again long after their rows were appended.
    for (int r : {0, 5, RowStore::kBlockRows - 1, RowStore::kBlockRows + 2, rows - 1}) {
        s.setText(3, r, QStringLiteral("było liczbą"));
        model[3][size_t(r)] = {CellType::Text, 0, 0, "było liczbą"};
        s.setNull(0, r);
        model[0][size_t(r)] = {};
        s.setText(1, r, QStringLiteral("pierwsza"));
        s.setText(1, r, QStringLiteral("druga, dłuższa"));
        model[1][size_t(r)] = {CellType::Text, 0, 0, "druga, dłuższa"};
    }

    ASSERT_EQ(s.rowCount(), rows);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < rows; ++r)
            expectCell(s, c, r, model[size_t(c)][size_t(r)]);
    EXPECT_EQ(s.firstValueType(0), CellType::Text);
    EXPECT_EQ(s.firstValueType(1), CellType::Text); // the first non-null, in the second block
    EXPECT_EQ(s.firstValueType(2), CellType::Null);
    EXPECT_EQ(s.firstValueType(3), CellType::Text);
    EXPECT_EQ(s.integer(2, 7), 0); // a column that never held a number

    s.setColumns({{"id", "int"}});
    EXPECT_EQ(s.rowCount(), 0);
    s.appendEmptyRow();
    expectCell(s, 0, 0, {});
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    return st;
}

Expected expectedOf(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return {CellType::Integer, sqlite3_column_int64(st, c), 0, {}};
    case SQLITE_FLOAT: return {CellType::Real, 0, sqlite3_column_double(st, c), {}};
    case SQLITE_TEXT: {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        return {CellType::Text, 0, 0, std::string(t, size_t(sqlite3_column_bytes(st, c)))};
    }
    case SQLITE_BLOB: {
        const auto *b = static_cast<const char *>(sqlite3_column_blob(st, c));
        return {CellType::Blob, 0, 0, std::string(b, size_t(sqlite3_column_bytes(st, c)))};
    }
    default: return {};
    }
}

// A statement's rows, every storage class in one column, as SQLite gives them; and the texts
// kept without the doubling slack of a growing buffer.
TEST(RowStore, StatementRowsAsSqliteGivesThemInLittleMoreThanTheirBytes)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const char *sql = "with recursive n(i) as (select 0 union all select i + 1 from n where i < 20000) "
                      "select i, case when i % 5 = 0 then null else 'Miasto Łódź ' || i end, i * 0.5, "
                      "case i % 5 when 0 then null when 1 then i when 2 then 'x' || i "
                      "when 3 then x'00ff10' else i / 3.0 end from n";
    RowStore s;
    sqlite3_stmt *st = prepare(db, sql);
    s.setColumns(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        s.appendRow(st);
    sqlite3_finalize(st);
    ASSERT_EQ(s.rowCount(), 20001);
    EXPECT_EQ(s.column(1).name, QStringLiteral("case when i % 5 = 0 then null else 'Miasto Łódź ' || i end"));

    size_t textBytes = 0;
    st = prepare(db, sql);
    for (int r = 0; sqlite3_step(st) == SQLITE_ROW; ++r)
        for (int c = 0; c < 4; ++c) {
            const Expected e = expectedOf(st, c);
            expectCell(s, c, r, e);
            if (c == 1)
                textBytes += e.bytes.size();
        }
    sqlite3_finalize(st);
    sqlite3_close(db);

    RowStore texts;
    texts.setColumns({{"t", "nvarchar"}});
    for (int r = 0; r < s.rowCount(); ++r) {
        texts.appendEmptyRow();
        if (s.type(1, r) == CellType::Text)
            texts.setText(0, r, s.text(1, r));
    }
    // Its bytes, a length byte and a place per cell, a class per cell where nulls mix in.
    const size_t needed = textBytes + size_t(s.rowCount()) * (1 + 4 + 1);
    EXPECT_LE(texts.heldBytes(), needed + needed / 8);
}

// Texts changed in blocks filled long before, a text larger than a slab, and the rows after them:
// every cell reads back as last set wherever its block's texts had to move.
TEST(RowStore, TextsChangedInEarlierBlocksAndLargeTextsReadBack)
{
    RowStore s;
    s.setColumns({ { "t", "nvarchar" } });
    std::vector<std::string> expected;
    for (int r = 0; r < 3 * RowStore::kBlockRows; ++r) {
        s.appendEmptyRow();
        expected.push_back("Łódź " + std::to_string(r));
        s.setText(0, r, QString::fromStdString(expected.back()));
    }
    for (int r = 5; r < s.rowCount(); r += 3) {
        expected[size_t(r)] = "Bielsko-Biała, wiersz zmieniony " + std::to_string(r * 7);
        s.setText(0, r, QString::fromStdString(expected[size_t(r)]));
    }
    expected[100] = std::string(size_t(3) << 20, 'x') + "ż";
    s.setText(0, 100, QString::fromStdString(expected[100]));
    s.appendEmptyRow();
    expected.push_back("ostatni");
    s.setText(0, s.rowCount() - 1, QStringLiteral("ostatni"));
    for (int r = 0; r < s.rowCount(); ++r) {
        const QByteArrayView b = s.bytes(0, r);
        ASSERT_EQ(std::string(b.data(), size_t(b.size())), expected[size_t(r)]) << "row " << r;
    }
}

// Numbers of every width in one block, in the order that makes it widen step by step, a block
// that holds one number throughout, and one that changes its number in the middle: each cell
// reads back as set, and a block costs the bytes its widest number needs.
TEST(RowStore, NumbersReadBackWhateverWidthTheirBlockTakes)
{
    const int64_t widening[] = { 0, 0, 5, -128, 127, -129, 32767, -32768, 32768, INT32_MIN,
        INT32_MAX, int64_t(INT32_MAX) + 1, INT64_MIN, INT64_MAX, -1 };
    RowStore s;
    s.setColumns(
        { { "rosnace", "int" }, { "stala", "int" }, { "zmiana", "int" }, { "kwota", "money" } });
    const int rows = RowStore::kBlockRows + 100;
    for (int r = 0; r < rows; ++r) {
        s.appendEmptyRow();
        s.setInteger(0, r, widening[size_t(r) % std::size(widening)]);
        s.setInteger(1, r, 0);
        s.setInteger(2, r, r < 1000 ? 7 : r % 2);
        if (r % 3 == 0)
            s.setReal(3, r, r * 0.01);
        else if (r % 3 == 1)
            s.setInteger(3, r, r);
    }
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_EQ(s.integer(0, r), widening[size_t(r) % std::size(widening)]);
        EXPECT_EQ(s.integer(1, r), 0);
        EXPECT_EQ(s.integer(2, r), r < 1000 ? 7 : r % 2);
        if (r % 3 == 0)
            EXPECT_EQ(s.real(3, r), r * 0.01);
        else if (r % 3 == 1)
            EXPECT_EQ(s.integer(3, r), r);
        else
            EXPECT_EQ(s.type(3, r), CellType::Null);
    }
    // A cell set again to a wider number widens only its own block.
    s.setInteger(2, 3, int64_t(1) << 40);
    EXPECT_EQ(s.integer(2, 3), int64_t(1) << 40);
    EXPECT_EQ(s.integer(2, 2), 7);
    EXPECT_EQ(s.integer(2, RowStore::kBlockRows + 1), 1);

    // A list's flag takes a byte a row, its constant column nothing, beside the blocks themselves.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt *st = prepare(db,
        "with recursive n(i) as (select 1 union all select i + 1 from n "
        "where i < 16384) select i % 2 as zaplacone, 0 as zaznaczono from n");
    RowStore flags;
    flags.setColumns(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        flags.appendRow(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(flags.rowCount(), 16384);
    EXPECT_EQ(flags.integer(0, 16383), 0);
    EXPECT_EQ(flags.integer(1, 16383), 0);
    EXPECT_LE(flags.heldBytes(), size_t(16384) + 1024);
}

} // namespace

namespace {

// Compares every cell of the store with the statement's rows; the count of cells that differ.
int cellsDiffering(const RowStore &s, sqlite3_stmt *st)
{
    int differing = 0;
    int r = 0;
    for (; sqlite3_step(st) == SQLITE_ROW; ++r)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const Expected e = expectedOf(st, c);
            const QByteArrayView b = s.bytes(c, r);
            const bool same = s.type(c, r) == e.type
                && (e.type == CellType::Integer ? s.integer(c, r) == e.integer
                        : e.type == CellType::Real
                        ? s.real(c, r) == e.real
                        : std::string(b.data(), size_t(b.size())) == e.bytes);
            differing += same ? 0 : 1;
        }
    sqlite3_reset(st);
    return r == s.rowCount() ? differing : -1;
}

} // namespace

// Rows of many megabytes, whose memory is faulted in ahead by a helper thread while they load:
// every cell reads back, also after the load is finished and cells are set again, after the
// store is moved, moved over another loaded one, and loaded anew.
TEST(RowStore, ManyMegabytesOfRowsReadBackAndStayEditable)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const char *sql
        = "with recursive n(i) as (select 0 union all select i + 1 from n where i < 100000) "
          "select i, 'Bielsko-Biała, ul. Żółkiewskiego ' || i, printf('%.40d', i * 7), "
          "case when i % 9 = 0 then null else i * 0.5 end from n";
    sqlite3_stmt *st = prepare(db, sql);
    const auto load = [&](RowStore &s) {
        s.setColumns(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            s.appendRow(st);
        s.finishAppending();
        sqlite3_reset(st);
    };
    RowStore s;
    load(s);
    ASSERT_EQ(s.rowCount(), 100001);
    EXPECT_EQ(cellsDiffering(s, st), 0);

    // Texts set after the load, one larger than a region, in early and late blocks.
    const std::string large = std::string(size_t(3) << 20, 'z') + "ść";
    const std::string region = std::string(size_t(2) << 20, 'r');
    s.setText(1, 3, QString::fromStdString(large));
    s.setText(2, 100000, QString::fromStdString(region));
    s.setText(1, 77777, QStringLiteral("Łódź"));
    const auto text = [](const RowStore &store, int c, int r) {
        const QByteArrayView b = store.bytes(c, r);
        return std::string(b.data(), size_t(b.size()));
    };
    EXPECT_EQ(text(s, 1, 3), large);
    EXPECT_EQ(text(s, 2, 100000), region);
    EXPECT_EQ(text(s, 1, 77777), "Łódź");
    EXPECT_EQ(text(s, 1, 77778), "Bielsko-Biała, ul. Żółkiewskiego 77778");

    RowStore moved(std::move(s));
    EXPECT_EQ(text(moved, 1, 3), large);
    RowStore other;
    load(other);
    other = std::move(moved);
    EXPECT_EQ(text(other, 2, 100000), region);
    EXPECT_EQ(text(other, 1, 99999), "Bielsko-Biała, ul. Żółkiewskiego 99999");

    // Loaded anew without finishing: the store's end stops what loads for it.
    load(other);
    EXPECT_EQ(cellsDiffering(other, st), 0);
    RowStore unfinished;
    unfinished.setColumns(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        unfinished.appendRow(st);
    sqlite3_reset(st);
    EXPECT_EQ(cellsDiffering(unfinished, st), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}
