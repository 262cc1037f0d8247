// The data grid: a title row over the records of its data source's dataset, one grid row per
// record on screen, with DB-grid columns. Like the original's it holds only the rows on screen:
// a page is painted by moving the dataset to each of its records in turn, so its cost does not
// depend on how many records the dataset has. Mouse, wheel, scroll and key input arrive as
// window messages through WindowProc, so an owner can put its own procedure in front.
#pragma once

#include "platform/ado/db.h"
#include "platform/vcl/controls.h"
#include "platform/vdx/grid_data_link.h"
#include "platform/vdx/quiet_moves.h"
#include "platform/vdx/vdxdbgrid.h"

#include <QPointer>
#include <memory>
#include <vector>

class QImage;
class QPainter;
class TCustomDBGrid;

namespace vdx {
class GridView;
}

struct TGridCoord
{
    int X = -1;
    int Y = -1;
};

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed, gdRowSelected, gdHotTrack, gdPressed };
using TGridDrawState = Set<TGridDrawStateItem>;

enum TDBGridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect,
    dgTitleClick,
    dgTitleHotTrack
};
using TDBGridOptions = Set<TDBGridOption>;

enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

// Scroll-bar codes of WM_VSCROLL and WM_HSCROLL (low word of wParam).
constexpr int SB_LINEUP = 0;
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;

// The grid's selected records, by bookmark.
class TBookmarkList
{
public:
    explicit TBookmarkList(TCustomDBGrid *grid)
        : m_grid(grid)
    { }
    int Count() const { return int(m_items.size()); }
    TBookmark Items(int index) const { return m_items.at(size_t(index)); }
    bool Find(const TBookmark &bookmark) const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    void Clear();

private:
    friend class TCustomDBGrid;
    TCustomDBGrid *m_grid;
    std::vector<TBookmark> m_items;
};

using TDrawColumnCellEvent = std::function<void(
    TObject *Sender, const TRect &Rect, int DataCol, TColumn *Column, TGridDrawState State)>;
using TDBGridClickEvent = std::function<void(TColumn *Column)>;
using TMovedEvent = std::function<void(TObject *Sender, int FromIndex, int ToIndex)>;
using TGridMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;

class TCustomDBGrid : public TWinControl, public TDBGridColumnsOwner
{
    Q_OBJECT
    Q_PROPERTY(int FixedColor READ FixedColor WRITE SetFixedColor)
    Q_PROPERTY(bool DefaultDrawing READ DefaultDrawing WRITE SetDefaultDrawing)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
public:
    explicit TCustomDBGrid(TComponent *owner);
    ~TCustomDBGrid() override;

    TDataSource *DataSource() const { return m_link.Source(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const override;
    void ColumnsChanged() override;

    TDBGridColumns *Columns() const { return m_columns.get(); }
    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions v);
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor v);
    TFont *TitleFont() const { return m_titleFont.get(); }
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool v) { m_defaultDrawing = v; }
    TGridDrawingStyle DrawingStyle() const { return m_drawingStyle; }
    void SetDrawingStyle(TGridDrawingStyle v) { m_drawingStyle = v; }
    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool v) { m_doubleBuffered = v; }
    // Height of every row; the title row is TitleRowHeight high.
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int v);
    int TitleRowHeight() const;
    TCanvas *Canvas() const { return m_canvas.get(); }

    // ---- rows and columns as the grid counts them (title row 0 when titles show; indicator
    // column 0 when it shows)
    // Data rows that fit on screen.
    int VisibleRowCount() const;
    // Rows in the grid: the title row and the records on screen.
    int RowCount() const;
    // The grid row of the current record; the first data row when there is none.
    int Row() const;
    int ColCount() const;
    // The first scrollable grid column on screen.
    int LeftCol() const;
    void SetLeftCol(int v);
    // The dataset's record number at the top of the page.
    int TopRecNo() const { return m_topRecNo; }
    TGridCoord MouseCoord(int x, int y) const;
    TRect CellRect(int col, int row) const;
    int RawToDataColumn(int col) const { return col - indicatorOffset(); }
    int DataToRawColumn(int col) const { return col + indicatorOffset(); }

    // The focused column (index of Columns).
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int v);
    TColumn *SelectedColumn() const;
    TField *SelectedField() const;
    TBookmarkList *SelectedRows() const { return m_selectedRows.get(); }

    // Moves the dataset to the record on a data row (0-based, on screen) without its scroll
    // handlers and without the grid following it; EndActiveRecord puts the dataset back.
    bool BeginActiveRecord(int dataRow);
    void EndActiveRecord();

    void Invalidate() override;
    void InvalidateCell(int col, int row);
    void InvalidateTitles();
    void InvalidateRow(int row);
    // Paints the grid into an image of its size (for tests, benchmarks and screenshots).
    QImage Snapshot();
    // The default painting of a data cell: background and the field's display text.
    void DefaultDrawColumnCell(
        const TRect &rect, int dataCol, TColumn *column, TGridDrawState state);

    TDrawColumnCellEvent OnDrawColumnCell;
    TDBGridClickEvent OnCellClick;
    TDBGridClickEvent OnTitleClick;
    TMovedEvent OnColumnMoved;
    TGridMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyUp;

protected:
    void WndProc(TMessage &message) override;
    bool WidgetEvent(QEvent *event) override;
    void Resize() override;
    void FontChanged() override;
    void ColorChanged() override;
    // Keys by their virtual-key code after OnKeyDown; true when the grid used the key.
    virtual bool HandleKey(uint16_t key, TShiftState shift);
    // A title cell after its default painting.
    virtual void DrawTitleCell(int column, const TRect &rect);
    virtual void DrawColumnCell(
        const TRect &rect, int dataCol, TColumn *column, TGridDrawState state);

private:
    friend class vdx::GridView;
    friend class TBookmarkList;

    int indicatorOffset() const { return m_options.Contains(dgIndicator) ? 1 : 0; }
    int titleOffset() const { return m_options.Contains(dgTitles) ? 1 : 0; }
    int lineWidth() const { return m_options.Contains(dgColLines) ? 1 : 0; }
    int recordCount() const;
    bool dataActive() const;
    // Left edge of each scrollable column on screen (hidden or scrolled-off columns: -1).
    void columnEdges(std::vector<int> &left) const;
    void paint(QPainter &painter, const QRect &dirty);
    void paintTitle(int column, const TRect &rect);
    void paintRows(const QRect &dirty);
    void dataChanged(TDataEvent event);
    void attachDataSet();
    // Keeps the current record on the page.
    void followCurrent();
    void clampTop();
    void updateScrollBars();
    void scrollBarAction(bool vertical, int code, int position);
    void moveBy(int distance);
    void mouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void mouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void mouseMove(TShiftState shift, int x, int y);
    void mouseLeave();
    void doubleClick();
    int columnBorderAt(int x) const;
    void beginQuiet();
    void endQuiet();

    std::unique_ptr<TDBGridColumns> m_columns;
    std::unique_ptr<TBookmarkList> m_selectedRows;
    std::unique_ptr<TCanvas> m_canvas;
    std::unique_ptr<TFont> m_titleFont;
    vdx::GridView *m_view;
    GridDataLink m_link { [this] { attachDataSet(); }, [this](TDataEvent e) { dataChanged(e); } };
    TDBGridOptions m_options { dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
        dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit, dgTitleClick };
    TColor m_fixedColor = clBtnFace;
    bool m_defaultDrawing = true;
    TGridDrawingStyle m_drawingStyle = gdsClassic;
    bool m_doubleBuffered = false;
    int m_rowHeight = 18;
    int m_topRecNo = 1;
    int m_leftCol = 0; // index of Columns
    int m_selectedIndex = 0;
    // Quiet moves of the dataset (painting, active record): saved position and handlers.
    QuietDataSetMoves m_quiet;
    // Mouse state of a press: a title pressed (column, -1 none), a column being resized or
    // dragged.
    int m_pressedTitle = -1;
    int m_pressX = 0;
    int m_resizing = -1;
    int m_resizeStartWidth = 0;
    bool m_dragging = false;
    bool m_pressedOnData = false;
};

class TDBGrid : public TCustomDBGrid
{
    Q_OBJECT
public:
    explicit TDBGrid(TComponent *owner)
        : TCustomDBGrid(owner)
    { }
};

using TDrawTitleCellEvent = std::function<void(TObject *Sender, int Column)>;

// The component package's data grid: the same grid, with an event for painting title cells.
class TVDXDBGrid : public TCustomDBGrid
{
    Q_OBJECT
public:
    explicit TVDXDBGrid(TComponent *owner)
        : TCustomDBGrid(owner)
    { }

    // Called for each title cell after its default painting, with the column's index.
    TDrawTitleCellEvent OnDrawTitleCell;

protected:
    void DrawTitleCell(int column, const TRect &rect) override;
};
