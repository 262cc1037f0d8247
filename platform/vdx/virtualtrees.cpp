/*
 * Implements a flat tree whose rows are small nodes and whose text is asked for when it is
 * painted. Vertical geometry is arithmetic, index times row height, and the scroll offsets are
 * read from the Qt scroll bars, so no second copy can drift. Column changes run through changed()
 * to HeaderChanged(), which works out the scroll ranges again and repaints. Keys and mouse presses
 * go through changeFocus() first and, if it agrees, change the selection, whose size
 * m_selectedCount has to match the flagged nodes. Rows are initialised when first painted.
 */
#include "platform/vdx/virtualtrees.h"

#include "platform/vcl/input.h"
#include "platform/vdx/virtualtree_views.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace {

using vcl::buttonOf;
using vcl::shiftOf;

// Windows virtual-key codes, the form in which VirtualKeyOf() and the key messages deliver keys.
constexpr uint16_t VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                   VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                   VK_DOWN = 0x28;

// Side of the check box in pixels. Painting, hit testing and the text indent share it, so they
// move together when it changes.
constexpr int CheckBoxSize = 13;

int alignFlags(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

void drawText(TCanvas *canvas, const TRect &r, const QString &text, TAlignment alignment)
{
    QPainter *p = canvas->ActivePainter();
    if (!p || r.IsEmpty())
        return;
    // The painter is the one the canvas draws with, so the clip, font and pen set here must not
    // stay behind.
    p->save();
    const QFont font = canvas->Font()->toQFont();
    p->setFont(font);
    p->setPen(ColorToQColor(canvas->Font()->Color()));
    const QRect qr = r.toQRect();
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, qr.width());
    p->setClipRect(qr);
    p->drawText(qr, alignFlags(alignment) | Qt::TextSingleLine, shown);
    p->restore();
}

} // namespace

// ---- TVirtualTreeColumn

void TVirtualTreeColumn::SetWidth(int v)
{
    // Raised to the minimum before the comparison: with a minimum of 10, asking for 4 on a column
    // already 10 wide changes nothing and repaints nothing.
    v = std::max(m_minWidth, v);
    if (v == m_width)
        return;
    m_width = v;
    m_owner->changed();
}

void TVirtualTreeColumn::SetText(const QString &v)
{
    if (v == m_text)
        return;
    m_text = v;
    m_owner->changed();
}

void TVirtualTreeColumn::SetAlignment(TAlignment v)
{
    if (v == m_alignment)
        return;
    m_alignment = v;
    m_owner->changed();
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions v)
{
    if (v == m_options)
        return;
    m_options = v;
    m_owner->changed();
}

void TVirtualTreeColumn::SetVisible(bool v)
{
    // Visibility is one flag among the options, so SetOptions() does the change check and the
    // notification.
    TVTColumnOptions o = m_options;
    if (v)
        o << coVisible;
    else
        o >> coVisible;
    SetOptions(o);
}

// In content coordinates, without the scroll offset. A hidden column answers 0.
int TVirtualTreeColumn::Left() const
{
    int l = 0, r = 0;
    m_owner->GetColumnBounds(m_index, l, r);
    return l;
}

// ---- TVirtualTreeColumns

TVirtualTreeColumns::~TVirtualTreeColumns() = default;

// An index out of range answers null, which callers such as ColumnRect() use as their test for a
// missing column.
TVirtualTreeColumn *TVirtualTreeColumns::Items(TColumnIndex index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_columns[size_t(index)].get();
}

TVirtualTreeColumn *TVirtualTreeColumns::Add()
{
    std::unique_ptr<TVirtualTreeColumn> c(new TVirtualTreeColumn(this));
    // Index and position are taken before the push, while Count() is still the old count, so the
    // new column comes last in both.
    c->m_index = Count();
    c->m_position = Count();
    m_columns.push_back(std::move(c));
    changed();
    return m_columns.back().get();
}

void TVirtualTreeColumns::Clear()
{
    if (m_columns.empty())
        return;
    m_columns.clear();
    changed();
}

void TVirtualTreeColumns::Delete(TColumnIndex index)
{
    if (index < 0 || index >= Count())
        return;
    // The order is taken before the erase, while its indexes still match the slots in m_columns;
    // the loop then closes the gap in the positions.
    const std::vector<TColumnIndex> order = ColumnsByPosition(false);
    m_columns.erase(m_columns.begin() + index);
    int p = 0;
    for (TColumnIndex c : order) {
        if (c == index)
            continue;
        // Columns behind the deleted one have moved down a slot. With the order 2, 0, 1 and index
        // 1 deleted, old column 2 sits in slot 1 and gets position 0, and column 0 gets position
        // 1.
        TVirtualTreeColumn *col = m_columns[size_t(c > index ? c - 1 : c)].get();
        col->m_position = p++;
    }
    // ColumnsByPosition() hands out m_index and uses it to find the slot, so the two must agree
    // again before anyone is notified.
    for (int i = 0; i < Count(); ++i)
        m_columns[size_t(i)]->m_index = i;
    changed();
}

// Gives column indexes from left to right. Hidden columns keep their position and are left out
// only when visibleOnly is set.
std::vector<TColumnIndex> TVirtualTreeColumns::ColumnsByPosition(bool visibleOnly) const
{
    std::vector<TColumnIndex> order;
    order.reserve(m_columns.size());
    for (const auto &c : m_columns)
        if (!visibleOnly || c->Visible())
            order.push_back(c->m_index);
    std::stable_sort(order.begin(), order.end(), [this](TColumnIndex a, TColumnIndex b) {
        return m_columns[size_t(a)]->m_position < m_columns[size_t(b)]->m_position;
    });
    return order;
}

// Positions count hidden columns too, so the answer may be a column that is not shown.
TColumnIndex TVirtualTreeColumns::ColumnAtPosition(int position) const
{
    for (const auto &c : m_columns)
        if (c->m_position == position)
            return c->m_index;
    return NoColumn;
}

// Takes x in content coordinates, scroll offset already added. Bounds are half open: with widths
// 50 and 30, x 49 hits the first column, 50 the second and 80 none.
TColumnIndex TVirtualTreeColumns::ColumnFromX(int x) const
{
    int left = 0;
    for (TColumnIndex c : ColumnsByPosition()) {
        const int right = left + m_columns[size_t(c)]->m_width;
        if (x >= left && x < right)
            return c;
        left = right;
    }
    return NoColumn;
}

// Takes a point in the client area, so the horizontal scroll is added first.
TColumnIndex TVirtualTreeColumns::ColumnFromPosition(const TPoint &p) const
{
    return ColumnFromX(p.X + m_header->Treeview()->OffsetX());
}

// A hidden or unknown column leaves both bounds at 0, an empty span.
void TVirtualTreeColumns::GetColumnBounds(TColumnIndex column, int &left, int &right) const
{
    left = right = 0;
    int x = 0;
    for (TColumnIndex c : ColumnsByPosition()) {
        const int w = m_columns[size_t(c)]->m_width;
        if (c == column) {
            left = x;
            right = x + w;
            return;
        }
        x += w;
    }
}

int TVirtualTreeColumns::TotalWidth() const
{
    int total = 0;
    for (const auto &c : m_columns)
        if (c->Visible())
            total += c->m_width;
    return total;
}

TColumnIndex TVirtualTreeColumns::GetFirstVisibleColumn() const
{
    const auto order = ColumnsByPosition();
    return order.empty() ? NoColumn : order.front();
}

TColumnIndex TVirtualTreeColumns::GetLastVisibleColumn() const
{
    const auto order = ColumnsByPosition();
    return order.empty() ? NoColumn : order.back();
}

// A hidden or unknown column is not in the order and answers NoColumn, as the last visible one
// does.
TColumnIndex TVirtualTreeColumns::GetNextVisibleColumn(TColumnIndex column) const
{
    const auto order = ColumnsByPosition();
    auto it = std::find(order.begin(), order.end(), column);
    if (it == order.end() || ++it == order.end())
        return NoColumn;
    return *it;
}

TColumnIndex TVirtualTreeColumns::GetPreviousVisibleColumn(TColumnIndex column) const
{
    const auto order = ColumnsByPosition();
    auto it = std::find(order.begin(), order.end(), column);
    if (it == order.end() || it == order.begin())
        return NoColumn;
    return *(it - 1);
}

void TVirtualTreeColumns::MoveColumn(TColumnIndex column, int newPosition)
{
    if (column < 0 || column >= Count())
        return;
    // Hidden columns take part, so newPosition counts them as well.
    std::vector<TColumnIndex> order = ColumnsByPosition(false);
    newPosition = std::clamp(newPosition, 0, Count() - 1);
    // Taken out first and then put in, which makes newPosition the final place: moving A to 2 in A
    // B C D gives B C A D.
    order.erase(std::find(order.begin(), order.end(), column));
    order.insert(order.begin() + newPosition, column);
    for (int p = 0; p < int(order.size()); ++p)
        m_columns[size_t(order[size_t(p)])]->m_position = p;
    changed();
}

void TVirtualTreeColumns::ResetPositions()
{
    for (auto &c : m_columns)
        c->m_position = c->m_index;
    changed();
}

// Several changes in a batch give one notification, at the outermost end. A batch without changes
// gives none, and a call without a matching begin is ignored.
void TVirtualTreeColumns::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        m_pending = false;
        changed();
    }
}

void TVirtualTreeColumns::changed()
{
    // Inside a batch the change is only noted, for EndUpdate() to pass on.
    if (m_updating > 0) {
        m_pending = true;
        return;
    }
    m_header->Treeview()->DoHeaderColumnsChanged();
    m_header->Treeview()->HeaderChanged();
}

// ---- TVTHeader

TVTHeader::TVTHeader(TBaseVirtualTree *tree)
    : m_tree(tree)
    , m_columns(std::make_unique<TVirtualTreeColumns>(this))
    , m_font(std::make_unique<TFont>())
{
    // This header owns the font that sends the signal, so the connection ends no later than the
    // captured pointer.
    QObject::connect(m_font.get(), &TFont::Changed, tree, [this] { Invalidate(); });
}

TVTHeader::~TVTHeader() = default;

void TVTHeader::SetHeight(int v)
{
    v = std::max(0, v);
    if (v == m_height)
        return;
    m_height = v;
    // The strip's height comes off the rows' area, so the scroll ranges have to be worked out
    // again, not just the strip repainted.
    m_tree->HeaderChanged();
}

void TVTHeader::SetOptions(TVTHeaderOptions v)
{
    if (v == m_options)
        return;
    m_options = v;
    m_tree->HeaderChanged();
}

void TVTHeader::SetSortColumn(TColumnIndex v)
{
    if (v == m_sortColumn)
        return;
    m_sortColumn = v;
    // The sort mark takes no room from the rows, so repainting the strip is enough.
    Invalidate();
}

void TVTHeader::SetSortDirection(TSortDirection v)
{
    if (v == m_sortDirection)
        return;
    m_sortDirection = v;
    Invalidate();
}

void TVTHeader::Invalidate(TColumnIndex column)
{
    vdx::HeaderView *h = m_tree->View()->header;
    if (column == NoColumn) {
        h->update();
        return;
    }
    // Empty for a hidden or unknown column, which has nothing to repaint.
    const TRect r = ColumnRect(column);
    if (!r.IsEmpty())
        h->update(r.toQRect());
}

TRect TVTHeader::ColumnRect(TColumnIndex column) const
{
    const TVirtualTreeColumn *c = m_columns->Items(column);
    if (!c || !c->Visible())
        return {};
    int l = 0, r = 0;
    m_columns->GetColumnBounds(column, l, r);
    // From content to strip coordinates: a column from 100 to 160 in a tree scrolled by 40 lies at
    // 60 to 120. The left side can be negative.
    const int off = m_tree->OffsetX();
    return { l - off, 0, r - off, m_height };
}

// ---- TBaseVirtualTree

TBaseVirtualTree::TBaseVirtualTree(TComponent *owner)
    : TWinControl(owner, std::make_unique<vdx::TreeView>(this))
    , m_header(std::make_unique<TVTHeader>(this))
    , m_canvas(std::make_unique<TCanvas>())
{
    // Set before the calls below, which reach the widget through m_view: SetColor() may repaint
    // and HeaderChanged() sets the scroll bars.
    m_view = static_cast<vdx::TreeView *>(Widget());
    SetColor(clWindow);
    SetTabStop(true);
    HeaderChanged();
}

TBaseVirtualTree::~TBaseVirtualTree()
{
    // The widget was handed to the base class and outlives this class's members, so it is cut off
    // from the tree before they go.
    m_view->detach();
}

QWidget *TBaseVirtualTree::ClientWidget() const
{
    return m_view->viewport();
}

void TBaseVirtualTree::Resize()
{
    UpdateScrollBars();
    TWinControl::Resize();
}

void vdx::NodeBlocks::resize(size_t count)
{
    // Rounds up to whole blocks: with 256 nodes to a block, 300 nodes take (300 + 255) >> 8 = 2.
    const size_t blocks = (count + kMask) >> kShift;
    // The made blocks that keep nodes past the old count start those afresh.
    for (size_t b = m_count >> kShift; b < std::min(blocks, m_blocks.size()); ++b) {
        TVirtualNode *block = m_blocks[b].get();
        if (!block)
            continue;
        // Does work only when growing. From 300 to 400 nodes, entries 300 to 399 are reset, so a
        // row removed earlier does not come back selected or checked. When shrinking, the end lies
        // at or before the start and nothing runs.
        for (size_t i = std::max(m_count, b << kShift); i < std::min(count, (b + 1) << kShift);
             ++i) {
            block[i & kMask] = TVirtualNode();
            block[i & kMask].Index = unsigned(i);
        }
    }
    // A shrink keeps the blocks already made, and new slots stay null until make() fills them.
    // Growing moves only the block pointers, so the addresses of existing nodes stay good.
    if (m_blocks.size() < blocks)
        m_blocks.resize(blocks);
    m_count = count;
}

// Makes one block when it is first needed, which is why a const method writes to m_blocks. With
// 256 nodes to a block, block 2 numbers its nodes from 512; nodes past the count are numbered too.
TVirtualNode *vdx::NodeBlocks::make(size_t block) const
{
    auto nodes = std::make_unique<TVirtualNode[]>(kMask + 1);
    for (size_t i = 0; i <= kMask; ++i)
        nodes[i].Index = unsigned((block << kShift) + i);
    m_blocks[block] = std::move(nodes);
    return m_blocks[block].get();
}

void TBaseVirtualTree::SetRootNodeCount(unsigned count)
{
    const unsigned old = RootNodeCount();
    if (count == old)
        return;
    if (count < old) {
        // Selected rows that are about to go come off the count, without OnRemoveFromSelection.
        // The loop ends early once no selected row is left.
        for (unsigned i = count; i < old && m_selectedCount > 0; ++i)
            if (m_nodes[i].States & nsSelected)
                --m_selectedCount;
        // The focus and the range anchor are plain node pointers and must not point at a removed
        // row. OnFocusChanged is not called for this.
        if (m_focusedNode && m_focusedNode->Index >= count)
            m_focusedNode = nullptr;
        if (m_rangeAnchor && m_rangeAnchor->Index >= count)
            m_rangeAnchor = nullptr;
        m_nodes.resize(count);
    } else {
        m_nodes.resize(count);
    }
    DoNodeCountChanged();
    UpdateScrollBars();
    Invalidate();
}

PVirtualNode TBaseVirtualTree::GetFirst() const
{
    return NodeAt(0);
}

PVirtualNode TBaseVirtualTree::GetLast() const
{
    return m_nodes.empty() ? nullptr : NodeAt(RootNodeCount() - 1);
}

PVirtualNode TBaseVirtualTree::GetNext(PVirtualNode node) const
{
    return node ? NodeAt(node->Index + 1) : nullptr;
}

PVirtualNode TBaseVirtualTree::GetPrevious(PVirtualNode node) const
{
    return node && node->Index > 0 ? NodeAt(node->Index - 1) : nullptr;
}

// Null past the end, which ends walks over GetNext() and makes GetFirst() answer null for an empty
// tree.
PVirtualNode TBaseVirtualTree::NodeAt(unsigned index) const
{
    if (index >= RootNodeCount())
        return nullptr;
    return const_cast<PVirtualNode>(&m_nodes[index]);
}

void TBaseVirtualTree::SetDefaultNodeHeight(int v)
{
    // At least 1, since GetNodeAt(), TopNode(), VisibleRowCount() and paintRows() divide by it.
    v = std::max(1, v);
    if (v == m_nodeHeight)
        return;
    m_nodeHeight = v;
    UpdateScrollBars();
    Invalidate();
}

void TBaseVirtualTree::InitNode(PVirtualNode node)
{
    if (!node || (node->States & nsInitialized))
        return;
    // Flagged before the call, so a handler that leads back here for the same node does not
    // initialise it twice.
    node->States |= nsInitialized;
    DoInitNode(node);
}

void TBaseVirtualTree::ReinitNode(PVirtualNode node)
{
    if (!node)
        return;
    // Clearing the flag makes InitNode() run again, at once and not at the next paint.
    node->States &= uint8_t(~nsInitialized);
    InitNode(node);
    InvalidateNode(node);
}

// Sets the flag without calling DoInitNode(), so the next paint takes the node as it is.
void TBaseVirtualTree::NodeInitialized(PVirtualNode node)
{
    if (node)
        node->States |= nsInitialized;
}

void TBaseVirtualTree::DoInitNode(PVirtualNode) { }

void TBaseVirtualTree::SetCheckState(PVirtualNode node, TCheckState state)
{
    if (!node || node->CheckState == state)
        return;
    node->CheckState = state;
    InvalidateNode(node);
    // Called last, so the handler reads the new state from the node. Setting the state the node
    // already has gives no call.
    if (OnChecked)
        OnChecked(this, node);
}

void TBaseVirtualTree::SetCheckType(PVirtualNode node, TCheckType type)
{
    if (!node || node->CheckType == type)
        return;
    node->CheckType = type;
    InvalidateNode(node);
}

void TBaseVirtualTree::SetMultiSelect(bool v)
{
    if (v == m_multiSelect)
        return;
    m_multiSelect = v;
    // One row survives the switch to single selection: the focused one if it is selected, else the
    // first in row order. With rows 2, 5 and 7 selected and the focus on 5, row 5 stays. It is
    // cleared and selected again, so the handlers run for it too.
    if (!v && m_selectedCount > 1) {
        PVirtualNode keep
            = m_focusedNode && Selected(m_focusedNode) ? m_focusedNode : GetFirstSelected();
        ClearSelection();
        SetSelected(keep, true);
    }
}

bool TBaseVirtualTree::Selected(PVirtualNode node) const
{
    return node && (node->States & nsSelected);
}

// Changes the flag and the count together without looking at the former state. Call it only for a
// real change, or m_selectedCount drifts from the flags.
void TBaseVirtualTree::setSelectedFlag(PVirtualNode node, bool v)
{
    if (v) {
        node->States |= nsSelected;
        ++m_selectedCount;
    } else {
        node->States &= uint8_t(~nsSelected);
        --m_selectedCount;
    }
}

void TBaseVirtualTree::SetSelected(PVirtualNode node, bool v)
{
    if (!node || Selected(node) == v)
        return;
    // In single selection the old row goes first, so its OnRemoveFromSelection comes before the
    // new row's OnAddToSelection.
    if (v && !m_multiSelect)
        ClearSelection();
    setSelectedFlag(node, v);
    InvalidateNode(node);
    if (v) {
        if (OnAddToSelection)
            OnAddToSelection(this, node);
    } else if (OnRemoveFromSelection) {
        OnRemoveFromSelection(this, node);
    }
}

void TBaseVirtualTree::ClearSelection()
{
    // Ends when the count reaches 0, so rows behind the last selected one are not visited. The
    // flag is cleared before its handler is called.
    for (unsigned i = 0; m_selectedCount > 0 && i < RootNodeCount(); ++i) {
        PVirtualNode node = &m_nodes[i];
        if (!(node->States & nsSelected))
            continue;
        setSelectedFlag(node, false);
        if (OnRemoveFromSelection)
            OnRemoveFromSelection(this, node);
    }
    Invalidate();
}

void TBaseVirtualTree::SelectAll(bool)
{
    if (!m_multiSelect)
        return;
    for (unsigned i = 0; i < RootNodeCount(); ++i) {
        PVirtualNode node = &m_nodes[i];
        // Selecting a selected row again would count it twice.
        if (node->States & nsSelected)
            continue;
        setSelectedFlag(node, true);
        if (OnAddToSelection)
            OnAddToSelection(this, node);
    }
    Invalidate();
}

PVirtualNode TBaseVirtualTree::GetFirstSelected() const
{
    // Spares the walk over the rows when nothing is selected.
    if (m_selectedCount == 0)
        return nullptr;
    for (unsigned i = 0; i < RootNodeCount(); ++i)
        if (m_nodes[i].States & nsSelected)
            return NodeAt(i);
    return nullptr;
}

PVirtualNode TBaseVirtualTree::GetNextSelected(PVirtualNode node) const
{
    if (!node)
        return nullptr;
    // The search starts behind the given node, which need not be selected itself.
    for (unsigned i = node->Index + 1; i < RootNodeCount(); ++i)
        if (m_nodes[i].States & nsSelected)
            return NodeAt(i);
    return nullptr;
}

std::vector<PVirtualNode> TBaseVirtualTree::GetSortedSelection() const
{
    std::vector<PVirtualNode> out;
    out.reserve(m_selectedCount);
    // Walking by rising index gives row order; the order in which the rows were selected is not
    // kept.
    for (PVirtualNode n = GetFirstSelected(); n && out.size() < m_selectedCount;
         n = GetNextSelected(n))
        out.push_back(n);
    return out;
}

// True means the focus is where it was asked to be, also when it was there already; false means
// OnFocusChanging refused. press() and moveFocus() leave the selection alone after a refusal.
bool TBaseVirtualTree::changeFocus(PVirtualNode node, TColumnIndex column)
{
    if (node == m_focusedNode && column == m_focusedColumn)
        return true;
    bool allowed = true;
    if (OnFocusChanging)
        OnFocusChanging(this, m_focusedNode, node, m_focusedColumn, column, allowed);
    if (!allowed)
        return false;
    // The old node and column are kept so that both the place left and the place reached are
    // repainted.
    PVirtualNode old = m_focusedNode;
    const TColumnIndex oldColumn = m_focusedColumn;
    m_focusedNode = node;
    m_focusedColumn = column;
    InvalidateNode(old);
    InvalidateNode(node);
    if (oldColumn != column) {
        m_header->Invalidate(oldColumn);
        m_header->Invalidate(column);
    }
    // Called last, when node and column are both set, so the handler reads the new focus from the
    // tree.
    if (OnFocusChanged)
        OnFocusChanged(this, node, column);
    return true;
}

void TBaseVirtualTree::SetFocusedNode(PVirtualNode node)
{
    // Moves the focus alone and selects nothing. The answer is dropped, so a caller has to read
    // the focus back to learn of a refusal.
    changeFocus(node, m_focusedColumn);
}

void TBaseVirtualTree::SetFocusedColumn(TColumnIndex column)
{
    changeFocus(m_focusedNode, column);
}

// Pixels from the top of the first row, not of the visible area: row 10 at a height of 18 is at
// 180.
int TBaseVirtualTree::rowTop(const TVirtualNode *node) const
{
    return int(node->Index) * m_nodeHeight;
}

PVirtualNode TBaseVirtualTree::TopNode() const
{
    // The row under the top edge, even if partly scrolled out: offset 50 at a height of 18 gives
    // row 2.
    return NodeAt(unsigned(OffsetY() / m_nodeHeight));
}

void TBaseVirtualTree::SetTopNode(PVirtualNode node)
{
    // Near the end the offset is clamped, so the node may come to lie below the top edge.
    if (node)
        SetOffsetY(rowTop(node));
}

int TBaseVirtualTree::OffsetX() const
{
    return m_view->horizontalScrollBar()->value();
}

int TBaseVirtualTree::OffsetY() const
{
    return m_view->verticalScrollBar()->value();
}

void TBaseVirtualTree::SetOffsetY(int v)
{
    QScrollBar *sb = m_view->verticalScrollBar();
    sb->setValue(std::clamp(v, 0, sb->maximum()));
}

bool TBaseVirtualTree::ScrollIntoView(PVirtualNode node, bool center, bool horizontally)
{
    if (!node)
        return false;
    const int before = OffsetY();
    const int beforeX = OffsetX();
    const int top = rowTop(node);
    const int h = ClientHeight();
    // Centring leaves equal space on both sides: a row at 900, 18 high in a client height of 200,
    // scrolls to 900 - 91 = 809. Otherwise the tree moves as little as it can, and not at all for
    // a row fully in view.
    if (center)
        SetOffsetY(top - (h - m_nodeHeight) / 2);
    else if (top < before)
        SetOffsetY(top);
    else if (top + m_nodeHeight > before + h)
        SetOffsetY(top + m_nodeHeight - h);
    if (horizontally && m_focusedColumn != NoColumn) {
        int l = 0, r = 0;
        m_header->Columns()->GetColumnBounds(m_focusedColumn, l, r);
        QScrollBar *sb = m_view->horizontalScrollBar();
        // A column past the right edge is brought in by its right side, unless it is wider than
        // the client area; then the minimum picks its left edge. From 300 to 700 in a width of 250
        // gives 300, not 450.
        if (l < sb->value())
            sb->setValue(l);
        else if (r > sb->value() + ClientWidth())
            sb->setValue(std::min(l, r - ClientWidth()));
    }
    // Compared after the scroll bars have clamped the values, so it tells whether anything really
    // moved.
    return OffsetY() != before || OffsetX() != beforeX;
}

namespace {

// What is left for the rows after the header and the scroll bars, and which of the two bars are
// shown.
struct ViewLayout
{
    int clientWidth = 0;
    int clientHeight = 0;
    bool vertical = false;
    bool horizontal = false;
};

} // namespace

// The rows' area, worked out from the control's own size so it holds before Qt lays out.
static ViewLayout layoutOf(const TBaseVirtualTree *tree, int width, int height, int headerHeight,
                           int64_t rowsHeight, int columnsWidth, int scrollBarExtent)
{
    ViewLayout l;
    int w = width;
    int h = height - headerHeight;
    // The vertical bar is settled first because it narrows the width the columns are tested
    // against.
    l.vertical = rowsHeight > h;
    if (l.vertical)
        w -= scrollBarExtent;
    l.horizontal = columnsWidth > w;
    if (l.horizontal) {
        h -= scrollBarExtent;
        // The horizontal bar takes height, which can make rows that just fitted need the vertical
        // bar. Rows of 195 in a height of 200 fit, but a bar of 17 leaves 183. No further round is
        // needed, as both bars are then on.
        if (!l.vertical && rowsHeight > h) {
            l.vertical = true;
            w -= scrollBarExtent;
        }
    }
    Q_UNUSED(tree);
    // A control smaller than its header or bars gets 0, not a negative size.
    l.clientWidth = std::max(0, w);
    l.clientHeight = std::max(0, h);
    return l;
}

int TBaseVirtualTree::ClientWidth() const
{
    const int hh = m_header->Options().Contains(hoVisible) ? m_header->Height() : 0;
    // Multiplied in 64 bits: 200 million rows of 18 pixels are 3.6 billion, more than an int
    // holds.
    return layoutOf(this, Width(), Height(), hh, int64_t(RootNodeCount()) * m_nodeHeight,
        m_header->Columns()->TotalWidth(), m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent))
        .clientWidth;
}

int TBaseVirtualTree::ClientHeight() const
{
    const int hh = m_header->Options().Contains(hoVisible) ? m_header->Height() : 0;
    return layoutOf(this, Width(), Height(), hh, int64_t(RootNodeCount()) * m_nodeHeight,
        m_header->Columns()->TotalWidth(), m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent))
        .clientHeight;
}

int TBaseVirtualTree::VisibleRowCount() const
{
    // Counts whole rows: 200 pixels at a height of 18 give 11.
    return ClientHeight() / m_nodeHeight;
}

void TBaseVirtualTree::UpdateScrollBars()
{
    const int hh = m_header->Options().Contains(hoVisible) ? m_header->Height() : 0;
    const int64_t rowsHeight = int64_t(RootNodeCount()) * m_nodeHeight;
    const int columnsWidth = m_header->Columns()->TotalWidth();
    const ViewLayout l = layoutOf(this, Width(), Height(), hh, rowsHeight, columnsWidth,
        m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The bars are forced on or off so that Qt shows the ones layoutOf() reckoned with; automatic
    // bars could decide otherwise and the client size would no longer fit.
    m_view->setVerticalScrollBarPolicy(l.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(
        l.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QScrollBar *v = m_view->verticalScrollBar();
    // The range is the part that does not fit: 5400 pixels of rows in a height of 200 scroll from
    // 0 to 5200. A scroll bar takes an int, hence the upper clamp.
    v->setRange(0, int(std::clamp<int64_t>(rowsHeight - l.clientHeight, 0, INT32_MAX)));
    v->setSingleStep(m_nodeHeight);
    v->setPageStep(std::max(m_nodeHeight, l.clientHeight));
    QScrollBar *hb = m_view->horizontalScrollBar();
    hb->setRange(0, std::max(0, columnsWidth - l.clientWidth));
    hb->setSingleStep(20);
    hb->setPageStep(std::max(1, l.clientWidth));
    // The strip gets the client width, so it ends where the vertical scroll bar begins.
    m_view->layoutHeader(hh, l.clientWidth);
}

void TBaseVirtualTree::HeaderChanged()
{
    UpdateScrollBars();
    Invalidate();
}

TRect TBaseVirtualTree::cellRect(PVirtualNode node, TColumnIndex column) const
{
    const int top = rowTop(node) - OffsetY();
    // A row asked for without a column, or in a tree without columns, is one cell that starts at 0
    // whatever the horizontal scroll.
    if (column == NoColumn || m_header->Columns()->Count() == 0)
        return { 0, top, std::max(ClientWidth(), m_header->Columns()->TotalWidth()),
            top + m_nodeHeight };
    const TVirtualTreeColumn *c = m_header->Columns()->Items(column);
    // A hidden or unknown column has an empty rectangle.
    if (!c || !c->Visible())
        return {};
    int l = 0, r = 0;
    m_header->Columns()->GetColumnBounds(column, l, r);
    return { l - OffsetX(), top, r - OffsetX(), top + m_nodeHeight };
}

TRect TBaseVirtualTree::GetDisplayRect(PVirtualNode node, TColumnIndex column, bool textOnly) const
{
    if (!node)
        return {};
    TRect r = cellRect(node, column);
    if (textOnly && !r.IsEmpty()) {
        // The check box stands in the main column, and there the text starts behind it: a cell
        // from 100 to 200 gives 121 to 198.
        if (node->CheckType != ctNone && (column == m_header->MainColumn() || column == NoColumn))
            r.Left += CheckBoxSize + 6;
        r.Left += 2;
        r.Right -= 2;
    }
    return r;
}

// The x plays no part, so a row also counts as hit to the right of its last column. With offset 60
// and height 18, y 30 gives 90 / 18 = row 5.
PVirtualNode TBaseVirtualTree::GetNodeAt(int, int y) const
{
    if (y < 0)
        return nullptr;
    const int64_t row = (int64_t(y) + OffsetY()) / m_nodeHeight;
    return row < RootNodeCount() ? NodeAt(unsigned(row)) : nullptr;
}

void TBaseVirtualTree::GetHitTestInfoAt(int x, int y, THitInfo &hit) const
{
    hit = THitInfo();
    hit.HitPoint = TPoint(x, y);
    hit.HitNode = GetNodeAt(x, y);
    hit.HitColumn = m_header->Columns()->ColumnFromPosition({ x, y });
    // The column is filled in even when no row is hit; callers have to test HitNode first.
    if (!hit.HitNode) {
        hit.HitPositions << (y >= 0 ? hiBelowItems : hiNowhere);
        return;
    }
    hit.HitPositions << hiOnItem;
    const TRect cell = cellRect(hit.HitNode, hit.HitColumn);
    // The box starts 2 pixels into the cell, as DoPaintCell() draws it, so in a cell at 0 the x
    // from 2 to 14 hits it. Only x is tested, so the row's full height ticks. The rest of the row
    // counts as label.
    if (hit.HitNode->CheckType != ctNone
        && (hit.HitColumn == m_header->MainColumn() || m_header->Columns()->Count() == 0)
        && x >= cell.Left + 2 && x < cell.Left + 2 + CheckBoxSize)
        hit.HitPositions << hiOnItemCheckbox;
    else
        hit.HitPositions << hiOnItemLabel;
}

void TBaseVirtualTree::InvalidateNode(PVirtualNode node)
{
    if (!node)
        return;
    const int top = rowTop(node) - OffsetY();
    // A row wholly above or below the visible area needs no repaint.
    if (top + m_nodeHeight < 0 || top > ClientHeight())
        return;
    m_view->viewport()->update(0, top, m_view->viewport()->width(), m_nodeHeight);
}

void TBaseVirtualTree::Invalidate()
{
    m_view->viewport()->update();
    m_view->header->update();
}

void TBaseVirtualTree::FontChanged()
{
    TWinControl::FontChanged();
    Invalidate();
}

void TBaseVirtualTree::ColorChanged()
{
    TWinControl::ColorChanged();
    Invalidate();
}

QImage TBaseVirtualTree::Snapshot()
{
    // The screen's own format: glyphs and fills blend without a conversion per pixel.
    QImage image(std::max(1, Width()), std::max(1, Height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(ColorToQColor(Color()));
    QPainter p(&image);
    const int hh = m_header->Options().Contains(hoVisible) ? m_header->Height() : 0;
    const int cw = ClientWidth();
    if (hh > 0) {
        // The strip's clip must not remain for the rows below it.
        p.save();
        p.setClipRect(0, 0, cw, hh);
        paintHeader(p, cw);
        p.restore();
    }
    // Rows paint in viewport coordinates, so the origin moves below the strip, as the viewport
    // margin does on screen. The clip is set after the move and is therefore counted from there
    // too.
    p.translate(0, hh);
    p.setClipRect(0, 0, cw, ClientHeight());
    paintRows(p, QRect(0, 0, cw, ClientHeight()));
    return image;
}

void TBaseVirtualTree::paintRows(QPainter &painter, const QRect &dirty)
{
    // The shared canvas borrows the painter for this call and is given null at the end, since the
    // painter belongs to the caller.
    m_canvas->BindPainter(&painter);
    // Filled first, so the space below the last row and beside the last column has its background
    // too.
    painter.fillRect(dirty, ColorToQColor(Color()));
    const unsigned count = RootNodeCount();
    if (count > 0 && !dirty.isEmpty()) {
        const int64_t offY = OffsetY();
        // Only rows that touch the dirty area are painted: y 0 to 199 at offset 50 and height 18
        // gives rows 2 to 13. Below the final row the first comes out greater than the last, and
        // the test further down paints nothing.
        const unsigned first = unsigned(std::max<int64_t>(0, (dirty.top() + offY) / m_nodeHeight));
        const unsigned last
            = unsigned(std::min<int64_t>(count - 1, (dirty.bottom() + offY) / m_nodeHeight));
        // The columns' bounds once for the page, not once a cell.
        struct Span
        {
            TColumnIndex column;
            int left;
            int right;
        };
        std::vector<Span> columns;
        const int offX = OffsetX();
        int x = 0;
        // Left to right with a running x, so the widths to the left need no adding up for each
        // column. The scroll offset is already taken off.
        for (TColumnIndex c : m_header->Columns()->ColumnsByPosition()) {
            const int w = m_header->Columns()->Items(c)->Width();
            columns.push_back({ c, x - offX, x + w - offX });
            x += w;
        }
        if (first <= last) {
            // The rows' source is put back however the painting ends.
            struct PaintSection
            {
                TBaseVirtualTree *tree;
                explicit PaintSection(TBaseVirtualTree *t) : tree(t) { tree->BeginPaintRows(); }
                ~PaintSection() { tree->EndPaintRows(); }
            } section(this);
            for (unsigned i = first; i <= last; ++i) {
                PVirtualNode node = &m_nodes[i];
                // A row is initialised here the first time it comes into view, so a large tree
                // costs nothing for rows that are not shown.
                InitNode(node);
                if (columns.empty()) {
                    DoPaintCell(m_canvas.get(), node, NoColumn, cellRect(node, NoColumn));
                    continue;
                }
                const int top = rowTop(node) - int(offY);
                for (const Span &c : columns) {
                    const TRect r { c.left, top, c.right, top + m_nodeHeight };
                    // Columns outside the dirty area are passed over, so their text is not asked
                    // for. The cell's right side is exclusive and QRect's is inclusive, hence the
                    // two different comparisons.
                    if (r.Right <= dirty.left() || r.Left > dirty.right())
                        continue;
                    DoPaintCell(m_canvas.get(), node, c.column, r);
                }
            }
        }
    }
    m_canvas->BindPainter(nullptr);
}

void TBaseVirtualTree::DoPaintCell(TCanvas *canvas, PVirtualNode node, TColumnIndex column,
                                   const TRect &cell)
{
    const bool selected = Selected(node);
    const bool focused = m_view->hasFocus();
    // The canvas is shared by the cells, so font and brush are set afresh; what a handler changed
    // for one cell does not carry over to the next.
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsSolid);
    // A selected row is highlighted while the tree has the focus and takes the button face colour
    // while it does not.
    canvas->Brush()->SetColor(selected ? (focused ? clHighlight : clBtnFace) : Color());
    canvas->FillRect(cell);
    if (selected && focused)
        canvas->Font()->SetColor(clHighlightText);

    TRect textRect = cell;
    if (node->CheckType != ctNone && (column == m_header->MainColumn() || column == NoColumn)) {
        QPainter *p = canvas->ActivePainter();
        // Centred in the row's height: in a row of 18 the box starts (18 - 13) / 2 = 2 pixels
        // down.
        const QRect box(cell.Left + 2, cell.Top + (cell.Height() - CheckBoxSize) / 2, CheckBoxSize,
                        CheckBoxSize);
        p->save();
        p->setPen(ColorToQColor(clWindowText));
        p->setBrush(ColorToQColor(clWindow));
        // An outline drawn with a pen comes out one pixel larger than its rectangle, so it is made
        // one smaller.
        p->drawRect(box.adjusted(0, 0, -1, -1));
        if (node->CheckState == csCheckedNormal || node->CheckState == csCheckedPressed) {
            p->setPen(QPen(ColorToQColor(clWindowText), 2));
            p->drawLine(box.left() + 3, box.center().y(), box.center().x() - 1, box.bottom() - 3);
            p->drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 3, box.top() + 3);
        } else if (node->CheckState == csMixedNormal || node->CheckState == csMixedPressed) {
            p->fillRect(box.adjusted(3, 3, -3, -3), ColorToQColor(clGrayText));
        }
        p->restore();
        textRect.Left += CheckBoxSize + 6;
    }

    // By the time the handler runs, the background and the check box are painted. It gets the
    // whole cell, not the text's part, and switches off just the text by clearing defaultDraw.
    const QString text = DoGetText(node, column);
    bool defaultDraw = true;
    if (OnDrawTextNode)
        OnDrawTextNode(this, canvas, node, column, text, cell, defaultDraw);
    if (!defaultDraw)
        return;
    // Null in a tree without columns, whose text is then left aligned.
    const TVirtualTreeColumn *c = m_header->Columns()->Items(column);
    textRect.Left += 4;
    textRect.Right -= 4;
    drawText(canvas, textRect, text, c ? c->Alignment() : taLeftJustify);
}

QString TBaseVirtualTree::DoGetText(PVirtualNode, TColumnIndex)
{
    // The base has no text of its own; TVirtualStringTree overrides this and asks OnGetText.
    return QString();
}

void TBaseVirtualTree::paintHeader(QPainter &painter, int width)
{
    m_canvas->BindPainter(&painter);
    const vdx::HeaderView *hv = m_view->header;
    const int height = m_header->Height();
    // The first column starts left of the strip by the scroll offset, and the others follow on
    // from it.
    int right = -OffsetX();
    for (TColumnIndex index : m_header->Columns()->ColumnsByPosition()) {
        TVirtualTreeColumn *c = m_header->Columns()->Items(index);
        const TRect r(right, 0, right + c->Width(), height);
        right = r.Right;
        if (r.Right <= 0 || r.Left >= width)
            continue;
        const bool hover = hv->hoverColumn == index;
        // Shown as pressed only in Pressed mode, since pressColumn is also set during a resize or
        // a drag.
        const bool pressed = hv->mode == vdx::HeaderView::Mode::Pressed && hv->pressColumn == index;
        const TVTDropMarkMode drop = hv->dropColumn == index ? hv->dropMode : dmmNone;
        // Set again for the next column because OnHeaderDraw may have changed them.
        m_canvas->Font()->Assign(m_header->Font());
        m_canvas->Brush()->SetStyle(bsSolid);
        m_canvas->Pen()->SetColor(clBlack);
        m_canvas->Pen()->SetWidth(1);
        if (OnHeaderDraw)
            OnHeaderDraw(m_header.get(), m_canvas.get(), c, r, hover, pressed, drop);
        else
            DoPaintHeaderColumn(m_canvas.get(), c, r, hover, pressed, drop);
    }
    // The space behind the last column goes through OnHeaderDraw as well, with a null column, so a
    // handler must test for that.
    if (right < width) {
        const TRect rest(right, 0, width, height);
        m_canvas->Font()->Assign(m_header->Font());
        m_canvas->Brush()->SetStyle(bsSolid);
        if (OnHeaderDraw) {
            OnHeaderDraw(m_header.get(), m_canvas.get(), nullptr, rest, false, false, dmmNone);
        } else {
            m_canvas->Brush()->SetColor(HeaderColor());
            m_canvas->FillRect(rest);
        }
    }
    m_canvas->BindPainter(nullptr);
}

void TBaseVirtualTree::DoPaintHeaderColumn(TCanvas *canvas, TVirtualTreeColumn *column,
                                           const TRect &r, bool, bool pressed,
                                           TVTDropMarkMode dropMark)
{
    // The pressed look is a darker face. The unnamed parameter means that the default drawing
    // shows no hover.
    canvas->Brush()->SetColor(pressed ? clBtnShadow : HeaderColor());
    canvas->FillRect(r);
    QPainter *p = canvas->ActivePainter();
    p->save();
    p->setPen(ColorToQColor(clBtnShadow));
    // The rectangle's right and bottom are exclusive, so the lines lie one pixel inside.
    p->drawLine(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
    p->drawLine(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
    p->restore();
    TRect text(r.Left + 4, r.Top, r.Right - 4, r.Bottom);
    if (m_header->Options().Contains(hoShowSortGlyphs)
        && m_header->SortColumn() == column->Index()) {
        // The mark is 8 wide and starts 14 from the right edge: in a column from 0 to 100 it
        // covers 86 to 94 and the text ends at 84. It points up for ascending order.
        const int x = r.Right - 14;
        const int y = r.Top + r.Height() / 2;
        p->save();
        p->setPen(Qt::NoPen);
        p->setBrush(ColorToQColor(clBtnShadow));
        QPolygon tri;
        if (m_header->SortDirection() == sdAscending)
            tri << QPoint(x, y + 2) << QPoint(x + 8, y + 2) << QPoint(x + 4, y - 3);
        else
            tri << QPoint(x, y - 2) << QPoint(x + 8, y - 2) << QPoint(x + 4, y + 3);
        p->drawPolygon(tri);
        p->restore();
        text.Right = x - 2;
    }
    drawText(canvas, text, column->Text(), column->Alignment());
    // Drawn last so that it lies over face and text, on the side where the dragged column would
    // land.
    if (dropMark != dmmNone) {
        const int x = dropMark == dmmLeft ? r.Left : r.Right - 2;
        p->fillRect(QRect(x, r.Top, 2, r.Height()), ColorToQColor(clHighlight));
    }
}

void TBaseVirtualTree::DoHeaderDragged(TColumnIndex column, int oldPosition)
{
    Invalidate();
    // The column has already moved, so the handler finds the new position in the column and gets
    // the old one passed in.
    if (OnHeaderDragged)
        OnHeaderDragged(m_header.get(), column, oldPosition);
}

// The header strip calls this once, when the mouse is let go, not for the widths passed on the
// way.
void TBaseVirtualTree::DoColumnResized(TColumnIndex column)
{
    if (OnColumnResize)
        OnColumnResize(m_header.get(), column);
}

void TBaseVirtualTree::scrolled(int dx, int dy)
{
    if (OnScroll)
        OnScroll(this, dx, dy);
}

void TBaseVirtualTree::selectRange(PVirtualNode from, PVirtualNode to, bool add)
{
    if (!from || !to)
        return;
    // The range works in both directions: from row 8 to row 3 it covers 3 to 8.
    const unsigned a = std::min(from->Index, to->Index);
    const unsigned b = std::max(from->Index, to->Index);
    if (!add) {
        // Rows outside the range are dropped one by one in place of ClearSelection(), so rows that
        // stay selected get no remove and add events.
        for (unsigned i = 0; m_selectedCount > 0 && i < RootNodeCount(); ++i)
            if ((i < a || i > b) && (m_nodes[i].States & nsSelected))
                SetSelected(&m_nodes[i], false);
    }
    // Needs multiple selection, which the callers test: in single selection each step would clear
    // the one before.
    for (unsigned i = a; i <= b; ++i)
        SetSelected(&m_nodes[i], true);
}

// Focus moves to the node, and the selection follows the keys as in a list.
void TBaseVirtualTree::moveFocus(PVirtualNode node, TShiftState shift)
{
    if (!node)
        return;
    // A refused focus change leaves the selection and the scroll position as they were.
    if (!changeFocus(node, m_focusedColumn))
        return;
    // Shift leaves the anchor where it is, so the range can grow and shrink: with the anchor on 4,
    // going to 6 and back to 5 leaves 4 to 5. Ctrl moves the focus alone and changes neither
    // selection nor anchor.
    if (m_multiSelect && shift.Contains(ssShift)) {
        selectRange(m_rangeAnchor ? m_rangeAnchor : node, node, false);
    } else if (!(m_multiSelect && shift.Contains(ssCtrl))) {
        // A row that is already the sole selection is left alone, which spares its handlers a
        // remove and an add.
        if (!(Selected(node) && m_selectedCount == 1)) {
            ClearSelection();
            SetSelected(node, true);
        }
        m_rangeAnchor = node;
    }
    ScrollIntoView(node, false);
}

// Answers whether the key was used. Navigation keys count as used even if nothing moves, so they
// do not travel on from an empty tree or from its last row.
bool TBaseVirtualTree::HandleKey(uint16_t key, TShiftState shift)
{
    const unsigned count = RootNodeCount();
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
        if (count == 0)
            return true;
        // A page is one row less than fits, so one row stays in sight: 11 visible rows give a step
        // of 10. At least 1, or the keys would do nothing in a very low control.
        const int page = std::max(1, VisibleRowCount() - 1);
        // With no focused row the count starts at -1: Down then gives row 0, and Page Down with a
        // step of 10 gives row 9. Up has its own case for this.
        const int current = m_focusedNode ? int(m_focusedNode->Index) : -1;
        int target = current;
        switch (key) {
        case VK_UP: target = current < 0 ? 0 : current - 1; break;
        case VK_DOWN: target = current + 1; break;
        case VK_PRIOR: target = current - page; break;
        case VK_NEXT: target = current + page; break;
        case VK_HOME: target = 0; break;
        default: target = int(count) - 1; break;
        }
        // Steps past either end stop there: Page Up from row 3 by 10 gives row 0.
        target = std::clamp(target, 0, int(count) - 1);
        moveFocus(NodeAt(unsigned(target)), shift);
        return true;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        TVirtualTreeColumns *cols = m_header->Columns();
        // Without a focused column either arrow starts at the first visible one. At the outermost
        // column there is no next one, and the focus stays.
        TColumnIndex next = m_focusedColumn == NoColumn ? cols->GetFirstVisibleColumn()
            : key == VK_LEFT ? cols->GetPreviousVisibleColumn(m_focusedColumn)
                             : cols->GetNextVisibleColumn(m_focusedColumn);
        if (next != NoColumn && changeFocus(m_focusedNode, next) && m_focusedNode)
            ScrollIntoView(m_focusedNode, false, true);
        return true;
    }
    case VK_SPACE:
        // Space ticks the focused row; an unchecked or mixed box becomes checked. Without a check
        // box the key is left unused for others.
        if (m_focusedNode && m_focusedNode->CheckType != ctNone) {
            SetCheckState(m_focusedNode,
                m_focusedNode->CheckState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal);
            return true;
        }
        return false;
    case 'A':
        if (shift.Contains(ssCtrl) && m_multiSelect) {
            SelectAll(false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TBaseVirtualTree::WndProc(TMessage &message)
{
    if (message.Msg == WM_KEYDOWN_) {
        uint16_t key = uint16_t(message.WParam);
        // The message carries no modifier state here, so it is read from the application.
        const TShiftState shift = shiftOf(QGuiApplication::keyboardModifiers());
        if (OnKeyDown)
            OnKeyDown(this, key, shift);
        // The handler can set the key to 0, which keeps the tree from acting on it.
        if (key)
            HandleKey(key, shift);
        message.Result = 0;
        return;
    }
    if (message.Msg == WM_KEYUP_) {
        uint16_t key = uint16_t(message.WParam);
        if (OnKeyUp)
            OnKeyUp(this, key, shiftOf(QGuiApplication::keyboardModifiers()));
        message.Result = 0;
        return;
    }
    TWinControl::WndProc(message);
}

bool TBaseVirtualTree::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        uint16_t key = vcl::VirtualKeyOf(ke->key(), ke->text());
        const TShiftState shift = shiftOf(ke->modifiers());
        // Tab moves the focus on, unless the window procedure asks for it.
        if (key == VK_TAB && !(Perform(WM_GETDLGCODE_, 0, 0) & DLGC_WANTTAB_))
            return false;
        // OnKeyDown comes before the tree's own handling, and a handler that sets the key to 0
        // ends the event here, OnKeyPress included.
        if (OnKeyDown && key) {
            OnKeyDown(this, key, shift);
            if (key == 0)
                return true;
        }
        // The tree acts before OnKeyPress, so that handler sees the focus already moved.
        const bool used = key && HandleKey(key, shift);
        if (OnKeyPress && !ke->text().isEmpty() && !shift.Contains(ssCtrl)) {
            QChar ch = ke->text().at(0);
            OnKeyPress(this, ch);
            // A handler that clears the character counts as having used the key, which also holds
            // back Enter and Esc.
            if (ch.isNull())
                return true;
        }
        // Enter and Esc go on to the window's default and cancel buttons unless the tree used
        // them.
        return used || (key != VK_RETURN && key != VK_ESCAPE);
    }
    case QEvent::KeyRelease: {
        auto *ke = static_cast<QKeyEvent *>(event);
        uint16_t key = vcl::VirtualKeyOf(ke->key(), ke->text());
        if (OnKeyUp && key)
            OnKeyUp(this, key, shiftOf(ke->modifiers()));
        return true;
    }
    default:
        return TWinControl::WidgetEvent(event);
    }
}

void TBaseVirtualTree::viewportMousePress(QMouseEvent *e)
{
    press(e, false);
}

void TBaseVirtualTree::press(QMouseEvent *e, bool twice)
{
    const QPoint pos = e->position().toPoint();
    const TShiftState shift = shiftOf(e->modifiers(), e->buttons());
    // A handler may delete the tree, for instance by closing its window. The guarded pointer turns
    // null then, and no member may be touched afterwards.
    const QPointer<TBaseVirtualTree> alive(this);
    // Runs before focus and selection change, so the handler still sees the old ones.
    if (OnMouseDown)
        OnMouseDown(this, buttonOf(e->button()), twice ? shift + TShiftState { ssDouble } : shift,
            pos.x(), pos.y());
    if (!alive)
        return;
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
        return;
    THitInfo hit;
    GetHitTestInfoAt(pos.x(), pos.y(), hit);
    // Kept for the release: OnNodeClick needs both press and release to be on a row.
    m_mousePressedOnNode = hit.HitNode != nullptr;
    if (!hit.HitNode) {
        // A left click on the empty area clears the selection unless Ctrl is held; the focus stays
        // where it was.
        if (e->button() == Qt::LeftButton && !shift.Contains(ssCtrl))
            ClearSelection();
        return;
    }
    // The tick does not end the press: the row is focused and selected as well.
    if (e->button() == Qt::LeftButton && hit.HitPositions.Contains(hiOnItemCheckbox)) {
        SetCheckState(hit.HitNode, hit.HitNode->CheckState == csCheckedNormal ? csUncheckedNormal
                                                                              : csCheckedNormal);
        if (!alive)
            return;
    }
    // A click beside the columns keeps the focused column. If the change is refused, the selection
    // stays, though a tick made above remains.
    if (!changeFocus(hit.HitNode, hit.HitColumn == NoColumn ? m_focusedColumn : hit.HitColumn))
        return;
    if (e->button() == Qt::RightButton) {
        // A right click on a selected row keeps the whole selection, so a menu can act on it; on
        // another row it selects that row alone.
        if (!Selected(hit.HitNode)) {
            ClearSelection();
            SetSelected(hit.HitNode, true);
            m_rangeAnchor = hit.HitNode;
        }
        return;
    }
    // Ctrl turns the one row on or off and makes it the new anchor; Shift selects from the old
    // anchor. In single selection both act like a plain click.
    if (m_multiSelect && shift.Contains(ssCtrl)) {
        SetSelected(hit.HitNode, !Selected(hit.HitNode));
        m_rangeAnchor = hit.HitNode;
    } else if (m_multiSelect && shift.Contains(ssShift)) {
        selectRange(m_rangeAnchor ? m_rangeAnchor : hit.HitNode, hit.HitNode, false);
    } else {
        if (!(Selected(hit.HitNode) && m_selectedCount == 1)) {
            ClearSelection();
            SetSelected(hit.HitNode, true);
        }
        m_rangeAnchor = hit.HitNode;
    }
}

void TBaseVirtualTree::viewportMouseRelease(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (OnMouseUp)
        OnMouseUp(this, buttonOf(e->button()), shiftOf(e->modifiers(), e->buttons()), pos.x(),
                  pos.y());
    if (e->button() != Qt::LeftButton)
        return;
    THitInfo hit;
    GetHitTestInfoAt(pos.x(), pos.y(), hit);
    // A press on the empty area that is dragged onto a row gives no node click.
    if (hit.HitNode && m_mousePressedOnNode && OnNodeClick)
        OnNodeClick(this, hit);
    m_mousePressedOnNode = false;
    if (Enabled())
        Click();
}

void TBaseVirtualTree::viewportMouseDoubleClick(QMouseEvent *e)
{
    // Qt gives a second press within the double-click time as a double click alone. It is a
    // press all the same (a check box ticks, the node is focused and clicked on release); the
    // node's double click is for the node itself, never for a hot area on it.
    const QPointer<TBaseVirtualTree> alive(this);
    press(e, true);
    if (!alive)
        return;
    const QPoint pos = e->position().toPoint();
    // Tested again after press(), whose handlers can scroll the tree or change its rows.
    THitInfo hit;
    GetHitTestInfoAt(pos.x(), pos.y(), hit);
    if (hit.HitNode && e->button() == Qt::LeftButton && !hit.HitPositions.Contains(hiOnItemCheckbox)
        && OnNodeDblClick) {
        OnNodeDblClick(this, hit);
        if (!alive)
            return;
    }
    if (OnDblClick)
        OnDblClick(this);
}

void TBaseVirtualTree::viewportMouseMove(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(this, shiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void TBaseVirtualTree::viewportLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

bool TBaseVirtualTree::viewportToolTip(QHelpEvent *e)
{
    THitInfo hit;
    GetHitTestInfoAt(e->pos().x(), e->pos().y(), hit);
    // Hiding the text here takes away a hint left from the row the mouse was over before.
    if (!hit.HitNode) {
        QToolTip::hideText();
        return true;
    }
    TVTHintKind kind = vhkText;
    if (OnGetHintKind)
        OnGetHintKind(this, hit.HitNode, hit.HitColumn, kind);
    if (kind == vhkOwnerDraw) {
        // The owner shows its own hint window; the tree only reports where.
        TRect r = GetDisplayRect(hit.HitNode, hit.HitColumn, false);
        if (OnGetHintSize)
            OnGetHintSize(this, hit.HitNode, hit.HitColumn, r);
        QToolTip::hideText();
        return true;
    }
    const QString text = DoGetText(hit.HitNode, hit.HitColumn);
    // The hint appears only for text that is cut off. The 8 stands for the 4 pixels DoPaintCell()
    // leaves on each side: a text 120 wide in a rectangle of 125 is over 117 and shows.
    const TRect cell = GetDisplayRect(hit.HitNode, hit.HitColumn, true);
    if (ShowHint() && !text.isEmpty()
        && QFontMetrics(Font()->toQFont()).horizontalAdvance(text) > cell.Width() - 8)
        QToolTip::showText(e->globalPos(), text, m_view->viewport());
    else
        QToolTip::hideText();
    // Reported as handled in each case, so Qt looks no further for a hint to show.
    return true;
}

// ---- TVirtualStringTree

TVirtualStringTree::TVirtualStringTree(TComponent *owner) : TBaseVirtualTree(owner) { }

void TVirtualStringTree::SetNodeDataSize(int bytes)
{
    // Existing blocks have the old size, so they are dropped with their contents. Set the size
    // before storing data.
    m_dataSize = std::max(0, bytes);
    for (auto &block : m_data)
        block.reset();
}

void TVirtualStringTree::SetRootNodeCount(unsigned count)
{
    // The base comes first, so while it reports the new count, GetNodeData() still answers null
    // for added rows. Shrinking afterwards frees the blocks of the rows removed.
    TBaseVirtualTree::SetRootNodeCount(count);
    m_data.resize(count);
}

void *TVirtualStringTree::GetNodeData(PVirtualNode node)
{
    // Null as well while no data size is set, so callers have to test the answer.
    if (!node || m_dataSize <= 0 || node->Index >= m_data.size())
        return nullptr;
    auto &block = m_data[node->Index];
    if (!block) {
        // Rounded up to whole units of the strictest ordinary alignment: 20 bytes in units of 16
        // take (20 + 15) / 16 = 2. The block starts zeroed and is freed as raw storage, so no
        // destructor runs for objects a caller builds in it.
        const size_t n
            = (size_t(m_dataSize) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        block = std::make_unique<std::max_align_t[]>(n);
    }
    return block.get();
}

QString TVirtualStringTree::DoGetText(PVirtualNode node, TColumnIndex column)
{
    // The text is not stored: the handler is asked at each cell painted and for hints. Without a
    // handler it is empty.
    QString text;
    if (OnGetText)
        OnGetText(this, node, column, ttNormal, text);
    return text;
}

void TVirtualStringTree::DoInitNode(PVirtualNode node)
{
    // The second argument is null for each row, so a handler must not use it.
    if (OnInitNode)
        OnInitNode(this, nullptr, node);
}
