/*
 * Tests the database grid over an in-memory dataset, and the string tree on its own. The fixture
 * wires dataset, source, grid and columns and opens the dataset last, which binds one node to each
 * record. Tests then send mouse, key and help events to the grid's widgets, or draw it with
 * Snapshot, and read back the selection, the focus and the events logged. The rows are bound when
 * the dataset opens and again on RefreshRows, so a filter set on the open dataset is followed by a
 * refresh. Most pixel positions derive from the fixture's sizes: rows of 18, columns of 60, 150
 * and 80.
 */
#include "memory_dataset.h"

#include "platform/vcl/forms.h"
#include "platform/vdx/vdxdbgrid.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <set>

namespace {

// Routes the release of a component through vcl::Free, as the counterpart of vcl::Create.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeComponent>;

// A grid of 400 x 300 on a form, over a dataset of `rows` records, with the columns id, nazwa
// and kwota (widths 60, 150, 80), rows 18 high under a header 24 high.
class GridTest : public testing::Test
{
protected:
    // Maps a row's index to its record id, by default index + 1. Tests rely on that shift: row 2
    // holds id 3.
    void build(int rows, std::function<int(int)> ids = [](int i) { return i + 1; })
    {
        form.reset(vcl::Create<TForm>(nullptr));
        dataSet = std::make_unique<MemoryDataSet>(rows, std::move(ids));
        source = std::make_unique<TDataSource>(nullptr);
        source->SetDataSet(dataSet.get());
        grid = new TVDXVirtualDBGrid(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(0, 0, 400, 300);
        grid->Header()->SetHeight(24);
        grid->SetDefaultNodeHeight(18);
        addColumn("id", "Id", 60);
        addColumn("nazwa", "Resstrings_IDS_Nazwa", 150);
        addColumn("kwota", "Kwota", 80);
        grid->SetDataSource(source.get());
        // Opened only after the columns and the source are in place, so the grid binds its rows in
        // one go.
        dataSet->Open();
    }

    // Adds the column at the right end and returns it for further settings.
    TColumn *addColumn(const QString &field, const QString &caption, int width)
    {
        TColumn *c = grid->Columns()->Add();
        c->SetFieldName(field);
        c->Title()->SetCaption(caption);
        c->SetWidth(width);
        return c;
    }

    QAbstractScrollArea *view() const { return static_cast<QAbstractScrollArea *>(grid->Widget()); }
    // Searches the direct children only, so a widget of the same name deeper down is not taken for
    // the header.
    QWidget *headerWidget() const
    {
        return grid->Widget()->findChild<QWidget *>(QStringLiteral("header"),
                                                    Qt::FindDirectChildrenOnly);
    }

    // Builds an event as Qt would: a release reports no button as still held, and a move names no
    // changed button but lists the held one. A move with NoButton is therefore a plain hover, and
    // one with a button is a drag.
    void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                             : Qt::MouseButtons(button);
        QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseMove ? Qt::MouseButtons(button) : buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    // The position is in the viewport, below the header, so row n begins at y = 18 * n while the
    // grid is not scrolled.
    void click(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(view()->viewport(), QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
        mouse(view()->viewport(), QEvent::MouseButtonRelease, pos, Qt::LeftButton, mods);
    }
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods);
        QApplication::sendEvent(grid->Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods);
        QApplication::sendEvent(grid->Widget(), &release);
    }

    // The ids in the order Get_Selected gives them, so a comparison also checks that order.
    std::vector<int> selectedIds()
    {
        std::vector<int> ids;
        for (const TVDXIdGuid &k : grid->Get_Selected())
            ids.push_back(k.id);
        return ids;
    }

    // The nodes the grid asked its painting handler for, by index.
    std::set<unsigned> paintedNodes()
    {
        std::set<unsigned> nodes;
        // Called once for every cell painted; the set folds a row's columns into one index.
        grid->OnDrawTextNode = [&](TBaseVirtualTree *, TCanvas *, PVirtualNode node, TColumnIndex,
                                   const QString &, const TRect &, bool &) {
            nodes.insert(node->Index);
        };
        grid->Snapshot();
        // The handler refers to the local set, so it must be gone before this returns.
        grid->OnDrawTextNode = nullptr;
        return nodes;
    }

    // Members are destroyed in reverse order: the source goes first, then the dataset, and the
    // form with its grid last.
    Owned<TForm> form;
    std::unique_ptr<MemoryDataSet> dataSet;
    std::unique_ptr<TDataSource> source;
    TVDXVirtualDBGrid *grid = nullptr;
};

// Both ends are included: range(0, 15) holds 16 indexes.
std::set<unsigned> range(unsigned first, unsigned last)
{
    std::set<unsigned> s;
    for (unsigned i = first; i <= last; ++i)
        s.insert(i);
    return s;
}

} // namespace

// The cost of painting must depend on the height of the view and not on the number of records, so
// the rows asked for are counted at the start, in the middle and at the end.
TEST_F(GridTest, PaintsOnlyTheRowsOnScreenOfAMillion)
{
    build(1000000);
    ASSERT_EQ(grid->RootNodeCount(), 1000000u);
    // 300 - 24 header - no horizontal bar = 276 pixels: rows 0..15 (the 16th partly).
    EXPECT_EQ(paintedNodes(), range(0, 15));

    grid->SetTopNode(grid->NodeAt(500000));
    EXPECT_EQ(grid->TopNode()->Index, 500000u);
    EXPECT_EQ(paintedNodes(), range(500000, 500015));

    // The last row cannot stand at the top, since the view stops at the end of the rows; it only
    // has to be among those painted.
    grid->SetTopNode(grid->GetLast());
    EXPECT_EQ(*paintedNodes().rbegin(), 999999u);
    // 276 pixels are 15 full rows and 6 pixels more. Shared between a cut row at the top and one
    // at the bottom, they make 17 rows at most.
    EXPECT_LE(paintedNodes().size(), 17u);

    // The real view asks for the same rows when it paints itself.
    form->SetBounds(0, 0, 420, 340);
    form->Show();
    // Lets the first paint of the shown form pass before the handler is set, so that its rows are
    // not collected.
    QApplication::processEvents();
    std::set<unsigned> nodes;
    grid->OnDrawTextNode = [&](TBaseVirtualTree *, TCanvas *, PVirtualNode node, TColumnIndex,
                               const QString &, const TRect &, bool &) { nodes.insert(node->Index); };
    grid->SetTopNode(grid->NodeAt(250000));
    // Paints at once instead of queueing an update, so the set is filled when the next line reads
    // it.
    view()->viewport()->repaint();
    EXPECT_FALSE(nodes.empty());
    EXPECT_GE(*nodes.begin(), 250000u);
    EXPECT_LE(*nodes.rbegin(), 250016u);
}

// Painting has to visit other records to read their texts. Neither the owner's position nor its
// scroll event may show a trace of that.
TEST_F(GridTest, CellTextsComeFromTheRecordAndTheDataSetIsLeftWhereItWas)
{
    build(40);
    grid->Columns()->Items(2)->SetAlignment(taRightJustify);
    // A position that is neither the first nor the last row, so a reset to either end would be
    // noticed.
    dataSet->SetRecNo(7);
    int scrolls = 0;
    dataSet->AfterScroll = [&](TDataSet *) { ++scrolls; };

    std::map<std::pair<unsigned, int>, QString> texts;
    int currentIdSeen = -1;
    grid->OnDrawTextNode = [&](TBaseVirtualTree *, TCanvas *, PVirtualNode node, TColumnIndex c,
                               const QString &text, const TRect &, bool &) {
        texts[{node->Index, c}] = text;
        // The handler may read the painted record's fields.
        if (node->Index == 3 && c == 0)
            currentIdSeen = dataSet->FieldByName("id")->AsInteger();
    };
    grid->Snapshot();

    EXPECT_EQ((texts[{3, 0}]), "4");
    EXPECT_EQ((texts[{3, 1}]), "Pozycja 4");
    EXPECT_EQ(currentIdSeen, 4);
    EXPECT_EQ(dataSet->RecNo(), 7);
    // The visits to the painted records must not reach the owner's handler.
    EXPECT_EQ(scrolls, 0);
    // The handler must still be set, or the zero above would prove nothing about later scrolls.
    ASSERT_TRUE(bool(dataSet->AfterScroll));
    EXPECT_EQ(grid->Get_NodeCaption(grid->NodeAt(10), 1), "Pozycja 11");
    EXPECT_EQ(dataSet->RecNo(), 7);

    // A walk that ran past the last row is still past it after a paint.
    dataSet->Last();
    // One step past the last record sets Eof. Going back to the same record number alone would
    // lose that flag and let a loop that waits for it run on.
    dataSet->Next();
    ASSERT_TRUE(dataSet->Eof());
    grid->Snapshot();
    EXPECT_TRUE(dataSet->Eof());
    EXPECT_EQ(dataSet->FieldByName("id")->AsInteger(), 40);
}

TEST_F(GridTest, SelectsByIdAndGuidPairsAndHandsTheKeysBackInGridOrder)
{
    build(20);
    // The keys are out of grid order on purpose and cover a match by id, by GUID, by both to
    // different rows, and two that match nothing.
    const std::vector<TVDXIdGuid> keys = {
        {12, TGUID()},                          // by id
        {0, MemoryDataSet::guidOf(5)},          // by GUID alone
        {3, MemoryDataSet::guidOf(9)},          // either matches: both rows
        {99, TGUID()},                          // no such row
        {0, TGUID()},                           // an empty key selects nothing
    };
    grid->Set_Selected(keys);
    // Five keys give four rows. Id 12 was named first but comes last, because the order is that of
    // the grid.
    EXPECT_EQ(selectedIds(), (std::vector<int>{3, 5, 9, 12}));
    // The focus goes to the topmost selected row, id 3 at index 2, not to the row of the first
    // key.
    EXPECT_EQ(grid->FocusedNode()->Index, 2u);
    const std::vector<TVDXIdGuid> back = grid->Get_Selected();
    EXPECT_EQ(back[1].guid, MemoryDataSet::guidOf(5));

    // After the dataset is sorted the rows are bound anew; the keys find the same records.
    const auto before = grid->Get_Selected();
    // Binding the rows anew drops the selection, so an owner has to save the keys before and set
    // them again after.
    grid->RefreshRows();
    EXPECT_EQ(grid->SelectedCount(), 0u);
    grid->Set_Selected(before);
    EXPECT_EQ(selectedIds(), (std::vector<int>{3, 5, 9, 12}));

    // Replaces the selection instead of adding to it, and moves the focus to the row found; an
    // unknown id gives false.
    EXPECT_TRUE(grid->SelectById(17));
    EXPECT_EQ(selectedIds(), (std::vector<int>{17}));
    EXPECT_EQ(grid->FocusedNode()->Index, 16u);
    EXPECT_FALSE(grid->SelectById(1000));
}

TEST_F(GridTest, RowsFollowTheDataSetOrderAfterRefresh)
{
    // Descending ids show that rows keep the order of the dataset and are not sorted by id.
    build(6, [](int i) { return 60 - i * 10; }); // ids 60, 50, ..., 10
    EXPECT_EQ(grid->GetNodeData(grid->GetFirst())->id, 60);
    EXPECT_EQ(grid->GetNodeData(grid->GetFirst())->guid, MemoryDataSet::guidOf(60));
    // Leaves 60, 50, 40 and 30, so the last node is now id 30.
    dataSet->SetFilter("id > 20");
    dataSet->SetFiltered(true);
    grid->RefreshRows();
    EXPECT_EQ(grid->RootNodeCount(), 4u);
    // Moves the dataset to the node's record; NodeOfCurrentRecord then finds the way back from
    // record to node.
    ASSERT_TRUE(grid->GotoNode(grid->GetLast()));
    EXPECT_EQ(dataSet->FieldByName("id")->AsInteger(), 30);
    EXPECT_EQ(grid->NodeOfCurrentRecord(), grid->GetLast());

    // Closing empties the grid; opening binds the rows again.
    dataSet->Close();
    EXPECT_EQ(grid->RootNodeCount(), 0u);
    // The filter is still on, so four rows return, not six.
    dataSet->Open();
    EXPECT_EQ(grid->RootNodeCount(), 4u);
}

// Goes through one sequence in which each step starts from the focus, anchor and selection the
// previous one left.
TEST_F(GridTest, MouseAndKeysSelectFocusAndReport)
{
    build(30);
    std::vector<QString> events;
    grid->OnNodeClick = [&](TBaseVirtualTree *, const THitInfo &hit) {
        events.push_back(QStringLiteral("node %1 col %2").arg(hit.HitNode->Index).arg(hit.HitColumn));
    };
    grid->OnClick = [&](TObject *) { events.push_back(QStringLiteral("click")); };
    grid->OnFocusChanging = [&](TBaseVirtualTree *, PVirtualNode, PVirtualNode n, TColumnIndex,
                                TColumnIndex c, bool &) {
        events.push_back(QStringLiteral("focus %1/%2").arg(n ? int(n->Index) : -1).arg(c));
    };

    // y = 41 lies in row 2 (36 to 53) and x = 100 in nazwa (60 to 209).
    click({100, 18 * 2 + 5});                              // row 2, column nazwa
    click({20, 18 * 5 + 5}, Qt::ControlModifier);          // adds row 5, column id
    click({20, 18 * 8 + 5}, Qt::ShiftModifier);            // rows 5..8 from the anchor
    // The Shift click selects from the anchor set by the Ctrl click at row 5 and lets go of row 2,
    // so rows 5 to 8 remain, which are ids 6 to 9.
    EXPECT_EQ(selectedIds(), (std::vector<int>{6, 7, 8, 9}));
    // One click reports the change of focus first, then the node click, then the general click.
    EXPECT_EQ(events[0], "focus 2/1");
    EXPECT_EQ(events[1], "node 2 col 1");
    EXPECT_EQ(events[2], "click");
    EXPECT_EQ(grid->FocusedColumn(), 0);

    key(Qt::Key_Down);
    // Down from row 8 goes to row 9 and, without Shift, reduces the selection to it.
    EXPECT_EQ(selectedIds(), (std::vector<int>{10}));
    key(Qt::Key_Right);
    EXPECT_EQ(grid->FocusedColumn(), 1);
    key(Qt::Key_End);
    EXPECT_EQ(grid->FocusedNode()->Index, 29u);
    const TRect last = grid->GetDisplayRect(grid->GetLast(), 0, false);
    EXPECT_GE(last.Top, 0);
    // The view scrolls just far enough: the last row ends exactly at the lower edge.
    EXPECT_EQ(last.Bottom, grid->ClientHeight());
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedCount(), 30u);
    // Keys sent as window messages move the focused column as typed keys do.
    grid->Perform(0x0100 /* WM_KEYDOWN */, 0x25 /* VK_LEFT */, 0);
    EXPECT_EQ(grid->FocusedColumn(), 0);

    // The owner's key handler sees the key first and may swallow it.
    uint16_t seen = 0;
    // The key comes by reference, and setting it to 0 keeps the grid from acting on it. Home
    // arrives as the Windows code 0x24, and the focus stays on row 29.
    grid->OnKeyDown = [&](TObject *, uint16_t &k, TShiftState) {
        seen = k;
        k = 0;
    };
    key(Qt::Key_Home);
    EXPECT_EQ(seen, 0x24);
    EXPECT_EQ(grid->FocusedNode()->Index, 29u);

    // A click below the last row leaves nothing selected.
    dataSet->SetFilter("id < 4");
    dataSet->SetFiltered(true);
    grid->RefreshRows();
    click({20, 5});
    ASSERT_EQ(grid->SelectedCount(), 1u);
    // Three rows end at y = 54, so this point is below them all.
    click({20, 200});
    EXPECT_EQ(grid->SelectedCount(), 0u);
}

// The header and the grid's columns describe the same thing twice, so changes are made on one side
// and read on the other.
TEST_F(GridTest, HeaderFollowsTheColumnsAndReportsClicksResizesAndDrags)
{
    build(5);
    TVirtualTreeColumns *hc = grid->Header()->Columns();
    ASSERT_EQ(hc->Count(), 3);
    EXPECT_EQ(hc->Items(1)->Text(), "Resstrings_IDS_Nazwa");
    grid->Columns()->Items(0)->SetVisible(false);
    EXPECT_FALSE(hc->Items(0)->Visible());
    grid->Columns()->Items(0)->SetVisible(true);

    grid->Header()->SetSortColumn(1);
    grid->Header()->SetSortDirection(sdDescending);
    // Kept as whole hits, so that column, position and button can all be checked.
    std::vector<TVTHeaderHitInfo> clicks;
    grid->OnHeaderClick = [&](TVTHeader *, const TVTHeaderHitInfo &h) { clicks.push_back(h); };
    int draggedColumn = -1, oldPosition = -1;
    grid->OnHeaderDragged = [&](TVTHeader *, TColumnIndex c, int old) {
        draggedColumn = c;
        oldPosition = old;
    };

    std::vector<QString> events;
    grid->OnHeaderDblClick = [&](TVTHeader *, const TVTHeaderHitInfo &h) {
        events.push_back(QStringLiteral("dblclick %1").arg(h.Column));
    };
    grid->OnHeaderMouseMove = [&](TVTHeader *, TShiftState, int x, int) {
        events.push_back(QStringLiteral("move %1").arg(x));
    };
    grid->OnBeforeColumnWidthTracking = [&](TVTHeader *, TColumnIndex c, TShiftState) {
        events.push_back(QStringLiteral("tracking %1").arg(c));
    };
    grid->OnColumnResize = [&](TVTHeader *, TColumnIndex c) {
        events.push_back(QStringLiteral("resized %1").arg(c));
    };

    QWidget *header = headerWidget();
    ASSERT_NE(header, nullptr);
    // Sent without a press before it, as the double click is an event of its own in Qt.
    mouse(header, QEvent::MouseButtonDblClick, {20, 10});
    mouse(header, QEvent::MouseButtonRelease, {20, 10});
    mouse(header, QEvent::MouseMove, {30, 10}, Qt::NoButton);
    EXPECT_EQ(events, (std::vector<QString>{"dblclick 0", "move 30"}));
    mouse(header, QEvent::MouseButtonPress, {100, 10});
    mouse(header, QEvent::MouseButtonRelease, {100, 10});
    // One hit only: the double click and its release before this were not reported as a click as
    // well.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Column, 1);
    EXPECT_EQ(clicks[0].X, 100);
    mouse(header, QEvent::MouseButtonPress, {100, 10}, Qt::RightButton);
    mouse(header, QEvent::MouseButtonRelease, {100, 10}, Qt::RightButton);
    EXPECT_EQ(clicks.back().Button, mbRight);

    // Dragging the border between nazwa and kwota (x 210) widens nazwa; the column keeps it.
    mouse(header, QEvent::MouseButtonPress, {210, 10});
    // Moves the border 40 pixels to the right, so nazwa grows from 150 to 190.
    mouse(header, QEvent::MouseMove, {250, 10});
    mouse(header, QEvent::MouseButtonRelease, {250, 10});
    EXPECT_EQ(grid->Columns()->Items(1)->Width(), 190);
    // Still the two from before: pressing and releasing on a border is a resize, not a click.
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(events[2], "tracking 1");
    EXPECT_EQ(events.back(), "resized 1");

    // Dragging kwota (x 260..340) onto the left half of id moves it to the front.
    mouse(header, QEvent::MouseButtonPress, {300, 10});
    // A first move inside the column gets the drag going before the pointer reaches its target.
    mouse(header, QEvent::MouseMove, {280, 10});
    mouse(header, QEvent::MouseMove, {10, 10});
    mouse(header, QEvent::MouseButtonRelease, {10, 10});
    // The column is reported by its new index, 0, along with the place it left, 2.
    EXPECT_EQ(draggedColumn, 0);
    EXPECT_EQ(oldPosition, 2);
    // The grid's own columns are reordered too, giving kwota, id, nazwa; their indexes shift with
    // them.
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), "kwota");
    EXPECT_EQ(grid->Columns()->Items(2)->FieldName(), "nazwa");
    EXPECT_EQ(hc->Items(0)->Text(), "Kwota");
    // The sort mark stays on nazwa, now third.
    EXPECT_EQ(grid->Header()->SortColumn(), 2);
    EXPECT_EQ(grid->Header()->SortDirection(), sdDescending);
    EXPECT_EQ(grid->ColumnOfHeader(2)->FieldName(), "nazwa");
}

// Column indexes count hidden columns, while positions do not: with id hidden, x = 0 already
// belongs to column 1.
TEST_F(GridTest, ColumnUnderAPointCountsHiddenColumnsAndTheScroll)
{
    build(5);
    addColumn("id", "Wide", 500);
    grid->Columns()->Items(0)->SetVisible(false); // nazwa 0..149, kwota 150..229, wide 230..729
    TVirtualTreeColumns *hc = grid->Header()->Columns();
    // Tests the first and last pixel of each visible column; 730 is the sum of the visible widths
    // and so the first point past them.
    struct Case
    {
        int x;
        TColumnIndex column;
    } cases[] = {{0, 1}, {149, 1}, {150, 2}, {229, 2}, {230, 3}, {729, 3}, {730, NoColumn}};
    for (const Case &c : cases)
        EXPECT_EQ(hc->ColumnFromPosition({c.x, 5}), c.column) << "x = " << c.x;

    view()->horizontalScrollBar()->setValue(100);
    ASSERT_EQ(grid->OffsetX(), 100);
    // Scrolled by 100, view position 60 is content position 160, inside kwota (150 to 229).
    EXPECT_EQ(hc->ColumnFromPosition({60, 5}), 2);
    // The rectangle is in view coordinates: 150 - 100 = 50 on the left and 230 - 100 = 130 on the
    // right, the right edge being exclusive.
    const TRect r = grid->GetDisplayRect(grid->GetFirst(), 2, false);
    EXPECT_EQ(r.Left, 50);
    EXPECT_EQ(r.Right, 130);
    THitInfo hit;
    // The x takes the scroll into account as above; y = 56 lies in row 3 (54 to 71).
    grid->GetHitTestInfoAt(60, 18 * 3 + 2, hit);
    EXPECT_EQ(hit.HitNode->Index, 3u);
    EXPECT_EQ(hit.HitColumn, 2);
}

// Uses the tree without a dataset: the owner stores a pointer in each node's data and supplies
// texts and check states through handlers.
TEST(StringTree, TextsInitialisationDataAndCheckBoxes)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *tree = new TVDXVirtualStringTree(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(0, 0, 300, 200);
    tree->Header()->Columns()->Add()->SetWidth(25);
    tree->Header()->Columns()->Add()->SetWidth(240);
    // Room for one pointer per node, which the init handler fills.
    tree->SetNodeDataSize(sizeof(int *));
    // The nodes point into this vector, so it must not grow or go away while texts are asked for.
    std::vector<int> rows = {10, 20, 30};
    tree->OnInitNode = [&](TBaseVirtualTree *, PVirtualNode, PVirtualNode node) {
        *tree->GetNodeData<int *>(node) = &rows[node->Index];
        node->CheckType = ctCheckBox;
        node->CheckState = node->Index == 1 ? csCheckedNormal : csUncheckedNormal;
    };
    // Follows the node's pointer to its number and adds the column: node 2 in column 1 gives 30 +
    // 1 = 31.
    tree->OnGetText = [&](TBaseVirtualTree *, PVirtualNode node, TColumnIndex c, TVSTTextType,
                          QString &text) { text = QString::number(**tree->GetNodeData<int *>(node) + c); };
    std::vector<unsigned> checked;
    tree->OnChecked = [&](TBaseVirtualTree *, PVirtualNode node) { checked.push_back(node->Index); };
    tree->SetRootNodeCount(3);
    tree->Snapshot();
    EXPECT_EQ(tree->CellText(tree->NodeAt(2), 1), "31");
    EXPECT_EQ(tree->CheckState(tree->NodeAt(1)), csCheckedNormal);

    // A click on a check box toggles it; a click beside it does not.
    auto *viewport = static_cast<QAbstractScrollArea *>(tree->Widget())->viewport();
    // The first point is on the check box of row 2, the second in row 0 but in the next column.
    for (QPoint p : {QPoint(6, 18 * 2 + 9), QPoint(100, 9)}) {
        QMouseEvent press(QEvent::MouseButtonPress, p, viewport->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
    }
    // Only the toggle by mouse is reported. Node 1, which the init handler made checked, is not in
    // the list.
    EXPECT_EQ(checked, std::vector<unsigned>{2});
    EXPECT_EQ(tree->CheckState(tree->NodeAt(2)), csCheckedNormal);
    EXPECT_EQ(tree->CheckState(tree->NodeAt(0)), csUncheckedNormal);
}

// Nodes keep their addresses while rows are added after them or cut after them; a place given up
// and taken again holds a fresh node.
TEST(StringTree, NodesKeepTheirPlacesWhileTheRowCountChanges)
{
    Owned<TForm> form(vcl::Create<TForm>(nullptr));
    auto *tree = new TVDXVirtualStringTree(form.get());
    tree->SetParent(form.get());
    tree->SetMultiSelect(true);
    tree->SetRootNodeCount(5000);
    // 4149 is chosen as the first index that falls away when the count is later cut to 4149.
    PVirtualNode first = tree->NodeAt(100), kept = tree->NodeAt(4100), cut = tree->NodeAt(4149);
    tree->SetSelected(kept, true);
    tree->SetSelected(cut, true);
    tree->SetCheckState(cut, csCheckedNormal);
    // Owners hold node pointers across such a growth, so the nodes already there may not move.
    tree->SetRootNodeCount(9000);
    EXPECT_EQ(tree->NodeAt(100), first);
    EXPECT_EQ(tree->NodeAt(4100), kept);
    EXPECT_EQ(tree->NodeAt(8999)->Index, 8999u);

    tree->SetRootNodeCount(4149);
    EXPECT_EQ(tree->NodeAt(4100), kept);
    // The cut node was selected as well; it has to leave the count, not just the rows.
    EXPECT_EQ(tree->SelectedCount(), 1u);
    EXPECT_EQ(tree->NodeAt(4149), nullptr);
    tree->SetRootNodeCount(4200);
    // The old pointer to this place is not used again; the new node must show neither the
    // selection nor the tick of the one before it.
    PVirtualNode again = tree->NodeAt(4149);
    EXPECT_EQ(again->Index, 4149u);
    EXPECT_FALSE(tree->Selected(again));
    EXPECT_EQ(again->CheckState, csUncheckedNormal);
    EXPECT_TRUE(tree->Selected(kept));

    // Emptying must clear the selection too, or its count would outlast the nodes.
    tree->SetRootNodeCount(0);
    EXPECT_EQ(tree->SelectedCount(), 0u);
    EXPECT_EQ(tree->GetFirst(), nullptr);

    // Filled again, as a grid is after each filter: fresh nodes in the memory of the last time.
    tree->SetRootNodeCount(5000);
    // The same address again, but a new node: the pointer held from before finds the place and
    // none of its old state.
    EXPECT_EQ(tree->NodeAt(4100), kept);
    EXPECT_FALSE(tree->Selected(kept));
    EXPECT_EQ(tree->NodeAt(4149)->CheckState, csUncheckedNormal);
    EXPECT_EQ(tree->NodeAt(4999)->Index, 4999u);
}

// A cut cell's owner shows its own hint: the grid asks for the kind and, for an owner-drawn one,
// reports the cell's rectangle instead of showing a tool tip.
TEST_F(GridTest, HintsAreLeftToTheOwnerWhenItAsks)
{
    build(10);
    std::vector<QString> calls;
    // The kind is an output parameter; setting it to vhkOwnerDraw makes the grid go on to
    // OnGetHintSize.
    grid->OnGetHintKind = [&](TBaseVirtualTree *, PVirtualNode n, TColumnIndex c, TVTHintKind &k) {
        calls.push_back(QStringLiteral("kind %1/%2").arg(n->Index).arg(c));
        k = vhkOwnerDraw;
    };
    TRect reported;
    grid->OnGetHintSize = [&](TBaseVirtualTree *, PVirtualNode, TColumnIndex, TRect &r) {
        reported = r;
    };
    QWidget *viewport = view()->viewport();
    // y = 75 lies in row 4 (72 to 89) and x = 100 in nazwa, so the cell is 4/1.
    QHelpEvent tip(QEvent::ToolTip, QPoint(100, 18 * 4 + 3), viewport->mapToGlobal(QPoint(100, 75)));
    QApplication::sendEvent(viewport, &tip);
    EXPECT_EQ(calls, std::vector<QString>{"kind 4/1"});
    EXPECT_EQ(reported, grid->GetDisplayRect(grid->NodeAt(4), 1, false));
    // 18 * 4 = 72 and 72 + 18 = 90; the right and bottom edges are exclusive.
    EXPECT_EQ(reported, TRect(60, 72, 210, 90));

    // Scrolling is reported with its distance.
    grid->SetDefaultNodeHeight(40);
    // Ten rows of 40 make 400 pixels against a view of 276, so there is now room to scroll by 60;
    // at 18 each they would all fit.
    int scrolledBy = 0;
    grid->OnScroll = [&](TBaseVirtualTree *, int, int dy) { scrolledBy += dy; };
    grid->SetOffsetY(60);
    // The distance is that of the content, which moves up when the offset grows, hence the minus.
    EXPECT_EQ(scrolledBy, -60);
}
