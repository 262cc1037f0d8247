/*
 * Pins down the text rules of the lists as plain functions on strings, with no window or database:
 * captions filled from a row, order clauses, keys for stored widths and one-line cell texts. A row
 * is stood in for by a lookup function over a map, which lets the caption tests tell a missing
 * field from a present one.
 */
#include "ramka/list_text_rules.h"

#include <gtest/gtest.h>

#include <map>

using namespace ramka;

namespace {

FieldText row(std::map<QString, QString> fields)
{
    // The map is captured by value because the parameter is gone by the time the lookup is called.
    return [fields](const QString &name) -> std::optional<QString> {
        auto it = fields.find(name);
        if (it == fields.end())
            return std::nullopt;
        return it->second;
    };
}

TEST(CaptionTemplate, FillsEachPlaceholderFromTheRow)
{
    const FieldText r = row({ { "id", "17" }, { "panstwo", "Polska" }, { "ID", "x" } });
    QStringList missing;
    EXPECT_EQ(fillCaptionTemplate("Edycja %id", r, &missing), "Edycja 17");
    EXPECT_EQ(fillCaptionTemplate("Edycja bez pola", r, &missing), "Edycja bez pola");
    EXPECT_EQ(fillCaptionTemplate("%id i %id\n%panstwo", r, &missing), "17 i 17\nPolska");
    EXPECT_EQ(fillCaptionTemplate("%ID %id", r, &missing), "x 17"); // case counts
    EXPECT_TRUE(missing.isEmpty());
}

TEST(CaptionTemplate, UnknownFieldsBecomeEmptyAndAreReported)
{
    const FieldText r = row({ { "id", "17" }, { "nazwa", "N" } });
    QStringList missing;
    // A placeholder ends only at a blank or a line feed: "id," is no field.
    EXPECT_EQ(fillCaptionTemplate("Poz. %id, %nazwa", r, &missing), "Poz.  N");
    // The comma belongs to the name that was looked up, so it vanishes from the caption along with
    // the placeholder.
    EXPECT_EQ(missing, QStringList { "id," });
    missing.clear();
    EXPECT_EQ(fillCaptionTemplate("Edycja %", r, &missing), "Edycja ");
    EXPECT_EQ(missing, QStringList { "" });
}

// A filled-in value is not searched for placeholders again; if it were, "%id" standing for "%id"
// would never finish.
TEST(CaptionTemplate, ValueHoldingItsOwnPlaceholderEnds)
{
    const FieldText r = row({ { "id", "%id" }, { "opis", "50% %opis %id" } });
    EXPECT_EQ(fillCaptionTemplate("Edycja %id", r), "Edycja %id");
    EXPECT_EQ(fillCaptionTemplate("%opis / %id", r), "50% %opis %id / %id");
}

TEST(SortClause, ColumnWithIdTieBreakAndToggledDirection)
{
    bool descending = false;
    // The flag is read for this clause and then flipped for the next one, so the same call twice
    // gives ASC, then DESC.
    EXPECT_EQ(sortClause("nazwa", {}, descending), "nazwa ASC,id  ASC");
    EXPECT_TRUE(descending);
    EXPECT_EQ(sortClause("nazwa", {}, descending), "nazwa DESC,id  DESC");
    EXPECT_FALSE(descending);
}

TEST(SortClause, SubstitutionsReplaceTheColumn)
{
    bool descending = false;
    EXPECT_EQ(sortClause("data", { "data;data_od" }, descending), "data_od ASC,id  ASC");
    EXPECT_TRUE(descending);
    // An entry is "column;replacement". Both entries for data are used, in their order and each
    // with the direction; those for other columns add nothing.
    EXPECT_EQ(sortClause("data", { "kwota;k", "data;rok", "data;miesiac", "zle;a;b" }, descending),
        "rok DESC, miesiac DESC,id  DESC");
}

TEST(WidthKey, ParentsUpToTheFormOutermostFirst)
{
    EXPECT_EQ(widthKey({}, -1, "ramka"), "");
    EXPECT_EQ(widthKey({ "panel", "lista_form", "host" }, 1, "ramka"), "lista_form_panel_");
    EXPECT_EQ(widthKey({ "lista_form" }, 0, "ramka"), "lista_form_");
    // Too long: form, parent and the frame's own name.
    const QString longPanel(40, 'p');
    // The full key would be 10 + 41 + 4 = 55 characters, over the limit of 48, so the long panel
    // in the middle is left out.
    EXPECT_EQ(widthKey({ "tab", longPanel, "okno_form" }, 2, "ramka1"), "okno_form_tab_ramka1");
    // Still too long: cut to exactly 48 characters.
    const QString longForm(60, 'f');
    EXPECT_EQ(widthKey({ "tab", longForm }, 1, "r").size(), 48);
    EXPECT_EQ(widthKey({ longForm }, 0, "r"), longForm.left(48));
}

TEST(CellText, OneLineWithDoubledAmpersands)
{
    EXPECT_EQ(flattenCellText("a\r\nb & c"), "a b && c");
    // A line break beside a blank gives one blank, not two.
    EXPECT_EQ(flattenCellText("a \nb\n c\nd"), "a b c d");
}

} // namespace
