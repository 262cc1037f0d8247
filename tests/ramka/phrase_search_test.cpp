/*
 * Checks the condition built from a typed phrase in two ways: as exact text, and as a filter over
 * a small table, comparing the ids that are left. A column name starting with # is compared as a
 * number, so whether phraseNumber accepts the phrase decides if that column takes part.
 */
#include "ramka/phrase_search.h"

#include "tests/ramka/list_fixture.h"

using namespace ramka;

namespace {

TEST(PhraseSearch, ConditionText)
{
    EXPECT_EQ(phraseCondition("12", {"nazwa", "#kod"}), "(nazwa like '%12%'  or kod=12)");
    EXPECT_EQ(phraseCondition("ab", {"nazwa", "#kod"}), "(nazwa like '%ab%' )");
    // No column is left for a phrase that is not a number, and id=0 stands in so that no row
    // matches; an empty text, as in the next two cases, would set no condition.
    EXPECT_EQ(phraseCondition("ab", {"#kod", "#id"}), "(id=0)");
    EXPECT_EQ(phraseCondition("ab", {}), "");
    EXPECT_EQ(phraseCondition("", {"nazwa"}), "");
    // The lambda adds just the outer quotes: the inner one reaches it already doubled.
    EXPECT_EQ(phraseCondition("x'y", {"#kod"}, [](const QString &l) { return "opis = '" + l + "'"; }),
              "(opis = 'x''y')");
}

TEST(PhraseSearch, OnlyPlainDigitStringsWithinRangeAreNumbers)
{
    const struct
    {
        const char *phrase;
        bool isNumber;
        int number;
    } cases[] = {{"007", true, 7},         {"2147483647", true, 2147483647},
                 {"2147483648", false, 0}, {"-7", false, 0},
                 {"+7", false, 0},         {"1 2", false, 0},
                 {"", false, 0},           {"12a", false, 0}};
    for (const auto &c : cases) {
        int n = 0;
        EXPECT_EQ(phraseNumber(c.phrase, n), c.isNumber) << c.phrase;
        // For a rejected phrase the output number is left unchecked.
        if (c.isNumber) {
            EXPECT_EQ(n, c.number) << c.phrase;
        }
    }
}

class PhraseRows : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        exec("create table towar (id int, kod int, nazwa nvarchar(50))");
        exec("insert into towar values (1, 7, 'Rabat 50%'), (2, 500, 'Rabat 500'), "
             "(3, 12, 'Gwiazdka * ważna'), (4, 8, 'Indeks [a] pierwszy'), "
             "(5, 9, 'Indeks a drugi'), (6, 10, 'Pan O''Neil'), (7, 11, 'Kod 007'), "
             "(8, 2, 'ab12')");
        rows = query("select * from towar order by id");
    }

    QList<int> found(const QString &phrase, const QStringList &columns)
    {
        // The query stays open between calls, and each call replaces the filter of the one before.
        rows->SetFilter(phraseCondition(phrase, columns));
        rows->SetFiltered(true);
        QList<int> ids;
        for (rows->First(); !rows->Eof(); rows->Next())
            ids << rows->FieldByName("id")->AsInteger();
        return ids;
    }

    std::unique_ptr<TADOQuery> rows;
};

// Quotes, wildcards and brackets in a phrase find exactly the rows that hold them.
TEST_F(PhraseRows, FindsExactlyTheRowsHoldingThePhrase)
{
    const QStringList both = {"nazwa", "#kod"};
    // Read as a wildcard, "50%" would also find row 2 (Rabat 500), and "[a]" would find names with
    // a plain a. "007" finds row 1 by kod 7 and row 7 by its name; "12" finds row 3 by kod and row
    // 8 by name. "-7" is no number, so row 1 is not found.
    const struct
    {
        const char *phrase;
        QStringList columns;
        QList<int> ids;
    } cases[] = {
            {"50%", both, {1}},
            {"%", both, {1}},
            {"*", {"nazwa"}, {3}},
            {"[a]", {"nazwa"}, {4}},
            {"[", {"nazwa"}, {4}},
            {"O'Neil", both, {6}},
            {"007", both, {1, 7}},
            {"12", both, {3, 8}},
            {"AB", {"nazwa"}, {1, 2, 8}},
            {"Ważna", {"nazwa"}, {3}},
            {"abc", {"#kod"}, {}},
            {"-7", {"#kod"}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.phrase), c.columns), c.ids) << c.phrase;
}

} // namespace
