/*
 * Runs ADO dataset components against a small table in a test database and checks what they
 * report: field types, cursor moves, searches, bookmarks, events, filters, sorts and bound
 * parameters. The fixture builds the table and hands its connection to a shared query; a test
 * opens SQL through it, then changes the filter, sort or position and compares the ids of the rows
 * still visible, in order. The two parameterized suites feed filter and sort texts through that
 * same path. The last tests use no connection at all: they build a dataset from field definitions
 * and append rows by hand.
 */
#include "ado_fixture.h"

#include "platform/ado/db.h"
#include "platform/rtl/sysutils.h"

#include <QStringList>
#include <vector>

namespace {

// Gives each test the same four rows in towar and a closed query already bound to the connection.
// Expected ids throughout the tests refer to these rows, so a change to the inserted data shifts
// many results.
class DataSetTest : public AdoFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since exec and connection are used right after it.
        AdoFixture::SetUp();
        exec("create table towar (id int primary key, nazwa nvarchar(50), kwota money, "
             "data datetime, aktywny bit, guid uniqueidentifier, waga float)");
        // The rows are picked for edge cases: 'Beta' and 'beta' differ only in case, row 3 has no
        // date and a quote in its name, row 2 has a null waga while row 4 has a real 0, and kwota
        // 0.3333 uses four decimals.
        exec("insert into towar values "
             "(1, 'Beta', 12.5, convert(datetime, '2024-03-05 14:07:09', 120), 1, "
             "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 1.25),"
             "(2, 'alfa', 3, convert(datetime, '2024-01-01', 120), 0, null, null),"
             "(3, 'Gamma O''Neil', 100, null, 1, null, 2.5),"
             "(4, 'beta', 0.3333, convert(datetime, '1999-12-31', 120), 0, null, 0)");
        query.SetConnection(connection.get());
    }

    // Closes first, so a test can call it repeatedly with new SQL. A filter or sort set beforehand
    // stays on the query and applies to the rows it loads.
    void open(const QString &sql)
    {
        query.Close();
        query.SQL()->SetText(sql);
        query.Open();
    }

    // The ids of the visible rows in order, walking with First/Next.
    QList<int> ids()
    {
        QList<int> out;
        // Starts from First, so the earlier position does not matter, but the walk moves the
        // cursor: afterwards Eof is true and the last visible row is current.
        for (query.First(); !query.Eof(); query.Next())
            out << query.FieldByName("id")->AsInteger();
        return out;
    }

    TADOQuery query;
};

TEST_F(DataSetTest, FieldsTakeTheirTypeFromTheDeclaredColumns)
{
    // The last two columns are expressions with no declared type, so theirs must come from the
    // value: 12.5 * 2 is expected as a float and the joined text as a wide string.
    open("select t.*, kwota * 2 as podwojna, nazwa || '!' as okrzyk from towar t order by id");
    ASSERT_EQ(query.FieldCount(), 9);
    const std::vector<TFieldType> expected = {ftInteger, ftWideString, ftBCD, ftDateTime, ftBoolean,
                                              ftGuid, ftFloat, ftFloat, ftWideString};
    for (int i = 0; i < query.FieldCount(); ++i)
        EXPECT_EQ(query.Fields()->Fields(i)->DataType(), expected[size_t(i)]) << i;
    EXPECT_NE(dynamic_cast<TNumericField *>(query.FieldByName("kwota")), nullptr);
    EXPECT_NE(dynamic_cast<TGuidField *>(query.FieldByName("guid")), nullptr);

    // The stored day number is the server's: the field gives it back as TDateTime.
    EXPECT_EQ(query.FieldByName("data")->AsDateTime(), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_EQ(query.FieldByName("kwota")->AsCurrency(), Currency(12.5));
    // A money column keeps its currency type inside the Variant too, not just through AsCurrency.
    EXPECT_EQ(query.FieldByName("kwota")->Value().VarType(), varCurrency);
    EXPECT_TRUE(query.FieldByName("aktywny")->AsBoolean());
    EXPECT_EQ(query.FieldByName("aktywny")->AsString(), "True");
    EXPECT_EQ(query.FieldByName("guid")->AsString(), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(query.FieldByName("podwojna")->AsFloat(), 25.0);
    EXPECT_EQ(query.FieldByName("nazwa")->AsString(), "Beta");

    // Row 2 has null guid and waga. The typed getters turn null into an empty string or 0.0, so
    // only IsNull, on the field or its value, tells null from a stored zero.
    query.Next();
    EXPECT_TRUE(query.FieldByName("guid")->IsNull());
    EXPECT_EQ(query.FieldByName("guid")->AsString(), "");
    EXPECT_EQ(query.FieldByName("waga")->AsFloat(), 0.0);
    EXPECT_TRUE(query.FieldByName("waga")->Value().IsNull());
    // Two lookups for two needs: FieldByName throws on an unknown name, while FindField returns a
    // null pointer the caller must test.
    EXPECT_THROW(query.FieldByName("brak"), EDatabaseError);
    EXPECT_EQ(query.FindField("brak"), nullptr);
}

TEST_F(DataSetTest, PersistentFieldsDecideTypeAndFormat)
{
    // An expression column has no declared type: the declared field makes it a date.
    auto *id = new TIntegerField(&query);
    id->SetFieldName("id");
    id->SetDataSet(&query);
    auto *dzien = new TDateTimeField(&query);
    dzien->SetFieldName("dzien");
    dzien->SetDisplayFormat("yyyy-mm-dd");
    dzien->SetDataSet(&query);
    auto *kwota = new TBCDField(&query);
    kwota->SetFieldName("kwota");
    kwota->SetDisplayFormat("0.00");
    kwota->SetDisplayLabel("Kwota brutto");
    kwota->SetVisible(false);
    kwota->SetDataSet(&query);
    // With id = 1 the aggregate runs over one row, so dzien must hold exactly that row's date and
    // time.
    open("select id, max(data) as dzien, kwota from towar where id = 1");
    ASSERT_EQ(query.FieldCount(), 3);
    // Open binds the column to the field object declared above instead of creating another, so
    // pointers taken before opening stay usable.
    EXPECT_EQ(query.FieldByName("dzien"), dzien);
    EXPECT_EQ(dzien->AsDateTime(), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    // The format shapes only the shown text: the value still carries 14:07:09, as the line before
    // checks.
    EXPECT_EQ(dzien->DisplayText(), "2024-03-05");
    // The point in "0.00" marks the decimal place; the text is written with a decimal comma and
    // padded to two digits.
    EXPECT_EQ(kwota->DisplayText(), "12,50");
    EXPECT_EQ(kwota->DisplayLabel(), "Kwota brutto");
    EXPECT_FALSE(kwota->Visible());
    // Being invisible does not remove the field from the list or shift its index.
    EXPECT_EQ(query.Fields()->Fields(2), kwota);

    query.Close();
    // A declared field whose column is absent from the result makes Open fail, and the failure
    // must leave the query closed rather than half open.
    auto *missing = new TIntegerField(&query);
    missing->SetFieldName("nie_ma");
    missing->SetDataSet(&query);
    query.SQL()->SetText("select id from towar");
    EXPECT_THROW(query.Open(), EDatabaseError);
    EXPECT_FALSE(query.Active());
}

TEST_F(DataSetTest, AFieldsTextHandlerGetsTheFormattedText)
{
    auto *kwota = new TBCDField(&query);
    kwota->SetFieldName("kwota");
    kwota->SetDisplayFormat("0.00");
    kwota->SetDataSet(&query);
    // The handler receives the already formatted text by reference and edits it in place: 12.5
    // becomes "12,50" through the format, then "[12,50]" here.
    kwota->OnGetText = [](TField *, QString &tekst, bool wyswietlany) {
        if (wyswietlany)
            tekst = "[" + tekst + "]";
    };
    open("select kwota from towar where id = 1");
    EXPECT_EQ(kwota->DisplayText(), "[12,50]");
    // Text takes the handler's display path as well, brackets included. AsString skips both format
    // and handler and gives the plain "12,5".
    EXPECT_EQ(kwota->Text(), "[12,50]");
    EXPECT_EQ(kwota->AsString(), "12,5");
}

TEST_F(DataSetTest, WideValuesKeepTheirValueOrAreRefusedByName)
{
    exec("create table szeroka (id int, duza int, data datetime, kwota money)");
    // Row 1 fits every type. Rows 2 and 3 hold dates and amounts too large in either direction:
    // Currency is a 64-bit count of ten-thousandths, so it ends near 9.22e14, below both 1e20 and
    // 1e15.
    exec("insert into szeroka values (1, 5000000000, 45354, 12.5),"
         " (2, -5000000000, 1e300, 1e20), (3, 7.5e18, -1e12, -1e15)");
    open("select * from szeroka order by id");
    // The field type follows the declared int column even though the value needs more than 32
    // bits. AsString and AsLargeInt give it whole, whereas AsInteger must throw, because cutting
    // 5000000000 to 32 bits would yield 705032704.
    EXPECT_EQ(query.FieldByName("duza")->DataType(), ftInteger);
    EXPECT_EQ(query.FieldByName("duza")->AsString(), "5000000000");
    EXPECT_EQ(query.FieldByName("duza")->AsLargeInt(), 5000000000LL);
    EXPECT_THROW(query.FieldByName("duza")->AsInteger(), vcl::Exception) << "no silent wrap";
    query.Next();
    EXPECT_EQ(query.FieldByName("duza")->AsLargeInt(), -5000000000LL);
    for (const char *pole : {"data", "kwota"}) {
        try {
            query.FieldByName(pole)->AsString();
            // Reached only when the read did not throw, so a value that slips through fails the
            // test.
            ADD_FAILURE() << pole << " read";
        } catch (const EDatabaseError &e) {
            // The message has to start with the field's name, so that a user can tell which column
            // holds the bad value.
            EXPECT_TRUE(e.Message.startsWith(QString::fromLatin1(pole) + ": ")) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains("out of") && e.Message.contains("range")) << e.Message.toStdString();
        }
    }
    query.Next();
    // 7.5e18 is written as a real number but lies under the 64-bit limit of about 9.22e18, so it
    // reads back exactly.
    EXPECT_EQ(query.FieldByName("duza")->AsLargeInt(), 7500000000000000000LL);
    // The typed getters refuse negative values beyond the range just as AsString refused the
    // positive ones.
    EXPECT_THROW(query.FieldByName("data")->AsDateTime(), EDatabaseError);
    EXPECT_THROW(query.FieldByName("kwota")->AsCurrency(), EDatabaseError);
}

TEST_F(DataSetTest, NavigatesWithEofBofRecNoAndCount)
{
    // A fresh open stands on the first row with Bof set, and RecNo counts from 1.
    open("select id from towar order by id");
    EXPECT_EQ(query.RecordCount(), 4);
    EXPECT_TRUE(query.Bof());
    EXPECT_FALSE(query.Eof());
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4}));
    // Stepping past the end sets Eof but keeps row 4 current, so its fields stay readable. Prior
    // then goes to row 3, not back to row 4, and clears Eof.
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 4);
    query.Prior();
    EXPECT_EQ(query.RecNo(), 3);
    EXPECT_FALSE(query.Eof());
    // Last sets Eof at once, without a further Next.
    query.Last();
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.RecNo(), 4);
    // MoveBy returns the rows really moved, with their sign: from row 4 only three steps back are
    // possible, so -10 gives -3 and sets Bof.
    EXPECT_EQ(query.MoveBy(-10), -3);
    EXPECT_TRUE(query.Bof());

    // With no rows both ends are true at once, RecNo is -1, and reading a field gives null instead
    // of throwing.
    open("select id from towar where id > 100");
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_TRUE(query.Eof() && query.Bof());
    EXPECT_EQ(query.RecNo(), -1);
    EXPECT_TRUE(query.FieldByName("id")->IsNull());
}

TEST_F(DataSetTest, LocatesByIntegerTextAndGuid)
{
    open("select * from towar order by id");
    // Starting on the last row shows that Locate also finds rows behind the cursor.
    query.Last();
    EXPECT_TRUE(query.Locate("id", 2));
    EXPECT_EQ(query.FieldByName("nazwa")->AsString(), "alfa");
    EXPECT_FALSE(query.Locate("id", 99));
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 2) << "a failed Locate stays on its row";

    // Text matches by exact case unless told otherwise. With loCaseInsensitive both rows 1 and 4
    // match, and row 1 is found although the cursor stood on row 2, so the search begins at the
    // top.
    EXPECT_FALSE(query.Locate("nazwa", "BETA"));
    EXPECT_TRUE(query.Locate("nazwa", "BETA", loCaseInsensitive));
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 1);
    EXPECT_TRUE(query.Locate("nazwa", "Gam", loPartialKey));
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 3);
    // A guid is matched by value: the lower-case text finds the row that reads back in upper case.
    EXPECT_TRUE(query.Locate("guid", "{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 1);
    // Several fields are joined by semicolons and take one value each in the same order; all must
    // match, so row 1 fails on both case and aktywny.
    EXPECT_TRUE(query.Locate("nazwa;aktywny", std::vector<Variant>{"beta", false}));
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 4);
    // Null finds a stored null, row 2, and does not treat the 0 in row 4 as one.
    EXPECT_TRUE(query.Locate("waga", Null()));
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 2);
}

TEST_F(DataSetTest, BookmarksSurviveSortAndFilter)
{
    open("select * from towar order by id");
    query.Locate("id", 3);
    // The bookmark names the row, not its position: row 3 moves to the top of the descending sort
    // and is still found there.
    const TBookmark mark = query.GetBookmark();
    query.SetSort("nazwa DESC");
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 3) << "sorting keeps the current row";
    query.First();
    query.GotoBookmark(mark);
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 3);
    EXPECT_EQ(query.RecNo(), 1);

    query.SetFilter("id <> 3");
    query.SetFiltered(true);
    // A bookmark to a row hidden by the filter is invalid only while hidden, and going to it
    // throws. Check BookmarkValid first when a filter may be on.
    EXPECT_FALSE(query.BookmarkValid(mark));
    EXPECT_THROW(query.GotoBookmark(mark), EDatabaseError);
    query.SetFiltered(false);
    EXPECT_TRUE(query.BookmarkValid(mark));

    // The comma operator moves to the last row before the bookmark is taken. That row is id 2,
    // loaded before id 3 but sorted after it, so the negative result shows that bookmarks compare
    // in the current sort order.
    const TBookmark last = (query.Last(), query.GetBookmark());
    EXPECT_LT(query.CompareBookmarks(mark, last), 0);
    EXPECT_EQ(query.CompareBookmarks(mark, mark), 0);

    query.Close();
    query.Open();
    EXPECT_FALSE(query.BookmarkValid(mark)) << "a bookmark belongs to the rows it was taken on";
}

TEST_F(DataSetTest, EventsAndCountedDisableControls)
{
    QStringList seen;
    query.BeforeOpen = [&](TDataSet *) { seen << "BeforeOpen"; };
    // Recording the count shows that the rows are already loaded when AfterOpen runs.
    query.AfterOpen = [&](TDataSet *ds) { seen << "AfterOpen:" + QString::number(ds->RecordCount()); };
    query.AfterScroll = [&](TDataSet *ds) { seen << "AfterScroll:" + ds->FieldByName("id")->AsString(); };
    query.BeforeClose = [&](TDataSet *) { seen << "BeforeClose"; };
    QStringList linkEvents;
    query.AddDataLink([&](TDataEvent e) { linkEvents << QString::number(int(e)); });

    // open calls Close first, yet no BeforeClose is recorded at the start, because the query was
    // not open.
    open("select id from towar order by id");
    query.Next();
    query.DisableControls();
    // Disabling is counted, so two calls need two EnableControls; the Next after the first of them
    // is still silent for the links. AfterScroll is not held back and fires for every move.
    query.DisableControls();
    query.Next();
    query.EnableControls();
    query.Next();
    query.EnableControls();
    query.Close();
    EXPECT_EQ(seen, (QStringList{"BeforeOpen", "AfterOpen:4", "AfterScroll:1", "AfterScroll:2",
                                 "AfterScroll:3", "AfterScroll:4", "BeforeClose"}));
    // Controls hear nothing while disabled, and a whole change once enabled again.
    EXPECT_EQ(linkEvents, (QStringList{QString::number(deDataSetChange), QString::number(deDataSetScroll),
                                       QString::number(deDataSetChange), QString::number(deDataSetChange)}));
}

// A derived dataset's own row test, as bookmark filtering uses it, works with Filter and Sort.
class EvenRows : public TADOQuery
{
public:
    // The switch alone is followed by refilter, which rebuilds the visible rows with the test on
    // or off.
    void onlyEven(bool on)
    {
        setRowTest(on);
        refilter();
    }

protected:
    // Reads column 0 of the loaded row directly, without moving the cursor. The SQL must therefore
    // select an integer first, as the test below does.
    bool acceptsRow(int row) const override { return Rows().integer(0, row) % 2 == 0; }
};

TEST_F(DataSetTest, ADerivedRowTestNarrowsTheVisibleRows)
{
    EvenRows ds;
    ds.SetConnection(connection.get());
    ds.SQL()->SetText("select id from towar");
    ds.Open();
    ds.SetSort("id DESC");
    // Rows 4 and 2 remain, in the descending order set before. The text filter is then combined
    // with the row test, leaving only 2, and dropping the row test brings back 3 and 1.
    ds.onlyEven(true);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 4);
    ds.SetFilter("id < 4");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.onlyEven(false);
    EXPECT_EQ(ds.RecordCount(), 3);
}

// One filter text with the ids it must leave visible, in loaded order.
struct FilterCase
{
    const char *filter;
    QList<int> ids;
};

// GoogleTest finds this by argument type, so it must stay in the struct's namespace. It makes a
// failing case show its filter text.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.filter;
}

class Filter : public DataSetTest, public testing::WithParamInterface<FilterCase>
{};

TEST_P(Filter, ShowsTheMatchingRowsWithoutQueryingAgain)
{
    open("select * from towar order by id");
    // Logging starts after the open, so the log is empty here and any statement sent by the
    // filtering would appear in it.
    connection->SetStatementLogging(true);
    query.SetFilter(QString::fromUtf8(GetParam().filter));
    query.SetFiltered(true);
    EXPECT_EQ(ids(), GetParam().ids);
    EXPECT_EQ(query.RecordCount(), GetParam().ids.size());
    EXPECT_TRUE(connection->StatementLog().isEmpty());
}

// Equality and like ignore case, so 'beta' gives rows 1 and 4. A null satisfies no comparison: row
// 2 is missing from the waga case and row 3 from the date case. A quoted number compares as a
// number, so kwota <= '3' leaves out 12.5. Both % and * are wildcards, square brackets enclose a
// field name, and a blank filter shows every row.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Filter,
    testing::Values(FilterCase{"id = 2", {2}}, FilterCase{"id=2", {2}},
                    FilterCase{"nazwa ='beta'", {1, 4}}, FilterCase{"id <> 2", {1, 3, 4}},
                    FilterCase{"kwota > 3", {1, 3}}, FilterCase{"kwota >= 3", {1, 2, 3}},
                    FilterCase{"kwota < 3", {4}}, FilterCase{"kwota <= '3'", {2, 4}},
                    FilterCase{"nazwa like 'B%'", {1, 4}}, FilterCase{"nazwa like '*ta'", {1, 4}},
                    FilterCase{"nazwa like '%mm%'", {3}}, FilterCase{"nazwa like 'alfa'", {2}},
                    FilterCase{"nazwa = 'Gamma O''Neil'", {3}},
                    FilterCase{"(nazwa like '%a%'  or id=3) and aktywny = 1", {1, 3}},
                    FilterCase{"id < 0 and id > 0", {}},
                    FilterCase{"waga > 1 or waga = 0", {1, 3, 4}},
                    FilterCase{"data >= '2024-01-01' and data < '2024-03-05'", {2}},
                    FilterCase{"[nazwa] = 'alfa' or (id = 4)", {2, 4}}, FilterCase{"  ", {1, 2, 3, 4}}));

TEST_F(DataSetTest, FilterRejectsWhatItDoesNotKnowAndKeepsTheOldOne)
{
    open("select * from towar order by id");
    query.SetFilter("id = 2");
    query.SetFiltered(true);
    // Covers an inner wildcard, an unknown field, incomplete or unclosed text, unsupported
    // operators and a word compared with an amount.
    for (const char *bad : {"nazwa like 'a%b'", "brak = 1", "id = ", "id == 2", "(id = 1",
                            "nazwa = 'x", "id in (1,2)", "id = 1 xor id = 2", "kwota = 'dużo'"}) {
        EXPECT_THROW(query.SetFilter(QString::fromUtf8(bad)), EDatabaseError) << bad;
        // A text that fails must leave no trace: the old filter is still reported and still in
        // force on the rows.
        EXPECT_EQ(query.Filter(), "id = 2") << bad;
        EXPECT_EQ(ids(), (QList<int>{2})) << bad;
    }
}

TEST_F(DataSetTest, LikeFilterReadsBracketedWildcardsAsThemselves)
{
    // These names contain the wildcard and bracket characters themselves; '5000' is there to be
    // caught by an open % but not by an escaped one.
    exec("insert into towar (id, nazwa) values (5, '50%'), (6, '50% rabatu'), (7, 'a*b'), "
         "(8, '[x]'), (9, '[[x]'), (10, '5000')");
    open("select * from towar where id >= 5 order by id");
    // A character in square brackets stands for itself: '50[%]%' means the text 50% followed by
    // anything, so rows 5 and 6 match and 5000 does not. '[[]' is a literal opening bracket, so
    // '[[][[]%' finds names starting with two of them.
    const std::pair<const char *, QList<int>> cases[] = {
        { "nazwa like '50[%]'", { 5 } },
        { "nazwa like '50[%]%'", { 5, 6 } },
        { "nazwa like '%[%]'", { 5 } },
        { "nazwa like '%[*]%'", { 7 } },
        { "nazwa like 'a[*]b'", { 7 } },
        { "nazwa like '[[]x]'", { 8 } },
        { "nazwa like '[[][[]%'", { 9 } },
        { "nazwa like '[x]'", { 8 } }, // a bracket that escapes nothing is itself
        { "nazwa like '50%'", { 5, 6, 10 } },
    };
    for (const auto &[filter, expected] : cases) {
        query.SetFilter(QString::fromUtf8(filter));
        query.SetFiltered(true);
        EXPECT_EQ(ids(), expected) << filter;
    }
    // An escaped wildcard in the middle is a character, not a wildcard.
    EXPECT_NO_THROW(query.SetFilter("nazwa like 'a[%]b'"));
    EXPECT_THROW(query.SetFilter("nazwa like 'a%b'"), EDatabaseError);
}

TEST_F(DataSetTest, FilterNestingIsBoundedWhileLongChainsStillWork)
{
    open("select * from towar order by id");
    query.SetFiltered(true);
    // Far beyond the limit, so the parser must stop with an error of its own instead of recursing
    // until the stack runs out.
    const int deep = 50000;
    const QString nested = QString(deep, u'(') + "id = 2" + QString(deep, u')');
    try {
        query.SetFilter(nested);
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message.contains("nested more than 64 deep")) << e.Message.right(80).toStdString();
    }
    // Exactly 64 levels are still accepted, which fixes the limit as inclusive.
    query.SetFilter(QString(64, u'(') + "id = 2" + QString(64, u')'));
    EXPECT_EQ(ids(), (QList<int>{2}));

    QStringList chain;
    // Odd positions ask for id 3 and even ones for id 100. Joined by "or" this finds row 3, joined
    // by "and" nothing, since no id is both. A chain of 100000 terms must not count as nesting.
    for (int i = 0; i < 100000; ++i)
        chain << QString("id = %1").arg(i % 2 ? 3 : 100);
    query.SetFilter(chain.join(" or "));
    EXPECT_EQ(ids(), (QList<int>{3}));
    query.SetFilter(chain.join(" and "));
    EXPECT_EQ(ids(), (QList<int>{}));
}

// One sort text with the full list of ids in the order it must give.
struct SortCase
{
    const char *sort;
    QList<int> ids;
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.sort;
}

class Sort : public DataSetTest, public testing::WithParamInterface<SortCase>
{};

TEST_P(Sort, OrdersTheLoadedRows)
{
    // Loads the rows in descending order, so that the result of a sort differs from the start and
    // the empty sort can be seen to give 4, 3, 2, 1 back.
    open("select * from towar order by id desc");
    query.SetSort(QString::fromUtf8(GetParam().sort));
    EXPECT_EQ(ids(), GetParam().ids);
}

// Names compare without case, so Beta and beta tie and id decides between them. Nulls come first
// ascending and last descending, as data and waga show. DESC applies only to the field it follows:
// in "aktywny,[id] DESC" the false rows still lead.
INSTANTIATE_TEST_SUITE_P(Texts, Sort,
                         testing::Values(SortCase{"nazwa ASC,id  ASC", {2, 1, 4, 3}},
                                         SortCase{"nazwa DESC,id  DESC", {3, 4, 1, 2}},
                                         SortCase{"kwota", {4, 2, 1, 3}},
                                         SortCase{"waga DESC", {3, 1, 4, 2}},
                                         SortCase{"data ASC, id", {3, 4, 2, 1}},
                                         SortCase{"aktywny,[id] DESC", {4, 2, 3, 1}},
                                         SortCase{"", {4, 3, 2, 1}}));

TEST_F(DataSetTest, SortRejectsUnknownFieldsAndDirections)
{
    open("select * from towar");
    EXPECT_THROW(query.SetSort("brak ASC"), EDatabaseError);
    EXPECT_THROW(query.SetSort("nazwa UP"), EDatabaseError);
    EXPECT_THROW(query.SetSort("nazwa,,id"), EDatabaseError);
    // None of the rejected texts, not even one whose first field is valid, may be stored.
    EXPECT_EQ(query.Sort(), "");
}

TEST_F(DataSetTest, SortAndFilterTogetherAndAcrossReopen)
{
    // Sort and filter are set while the query is closed and take effect once the rows are loaded.
    query.SetSort("nazwa DESC");
    query.SetFilter("kwota < 50");
    query.SetFiltered(true);
    open("select * from towar");
    // The tie between Beta and beta stays 1, 4 even in a descending sort: the direction does not
    // reverse equal rows.
    EXPECT_EQ(ids(), (QList<int>{1, 4, 2})) << "equal keys keep the loaded order";
    query.SetFiltered(false);
    EXPECT_EQ(ids(), (QList<int>{3, 1, 4, 2}));
}

TEST_F(DataSetTest, FiltersOnASortedListKeepItsOrder)
{
    // Adds names with Polish letters in different cases, to check that case is ignored beyond
    // plain ASCII.
    exec("insert into towar (id, nazwa, kwota) values (5, 'Łódź', 1), (6, 'łódź', 2), "
         "(7, 'Lodz', 3), (8, 'Żory', 4), (9, 'Zabrze', 5), (10, 'ŁÓDŹ', 6)");
    open("select * from towar order by id desc");
    query.SetSort("nazwa ASC,id  ASC");
    const QList<int> sorted = ids();
    // Names starting with Ł and Ż come after Zabrze here, not beside L and Z; the three spellings
    // of Łódź tie and fall back to id.
    EXPECT_EQ(sorted, (QList<int>{2, 1, 4, 3, 7, 9, 5, 6, 10, 8}));
    query.SetFiltered(true);
    for (const auto &[filter, kept] : std::vector<std::pair<const char *, QList<int>>>{
             {"nazwa <> 'łÓdŹ'", {2, 1, 4, 3, 7, 9, 8}},
             {"nazwa = 'ŁÓDŹ' or id < 3", {2, 1, 5, 6, 10}},
             {"nazwa like '%ÓD%'", {5, 6, 10}},
             {"kwota > 3", {1, 3, 9, 10, 8}}}) {
        query.SetFilter(QString::fromUtf8(filter));
        EXPECT_EQ(ids(), kept) << filter;
        query.SetSort("nazwa ASC,id  ASC"); // the same order again, as each filtering asks
        EXPECT_EQ(ids(), kept) << filter;
    }
    // Sorting while filtered must order the hidden rows too: once the filter is off, the whole
    // list appears in the new order without another SetSort.
    query.SetSort("nazwa DESC,id  DESC");
    EXPECT_EQ(ids(), (QList<int>{8, 10, 9, 3, 1}));
    query.SetFiltered(false);
    EXPECT_EQ(ids(), (QList<int>{8, 10, 6, 5, 9, 7, 3, 4, 1, 2}));
}

TEST_F(DataSetTest, QueryParametersBindByNameUnlessParamCheckIsOff)
{
    // Only :prog becomes a parameter; the colon inside the quoted text is left as data. Rows 1 and
    // 3 exceed the bound 5.
    query.SQL()->SetText("select id from towar\nwhere kwota > :prog and nazwa <> ':nie'\n");
    ASSERT_EQ(query.Parameters()->Count(), 1);
    query.Parameters()->ParamByName("prog")->SetValue(5);
    query.Open();
    EXPECT_EQ(query.RecordCount(), 2);
    // Changing a line closes the query and keeps the value of a parameter that stays.
    query.SQL()->SetStrings(1, "where kwota > :prog and data < :dzien");
    EXPECT_FALSE(query.Active());
    query.Parameters()->ParamByName("dzien")->SetValue(EncodeDate(2024, 2, 1));
    query.Open();
    // With prog still 5, the two rows dated before February, 2 and 4, are too cheap. Lowering it
    // to 0.1 lets both in, while row 3 stays out for its null date.
    EXPECT_EQ(ids(), (QList<int>{}));
    query.Close();
    query.Parameters()->ParamByName("prog")->SetValue(0.1);
    query.Open();
    EXPECT_EQ(ids(), (QList<int>{2, 4}));

    TADOQuery raw;
    raw.SetConnection(connection.get());
    // Switched off before the text is set, so the text is not searched for parameters.
    raw.SetParamCheck(false);
    raw.SQL()->SetText("select nazwa from towar where nazwa = 'a:b'");
    EXPECT_EQ(raw.Parameters()->Count(), 0);
    raw.Open();
    EXPECT_TRUE(raw.IsEmpty());
}

TEST_F(DataSetTest, ExecSqlReportsRowsAffected)
{
    query.SQL()->SetText("update towar set aktywny = 1 where aktywny = 0");
    // Rows 2 and 4 have aktywny = 0. The return value and RowsAffected agree.
    EXPECT_EQ(query.ExecSQL(), 2);
    EXPECT_EQ(query.RowsAffected(), 2);
    query.SQL()->SetText("update towar set aktywny = 0 where id = 1; delete from towar where id > 2");
    // The count is the sum over the statements: one row updated and rows 3 and 4 deleted.
    EXPECT_EQ(query.ExecSQL(), 3) << "a text of several statements runs them all";
}

TEST(InMemoryDataSet, RowsAppendedByFieldReadBackAsAQueryGivesThem)
{
    TADODataSet ds;
    ds.SetName("Lista");
    ds.FieldDefs()->Add("id", ftInteger);
    ds.FieldDefs()->Add("nazwa", ftWideString, 50);
    ds.FieldDefs()->Add("kwota", ftBCD);
    ds.FieldDefs()->Add("data", ftDateTime);
    ds.FieldDefs()->Add("aktywny", ftBoolean);
    ds.FieldDefs()->Add("guid", ftGuid);
    int otwarcia = 0;
    ds.AfterOpen = [&](TDataSet *) { ++otwarcia; };
    // Opens the dataset with the defined columns and no rows, and fires AfterOpen once like a
    // query.
    ds.CreateDataSet();
    ASSERT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(otwarcia, 1);
    // Field values can be set only between Append and Post.
    EXPECT_THROW(ds.FieldByName("id")->SetAsInteger(1), EDatabaseError) << "not appending";

    TGUID guid;
    CreateGUID(guid);
    const TDateTime kiedy = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    ds.Append();
    ds.FieldByName("id")->SetAsInteger(7);
    ds.FieldByName("nazwa")->SetAsString("Beta");
    ds.FieldByName("kwota")->SetAsCurrency(Currency(12.5));
    ds.FieldByName("data")->SetAsDateTime(kiedy);
    ds.FieldByName("aktywny")->SetAsBoolean(true);
    // The setter needs the derived type; the cast is valid because the column was defined as
    // ftGuid.
    static_cast<TGuidField *>(ds.FieldByName("guid"))->SetAsGuid(guid);
    ds.Post();
    ds.Append();
    ds.FieldByName("id")->SetAsInteger(8);
    ds.Append(); // posts the pending row first
    ds.FieldByName("id")->SetAsInteger(9);
    ds.Post();

    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 9) << "the posted row is current";
    ds.First();
    EXPECT_EQ(ds.FieldByName("nazwa")->AsString(), "Beta");
    EXPECT_EQ(ds.FieldByName("kwota")->AsCurrency(), Currency(12.5));
    EXPECT_EQ(ds.FieldByName("data")->AsDateTime(), kiedy);
    EXPECT_TRUE(ds.FieldByName("aktywny")->AsBoolean());
    EXPECT_EQ(static_cast<TGuidField *>(ds.FieldByName("guid"))->AsGuid(), guid);
    EXPECT_EQ(ds.FieldByName("guid")->AsString(), GUIDToString(guid)) << "upper-case braces";
    ds.Next();
    // Fields not set between Append and Post are stored as null.
    EXPECT_TRUE(ds.FieldByName("nazwa")->IsNull());
    EXPECT_TRUE(ds.Locate("id", Variant(9)));

    // The loaded rows sort and filter as a query's do.
    ds.SetSort("id DESC");
    // Sorting keeps the current row, so First is needed to reach the top of the new order.
    ds.First();
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 9);

    EXPECT_THROW(ds.CreateDataSet(), EDatabaseError) << "open";
    // The dataset must be closed before it can be created again, and creating it drops the earlier
    // rows but keeps the definitions.
    ds.Close();
    ds.CreateDataSet();
    EXPECT_TRUE(ds.IsEmpty()) << "a new dataset starts empty";
}

TEST(InMemoryDataSet, PersistentFieldsWithoutDefinitionsBecomeColumns)
{
    TADODataSet ds;
    auto *id = new TIntegerField(&ds);
    id->SetFieldName("id");
    id->SetDataSet(&ds);
    auto *guid = new TGuidField(&ds);
    guid->SetFieldName("guid");
    guid->SetDataSet(&ds);
    // guid has both a field and a definition while id has only a field. The two sources are merged
    // by name, giving two columns, not three.
    ds.FieldDefs()->Add("guid", ftGuid);
    EXPECT_FALSE(ds.DefaultFields());
    EXPECT_EQ(ds.FindField("guid"), guid) << "persistent fields are there while closed";
    ds.CreateDataSet();
    EXPECT_EQ(ds.FieldCount(), 2);
    ds.Append();
    // The declared field objects write to and read from the new row directly, with no lookup by
    // name.
    id->SetAsInteger(3);
    ds.Post();
    EXPECT_EQ(id->AsInteger(), 3);
    EXPECT_TRUE(guid->IsNull());

    // With neither fields nor definitions there is nothing to build columns from, so creation
    // throws and the dataset stays closed.
    TADODataSet pusty;
    EXPECT_TRUE(pusty.DefaultFields());
    EXPECT_THROW(pusty.CreateDataSet(), EDatabaseError);
    EXPECT_FALSE(pusty.Active());
}

} // namespace
