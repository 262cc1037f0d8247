#include "platform/vdx/vdxcontrols.h"

#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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
    box->SetState(0, cbGrayed);
    box->SetItemEnabled(0, false);
    EXPECT_TRUE(box->Checked(1));
    EXPECT_EQ(box->State(0), cbGrayed);
    EXPECT_FALSE(box->Checked(0));
    EXPECT_FALSE(box->ItemEnabled(0));
    EXPECT_EQ(clicks, 0) << "only the user's clicks";
    box->Items()->Delete(0);
    EXPECT_EQ(box->Items()->Strings(0), u"drugi"_s);
    EXPECT_TRUE(box->Checked(0));
}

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
    int top = 14;
    for (TControl *c : std::initializer_list<TControl *>{combo, data, kwota}) {
        c->SetParent(panel);
        c->SetBounds(152, top, 128, 21);
        top += 27;
        // The binder finds it by the published property's name.
        ASSERT_TRUE(IsPublishedProp(c, u"BoundLabel"_s)) << c->ClassName().toStdString();
        auto *label = qobject_cast<TVDXBoundLabel *>(GetObjectProp(c, u"BoundLabel"_s));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Control(), c);
        EXPECT_FALSE(label->Visible());
        label->SetCaption(u"Obowiązuje od"_s);
        label->SetLabelLayout(1);
        label->SetActive(true);
        EXPECT_TRUE(label->Visible());
        EXPECT_EQ(label->Parent(), panel);
        EXPECT_EQ(label->Left() + label->Width() + 4, c->Left());
        EXPECT_EQ(label->Top() + label->Height() / 2, c->Top() + c->Height() / 2);
    }
    form.Show();
    TVDXBoundLabel *label = kwota->BoundLabel();
    kwota->SetLeft(300);
    EXPECT_EQ(label->Left() + label->Width() + 4, 300);
    kwota->SetVisible(false);
    EXPECT_FALSE(label->Visible());
    kwota->SetVisible(true);
    EXPECT_TRUE(label->Visible());
    label->SetActive(false);
    EXPECT_FALSE(label->Visible());
}

} // namespace
