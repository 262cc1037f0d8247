/*
 * Drives the print column chooser through its modal window and checks what it leaves in the shared
 * rows. Run registers a responder before Choose, because Choose returns only once the window is
 * closed; the responder lets the test act and then prints or cancels. The chooser edits rows in
 * place, so tests read ticks, widths and order from there afterwards, and a second Run starts from
 * what the first one left.
 */
#include "ramka/print_column_chooser.h"

#include "tests/support/modal.h"

#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxspinedit.h"
#include "platform/win/virtual_keys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QWidget>

namespace {


// The chooser over four columns, the second and fourth printed; a width is measured as 100 plus
// the length of the row's field name, and each measuring is counted.
class Chooser : public testing::Test
{
protected:
    // In stan, 2 is a ticked row and 0 an unticked one; an unticked row has width 0.
    std::deque<PrintColumn> rows { { 0, "Numer", 0, "numer" }, { 2, "Data", 70, "data" },
        { 0, "Kontrahent", 0, "kontrahent" }, { 2, "Kwota", 60, "kwota" } };
    int measured = 0;

    // Shows the chooser, lets `act` work on it, then presses print when `print`.
    bool Run(
        bool ownChoice, const std::function<void(TPrintColumnChooser *)> &act, bool print = true)
    {
        // Created with no owner, so it is freed below, after OwnChoice has been read from it.
        auto *chooser = new TPrintColumnChooser(nullptr, rows, [this](const PrintColumn &row) {
            ++measured;
            return 100 + int(row.pole.size());
        });
        km::test::ModalResponder responder(
            QStringLiteral("print_preview"), [&](vcl::modal::Window &w) {
                ASSERT_EQ(w.Form, chooser);
                // The responder is called again if the window stays open; act runs the first time
                // only, while the closing press is repeated. An ASSERT that fails inside act
                // leaves act alone, so the window still gets closed.
                if (w.Step == 0)
                    act(chooser);
                if (print)
                    chooser->drukuj->Click();
                else
                    w.Close(mrCancel);
            });
        const bool printed = chooser->Choose(ownChoice);
        ownChoiceAfter = chooser->OwnChoice();
        vcl::Free(chooser);
        return printed;
    }
    // Index is a row's present position, so after a move the node has to be looked up again.
    // Returns null when there is no such row.
    PVirtualNode Node(TPrintColumnChooser *c, unsigned index)
    {
        PVirtualNode n = c->lista->GetFirst();
        while (n && n->Index != index)
            n = c->lista->GetNext(n);
        return n;
    }
    std::vector<QString> Fields() const
    {
        std::vector<QString> out;
        for (const PrintColumn &r : rows)
            out.push_back(r.pole);
        return out;
    }
    bool ownChoiceAfter = false;
};

TEST_F(Chooser, PrintAndCancelAreToldApartAndTheBoxShowsTheList)
{
    // Starts as the opposite of what is expected, so the check also fails if act never ran. The
    // second run relies on the false left by the first.
    bool listShown = true;
    EXPECT_TRUE(Run(false, [&](TPrintColumnChooser *c) { listShown = c->lista->Visible(); }));
    EXPECT_FALSE(listShown);
    EXPECT_FALSE(ownChoiceAfter);

    // A cancelled window still reports its own-choice box as ticked.
    EXPECT_FALSE(Run(
        true,
        [&](TPrintColumnChooser *c) {
            listShown = c->lista->Visible();
            EXPECT_EQ(c->lista->RootNodeCount(), 4u);
            EXPECT_EQ(c->lista->CellText(Node(c, 2), 1), "Kontrahent");
            EXPECT_EQ(c->lista->CellText(Node(c, 1), 2), "70");
            EXPECT_EQ(c->lista->CheckState(Node(c, 3)), csCheckedNormal);
        },
        false));
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(ownChoiceAfter);
}

TEST_F(Chooser, ShowingItsListWhileOpenKeepsTheWindowWholeOnTheScreen)
{
    EXPECT_TRUE(Run(false, [&](TPrintColumnChooser *c) {
        const TRect work = Screen->WorkAreaRect();
        // Ticking the box shows the list and so makes the open window need more room.
        c->wlasne->SetChecked(true);
        ASSERT_TRUE(c->lista->Visible());
        // Qt's bottom() is the last pixel row inside the frame, while Bottom of a TRect is the
        // first one outside, hence the 1: a frame from 0 with height 600 has bottom() 599.
        EXPECT_LE(c->Widget()->window()->frameGeometry().bottom() + 1, work.Bottom);
        EXPECT_GE(c->Top(), work.Top);
    }));
}

TEST_F(Chooser, EveryTitleOfTheListShowsWhole)
{
    EXPECT_TRUE(Run(true, [&](TPrintColumnChooser *c) {
        // Measured in the header's own font, the one its titles are drawn in.
        const QFontMetrics font(c->lista->Header()->Font()->toQFont());
        TVirtualTreeColumns *columns = c->lista->Header()->Columns();
        for (int i = 0; i < columns->Count(); ++i)
            // The title stands 4 pixels in from each edge.
            EXPECT_GE(
                columns->Items(i)->Width(), font.horizontalAdvance(columns->Items(i)->Text()) + 8)
                << columns->Items(i)->Text().toStdString();
        // The list and its buttons stay inside the window; the width's edit over its column.
        EXPECT_LE(c->dol->Left() + c->dol->Width(), c->ClientWidth());
        EXPECT_EQ(c->edycja->Width(), columns->Items(2)->Width());
    }));
}

TEST_F(Chooser, TickingMeasuresOnceAndUntickingForgetsTheWidth)
{
    bool printEnabled = true;
    EXPECT_TRUE(Run(true, [&](TPrintColumnChooser *c) {
        // Row 2 has no width yet, so it is measured: "kontrahent" has 10 letters, giving 110. Rows
        // 1 and 3 are then unticked, and unticking row 2 as well leaves nothing to print.
        c->lista->SetCheckState(Node(c, 2), csCheckedNormal);
        c->lista->SetCheckState(Node(c, 1), csUncheckedNormal);
        c->lista->SetCheckState(Node(c, 3), csUncheckedNormal);
        c->lista->SetCheckState(Node(c, 2), csUncheckedNormal);
        printEnabled = c->drukuj->Enabled();
        // Its width was forgotten with the tick, so it is measured a second time. The tick also
        // enables drukuj again before Run presses it.
        c->lista->SetCheckState(Node(c, 2), csCheckedNormal);
    }));
    EXPECT_FALSE(printEnabled); // nothing was ticked for a moment
    EXPECT_EQ(measured, 2); // ticked twice, measured each time it had no width
    EXPECT_EQ(rows[2].stan, 2);
    EXPECT_EQ(rows[2].szerokosc, 110);
    EXPECT_EQ(rows[1].stan, 0);
    EXPECT_EQ(rows[1].szerokosc, 0);
}

TEST_F(Chooser, RowsMoveWithTheirMarksAndTheMenuTicksAllOrNone)
{
    bool upAtTop = true;
    EXPECT_TRUE(Run(true, [&](TPrintColumnChooser *c) {
        // Read before a row is focused by the test, with the list still at its top.
        upAtTop = c->gora->Enabled();
        c->lista->SetFocusedNode(Node(c, 1));
        c->dolClick(nullptr); // Data below Kontrahent
        c->goraClick(nullptr); // and back up
        // Down, up and down again add up to one step down, so data ends up at index 2.
        c->dolClick(nullptr);
        // Index 2 held the unticked Kontrahent before, so a tick here shows that the mark moved
        // with its row.
        EXPECT_EQ(c->lista->CheckState(Node(c, 2)), csCheckedNormal);
        EXPECT_EQ(c->lista->FocusedNode(), Node(c, 2));
        c->wszystkie->Click();
        EXPECT_FALSE(c->wszystkie->Enabled());
        EXPECT_TRUE(c->zadne->Enabled());
    }));
    EXPECT_FALSE(upAtTop);
    EXPECT_EQ(Fields(), (std::vector<QString> { "numer", "kontrahent", "data", "kwota" }));
    for (const PrintColumn &r : rows)
        EXPECT_EQ(r.stan, 2) << r.pole.toStdString();

    // With nothing ticked there is nothing to print: the print button is off.
    bool printEnabled = true;
    // Starts with all four rows ticked by the run above. The window is cancelled, yet the cleared
    // ticks and widths stay in rows, as they are written there while it is open.
    EXPECT_FALSE(Run(
        true,
        [&](TPrintColumnChooser *c) {
            c->zadne->Click();
            printEnabled = c->drukuj->Enabled();
        },
        false));
    EXPECT_FALSE(printEnabled);
    for (const PrintColumn &r : rows) {
        EXPECT_EQ(r.stan, 0) << r.pole.toStdString();
        EXPECT_EQ(r.szerokosc, 0) << r.pole.toStdString();
    }
}

TEST_F(Chooser, AWidthIsTypedForAPrintedRowAndKeptWithinRange)
{
    EXPECT_TRUE(Run(true, [&](TPrintColumnChooser *c) {
        // An unprinted row's width cannot be typed.
        c->listaNodeClick(c->lista, THitInfo { Node(c, 0), 2, {}, {} });
        EXPECT_FALSE(c->edycja->Visible());

        c->listaNodeClick(c->lista, THitInfo { Node(c, 3), 2, {}, {} });
        ASSERT_TRUE(c->edycja->Visible());
        EXPECT_EQ(c->edycja->Value(), 60);
        uint16_t enter = VK_RETURN;
        // The first Enter only puts 800 into the edit and keeps it open, with the row still at 60;
        // a width within range and another Enter are needed to store it.
        c->edycja->SetText("900"); // beyond the page: corrected, not taken
        c->edycja->OnKeyDown(c->edycja, enter, TShiftState());
        EXPECT_TRUE(c->edycja->Visible());
        EXPECT_EQ(c->edycja->Text(), "800");
        EXPECT_EQ(rows[3].szerokosc, 60);
        c->edycja->SetText("150");
        c->edycja->OnKeyDown(c->edycja, enter, TShiftState());
        EXPECT_FALSE(c->edycja->Visible());
    }));
    EXPECT_EQ(rows[3].szerokosc, 150);
}

TEST_F(Chooser, EnterPrintsEscClosesAndEnterInTheWidthEditTakesTheWidth)
{
    // Enter in the width edit is the one key that leaves the window open: it stores 150 and prints
    // nothing. Esc in the edit closes the whole window, not just the edit.
    const struct
    {
        const char *what;
        int key;
        bool inWidthEdit;
        bool printed;
        bool staysOpen;
        int width; // -1: whatever
    } cases[] = {
        { "Enter in the list", Qt::Key_Return, false, true, false, 60 },
        { "Esc in the list", Qt::Key_Escape, false, false, false, 60 },
        { "Enter in the width edit", Qt::Key_Return, true, false, true, 150 },
        { "Esc in the width edit", Qt::Key_Escape, true, false, false, -1 },
    };
    for (const auto &c : cases) {
        // The cases share rows, and an earlier one may have changed the width.
        rows[3].szerokosc = 60;
        // Built here instead of through Run, which would press print or cancel by itself and hide
        // what the key did.
        auto *chooser
            = new TPrintColumnChooser(nullptr, rows, [](const PrintColumn &) { return 1; });
        bool stayedOpen = false;
        km::test::ModalResponder responder(
            QStringLiteral("print_preview"), [&](vcl::modal::Window &w) {
                // Reached only if the key left the window open; it is then cancelled so that
                // Choose can return, which is why that case counts as not printed.
                if (w.Step > 0) {
                    stayedOpen = true;
                    w.Close(mrCancel);
                    return;
                }
                TWinControl *at = chooser->lista;
                if (c.inWidthEdit) {
                    chooser->listaNodeClick(
                        chooser->lista, THitInfo { Node(chooser, 3), 2, {}, {} });
                    chooser->edycja->SetText("150");
                    at = chooser->edycja;
                }
                // As the keyboard brings it to the control.
                QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
                QCoreApplication::sendEvent(at->Widget(), &press);
            });
        EXPECT_EQ(chooser->Choose(true), c.printed) << c.what;
        EXPECT_EQ(stayedOpen, c.staysOpen) << c.what;
        if (c.width >= 0) {
            EXPECT_EQ(rows[3].szerokosc, c.width) << c.what;
        }
        vcl::Free(chooser);
    }
}

} // namespace
