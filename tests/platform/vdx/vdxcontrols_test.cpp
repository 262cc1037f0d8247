#include "platform/vdx/vdxcontrols.h"

#include "platform/vcl/forms.h"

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

} // namespace
