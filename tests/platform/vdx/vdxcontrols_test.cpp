/*
 * Checks the check list box, the float edit and the bound label, both through the calls their
 * owner makes and through key events sent to the inner widget. Values set by code and text typed
 * by a user take different paths: the first are brought into range in silence, the second is left
 * as typed and marked. The label tests set a control's bounds, visibility, colour and enabled
 * state and then read the label, which has to follow without being told. Each test has its own
 * form, which owns the controls made for it.
 */
#include "platform/vdx/vdxcontrols.h"

#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// State set by code must stick without firing OnClickCheck, and must stay with its item when the
// list changes.
TEST(TVDXCheckListBox, ItemsCarryObjectsCheckMarksAndEnabledStates)
{
    TForm form(nullptr);
    auto *box = new TVDXCheckListBox(&form);
    box->SetParent(&form);
    QObject a, b;
    box->Items()->AddObject(u"pierwszy"_s, &a);
    box->Items()->AddObject(u"drugi"_s, &b);
    EXPECT_EQ(box->Items()->IndexOfObject(&b), 1);
    int clicks = 0;
    box->OnClickCheck = [&](TObject *) { ++clicks; };
    box->SetChecked(1, true);
    // Grayed is a third state: State gives it back, while Checked answers false for it.
    box->SetState(0, cbGrayed);
    box->SetItemEnabled(0, false);
    EXPECT_TRUE(box->Checked(1));
    EXPECT_EQ(box->State(0), cbGrayed);
    EXPECT_FALSE(box->Checked(0));
    EXPECT_FALSE(box->ItemEnabled(0));
    EXPECT_EQ(clicks, 0) << "only the user's clicks";
    // The second item moves up to index 0 and brings its tick along. Checked(0) was false before,
    // so a tick kept by index instead of by item would show here.
    box->Items()->Delete(0);
    EXPECT_EQ(box->Items()->Strings(0), u"drugi"_s);
    EXPECT_TRUE(box->Checked(0));
}

// Values set by code are padded to the decimals, 12.5 becoming "12,5000" with four, and limited to
// the nearer end of the range: -3 gives 0 and 200000 gives 99999.9.
TEST(TVDXFloatEdit, ShowsItsDecimalsWithinItsRange)
{
    TForm form(nullptr);
    auto *edit = new TVDXFloatEdit(&form);
    edit->SetDecimals(4);
    edit->SetMinValue(0);
    edit->SetMaxValue(99999.9L);
    edit->SetValue(12.5);
    EXPECT_EQ(edit->Text(), u"12,5000"_s);
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);
    edit->SetValue(-3);
    EXPECT_DOUBLE_EQ(edit->Value(), 0.0);
    edit->SetValue(200000);
    EXPECT_DOUBLE_EQ(edit->Value(), 99999.9);
}

// What a user types stays as typed: either separator is the decimal one, and an entry that is
// no number of the field (range, decimals) is marked instead of being changed.
TEST(TVDXFloatEdit, TakesEitherSeparatorAndMarksWhatItRefuses)
{
    TForm form(nullptr);
    auto *edit = new TVDXFloatEdit(&form);
    edit->SetParent(&form);
    edit->SetDecimals(4);
    edit->SetMinValue(0);
    edit->SetMaxValue(99999.9L);
    edit->SetWymagany(1);
    // The colour before any entry; a refused entry is recognised by a colour that differs from it.
    const TColor kolor = edit->Color();
    auto *line = static_cast<QLineEdit *>(edit->Widget());
    // Sends one key press per character. The key code is 0, so the field can go only by the
    // event's text.
    const auto type = [&](const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        for (QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, mods, QString(c));
            QApplication::sendEvent(line, &e);
        }
    };
    struct Case
    {
        QString typed;
        bool refused;
        // Compared only for accepted entries; the 0 in the refused rows is a filler.
        double value;
    };
    // The refused entries break one limit each: 1234567 and 100000 exceed 99999.9, -5 lies below
    // 0, and 1,23456 has five decimals where four are allowed.
    const Case cases[] = {
        { u"13.75"_s, false, 13.75 },   { u"13,75"_s, false, 13.75 },
        { u"99999,9"_s, false, 99999.9 }, { u"0,0001"_s, false, 0.0001 },
        { u"1234567"_s, true, 0 },      { u"-5"_s, true, 0 },
        { u"1,23456"_s, true, 0 },      { u"100000"_s, true, 0 },
    };
    for (const Case &c : cases) {
        // Starts each case from an empty line, because type adds at the cursor and replaces
        // nothing.
        line->clear();
        type(c.typed);
        EXPECT_EQ(edit->Text(), c.typed);
        // The value set at the start, 1, must come back after a refused entry, so the order of the
        // cases also tests that the mark is taken off again.
        EXPECT_EQ(edit->Wymagany(), c.refused ? 3 : 1) << c.typed.toStdString();
        EXPECT_EQ(edit->Color() != kolor, c.refused) << c.typed.toStdString();
        EXPECT_EQ(edit->Hint().isEmpty(), !c.refused) << c.typed.toStdString();
        if (!c.refused) {
            EXPECT_DOUBLE_EQ(edit->Value(), c.value) << c.typed.toStdString();
        }
    }
    // The keypad's decimal key gives "." or "," by the keyboard layout: both count.
    for (const QString &kp : { u"."_s, u","_s }) {
        line->clear();
        type(u"12"_s);
        type(kp, Qt::KeypadModifier);
        type(u"5"_s);
        EXPECT_DOUBLE_EQ(edit->Value(), 12.5) << kp.toStdString();
    }
    // Letters are no part of a number.
    line->clear();
    // The letter is dropped as it is typed and the digits around it join up.
    type(u"1a2"_s);
    EXPECT_EQ(edit->Text(), u"12"_s);
}

// A label that is made on its own starts hidden, and SetActive alone brings it up.
TEST(TVDXBoundLabel, ShowsOnlyWhileActive)
{
    TForm form(nullptr);
    auto *label = new TVDXBoundLabel(&form);
    EXPECT_FALSE(label->Visible());
    label->SetActive(true);
    EXPECT_TRUE(label->Visible());
    label->SetMaxWidth(120);
    EXPECT_EQ(label->MaxWidth(), 120);
}

TEST(TVDXBoundLabel, StandsBesideItsControlAndFollowsIt)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 300);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 600, 300);
    auto *combo = new TVDXComboBoxnew(&form);
    auto *data = new TVDXDateTimePickerEdit(&form);
    auto *kwota = new TVDXFloatEdit(&form);
    // Rows 21 high at a step of 27 stand at 14, 41 and 68, which leaves 6 pixels between them.
    int top = 14;
    for (TControl *c : std::initializer_list<TControl *>{combo, data, kwota}) {
        c->SetParent(panel);
        c->SetBounds(152, top, 128, 21);
        top += 27;
        // The binder finds it by the published property's name.
        ASSERT_TRUE(IsPublishedProp(c, u"BoundLabel"_s)) << c->ClassName().toStdString();
        // The cast gives null for an object of another class, so the assertion below covers both a
        // missing and a wrong label.
        auto *label = qobject_cast<TVDXBoundLabel *>(GetObjectProp(c, u"BoundLabel"_s));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Control(), c);
        EXPECT_FALSE(label->Visible());
        label->SetCaption(u"Obowiązuje od"_s);
        label->SetLabelLayout(1);
        label->SetActive(true);
        EXPECT_TRUE(label->Visible());
        EXPECT_EQ(label->Parent(), panel);
        // The label ends 4 pixels before its control: for a control at 152, its right edge is at
        // 148.
        EXPECT_EQ(label->Left() + label->Width() + 4, c->Left());
        EXPECT_EQ(label->Top() + label->Height() / 2, c->Top() + c->Height() / 2);
    }
    form.Show();
    TVDXBoundLabel *label = kwota->BoundLabel();
    // Moving the control alone must carry the label along, its right edge now at 296.
    kwota->SetLeft(300);
    EXPECT_EQ(label->Left() + label->Width() + 4, 300);
    // Hiding the control hides the label, yet the label stays active and so returns with it.
    // Below, an inactive label is hidden although its control shows.
    kwota->SetVisible(false);
    EXPECT_FALSE(label->Visible());
    kwota->SetVisible(true);
    EXPECT_TRUE(label->Visible());
    label->SetActive(false);
    EXPECT_FALSE(label->Visible());
}

TEST(TVDXBoundLabel, AFieldThatTakesNoInputLooksItWithItsLabel)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 100);
    auto *edit = new TVDXEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(120, 10, 200, 21);
    TVDXBoundLabel *label = edit->BoundLabel();
    label->SetCaption(u"Wartość"_s);
    label->SetLabelLayout(4);
    label->SetActive(true);
    form.Show();
    // Runs with the ordinary window colour and with another one, since a field given its own
    // colour must look disabled too.
    for (const TColor colour : { clWindow, clInfoBk }) {
        SCOPED_TRACE(colour);
        edit->SetColor(colour);
        // A copy taken while the field is enabled, so the change below does not reach it.
        const QPalette palette = edit->Widget()->palette();
        edit->SetEnabled(false);
        EXPECT_NE(edit->Widget()->palette().color(QPalette::Disabled, QPalette::Base),
            palette.color(QPalette::Active, QPalette::Base));
        EXPECT_FALSE(label->Widget()->isEnabled());
        edit->SetEnabled(true);
        // Enabling must restore exactly the colour that was set, not merely one that differs from
        // the disabled look.
        EXPECT_EQ(edit->Widget()->palette().color(QPalette::Active, QPalette::Base),
            ColorToQColor(colour));
        EXPECT_TRUE(label->Widget()->isEnabled());
    }
}

} // namespace
