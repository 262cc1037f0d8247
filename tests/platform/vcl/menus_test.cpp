#include "platform/vcl/menus.h"

#include <QAction>
#include <QKeySequence>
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

} // namespace
