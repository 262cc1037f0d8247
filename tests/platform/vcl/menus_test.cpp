#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

#include <QCoreApplication>
#include <QKeyEvent>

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

namespace {

bool Press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    return press.isAccepted();
}

TEST(PopupShortCuts, AControlsMenuAnswersItsKeysUnlessAnEditorTakesThem)
{
    TPanel panel(nullptr);
    TPopupMenu menu(nullptr);
    panel.SetPopupMenu(&menu);
    QStringList clicked;
    const auto add = [&](TMenuItem *parent, const QString &caption, const char *key) {
        auto *item = new TMenuItem(&menu);
        item->SetCaption(caption);
        item->SetShortCut(TextToShortCut(QString::fromLatin1(key)));
        item->OnClick = [&clicked, caption](TObject *) { clicked << caption; };
        parent->Add(item);
        return item;
    };
    add(menu.Items(), "Usuń", "Del");
    add(menu.Items(), "Nowy", "Ins")->SetEnabled(false);
    add(menu.Items(), "Ukryty", "F6")->SetVisible(false);
    add(menu.Items(), "Odśwież", "F5");
    TMenuItem *more = add(menu.Items(), "Więcej", "");
    add(more, "Zapisz", "Ctrl+S");

    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *item;
    } cases[] = {
        { Qt::Key_Delete, Qt::NoModifier, "Usuń" }, { Qt::Key_S, Qt::ControlModifier, "Zapisz" },
        { Qt::Key_Insert, Qt::NoModifier, nullptr }, // disabled
        { Qt::Key_F6, Qt::NoModifier, nullptr }, // hidden
        { Qt::Key_S, Qt::NoModifier, nullptr }, // without Ctrl
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        clicked.clear();
        Press(panel.Widget(), c.key, c.modifiers);
        EXPECT_EQ(clicked, c.item ? QStringList { QString::fromUtf8(c.item) } : QStringList());
    }

    // An edit on the panel keeps the keys it uses; the ones it leaves go to the panel's menu.
    TEdit edit(nullptr);
    edit.SetParent(&panel);
    edit.SetText("abc");
    clicked.clear();
    Press(edit.Widget(), Qt::Key_Delete);
    EXPECT_TRUE(clicked.isEmpty());
    Press(edit.Widget(), Qt::Key_F5);
    EXPECT_EQ(clicked, QStringList { "Odśwież" });

    // A disabled control answers nothing.
    clicked.clear();
    panel.SetEnabled(false);
    Press(panel.Widget(), Qt::Key_Delete);
    EXPECT_TRUE(clicked.isEmpty());
}

} // namespace
