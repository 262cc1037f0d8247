// The virtual tree: a flat list of root nodes under a header of columns, drawn on a Qt scroll
// area that asks only for the rows it shows. The DB grid and the string tree derive from it.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QHelpEvent;
class QMouseEvent;
class QPainter;
class TBaseVirtualTree;
class TVTHeader;
class TVirtualTreeColumns;

namespace vdx {
class TreeView;
class HeaderView;
} // namespace vdx

using TColumnIndex = int;
constexpr TColumnIndex NoColumn = -1;
constexpr TColumnIndex InvalidColumn = -2;

enum TSortDirection { sdAscending, sdDescending };

// The numbering is the original's: printed rows are stored as 2, unprinted as 0.
enum TCheckState : uint8_t {
    csUncheckedNormal,
    csUncheckedPressed,
    csCheckedNormal,
    csCheckedPressed,
    csMixedNormal,
    csMixedPressed
};
enum TCheckType : uint8_t { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };
enum TVTHintKind { vhkText, vhkOwnerDraw };
enum TVTDropMarkMode { dmmNone, dmmLeft, dmmRight };
enum TVSTTextType { ttNormal, ttStatic };

enum TVTColumnOption {
    coAllowClick,
    coDraggable,
    coEnabled,
    coResizable,
    coShowDropMark,
    coVisible,
    coFixed
};
using TVTColumnOptions = Set<TVTColumnOption>;

enum TVTHeaderOption {
    hoColumnResize,
    hoDrag,
    hoHotTrack,
    hoOwnerDraw,
    hoShowHint,
    hoShowSortGlyphs,
    hoVisible,
    hoDblClickResize
};
using TVTHeaderOptions = Set<TVTHeaderOption>;

// Where a hit falls inside a row.
enum THitPosition { hiNowhere, hiOnItem, hiOnItemCheckbox, hiOnItemLabel, hiBelowItems };
using THitPositions = Set<THitPosition>;

// One row. Nodes stay where they are until the row count shrinks past them or is set to 0.
struct TVirtualNode
{
    unsigned Index = 0;
    TCheckState CheckState = csUncheckedNormal;
    TCheckType CheckType = ctNone;
    uint8_t States = 0; // internal: selected, initialized
};
using PVirtualNode = TVirtualNode *;

namespace vdx {

// The nodes of the rows in blocks of 4096: a node keeps its address while rows are added after
// it, and a block is made when one of its nodes is first asked for, so a million rows bound to
// the tree cost only the blocks that are shown or used. Blocks stay when the count falls, so a
// grid refilled after every filter writes its nodes into memory it already has.
class NodeBlocks
{
public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    TVirtualNode &operator[](size_t i) const
    {
        TVirtualNode *block = m_blocks[i >> kShift].get();
        return (block ? block : make(i >> kShift))[i & kMask];
    }
    // Nodes past the old count start fresh, numbered by their place.
    void resize(size_t count);

private:
    static constexpr int kShift = 12;
    static constexpr size_t kMask = (size_t(1) << kShift) - 1;
    TVirtualNode *make(size_t block) const;
    mutable std::vector<std::unique_ptr<TVirtualNode[]>> m_blocks;
    size_t m_count = 0;
};

} // namespace vdx

struct THitInfo
{
    PVirtualNode HitNode = nullptr;
    TColumnIndex HitColumn = NoColumn;
    THitPositions HitPositions;
    TPoint HitPoint; // in the tree's client area
};

struct TVTHeaderHitInfo
{
    int X = 0;
    int Y = 0;
    TMouseButton Button = mbLeft;
    TShiftState Shift;
    TColumnIndex Column = NoColumn;
};

// A header column. Index is the column's place in the collection; Position its place on screen
// (from left to right). Width and options are kept here; the DB grid keeps them in step with its
// own column collection.
class TVirtualTreeColumn
{
public:
    TColumnIndex Index() const { return m_index; }
    int Position() const { return m_position; }
    int Width() const { return m_width; }
    void SetWidth(int v);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int v) { m_minWidth = std::max(0, v); }
    QString Text() const { return m_text; }
    void SetText(const QString &v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    TVTColumnOptions Options() const { return m_options; }
    void SetOptions(TVTColumnOptions v);
    bool Visible() const { return m_options.Contains(coVisible); }
    void SetVisible(bool v);
    // Left edge in the header's unscrolled coordinates.
    int Left() const;
    QString Hint() const { return m_hint; }
    void SetHint(const QString &v) { m_hint = v; }

private:
    friend class TVirtualTreeColumns;
    explicit TVirtualTreeColumn(TVirtualTreeColumns *owner)
        : m_owner(owner)
    { }
    TVirtualTreeColumns *m_owner;
    TColumnIndex m_index = 0;
    int m_position = 0;
    int m_width = 50;
    int m_minWidth = 10;
    QString m_text;
    QString m_hint;
    TAlignment m_alignment = taLeftJustify;
    TVTColumnOptions m_options { coAllowClick, coDraggable, coEnabled, coResizable, coShowDropMark,
        coVisible };
};

class TVirtualTreeColumns
{
public:
    explicit TVirtualTreeColumns(TVTHeader *header)
        : m_header(header)
    { }
    ~TVirtualTreeColumns();

    int Count() const { return int(m_columns.size()); }
    TVirtualTreeColumn *Items(TColumnIndex index) const; // null out of range
    TVirtualTreeColumn *operator[](TColumnIndex index) const { return Items(index); }
    TVirtualTreeColumn *Add();
    void Clear();
    void Delete(TColumnIndex index);

    // Column indexes from left to right, visible ones only unless told otherwise.
    std::vector<TColumnIndex> ColumnsByPosition(bool visibleOnly = true) const;
    TColumnIndex ColumnAtPosition(int position) const;
    // The visible column under x (unscrolled header coordinates), NoColumn when none.
    TColumnIndex ColumnFromX(int x) const;
    // The column under a point of the tree's client area (the horizontal scroll counted).
    TColumnIndex ColumnFromPosition(const TPoint &p) const;
    void GetColumnBounds(TColumnIndex column, int &left, int &right) const;
    // Sum of the widths of the visible columns.
    int TotalWidth() const;
    TColumnIndex GetFirstVisibleColumn() const;
    TColumnIndex GetLastVisibleColumn() const;
    TColumnIndex GetNextVisibleColumn(TColumnIndex column) const;
    TColumnIndex GetPreviousVisibleColumn(TColumnIndex column) const;
    // Moves a column to another screen position; the others close up.
    void MoveColumn(TColumnIndex column, int newPosition);
    // Every column back at the position of its index.
    void ResetPositions();
    // Changes between the two reach the tree once.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    TVTHeader *Header() const { return m_header; }

private:
    friend class TVirtualTreeColumn;
    void changed();
    TVTHeader *m_header;
    std::vector<std::unique_ptr<TVirtualTreeColumn>> m_columns;
    int m_updating = 0;
    bool m_pending = false;
};

class TVTHeader
{
public:
    explicit TVTHeader(TBaseVirtualTree *tree);
    ~TVTHeader();

    TBaseVirtualTree *Treeview() const { return m_tree; }
    TVirtualTreeColumns *Columns() const { return m_columns.get(); }
    int Height() const { return m_height; }
    void SetHeight(int v);
    TVTHeaderOptions Options() const { return m_options; }
    void SetOptions(TVTHeaderOptions v);
    // Position of the sorted column, NoColumn when none.
    TColumnIndex SortColumn() const { return m_sortColumn; }
    void SetSortColumn(TColumnIndex v);
    TSortDirection SortDirection() const { return m_sortDirection; }
    void SetSortDirection(TSortDirection v);
    TColumnIndex MainColumn() const { return m_mainColumn; }
    void SetMainColumn(TColumnIndex v) { m_mainColumn = v; }
    TFont *Font() const { return m_font.get(); }
    void Invalidate(TColumnIndex column = NoColumn);
    // The rectangle of a column in header coordinates (scroll counted); empty when hidden.
    TRect ColumnRect(TColumnIndex column) const;

private:
    TBaseVirtualTree *m_tree;
    std::unique_ptr<TVirtualTreeColumns> m_columns;
    std::unique_ptr<TFont> m_font;
    int m_height = 19;
    TVTHeaderOptions m_options { hoColumnResize, hoDrag, hoShowSortGlyphs, hoVisible };
    TColumnIndex m_sortColumn = NoColumn;
    TSortDirection m_sortDirection = sdAscending;
    TColumnIndex m_mainColumn = 0;
};

using TVTDrawTextEvent = std::function<void(TBaseVirtualTree *Sender, TCanvas *TargetCanvas,
                                            PVirtualNode Node, TColumnIndex Column,
                                            const QString &Text, const TRect &CellRect,
                                            bool &DefaultDraw)>;
using TVTHeaderDrawEvent =
        std::function<void(TVTHeader *Sender, TCanvas *HeaderCanvas, TVirtualTreeColumn *Column,
                           const TRect &R, bool Hover, bool Pressed, TVTDropMarkMode DropMark)>;
using TVTHeaderClickEvent = std::function<void(TVTHeader *Sender, const TVTHeaderHitInfo &HitInfo)>;
using TVTHeaderDraggedEvent =
        std::function<void(TVTHeader *Sender, TColumnIndex Column, int OldPosition)>;
using TVTHeaderDraggedOutEvent =
        std::function<void(TVTHeader *Sender, TColumnIndex Column, const TPoint &DropPosition)>;
using TVTHeaderMouseMoveEvent =
        std::function<void(TVTHeader *Sender, TShiftState Shift, int X, int Y)>;
using TVTColumnWidthTrackingEvent =
        std::function<void(TVTHeader *Sender, TColumnIndex Column, TShiftState Shift)>;
using TVTColumnResizeEvent = std::function<void(TVTHeader *Sender, TColumnIndex Column)>;
using TVTFocusChangingEvent =
        std::function<void(TBaseVirtualTree *Sender, PVirtualNode OldNode, PVirtualNode NewNode,
                           TColumnIndex OldColumn, TColumnIndex NewColumn, bool &Allowed)>;
using TVTFocusChangeEvent =
        std::function<void(TBaseVirtualTree *Sender, PVirtualNode Node, TColumnIndex Column)>;
using TVTNodeClickEvent = std::function<void(TBaseVirtualTree *Sender, const THitInfo &HitInfo)>;
using TVTChangeEvent = std::function<void(TBaseVirtualTree *Sender, PVirtualNode Node)>;
using TVTHintKindEvent = std::function<void(TBaseVirtualTree *Sender, PVirtualNode Node,
                                            TColumnIndex Column, TVTHintKind &Kind)>;
using TVTGetHintSizeEvent = std::function<void(TBaseVirtualTree *Sender, PVirtualNode Node,
                                               TColumnIndex Column, TRect &R)>;
using TVTScrollEvent = std::function<void(TBaseVirtualTree *Sender, int DeltaX, int DeltaY)>;
using TVTMouseMoveEvent =
        std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;

constexpr unsigned WM_KEYDOWN_ = 0x0100;
constexpr unsigned WM_KEYUP_ = 0x0101;
constexpr unsigned WM_GETDLGCODE_ = 0x0087;
constexpr intptr_t DLGC_WANTTAB_ = 0x0002;

class TBaseVirtualTree : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(unsigned RootNodeCount READ RootNodeCount WRITE SetRootNodeCount)
    Q_PROPERTY(int DefaultNodeHeight READ DefaultNodeHeight WRITE SetDefaultNodeHeight)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
public:
    ~TBaseVirtualTree() override;

    TVTHeader *Header() const { return m_header.get(); }

    // ---- nodes
    unsigned RootNodeCount() const { return unsigned(m_nodes.size()); }
    virtual void SetRootNodeCount(unsigned count);
    void Clear() { SetRootNodeCount(0); }
    PVirtualNode GetFirst() const;
    PVirtualNode GetLast() const;
    PVirtualNode GetNext(PVirtualNode node) const;
    PVirtualNode GetPrevious(PVirtualNode node) const;
    PVirtualNode GetNextSibling(PVirtualNode node) const { return GetNext(node); }
    PVirtualNode GetPreviousSibling(PVirtualNode node) const { return GetPrevious(node); }
    // The node with that index, null out of range.
    PVirtualNode NodeAt(unsigned index) const;
    int DefaultNodeHeight() const { return m_nodeHeight; }
    void SetDefaultNodeHeight(int v);
    // Runs the node's initialisation now (OnInitNode), when it has not run yet.
    void InitNode(PVirtualNode node);
    void ReinitNode(PVirtualNode node);

    // ---- check boxes
    TCheckState CheckState(PVirtualNode node) const { return node ? node->CheckState : csUncheckedNormal; }
    // Sets the state and reports it (OnChecked) when it changed.
    void SetCheckState(PVirtualNode node, TCheckState state);
    TCheckType CheckType(PVirtualNode node) const { return node ? node->CheckType : ctNone; }
    void SetCheckType(PVirtualNode node, TCheckType type);

    // ---- selection
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool v);
    bool FullRowSelect() const { return m_fullRowSelect; }
    void SetFullRowSelect(bool v)
    {
        m_fullRowSelect = v;
        Invalidate();
    }
    bool Selected(PVirtualNode node) const;
    void SetSelected(PVirtualNode node, bool v);
    unsigned SelectedCount() const { return m_selectedCount; }
    void AddToSelection(PVirtualNode node) { SetSelected(node, true); }
    void RemoveFromSelection(PVirtualNode node) { SetSelected(node, false); }
    void ClearSelection();
    void SelectAll(bool visibleOnly);
    PVirtualNode GetFirstSelected() const;
    PVirtualNode GetNextSelected(PVirtualNode node) const;
    // The selected nodes in row order.
    std::vector<PVirtualNode> GetSortedSelection() const;

    // ---- focus
    PVirtualNode FocusedNode() const { return m_focusedNode; }
    void SetFocusedNode(PVirtualNode node);
    TColumnIndex FocusedColumn() const { return m_focusedColumn; }
    void SetFocusedColumn(TColumnIndex column);

    // ---- scrolling and geometry (client coordinates: the rows' area below the header)
    PVirtualNode TopNode() const;
    void SetTopNode(PVirtualNode node);
    int OffsetX() const;
    int OffsetY() const;
    void SetOffsetY(int v);
    bool ScrollIntoView(PVirtualNode node, bool center, bool horizontally = false);
    TRect GetDisplayRect(PVirtualNode node, TColumnIndex column, bool textOnly) const;
    PVirtualNode GetNodeAt(int x, int y) const;
    void GetHitTestInfoAt(int x, int y, THitInfo &hitInfo) const;
    // Child controls sit on the rows' area, in client coordinates.
    QWidget *ClientWidget() const override;
    // The rows' area and the number of rows that fit into it.
    int ClientWidth() const override;
    int ClientHeight() const override;
    int VisibleRowCount() const;

    // ---- painting
    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool v) { m_doubleBuffered = v; }
    void InvalidateNode(PVirtualNode node);
    void RepaintNode(PVirtualNode node) { InvalidateNode(node); }
    void Invalidate() override;
    // The text of a cell as the tree would draw it.
    QString CellText(PVirtualNode node, TColumnIndex column) { return DoGetText(node, column); }
    // Paints the visible part into an image of the control's size (for tests and screenshots).
    QImage Snapshot();

    TVTDrawTextEvent OnDrawTextNode;
    TVTHeaderDrawEvent OnHeaderDraw;
    TVTHeaderClickEvent OnHeaderClick;
    TVTHeaderClickEvent OnHeaderDblClick;
    TVTHeaderDraggedEvent OnHeaderDragged;
    TVTHeaderDraggedOutEvent OnHeaderDraggedOut;
    TVTHeaderMouseMoveEvent OnHeaderMouseMove;
    TVTColumnWidthTrackingEvent OnBeforeColumnWidthTracking;
    TVTColumnResizeEvent OnColumnResize;
    TVTFocusChangingEvent OnFocusChanging;
    TVTFocusChangeEvent OnFocusChanged;
    TVTNodeClickEvent OnNodeClick;
    TVTNodeClickEvent OnNodeDblClick;
    TVTChangeEvent OnAddToSelection;
    TVTChangeEvent OnRemoveFromSelection;
    TVTChangeEvent OnChecked;
    TVTHintKindEvent OnGetHintKind;
    TVTGetHintSizeEvent OnGetHintSize;
    TVTScrollEvent OnScroll;
    TVTMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyUp;

protected:
    explicit TBaseVirtualTree(TComponent *owner);

    // The text of a cell; the string tree asks OnGetText, the DB grid its dataset.
    virtual QString DoGetText(PVirtualNode node, TColumnIndex column);
    virtual void DoInitNode(PVirtualNode node);
    // Before and after the visible rows are drawn (the DB grid keeps its dataset's row there).
    virtual void BeginPaintRows() { }
    virtual void EndPaintRows() { }
    virtual void DoPaintCell(TCanvas *canvas, PVirtualNode node, TColumnIndex column,
                             const TRect &cellRect);
    virtual void DoPaintHeaderColumn(TCanvas *canvas, TVirtualTreeColumn *column, const TRect &r,
                                     bool hover, bool pressed, TVTDropMarkMode dropMark);
    // A header column moved; the DB grid reorders its own columns here.
    virtual void DoHeaderDragged(TColumnIndex column, int oldPosition);
    virtual void DoColumnResized(TColumnIndex column);
    // The header's columns changed (width, visibility, order, text).
    virtual void DoHeaderColumnsChanged() { }
    virtual void DoNodeCountChanged() { }
    virtual TColor HeaderColor() const { return clBtnFace; }
    // Keys by their virtual-key code; true when the tree used the key.
    virtual bool HandleKey(uint16_t key, TShiftState shift);

    void WndProc(TMessage &message) override;
    bool WidgetEvent(QEvent *event) override;
    void Resize() override;
    void FontChanged() override;
    void ColorChanged() override;

    TCanvas *Canvas() const { return m_canvas.get(); }
    vdx::TreeView *View() const { return m_view; }
    void UpdateScrollBars();
    void HeaderChanged();
    void NodeInitialized(PVirtualNode node);

private:
    friend class vdx::TreeView;
    friend class vdx::HeaderView;
    friend class TVTHeader;
    friend class TVirtualTreeColumns;

    enum : uint8_t { nsSelected = 1, nsInitialized = 2 };

    void paintRows(QPainter &painter, const QRect &dirty);
    void paintHeader(QPainter &painter, int width);
    void viewportMousePress(QMouseEvent *event);
    void press(QMouseEvent *event, bool twice);
    void viewportMouseRelease(QMouseEvent *event);
    void viewportMouseDoubleClick(QMouseEvent *event);
    void viewportMouseMove(QMouseEvent *event);
    void viewportLeave();
    bool viewportToolTip(QHelpEvent *event);
    void scrolled(int dx, int dy);
    void selectRange(PVirtualNode from, PVirtualNode to, bool add);
    void moveFocus(PVirtualNode node, TShiftState shift);
    void setSelectedFlag(PVirtualNode node, bool v);
    bool changeFocus(PVirtualNode node, TColumnIndex column);
    TRect cellRect(PVirtualNode node, TColumnIndex column) const;
    int rowTop(const TVirtualNode *node) const;

    std::unique_ptr<TVTHeader> m_header;
    std::unique_ptr<TCanvas> m_canvas;
    vdx::TreeView *m_view;
    vdx::NodeBlocks m_nodes;
    int m_nodeHeight = 18;
    bool m_multiSelect = false;
    bool m_fullRowSelect = true;
    bool m_doubleBuffered = false;
    unsigned m_selectedCount = 0;
    PVirtualNode m_focusedNode = nullptr;
    PVirtualNode m_rangeAnchor = nullptr;
    TColumnIndex m_focusedColumn = NoColumn;
    bool m_mousePressedOnNode = false;
};

using TVSTGetTextEvent =
        std::function<void(TBaseVirtualTree *Sender, PVirtualNode Node, TColumnIndex Column,
                           TVSTTextType TextType, QString &CellText)>;
using TVTInitNodeEvent =
        std::function<void(TBaseVirtualTree *Sender, PVirtualNode ParentNode, PVirtualNode Node)>;

// The string tree: texts from OnGetText, an optional block of data per node.
class TVirtualStringTree : public TBaseVirtualTree
{
    Q_OBJECT
    Q_PROPERTY(int NodeDataSize READ NodeDataSize WRITE SetNodeDataSize)
public:
    explicit TVirtualStringTree(TComponent *owner);

    int NodeDataSize() const { return m_dataSize; }
    void SetNodeDataSize(int bytes);
    // The node's data block (NodeDataSize bytes, zeroed when the node is made), or null.
    void *GetNodeData(PVirtualNode node);
    template <typename T>
    T *GetNodeData(PVirtualNode node) { return static_cast<T *>(GetNodeData(node)); }
    void SetRootNodeCount(unsigned count) override;

    TVSTGetTextEvent OnGetText;
    TVTInitNodeEvent OnInitNode;

protected:
    QString DoGetText(PVirtualNode node, TColumnIndex column) override;
    void DoInitNode(PVirtualNode node) override;

private:
    int m_dataSize = 0;
    // One block per node, made on first use, so a node's data never moves.
    std::deque<std::unique_ptr<std::max_align_t[]>> m_data;
};

// The component package's string tree.
class TVDXVirtualStringTree : public TVirtualStringTree
{
    Q_OBJECT
    Q_PROPERTY(QString SearchLabelHint READ SearchLabelHint WRITE SetSearchLabelHint)
public:
    explicit TVDXVirtualStringTree(TComponent *owner) : TVirtualStringTree(owner) { }

    // The label hint of the tree's search field.
    QString SearchLabelHint() const { return m_searchLabelHint; }
    void SetSearchLabelHint(const QString &v) { m_searchLabelHint = v; }

private:
    QString m_searchLabelHint;
};
