/*
 * Drives the check items of one popup menu as clicks would and checks the answers after each step:
 * whether the click was taken, which image the menu gets and which columns phraseColumns names.
 * The steps share that menu, so each click starts from the checks the one before it left.
 */
#include "ramka/column_filters.h"

#include "platform/vcl/menus.h"

#include <gtest/gtest.h>

using namespace ramka;

namespace {

// Item 0 ("all columns") and the column items exclude each other; the last checked item stays.
TEST(PhraseMenu, ItemsToggleAsTheUserClicksAndOneChoiceAlwaysStays)
{
    TPopupMenu menu(nullptr);
    const auto add = [&](const char *name, int tag, bool checked) {
        auto *m = new TMenuItem(&menu);
        m->SetName(name);
        m->SetTag(tag);
        m->SetChecked(checked);
        menu.Items()->Add(m);
        return m;
    };
    EXPECT_EQ(phraseMenuImage(&menu), -1);
    TMenuItem *all = add("btnSzukajWszystkie", 0, true);
    TMenuItem *nazwa = add("nazwa", 0, false);
    TMenuItem *id = add("id", 1, false);
    EXPECT_EQ(phraseMenuImage(&menu), 3);

    EXPECT_FALSE(togglePhraseMenuItem(&menu, all));
    EXPECT_TRUE(all->Checked());

    EXPECT_TRUE(togglePhraseMenuItem(&menu, id));
    EXPECT_FALSE(all->Checked());
    EXPECT_EQ(phraseMenuImage(&menu), 4);
    EXPECT_TRUE(togglePhraseMenuItem(&menu, nazwa));
    EXPECT_EQ(phraseMenuImage(&menu), 3);
    // The item id was checked before nazwa, yet the names come in menu order; id, whose tag is 1,
    // gets a leading #.
    EXPECT_EQ(phraseColumns(true, &menu, nullptr, nullptr), (QStringList { "nazwa", "#id" }));

    EXPECT_TRUE(togglePhraseMenuItem(&menu, nazwa));
    EXPECT_FALSE(togglePhraseMenuItem(&menu, id));
    EXPECT_TRUE(id->Checked());

    EXPECT_TRUE(togglePhraseMenuItem(&menu, all));
    EXPECT_FALSE(id->Checked());
    EXPECT_FALSE(nazwa->Checked());
}

} // namespace
