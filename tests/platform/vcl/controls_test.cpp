/*
 * Checks the VCL-style controls against the Qt widgets behind them, from ownership and published
 * properties to alignment, messages, dialog keys and form placement. A test usually makes a form
 * with vcl::Create, gives it controls that the form owns, and puts them in place with SetParent,
 * since owner and parent are separate links. It then drives them through their setters, window
 * messages or Qt events and compares what the controls and their widgets report. Posted messages
 * and a form's delayed freeing take effect when Application->ProcessMessages runs, so those tests
 * call it before their checks.
 */
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/typinfo.h"
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <functional>
#include <thread>

namespace {

// Frees through vcl::Free instead of a plain delete, so a form held by a test ends by the same
// route the ownership tests examine.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};
// Holds components made without an owner. One that has an owner is freed by it, and a second
// holder would free it again.
template <class T>
using Owned = std::unique_ptr<T, FreeComponent>;

} // namespace

TEST(ControlOwnership, OwnerAndParentEachUnregisterWhatTheyFree)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto *button = new TButton(form.get()); // owned by the form, shown on the panel
    button->SetParent(panel);
    // A QPointer turns null when its widget is destroyed, so the check after the panel is freed
    // needs no use of `button`, which dangles by then.
    QPointer<QWidget> buttonWidget = button->Widget();
    EXPECT_EQ(buttonWidget->parentWidget(), panel->Widget());

    // The parent frees its child controls before its widget goes, and the owner forgets them.
    vcl::Free(panel);
    // The form owned two components, panel and button. Freeing the panel took the button along as
    // its child, and both left the owner's list, hence 0 and not 1.
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->ControlCount(), 0);
    EXPECT_TRUE(buttonWidget.isNull());

    // A control owned elsewhere leaves its parent's Controls when its owner frees it.
    Owned<TComponent> otherOwner(new TComponent(nullptr));
    auto *label = new TLabel(otherOwner.get());
    label->SetParent(form.get());
    ASSERT_EQ(form->ControlCount(), 1);
    // The form outlives the label here. If it kept the label among its Controls, it would reach
    // for freed memory when it is freed itself.
    otherOwner.reset();
    EXPECT_EQ(form->ControlCount(), 0);
}

TEST(ControlOwnership, FreeingAFormRunsOnDestroyAndFreesItsControlsFirst)
{
    std::vector<QString> order;
    TForm *form = vcl::Create<TForm>(nullptr);
    form->OnDestroy = [&](TObject *) { order.push_back(QStringLiteral("OnDestroy")); };
    auto *edit = new TEdit(form);
    edit->SetParent(form);
    QPointer<TEdit> editAlive = edit;
    // QObject emits `destroyed` from its destructor, so "edit" is recorded at the moment the edit
    // goes, which gives its place relative to OnDestroy.
    QObject::connect(edit, &QObject::destroyed, [&] { order.push_back(QStringLiteral("edit")); });
    vcl::Free(form);
    EXPECT_TRUE(editAlive.isNull());
    // OnDestroy comes first, so a form's handler can still use the controls on the form.
    EXPECT_EQ(order, (std::vector<QString>{"OnDestroy", "edit"}));
}

TEST(PublishedProperties, SetAndGetByNameWithDistinctErrors)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *label = new TLabel(form.get());
    label->SetParent(form.get());
    // An auto-sized label fits itself to its caption, which would override the width of 40 set
    // below.
    label->SetAutoSize(false);

    // Values are converted to the property's own type: the text "12" becomes the number 12 for
    // Left, and "False" becomes a bool for Visible.
    SetPropValue(label, QStringLiteral("Caption"), QStringLiteral("Nazwa"));
    SetPropValue(label, QStringLiteral("Left"), QStringLiteral("12"));
    SetPropValue(label, QStringLiteral("width"), 40); // names ignore case
    SetPropValue(label, QStringLiteral("Visible"), QStringLiteral("False"));
    EXPECT_EQ(label->Caption(), QStringLiteral("Nazwa"));
    EXPECT_EQ(label->Left(), 12);
    EXPECT_EQ(label->Width(), 40);
    EXPECT_FALSE(label->Visible());
    EXPECT_EQ(GetPropValue(label, QStringLiteral("Left")).toInt(), 12);

    SetPropValue(form.get(), QStringLiteral("ClientHeight"), 200);
    EXPECT_EQ(form->ClientHeight(), 200);
    // An object property is fetched as a pointer to the label's own font, not to a copy, so
    // changes made through it would reach the label.
    auto *font = qobject_cast<TFont *>(GetObjectProp(label, QStringLiteral("Font")));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, label->Font());

    // The two exceptions tell a bad property from a bad value: EPropertyError for a name that is
    // not published or cannot be written, EConvertError for text that does not parse as the
    // property's type.
    EXPECT_THROW(SetPropValue(label, QStringLiteral("Wymagany"), true), EPropertyError);
    EXPECT_THROW(GetPropValue(label, QStringLiteral("Wymagany")), EPropertyError);
    EXPECT_THROW(SetPropValue(label, QStringLiteral("Font"), 1), EPropertyError); // read-only
    EXPECT_THROW(SetPropValue(label, QStringLiteral("Left"), QStringLiteral("abc")),
                 EConvertError);
    EXPECT_FALSE(IsPublishedProp(label, QStringLiteral("Wymagany")));
}

TEST(AlignLayout, AlignedControlsShareTheClientAreaInVclOrder)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    auto make = [&](TAlign align, int w, int h) {
        auto *p = new TPanel(form.get());
        // Alignment keeps just the size across the edge: the top panel keeps its height of 30
        // while its width of 10 is stretched to 400. For alClient neither size matters.
        p->SetBounds(0, 0, w, h);
        p->SetParent(form.get());
        p->SetAlign(align);
        return p;
    };
    TPanel *top = make(alTop, 10, 30);
    TPanel *bottom = make(alBottom, 10, 20);
    TPanel *left = make(alLeft, 50, 10);
    TPanel *right = make(alRight, 60, 10);
    TPanel *client = make(alClient, 10, 10);
    TPanel *margined = make(alTop, 10, 59);
    // Panels with the same alignment stack by position, not by order of creation, so Top decides
    // that this one comes second.
    margined->SetTop(100); // below the first top panel
    margined->Margins()->SetBounds(1, 1, 1, 1);
    margined->SetAlignWithMargins(true);

    // Bounds are left, top, right, bottom. Top and bottom panels are placed first: 0 to 30, then
    // the margined one from 30 + 1 = 31 to 31 + 59 = 90, its lower margin ending at 91. Left and
    // right share what remains between 91 and 280, and the client panel gets 50 to 340 between
    // them.
    const struct
    {
        TPanel *panel;
        TRect bounds;
    } expected[] = {
            {top, {0, 0, 400, 30}},
            {margined, {1, 31, 399, 90}},
            {bottom, {0, 280, 400, 300}},
            {left, {0, 91, 50, 280}},
            {right, {340, 91, 400, 280}},
            {client, {50, 91, 340, 280}},
    };
    for (const auto &e : expected)
        EXPECT_EQ(e.panel->BoundsRect(), e.bounds) << e.panel->BoundsRect().Left;

    // Resizing the parent and hiding a control realign the rest.
    form->SetClientHeight(400);
    // 400 less the panel's height of 20.
    EXPECT_EQ(bottom->Top(), 380);
    top->SetVisible(false);
    EXPECT_EQ(margined->Top(), 1);
    // Without the top panel the margined one spans 1 to 60, its margin ends at 61, and the client
    // area starts there, 30 higher than before. Its bottom is the 380 where the bottom panel now
    // begins.
    EXPECT_EQ(client->BoundsRect(), TRect(50, 61, 340, 380));
}

// A control that hides while its parent aligns it (its resize handler finds it has nothing to
// show) gives its room back in the same pass, as the report queue's panel does when its last row
// goes.
TEST(AlignLayout, AControlHiddenWhileItIsAlignedGivesItsRoomBack)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetWidth(100);
    panel->SetAlign(alRight);
    auto *client = new TPanel(form.get());
    client->SetParent(form.get());
    client->SetAlign(alClient);
    // 400 less the 100 of the right panel, the starting point that the hiding must change.
    ASSERT_EQ(client->Width(), 300);
    bool empty = false;
    panel->OnResize = [&](TObject *) {
        if (empty)
            panel->SetVisible(false);
    };
    empty = true;
    // The right panel is as high as the client area, so going from 300 to 280 resizes it in the
    // middle of the alignment, and its handler hides it there.
    form->SetClientHeight(280);
    EXPECT_FALSE(panel->Visible());
    // The full width of 400 is expected with no message loop run in between. A change ignored
    // because alignment was already under way would leave the client panel at 300.
    EXPECT_EQ(client->BoundsRect(), TRect(0, 0, 400, 280));
}

TEST(AlignLayout, WrappedAutoSizeLabelGrowsWithItsTextWithinConstraints)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *label = new TLabel(form.get());
    label->SetParent(form.get());
    // Equal limits pin the width at 100, so longer text can make the label grow in height alone.
    label->Constraints()->SetMinWidth(100);
    label->Constraints()->SetMaxWidth(100);
    label->SetWordWrap(true);
    label->SetCaption(QStringLiteral("jeden"));
    // Measured with a single short word, so the comparison below does not depend on the metrics of
    // the font in use.
    const int oneLine = label->Height();
    label->SetCaption(QStringLiteral("jeden dwa trzy cztery pięć sześć siedem osiem dziewięć"));
    EXPECT_EQ(label->Width(), 100);
    EXPECT_GT(label->Height(), 2 * oneLine);
}

TEST(ControlLook, ParentFontAndColourFlowDownUntilAChildSetsItsOwn)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto *label = new TLabel(form.get());
    label->SetParent(panel);
    auto *own = new TLabel(form.get());
    own->SetParent(panel);
    // Setting one attribute detaches the whole font: `own` also keeps its old name when the form's
    // font changes below, not just its red colour.
    own->Font()->SetColor(clRed);

    form->Font()->SetName(QStringLiteral("Segoe UI"));
    form->Font()->SetSize(9);
    EXPECT_EQ(label->Font()->Name(), QStringLiteral("Segoe UI"));
    // A negative height is the character height in pixels: 9 points at 96 pixels per inch are 9 *
    // 96 / 72 = 12.
    EXPECT_EQ(label->Font()->Height(), -12);
    EXPECT_EQ(own->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_FALSE(own->ParentFont());

    panel->SetColor(clWhite);
    EXPECT_EQ(label->Color(), clWhite);
    EXPECT_TRUE(label->ParentColor());
}

TEST(ControlLook, HintsPopUpWhereTheControlOrTheParentItFollowsShowsThem)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto *button = new TButton(form.get());
    button->SetParent(panel);
    button->SetHint(QStringLiteral("Zapisz listę"));
    form->Show();
    // Sends the widget the event Qt sends when the mouse rests on it, so no pointer movement or
    // delay is needed. Both visibility and text are checked, so a tip with other text does not
    // count.
    const auto popsUp = [&] {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->Widget()->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button->Widget(), &help);
        return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Zapisz listę");
    };
    // The button has hint text, but it follows the panel, which follows the form, and the form
    // does not show hints yet.
    EXPECT_FALSE(button->HintShown());
    EXPECT_FALSE(popsUp());
    form->SetShowHint(true);
    EXPECT_TRUE(button->HintShown());
    EXPECT_TRUE(popsUp());
    panel->SetShowHint(false); // the panel no longer follows the form, nor its button the form
    EXPECT_FALSE(panel->ParentShowHint());
    EXPECT_FALSE(button->HintShown());
    // The button's own setting wins over the panel's, which is still off.
    button->SetShowHint(true);
    EXPECT_TRUE(button->HintShown());
    // The tip belongs to the whole application, so it is not left for later tests.
    QToolTip::hideText();
}

TEST(ControlVisibility, VisibleIsTheOwnFlagShowingNeedsTheWholeChain)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *button = new TButton(form.get());
    button->SetParent(form.get());
    EXPECT_TRUE(button->Visible());
    // The button's own flag is on, but its form has not been shown.
    EXPECT_FALSE(button->Showing());
    form->Show();
    EXPECT_TRUE(button->Showing());
    button->Hide();
    EXPECT_FALSE(button->Visible());
    EXPECT_FALSE(button->Showing());
    form->Hide();
    // Show on a control in a hidden form still sets the flag, so the button would appear with the
    // form the next time.
    button->Show();
    EXPECT_TRUE(button->Visible());
    EXPECT_FALSE(button->Showing());
}

TEST(ControlThread, AWindowChangedOffTheUiThreadStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "only debug builds check threads";
#else
    // This style starts the test program afresh for the child process instead of continuing from a
    // bare fork, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    form->SetName("okno");
    auto *button = new TButton(form.get());
    button->SetParent(form.get());
    const struct
    {
        const char *act;
        std::function<void()> change;
    } cases[] = {
        { "TControl::SetText", [&] { button->SetCaption("Zapisz"); } },
        { "TControl::SetVisible", [&] { button->SetVisible(false); } },
        { "TForm::Show", [&] { form->Show(); } },
    };
    // The thread runs in the child process, which has to die with a message naming the act. The
    // parent's form and button stay as they were, so the cases do not influence one another.
    for (const auto &c : cases)
        EXPECT_DEATH(std::thread(c.change).join(),
            std::string(c.act) + ": .* used on a thread other than the UI thread")
            << c.act;
    // The same changes on the UI thread stand.
    button->SetCaption("Zapisz");
    EXPECT_EQ(button->Caption(), "Zapisz");
#endif
}

TEST(WindowProcedure, MessagesToTheHandleReachTheReplaceableWindowProc)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    // Kept so that the replacement can pass on what it does not handle. Without that call WM_CLOSE
    // would not close the form.
    TWndMethod original = form->WindowProc;
    std::vector<unsigned> seen;
    form->WindowProc = [&](TMessage &m) {
        seen.push_back(m.Msg);
        if (m.Msg == WM_USER + 1)
            m.Result = static_cast<intptr_t>(m.WParam) * 2;
        else
            original(m);
    };
    form->SetCaption(QStringLiteral("Postęp"));
    form->Show();
    const HWND h = form->Handle();
    EXPECT_EQ(FindWindow(QString(), QStringLiteral("Postęp")), h);
    // The result set in the message record comes back as SendMessage's return value: 21 * 2 = 42.
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 21, 0), 42);
    SendMessage(h, WM_CLOSE, 0, 0); // reaches the form's own procedure
    EXPECT_FALSE(form->Visible());
    // Just the two sent messages are listed: setting the caption, showing the form and finding the
    // window do not pass through WindowProc.
    EXPECT_EQ(seen, (std::vector<unsigned>{WM_USER + 1, WM_CLOSE}));

    // Freed here, while `seen` and `original`, which the replacement captured by reference, still
    // exist. They were declared after the form and would otherwise go before it.
    form.reset();
    EXPECT_FALSE(IsWindow(h));
}

TEST(WindowProcedure, AKeyPostedToAnEditTypesWhatTheKeyboardWould)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *edit = new TEdit(form.get());
    edit->SetParent(form.get());
    form->Show();
    std::vector<uint16_t> keys;
    edit->OnKeyDown = [&](TObject *, uint16_t &k, TShiftState) { keys.push_back(k); };
    // Posting merely queues the keys; they are delivered in this order by ProcessMessages below.
    for (uint16_t vk : {0x41 /* A */, 0x37 /* 7 */, 0x65 /* keypad 5 */, 0x6B /* keypad + */,
                        0x20 /* space */, 0x70 /* F1 */, 0x5B /* no key here */})
        PostMessage(edit->Handle(), WM_KEYDOWN, vk, 0);
    Application->ProcessMessages();
    // A without Shift types a small letter, both keypad keys type their characters, and F1 and the
    // unknown code type nothing.
    EXPECT_EQ(edit->Text(), QStringLiteral("a75+ "));
    // Keypad 5 (0x65) is heard as the digit key 0x35. Keypad + types its character without
    // reaching this handler, F1 is heard although it types nothing, and 0x5B is dropped.
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x41, 0x37, 0x35, 0x20, 0x70}))
            << "the control's own key handler hears them as typed keys";
}

TEST(WindowProcedure, AKeyPreviewedByTheFormReachesItOnceWhereverItIsOffered)
{
    // Esc in an edit inside a panel: the edit leaves it to the panel, the panel to the form,
    // and the form must still hear it only once.
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto *edit = new TEdit(form.get());
    edit->SetParent(panel);
    form->SetKeyPreview(true);
    form->Show();
    int heard = 0;
    form->OnKeyDown = [&](TObject *, uint16_t &k, TShiftState) { heard += k == 0x1B; };
    // Two presses must give 2. Counting at the edit, the panel and the form would give 6, while
    // suppressing repeats by key code alone would lose the second press.
    PostMessage(edit->Handle(), WM_KEYDOWN, 0x1B /* Esc */, 0);
    PostMessage(edit->Handle(), WM_KEYDOWN, 0x1B /* Esc */, 0);
    Application->ProcessMessages();
    EXPECT_EQ(heard, 2);
}

// Enter or Esc as the keyboard brings it to a control (to what the control's keys go to).
void PressKey(TWinControl *control, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // A widget with a focus proxy hands its keyboard focus to another widget, so the event has to
    // go where real typing would land.
    QWidget *w
        = control->Widget()->focusProxy() ? control->Widget()->focusProxy() : control->Widget();
    QKeyEvent press(QEvent::KeyPress, qtKey, mods,
        qtKey == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r"));
    // Delivered synchronously, so the caller can check the outcome as soon as this returns.
    QCoreApplication::sendEvent(w, &press);
}

TEST(DialogKeys, EnterAndEscPressTheDefaultAndCancelButtonsBeforeAnyKeyHandler)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *panel = new TPanel(form.get());
    panel->SetParent(form.get());
    auto *edit = new TEdit(form.get());
    edit->SetParent(panel);
    auto *memo = new TMemo(form.get());
    memo->SetParent(form.get());
    QStringList pressed;
    auto button = [&](const char *name, bool isDefault, bool isCancel) {
        auto *b = new TButton(form.get());
        b->SetName(QString::fromLatin1(name));
        b->SetParent(panel);
        b->SetDefault(isDefault);
        b->SetCancel(isCancel);
        // `b` is captured by value because it is a local of the helper, which has returned long
        // before a click.
        b->OnClick = [&pressed, b](TObject *) { pressed << b->Name(); };
        return b;
    };
    TButton *ok = button("ok", true, false);
    TButton *cancel = button("cancel", false, true);
    TButton *other = button("other", false, false);
    // What the form previews and the edit hears is what no button took.
    int heard = 0;
    form->SetKeyPreview(true);
    form->OnKeyDown = [&](TObject *, uint16_t &, TShiftState) { ++heard; };
    form->Show();

    // An empty `pressed` means that no button takes the key. A memo needs Enter for itself unless
    // it is read-only, a focused button takes Enter ahead of the default one, and a disabled or
    // hidden button is passed over.
    const struct
    {
        const char *what;
        TWinControl *at;
        int key;
        Qt::KeyboardModifiers mods;
        std::function<void()> before;
        QString pressed;
    } cases[] = {
        { "Enter in an edit", edit, Qt::Key_Return, Qt::NoModifier, {}, "ok" },
        { "Enter on the keypad", edit, Qt::Key_Enter, Qt::KeypadModifier, {}, "ok" },
        { "Esc in an edit", edit, Qt::Key_Escape, Qt::NoModifier, {}, "cancel" },
        { "Enter in a memo", memo, Qt::Key_Return, Qt::NoModifier, {}, "" },
        { "Esc in a memo", memo, Qt::Key_Escape, Qt::NoModifier, {}, "cancel" },
        { "Enter in a read-only memo", memo, Qt::Key_Return, Qt::NoModifier,
            [&] { memo->SetReadOnly(true); }, "ok" },
        { "Enter on another button", other, Qt::Key_Return, Qt::NoModifier, {}, "other" },
        { "Esc on another button", other, Qt::Key_Escape, Qt::NoModifier, {}, "cancel" },
        { "Shift+Enter", edit, Qt::Key_Return, Qt::ShiftModifier, {}, "" },
        { "Enter with the default button disabled", edit, Qt::Key_Return, Qt::NoModifier,
            [&] { ok->SetEnabled(false); }, "" },
        { "Esc with the cancel button hidden", edit, Qt::Key_Escape, Qt::NoModifier,
            [&] { cancel->SetVisible(false); }, "" },
    };
    for (const auto &c : cases) {
        pressed.clear();
        heard = 0;
        // The cases share one form, so what an earlier `before` changed is undone first.
        ok->SetEnabled(true);
        cancel->SetVisible(true);
        memo->SetReadOnly(false);
        // Calling an empty std::function throws, and cases without preparation leave it empty.
        if (c.before)
            c.before();
        PressKey(c.at, c.key, c.mods);
        EXPECT_EQ(pressed.join(','), c.pressed) << c.what;
        // A key goes one way or the other: a button takes it and the form hears nothing, or the
        // form hears it exactly once.
        EXPECT_EQ(heard, c.pressed.isEmpty() ? 1 : 0) << c.what;
    }
}

TEST(FormClose, ARequestToCloseWhileTheCloseQuestionIsOpenIsAnsweredByThatQuestion)
{
    // The question runs a message loop, which may deliver another request to close the same
    // form (a posted close, the window's close button): it asks nothing and frees nothing.
    QPointer<TForm> form(vcl::Create<TForm>(nullptr));
    int asked = 0, closed = 0;
    // Close is called again from inside its own question. The nested call has to return without
    // asking, or this handler would recurse without end.
    form->OnCloseQuery = [&](TObject *, bool &canClose) {
        ++asked;
        form->Close();
        canClose = true;
    };
    form->OnClose = [&](TObject *, TCloseAction &action) {
        ++closed;
        form->Close();
        // caFree does not free the form on the spot: the second Close below still works on a live
        // object, and the form is gone after messages are processed.
        action = caFree;
    };
    form->Show();
    form->Close();
    form->Close(); // already on its way out
    // Close is called four times in all: twice from the test and once from inside each handler.
    // The question and the close still happen once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closed, 1);
    Application->ProcessMessages();
    EXPECT_FALSE(form);

    // A refused close leaves the form able to close later.
    Owned<TForm> kept(vcl::Create<TForm>(nullptr));
    bool allow = false;
    kept->OnCloseQuery = [&](TObject *, bool &canClose) { canClose = allow; };
    kept->Show();
    kept->Close();
    EXPECT_TRUE(kept->Visible());
    allow = true;
    kept->Close();
    // With no OnClose handler the form is hidden, not freed, so `kept` can still be read here and
    // is freed by its holder.
    EXPECT_FALSE(kept->Visible());
}

TEST(FormNames, FormsMadeAtRunTimeTakeTheirDesignedNameOnce)
{
    TComponent owner(nullptr);
    EXPECT_EQ(UniqueFormName(&owner, "lista_form"), "lista_form");
    auto *first = new TForm(&owner);
    // A name counts as taken once a component of the owner bears it, so SetName has to come before
    // the next UniqueFormName call.
    first->SetName(UniqueFormName(&owner, "lista_form"));
    auto *second = new TForm(&owner);
    second->SetName(UniqueFormName(&owner, "lista_form"));
    auto *third = new TForm(&owner);
    third->SetName(UniqueFormName(&owner, "lista_form"));
    EXPECT_EQ(second->Name(), "lista_form_1");
    EXPECT_EQ(third->Name(), "lista_form_2");
    // Without an owner there are no siblings to clash with, so the name comes back unchanged.
    EXPECT_EQ(UniqueFormName(nullptr, "lista_form"), "lista_form");
}

TEST(FormBorder, OnlyASizeableFormCanBeSizedOrMaximisedByTheWindowManager)
{
    const struct
    {
        TFormBorderStyle style;
        bool dialog;
        bool fixed;
        bool maximise;
    } cases[] = {
        { bsSizeable, false, false, true },
        { bsDialog, true, true, false },
        { bsSingle, false, true, false },
        { bsToolWindow, false, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.style));
        Owned<TForm> form(vcl::Create<TForm>(nullptr));
        // All three icons are requested for every style, so a missing button below is due to the
        // border style alone.
        form->SetBorderIcons(TBorderIcons { biSystemMenu, biMinimize, biMaximize });
        form->SetBorderStyle(c.style);
        form->SetClientWidth(300);
        form->SetClientHeight(120);
        form->Show();
        QWidget *w = form->Widget();
        EXPECT_EQ(w->windowType() == Qt::Dialog, c.dialog);
        // A fixed window is one whose minimum and maximum sizes are equal, which leaves the window
        // manager no room to resize it.
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), c.fixed);
        EXPECT_EQ(bool(w->windowFlags() & Qt::WindowMaximizeButtonHint), c.maximise);
        EXPECT_EQ(bool(w->windowFlags() & Qt::WindowMinimizeButtonHint), !c.dialog);
        // The program still sizes a fixed window.
        form->SetClientWidth(360);
        // The fixed limits have to move along with a size set by the program; left at 300, they
        // would hold the widget there.
        EXPECT_EQ(w->width(), 360);
    }

    // A dialog made sizeable again can be sized by the user, and one placed inside another
    // window takes the size its place gives it.
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    form->SetBorderStyle(bsDialog);
    form->Show();
    form->SetBorderStyle(bsSizeable);
    EXPECT_NE(form->Widget()->minimumSize(), form->Widget()->maximumSize());
    Owned<TForm> host(vcl::Create<TForm>(nullptr));
    host->SetClientWidth(500);
    host->SetClientHeight(400);
    // Declared after `host`, so it is freed first. A parent frees its children, and the other
    // order would free this form twice.
    Owned<TForm> inside(vcl::Create<TForm>(nullptr));
    inside->SetBorderStyle(bsSingle);
    inside->SetClientWidth(200);
    inside->SetClientHeight(100);
    inside->SetParent(host.get());
    inside->SetAlign(alClient);
    inside->Show();
    host->Show();
    // The fixed 200 gives way to the host's client width once alClient applies, so the limits of
    // bsSingle must not bind an embedded form.
    EXPECT_EQ(inside->Widget()->width(), host->ClientWidth());
}

TEST(FormPosition, AWindowCentredOnAnotherStaysWholeOnTheWorkArea)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    Owned<TForm> main(vcl::Create<TForm>(nullptr));
    // Restored at the end, since `main` is freed with this test and Application must not keep
    // pointing to it.
    TForm *before = Application->MainForm();
    Application->SetMainForm(main.get());
    const struct
    {
        int mainTop;
        int mainLeft;
    } cases[] = {
        { work.bottom() - 150, 0 }, // centred, it would reach past the bottom
        { 0, work.right() - 100 }, // ... or the right edge
        { work.top() + 20, work.left() + 20 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mainTop);
        // In the first case the main window's centre lies on the work area's bottom edge, so a
        // dialog half the work area high would hang a quarter of that height below it. In the
        // second the centre is 100 past the right edge, and a dialog 300 wide would reach 250
        // beyond.
        main->SetBounds(c.mainLeft, c.mainTop, 400, 300);
        main->Show();
        Owned<TForm> dialog(vcl::Create<TForm>(nullptr));
        dialog->SetBorderStyle(bsSingle);
        dialog->SetPosition(poMainFormCenter);
        dialog->SetClientWidth(300);
        dialog->SetClientHeight(work.height() / 2);
        dialog->Show();
        // The frame's geometry includes the title bar and borders, so these have to fit on the
        // work area too.
        const QRect frame = dialog->Widget()->frameGeometry();
        EXPECT_TRUE(work.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // Compares addresses, which works because `c` is a reference into the array. Just the
        // horizontal centre is checked: on a tall screen the dialog is higher than its place
        // around the main window allows and is moved down.
        if (&c == &cases[2]) {
            // Room enough: centred on the main window.
            EXPECT_EQ(dialog->Left() + dialog->Width() / 2, main->Left() + main->Width() / 2);
        }
    }
    Application->SetMainForm(before);
}

TEST(ControlLook, ADisabledControlShowsItsTextGreyWhateverItsFontColour)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *button = new TButton(form.get());
    button->SetParent(form.get());
    button->Font()->SetColor(clBlack);
    // The button stays enabled; its palette holds separate colours for the active and disabled
    // states, so both can be read at once.
    const QPalette palette = button->Widget()->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), Qt::black);
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText), Qt::black);
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText),
        palette.color(QPalette::Active, QPalette::ButtonText));
}

TEST(FormFocus, AShownWindowGivesTheKeyboardToItsFirstControlNotToItsScrollBox)
{
    // An edit window's controls stand in a scroll box: typing must reach the first of them.
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *box = new TScrollBox(form.get());
    box->SetParent(form.get());
    box->SetAlign(alClient);
    auto *edit = new TEdit(form.get());
    edit->SetParent(box);
    form->Show();
    form->Widget()->activateWindow();
    // Focus arrives through events from the window system, some time after activation. The limit
    // of 50 rounds lets the check below fail instead of hanging when no focus comes.
    for (int i = 0; i < 50 && !QApplication::focusWidget(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
}
