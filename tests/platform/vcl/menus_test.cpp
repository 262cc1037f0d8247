#include "platform/vcl/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

TEST(ShortCuts, TextToShortCutAsTheOriginalCodesThem)
{
    EXPECT_EQ(TextToShortCut("Ctrl+S"), 16467);
    EXPECT_EQ(TextToShortCut("Ctrl+P"), 16464);
    EXPECT_EQ(TextToShortCut("Ctrl+Z"), scCtrl | 'Z');
    EXPECT_EQ(TextToShortCut("Ins"), 45);
    EXPECT_EQ(TextToShortCut("Del"), 46);
    EXPECT_EQ(TextToShortCut("F5"), 116);
    EXPECT_EQ(TextToShortCut("Shift+Alt+F12"), scShift | scAlt | 123);
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Nothing"), 0);
}

TEST(ShortCuts, MenuItemKeepsAndShowsItsShortCut)
{
    TMenuItem item(nullptr);
    item.SetShortCut(16467);
    EXPECT_EQ(item.ShortCut(), 16467);
    EXPECT_EQ(item.Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    item.SetShortCut(0);
    EXPECT_TRUE(item.Action()->shortcut().isEmpty());
}

TEST(MainMenu, AMenuOfTheBarShowsItsItemsAsTheyAreWhenItOpens)
{
    // A window list rebuilt while the bar stands: its menu opens with the new items.
    TMainMenu menu(nullptr);
    auto *windows = new TMenuItem(&menu);
    windows->SetCaption("&Okna");
    menu.Items()->Add(windows);
    const auto add = [&](const QString &caption) {
        auto *item = new TMenuItem(&menu);
        item->SetCaption(caption);
        windows->Add(item);
    };
    add("Kaskadowo");
    QMenuBar bar;
    menu.FillMenuBar(&bar);
    QMenu *shown = bar.actions().at(0)->menu();
    ASSERT_NE(shown, nullptr);

    windows->Clear();
    add("Kaskadowo");
    add("-");
    add("Lista stawek");
    emit shown->aboutToShow();
    QStringList texts;
    for (QAction *action : shown->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // A style may draw a line's text beside it.
        if (action->isSeparator()) {
            EXPECT_TRUE(action->text().isEmpty());
        }
    }
    EXPECT_EQ(texts, (QStringList{"Kaskadowo", "-", "Lista stawek"}));
}

} // namespace
