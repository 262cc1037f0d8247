/*
 * Drives a date editor through its line edit, its drop-down and its setters, and compares the text
 * shown, the value held and the events its owner hears. Typed text first waits as pending; Enter,
 * CommitText or the loss of focus turns it into the value, and text that is no date is replaced by
 * the text of the old value. The kind decides how a value is shown and which texts are accepted,
 * and setting the view can change the kind. A value of zero stands for no date throughout.
 */
#include "platform/rtl/datetime.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/vdxdatetimepicker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <vector>

namespace {

// Gives the form to vcl::Free, to match the vcl::Create in SetUp.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};

// Each test gets a fresh form and editor. The form owns the editor, so the plain pointer is good
// for as long as the form lives.
class DateEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        form.reset(vcl::Create<TForm>(nullptr));
        editor = new TVDXDateTimePickerEdit(form.get());
        editor->SetParent(form.get());
    }

    // The editor's widget is its line edit; the cast is unchecked and relies on that.
    QLineEdit *line() const { return static_cast<QLineEdit *>(editor->Widget()); }

    // Selects the old text so that the first accepted character replaces it. An empty string sends
    // no key at all and leaves the old text in place, only selected.
    void type(const QString &text)
    {
        line()->selectAll();
        for (QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(line(), &e);
        }
    }
    // For keys without text, such as Enter and Delete. Only the press is sent, no release.
    void press(int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(line(), &e);
    }

    std::unique_ptr<TForm, FreeComponent> form;
    TVDXDateTimePickerEdit *editor = nullptr;
};

} // namespace

// Shows the same moment in each kind, then checks what setting a date does to the time of day and
// what setting a view does to the kind.
TEST_F(DateEditorTest, ShowsItsValueInEachKind)
{
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    struct Case
    {
        TVDXDateKind kind;
        QString text;
    } cases[] = {{dkDate, "05.03.2024"}, {dkDateTime, "05.03.2024 14:30"}, {dkMonth, "marzec 2024"}};
    for (const Case &c : cases) {
        editor->SetKind(c.kind);
        editor->SetDateTime(moment);
        EXPECT_EQ(editor->EditText(), c.text) << c.kind;
        // Holds in month kind too: a day set by code is kept, although only the month is shown.
        EXPECT_EQ(editor->Date(), EncodeDate(2024, 3, 5)) << c.kind;
        // Zero is no date, so the text is empty instead of showing the day that zero would encode.
        editor->SetDate(0);
        EXPECT_EQ(editor->EditText(), "") << c.kind;
        EXPECT_TRUE(editor->IsEmpty());
    }

    // A date in date-time kind keeps the time of day; in date kind the day stands alone.
    editor->SetKind(dkDateTime);
    editor->SetDateTime(moment);
    // Only the day is replaced; the 14:30 of the earlier value stays.
    editor->SetDate(EncodeDate(2024, 4, 1));
    EXPECT_EQ(editor->DateTime(), EncodeDateTime(2024, 4, 1, 14, 30, 0, 0));
    editor->SetKind(dkDate);
    // The moment carries 14:30, which date kind drops, so the value equals the bare day.
    editor->SetDate(moment);
    EXPECT_EQ(editor->DateTime(), EncodeDate(2024, 3, 5));

    // The month view picks months; the day view picks days again.
    editor->SetView(dvMonth);
    EXPECT_EQ(editor->Kind(), dkMonth);
    EXPECT_EQ(editor->EditText(), "marzec 2024");
    editor->SetView(dvDay);
    EXPECT_EQ(editor->Kind(), dkDate);
}

TEST_F(DateEditorTest, ANarrowEditorShowsTheStartOfItsText)
{
    // At 60 pixels the long month text does not fit. A line edit scrolls to keep its cursor in
    // sight, so the cursor has to stand at 0 for the start of the text to show.
    editor->SetBounds(0, 0, 60, 21);
    form->Show();
    editor->SetKind(dkMonth);
    editor->SetDate(EncodeDate(2026, 10, 1));
    ASSERT_EQ(editor->EditText(), "październik 2026");
    EXPECT_EQ(line()->cursorPosition(), 0);
}

// Follows typed text from pending to taken, with the owner's handlers noting which date they could
// see at the time.
TEST_F(DateEditorTest, TypedTextIsTakenOnEnterOrWhenLeft)
{
    editor->SetDate(EncodeDate(2024, 1, 10));
    int changes = 0;
    editor->OnChange = [&](TObject *) { ++changes; };
    TDateTime seenOnKey, seenOnExit;
    editor->OnKeyDown = [&](TObject *, uint16_t &, TShiftState) { seenOnKey = editor->Date(); };
    editor->OnExit = [&](TObject *) { seenOnExit = editor->Date(); };

    type("15.02.2024");
    EXPECT_TRUE(editor->Editing());
    EXPECT_TRUE(editor->HasPendingText());
    // Only that changes were reported is checked, not how many for the eleven keys typed.
    EXPECT_GT(changes, 0);
    // The old value holds until the text is taken.
    EXPECT_EQ(editor->Date(), EncodeDate(2024, 1, 10));
    press(Qt::Key_Return);
    // The owner's key handler runs while the text still waits.
    EXPECT_EQ(seenOnKey, EncodeDate(2024, 1, 10));
    EXPECT_EQ(editor->Date(), EncodeDate(2024, 2, 15));
    EXPECT_FALSE(editor->HasPendingText());

    // Text that is no date gives the value's text back; an empty text empties the editor.
    type("31.02.2024");
    // There is no 31 February, so the commit fails and the text goes back to that of the value
    // taken before.
    EXPECT_FALSE(editor->CommitText());
    EXPECT_EQ(editor->EditText(), "15.02.2024");
    type("");
    // Typing an empty string changed nothing, so the line is cleared directly; the Backspace then
    // brings the editor a real key event.
    line()->clear();
    QKeyEvent bs(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(line(), &bs);
    EXPECT_TRUE(editor->CommitText());
    EXPECT_TRUE(editor->IsEmpty());

    // Leaving takes the typed date before the owner hears of it.
    type("01.12.2023");
    // A focus event sent straight to the line acts as leaving it, without the form being shown or
    // active.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(line(), &out);
    EXPECT_EQ(seenOnExit, EncodeDate(2023, 12, 1));
}

// Emptying the editor is a new value (no date): its owner hears of it once the entry is taken,
// by Enter or by leaving, although the text it shows does not change then.
TEST_F(DateEditorTest, AnEmptiedEditorTellsItsOwner)
{
    // Covers both kinds with both ways of taking the entry.
    for (const TVDXDateKind kind : { dkDate, dkMonth }) {
        for (const bool byEnter : { true, false }) {
            editor->SetKind(kind);
            editor->SetDate(EncodeDate(2024, 3, 1));
            std::vector<double> heard;
            editor->OnChange = [&](TObject *) { heard.push_back(editor->Date().Val); };
            line()->selectAll();
            // All the text is selected, so one Delete empties it.
            press(Qt::Key_Delete);
            if (byEnter) {
                press(Qt::Key_Return);
            } else {
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(line(), &out);
            }
            EXPECT_TRUE(editor->IsEmpty()) << kind << byEnter;
            ASSERT_FALSE(heard.empty()) << kind << byEnter;
            // Only the last report counts. Earlier ones may come from the text change, while the
            // old value still holds.
            EXPECT_EQ(heard.back(), 0.0) << kind << byEnter;
            // The handler refers to a vector that ends with this pass, so it is taken off before
            // the next pass sets the kind and date.
            editor->OnChange = nullptr;
        }
    }
}

// A time alone names no day: it is refused, never taken as the zero date (December 1899).
TEST_F(DateEditorTest, ATimeAloneIsNoDate)
{
    for (const TVDXDateKind kind : { dkDate, dkMonth, dkDateTime }) {
        editor->SetKind(kind);
        // Starts once from an empty editor and once from a date: a refusal has to bring back
        // either of them.
        for (const TDateTime start : { TDateTime(0.0), EncodeDate(2024, 3, 1) }) {
            editor->SetDate(start);
            const QString shown = editor->EditText();
            for (const QString text : { "12:30", "0:00", "1:5" }) {
                type(text);
                EXPECT_FALSE(editor->CommitText()) << kind << text.toStdString();
                // Compares the raw number, because a time alone would be a fraction of day zero:
                // 12:30 is about 0.52, which a comparison of days alone would miss.
                EXPECT_EQ(editor->DateTime().Val, start.Val) << kind << text.toStdString();
                EXPECT_EQ(editor->EditText(), shown) << kind << text.toStdString();
                EXPECT_FALSE(editor->EditText().contains("1899"));
            }
        }
    }
}

// A month may be given by name in any case, by number before or after the year, or as a full date.
// The value becomes the first of that month, so 15.07.2023 gives 1 July.
TEST_F(DateEditorTest, MonthKindTakesMonthTexts)
{
    editor->SetKind(dkMonth);
    struct Case
    {
        QString text;
        TDateTime month;
    } cases[] = {{"marzec 2024", EncodeDate(2024, 3, 1)},
                 {"Listopad 2023", EncodeDate(2023, 11, 1)},
                 {"3.2024", EncodeDate(2024, 3, 1)},
                 {"2024-11", EncodeDate(2024, 11, 1)},
                 {"15.07.2023", EncodeDate(2023, 7, 1)}};
    for (const Case &c : cases) {
        type(c.text);
        EXPECT_TRUE(editor->CommitText()) << c.text.toStdString();
        EXPECT_EQ(editor->DateTime(), c.month) << c.text.toStdString();
    }
    // There is no month 13; the value stays at that of the last case above.
    type("13.2024");
    EXPECT_FALSE(editor->CommitText());
    EXPECT_EQ(editor->DateTime(), EncodeDate(2023, 7, 1));
}

TEST_F(DateEditorTest, LettersAreRefusedUnlessTheySpellAMonth)
{
    editor->SetDate(EncodeDate(2024, 1, 10));
    // Each letter is dropped as it comes, and what remains is a complete date.
    type("x1a5.b02.2024");
    EXPECT_EQ(editor->EditText(), "15.02.2024");
    editor->SetKind(dkDateTime);
    type("15.02.2024 pm");
    // The letters are refused but the space is kept, since in this kind it separates the date from
    // the time.
    EXPECT_EQ(editor->EditText(), "15.02.2024 ");

    editor->SetKind(dkMonth);
    const QString shown = editor->EditText();
    // No month name begins with q. The text was selected when the key came, so a refused letter
    // must not delete the selection either.
    type("q");
    EXPECT_EQ(editor->EditText(), shown);
    // After "m" the "w" is refused, as no Polish month name begins with "mw"; "a" and "j" then
    // complete "maj".
    type("mwaj 2024");
    EXPECT_EQ(editor->EditText(), "maj 2024");
    EXPECT_TRUE(editor->CommitText());
    EXPECT_EQ(editor->DateTime(), EncodeDate(2024, 5, 1));
}

// Picks from the open drop-down, which must set the value, close and report the closing once per
// pick.
TEST_F(DateEditorTest, CalendarPicksADayOrAMonthAndClosesUp)
{
    int closeUps = 0;
    editor->OnCloseUp = [&](TObject *) { ++closeUps; };
    editor->SetKind(dkDateTime);
    editor->SetDateTime(EncodeDateTime(2024, 3, 5, 8, 15, 0, 0));
    editor->DropDown();
    ASSERT_TRUE(editor->DroppedDown());
    auto *calendar = editor->DropDownWidget()->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    // Emits the calendar's own signal in place of a mouse click on a day cell.
    emit calendar->clicked(QDate(2024, 4, 9));
    // The calendar gives only the day; the 8:15 of the old value is kept.
    EXPECT_EQ(editor->DateTime(), EncodeDateTime(2024, 4, 9, 8, 15, 0, 0));
    EXPECT_FALSE(editor->DroppedDown());
    EXPECT_EQ(closeUps, 1);

    editor->SetView(dvMonth);
    editor->DropDown();
    auto *may = editor->DropDownWidget()->findChild<QToolButton *>("month5");
    ASSERT_NE(may, nullptr);
    may->click();
    // Picking a month gives its first day at midnight in the year shown, so both the 9th and the
    // 8:15 are gone.
    EXPECT_EQ(editor->DateTime(), EncodeDate(2024, 5, 1));
    EXPECT_EQ(closeUps, 2);
}

// An editor that may be empty offers "no date" under its days or months: choosing it empties
// the editor as the keyboard does, and the owner hears of it. A field that must hold a date
// offers nothing of the kind.
TEST_F(DateEditorTest, TheDropDownOffersNoDateWhereTheFieldMayBeEmpty)
{
    // The caption is static, shared by all editors, so the usual one is kept here and put back at
    // the end.
    const QString usual = TVDXDateTimePickerEdit::NoDateCaption();
    TVDXDateTimePickerEdit::SetNoDateCaption(QStringLiteral("No date"));
    int closeUps = 0;
    editor->OnCloseUp = [&](TObject *) { ++closeUps; };
    std::vector<double> heard;
    editor->OnChange = [&](TObject *) { heard.push_back(editor->DateTime().Val); };
    for (const TVDXDateView view : { dvDay, dvMonth }) {
        for (const TVDXDateKind kind : { dkDate, dkDateTime, dkMonth }) {
            // Leaves three of the six pairs: the month view goes with month kind, the day view
            // with the other two.
            if ((view == dvMonth) != (kind == dkMonth))
                continue;
            editor->SetView(view);
            editor->SetKind(kind);
            editor->SetDateTime(EncodeDateTime(2024, 3, 1, 8, 15, 0, 0));
            // Setting the start value may have been reported too; only what the click causes is to
            // be counted.
            heard.clear();
            closeUps = 0;
            editor->DropDown();
            auto *none = editor->DropDownWidget()->findChild<QAbstractButton *>("noDate");
            ASSERT_NE(none, nullptr) << kind;
            EXPECT_EQ(none->text(), QStringLiteral("No date"));
            none->click();
            EXPECT_TRUE(editor->IsEmpty()) << kind;
            EXPECT_EQ(editor->DateTime().Val, 0.0) << kind;
            EXPECT_EQ(editor->EditText(), QString()) << kind;
            // Exactly one report, and it already carries the empty value.
            EXPECT_EQ(heard, std::vector<double> { 0.0 }) << kind;
            EXPECT_FALSE(editor->DroppedDown()) << kind;
            EXPECT_EQ(closeUps, 1) << kind;
        }
    }

    // With empty values ruled out, the button must be missing from both views, not merely
    // disabled.
    editor->SetAllowEmpty(false);
    for (const TVDXDateView view : { dvDay, dvMonth }) {
        editor->SetView(view);
        editor->DropDown();
        EXPECT_EQ(editor->DropDownWidget()->findChild<QAbstractButton *>("noDate"), nullptr);
        editor->CloseUp();
    }
    TVDXDateTimePickerEdit::SetNoDateCaption(usual);
}

// The drop-down is part of the editor: the focus going to it and back is no leaving and no
// entering, so an owner that ends its edit when the editor is left (the grid's) keeps it open.
TEST_F(DateEditorTest, ItsOwnDropDownNeitherLeavesNorEntersTheEditor)
{
    form->Show();
    // Focus is given only within the active window, and the queued events must be handled before
    // it can be relied on.
    QApplication::setActiveWindow(form->Widget());
    line()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(line()->hasFocus());
    int exits = 0, enters = 0;
    editor->OnExit = [&](TObject *) { ++exits; };
    editor->OnEnter = [&](TObject *) { ++enters; };
    // Gives the "no date" button something to clear, so that the click has an effect to check.
    editor->SetDate(EncodeDate(2024, 3, 5));
    editor->DropDown();
    QApplication::processEvents();
    editor->DropDownWidget()->findChild<QAbstractButton *>("noDate")->click();
    QApplication::processEvents();
    EXPECT_TRUE(editor->IsEmpty());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(enters, 0);
    // Leaving it for another control is leaving.
    auto *other = new TVDXDateTimePickerEdit(form.get());
    other->SetParent(form.get());
    // Contrasts with the drop-down: here the focus goes to a different editor, and exactly one
    // exit is reported.
    other->Widget()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(exits, 1);
}
