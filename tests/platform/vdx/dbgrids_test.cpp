/*
 * Tests the database grid against an in-memory dataset, by sending real Qt events to its widgets
 * or window messages to the control, then reading the record number, cell geometry and fired
 * events. The fixture builds the form, dataset, source and grid afresh for each test, and its
 * helpers turn cell coordinates into mouse input. Grid row 0 is the title row, so records start at
 * row 1, while record numbers count from 1 through the whole dataset.
 */
#include "memory_dataset.h"

#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/dbgrids.h"
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <set>

namespace {

// Lets a unique_ptr release a component through vcl::Free instead of plain delete.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};
template <class T> using Owned = std::unique_ptr<T, FreeComponent>;

// A grid of 400 x 300 on a form over a dataset of `rows` records, columns id, nazwa and kwota
// (widths 60, 150, 80), titles 24 high, rows 18 high, no indicator.
class DBGridTest : public testing::Test
{
protected:
    // Must be called first in a test, since grid stays null until then. The columns are laid out
    // before the source is attached and the dataset opened, so the grid meets its data with its
    // final widths.
    void build(int rows)
    {
        form.reset(vcl::Create<TForm>(nullptr));
        form->SetBounds(0, 0, 500, 400);
        dataSet = std::make_unique<MemoryDataSet>(rows);
        source = std::make_unique<TDataSource>(nullptr);
        source->SetDataSet(dataSet.get());
        grid = new TVDXDBGrid(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(0, 0, 400, 300);
        grid->SetOptions(TDBGridOptions { dgTitles, dgColumnResize, dgColLines, dgTitleClick });
        for (auto [field, width] : { std::pair { "id", 60 }, { "nazwa", 150 }, { "kwota", 80 } }) {
            TColumn *c = grid->Columns()->Add();
            c->SetFieldName(QString::fromLatin1(field));
            c->Title()->SetCaption(QString::fromLatin1(field));
            c->SetWidth(width);
        }
        grid->SetDataSource(source.get());
        dataSet->Open();
        form->Show();
    }

    // A Qt scroll area paints its contents and takes mouse input on this inner widget, so mouse
    // and wheel events are sent here, while keys go to the outer widget.
    QWidget *viewport() const
    {
        return static_cast<QAbstractScrollArea *>(grid->Widget())->viewport();
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Qt reports no causing button for a move, and a release no longer lists the released
        // button among those held. A drag is therefore a press, moves with the left button held,
        // and a release.
        QMouseEvent e(type, pos, viewport()->mapToGlobal(pos),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(viewport(), &e);
    }

    void click(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, pos, mods);
        mouse(QEvent::MouseButtonRelease, pos, mods);
    }

    void key(int qtKey)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &release);
    }

    // Taken from the grid's own CellRect, so a click follows hidden, moved or resized columns. The
    // row is the one on screen, not a record number.
    QPoint centre(int col, int row) const
    {
        const TRect r = grid->CellRect(col, row);
        return { (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 };
    }

    // Members are destroyed in reverse order: the source first, then the dataset, then the form.
    // The grid is a plain pointer because the form is its owner.
    Owned<TForm> form;
    std::unique_ptr<MemoryDataSet> dataSet;
    std::unique_ptr<TDataSource> source;
    TVDXDBGrid *grid = nullptr;
};

TEST_F(DBGridTest, PaintsThePageOnlyAndPutsTheRecordBack)
{
    build(100000);
    dataSet->SetRecNo(50000);
    int scrolls = 0;
    // Attached after the jump to record 50000, so it counts only what painting causes.
    dataSet->AfterScroll = [&](TDataSet *) { ++scrolls; };

    std::set<int> painted;
    std::vector<int> titles;
    grid->OnDrawColumnCell = [&](TObject *, const TRect &, int dataCol, TColumn *column,
                                 TGridDrawState state) {
        const int id = dataSet->FieldByName(QStringLiteral("id"))->AsInteger();
        painted.insert(id);
        // The cell is drawn with the dataset on its record; only the focused cell is selected.
        EXPECT_EQ(column->FieldName(), grid->Columns()->Items(dataCol)->FieldName());
        EXPECT_EQ(state.Contains(gdSelected), id == 50000 && dataCol == grid->SelectedIndex());
    };
    grid->OnDrawTitleCell = [&](TObject *, int column) { titles.push_back(column); };
    grid->Snapshot();

    const int page = grid->VisibleRowCount();
    ASSERT_GT(page, 5);
    // The current record's page (and a part row below it), nothing else.
    EXPECT_GE(int(painted.size()), page);
    EXPECT_LE(int(painted.size()), page + 1);
    // The ids equal the record numbers, so last minus first plus one matches the count only if no
    // record was skipped: 49995 to 50009 would be 15 ids.
    EXPECT_EQ(*painted.rbegin() - *painted.begin() + 1, int(painted.size()));
    EXPECT_TRUE(painted.count(50000));
    EXPECT_EQ(*painted.begin(), grid->TopRecNo());
    EXPECT_EQ(titles, (std::vector<int> { 0, 1, 2 }));
    // Painting walks the dataset through the page, yet the record is back where it was and
    // AfterScroll never fired.
    EXPECT_EQ(dataSet->RecNo(), 50000);
    EXPECT_EQ(scrolls, 0);
    // The top record sits in row 1, below the titles: with 49990 on top, record 50000 would be in
    // row 11.
    EXPECT_EQ(grid->Row(), 50000 - grid->TopRecNo() + 1);
}

TEST_F(DBGridTest, CellsAndMouseCoordinatesAgree)
{
    build(10);
    grid->Columns()->Items(1)->SetVisible(false);
    // Columns with their grid line: 60 + 1, then kwota; nazwa takes no room.
    EXPECT_EQ(grid->CellRect(0, 0), (TRect { 0, 0, 60, 23 }));
    EXPECT_TRUE(grid->CellRect(1, 1).IsEmpty());
    // A hidden column keeps its index, so kwota is still column 2. It starts at 60 + 1 = 61 and
    // ends at 61 + 80 = 141; the first record lies from 24 to 24 + 18 = 42.
    EXPECT_EQ(grid->CellRect(2, 1), (TRect { 61, 24, 141, 42 }));
    for (auto [col, row] : { std::pair { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 10 } }) {
        const TGridCoord c = grid->MouseCoord(centre(col, row).x(), centre(col, row).y());
        EXPECT_EQ(c.X, col);
        EXPECT_EQ(c.Y, row);
    }
    // Below the last record and right of the last column there is no cell.
    EXPECT_EQ(grid->MouseCoord(20, 24 + 10 * 18 + 5).Y, -1);
    EXPECT_EQ(grid->MouseCoord(300, 30).X, -1);
    // Ten records and the title row.
    EXPECT_EQ(grid->RowCount(), 11);
}

TEST_F(DBGridTest, MouseInputGoesThroughTheWindowProcedure)
{
    build(50);
    std::vector<QString> seen;
    // Kept so that the replacements can pass messages on; a message not handed to it never reaches
    // the grid's own handling.
    TWndMethod previous = grid->WindowProc;
    grid->WindowProc = [&](TMessage &m) {
        if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONUP)
            seen.push_back(m.Msg == WM_LBUTTONDOWN ? QStringLiteral("down") : QStringLiteral("up"));
        previous(m);
    };
    grid->OnMouseUp = [&](TObject *, TMouseButton, TShiftState, int, int) {
        seen.push_back(QStringLiteral("mouse up"));
    };
    grid->OnCellClick
        = [&](TColumn *c) { seen.push_back(QStringLiteral("cell ") + c->FieldName()); };
    grid->OnTitleClick
        = [&](TColumn *c) { seen.push_back(QStringLiteral("title ") + c->FieldName()); };

    click(centre(1, 4));
    EXPECT_EQ(dataSet->RecNo(), 4);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    click(centre(2, 0));
    // The release passes the window procedure before OnMouseUp, and the cell or title click comes
    // last.
    EXPECT_EQ(seen,
        (std::vector<QString> {
            "down", "up", "mouse up", "cell nazwa", "down", "up", "mouse up", "title kwota" }));

    // A replaced procedure that swallows the press: nothing moves.
    grid->WindowProc = [&](TMessage &m) {
        if (m.Msg != WM_LBUTTONDOWN)
            previous(m);
    };
    // Row 7 would have selected record 7 had the press gone through; the release alone changes
    // nothing.
    click(centre(0, 7));
    EXPECT_EQ(dataSet->RecNo(), 4);
}

TEST_F(DBGridTest, WheelScrollBarsAndKeysMoveTheRecord)
{
    build(100);
    // A wheel notch is 120 units, so -360 is three notches down and the record goes from 1 to 4.
    QWheelEvent wheel(QPointF(50, 50), viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
        QPoint(0, -360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    EXPECT_EQ(dataSet->RecNo(), 4);

    grid->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(dataSet->RecNo(), 5);
    // The position travels in the high word and counts from zero, so 60 puts record 61 on top. The
    // focus keeps its row 5, which makes record 61 + 5 - 1 = 65 current; the next key press down
    // gives 66.
    grid->Perform(WM_VSCROLL, (uintptr_t(60) << 16) | SB_THUMBPOSITION, 0);
    EXPECT_EQ(grid->TopRecNo(), 61);
    EXPECT_EQ(grid->Row(), 5);

    key(Qt::Key_Down);
    EXPECT_EQ(dataSet->RecNo(), 66);
    key(Qt::Key_Right);
    EXPECT_EQ(grid->SelectedIndex(), 1);

    // A key the owner swallows, or aborts on, does nothing more.
    grid->OnKeyDown = [](TObject *, uint16_t &k, TShiftState) {
        if (k == 0x28)
            k = 0xFFFF;
        else
            Abort();
    };
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    EXPECT_EQ(dataSet->RecNo(), 66);
}

// The columns scroll sideways only while they do not all fit the grid.
TEST_F(DBGridTest, HorizontalScrollBarOnlyWhileColumnsDoNotFit)
{
    build(100);
    const auto *view = static_cast<QAbstractScrollArea *>(grid->Widget());
    const auto barShown = [view] { return view->horizontalScrollBar()->isVisibleTo(view); };
    EXPECT_FALSE(barShown());

    grid->Columns()->Items(1)->SetWidth(400);
    EXPECT_TRUE(barShown());
    // With their lines the columns take 61 + 401 + 81 = 543 pixels of 400. A maximum of 2 is the
    // last column's index, so the bar counts columns, not pixels.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 2);

    // Back to 61 + 151 + 81 = 293 pixels, which fit.
    grid->Columns()->Items(1)->SetWidth(150);
    EXPECT_FALSE(barShown());
}

TEST_F(DBGridTest, TitlesDragAndResizeColumns)
{
    build(5);
    std::vector<std::pair<int, int>> moves;
    int titleClicks = 0;
    grid->OnColumnMoved = [&](TObject *, int from, int to) { moves.emplace_back(from, to); };
    grid->OnTitleClick = [&](TColumn *) { ++titleClicks; };

    // Press, move and release over different titles make a drag: id goes from place 0 to 2,
    // leaving nazwa, kwota, id, and the release does not count as a title click.
    mouse(QEvent::MouseButtonPress, centre(0, 0));
    mouse(QEvent::MouseMove, centre(2, 0));
    mouse(QEvent::MouseButtonRelease, centre(2, 0));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>> { { 0, 2 } }));
    EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), QStringLiteral("id"));
    EXPECT_EQ(titleClicks, 0);

    // The border at the right edge of the first column (nazwa, 150 wide) is pulled 30 pixels.
    mouse(QEvent::MouseButtonPress, QPoint(150, 10));
    // Pulling the border from 150 to 180 adds 30 to the width of 150, again without a title click.
    mouse(QEvent::MouseMove, QPoint(180, 10));
    mouse(QEvent::MouseButtonRelease, QPoint(180, 10));
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), 180);
    EXPECT_EQ(titleClicks, 0);
}

} // namespace
