/*
 * Checks the controls' hint, their published properties and their key events through the same
 * calls a form would make. The first test runs one sequence of steps over a table of control types
 * and reaches properties by name. The second sends Qt key events straight to an edit's widget and
 * compares the codes its handler receives. Each test hands its form to the controls as owner and
 * frees only the form at the end.
 */
#include "platform/vcl/forms.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <functional>

namespace {

// Lets one loop drive unrelated control classes: the two functions hide the concrete type behind
// TControl.
struct Control
{
    const char *className;
    std::function<TControl *(TComponent *)> make;
    std::function<QString(TControl *)> hintInside;
};

template <class T>
Control control(const char *name)
{
    // The static_cast is valid only for a control built by the same entry's make, so the two
    // functions must be used as a pair.
    return {name, [](TComponent *o) { return new T(o); },
            [](TControl *c) { return static_cast<T *>(c)->HintInside(); }};
}

} // namespace

// The hint shows inside an empty control until ShowHintInside is switched off, also by name as
// the form styling does it; the required mark is a published property too.
TEST(VdxEdits, HintInsideAndRequiredMarkByName)
{
    TForm *form = vcl::Create<TForm>(nullptr);
    for (const Control &c : {control<TVDXEdit>("TVDXEdit"), control<TVDXMemo>("TVDXMemo"),
                             control<TVDXComboBox>("TVDXComboBox"),
                             control<TVDXComboBoxnew>("TVDXComboBoxnew"),
                             control<TVDXDateTimePickerEdit>("TVDXDateTimePickerEdit")}) {
        TControl *ctl = c.make(form);
        EXPECT_EQ(ctl->ClassName(), c.className);
        ctl->SetHint("Szukaj");
        EXPECT_EQ(c.hintInside(ctl), "Szukaj") << c.className;
        SetPropValue(ctl, "ShowHintInside", false);
        EXPECT_EQ(c.hintInside(ctl), "") << c.className;
        // A new hint set while the switch is off must stay hidden too, not just the one present
        // when it was switched.
        ctl->SetHint("Inny");
        EXPECT_EQ(c.hintInside(ctl), "") << c.className;
        SetPropValue(ctl, "Wymagany", 3);
        EXPECT_EQ(GetPropValue(ctl, "Wymagany").toInt(), 3) << c.className;
    }
    vcl::Free(form);
}

// Key handlers hear the original's virtual-key codes, whatever the platform's native codes are.
TEST(VdxEdits, KeyHandlersGetVirtualKeyCodes)
{
    TForm *form = vcl::Create<TForm>(nullptr);
    auto *edit = new TVDXEdit(form);
    edit->SetParent(form);
    std::vector<uint16_t> keys;
    edit->OnKeyDown = [&](TObject *, uint16_t &key, TShiftState) { keys.push_back(key); };
    // Return and A come with text, F5 and Down without, so both kinds of key press are covered.
    // Qt::Key_Return, for example, is a large Qt number but must arrive as 13.
    for (auto [qtKey, text] : {std::pair{int(Qt::Key_Return), QString("\r")},
                               std::pair{int(Qt::Key_A), QString("a")},
                               std::pair{int(Qt::Key_F5), QString()},
                               std::pair{int(Qt::Key_Down), QString()}}) {
        QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(edit->Widget(), &e);
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{13, 'A', 0x74, 0x28}));
    vcl::Free(form);
}
