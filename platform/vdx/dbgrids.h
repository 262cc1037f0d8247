// The data grid: a title row over the records of its data source's dataset, one grid row per
// record on screen, with DB-grid columns. Like the original's it holds only the rows on screen:
// a page is painted by moving the dataset to each of its records in turn, so its cost does not
// depend on how many records the dataset has. Mouse, wheel, scroll and key input arrive as
// window messages through WindowProc, so an owner can put its own procedure in front.
#pragma once

#include "platform/ado/db.h"
#include "platform/vcl/controls.h"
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
        : grid_(grid)
    { }
    int Count() const { return int(items_.size()); }
    TBookmark Items(int index) const { return items_.at(size_t(index)); }
    bool Find(const TBookmark &bookmark) const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    void Clear();

private:
    friend class TCustomDBGrid;
    TCustomDBGrid *grid_;
    std::vector<TBookmark> items_;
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

    TDataSource *DataSource() const { return dataSource_.data(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const override;
    void ColumnsChanged() override;

    TDBGridColumns *Columns() const { return columns_.get(); }
    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions v);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor v);
    TFont *TitleFont() const { return titleFont_.get(); }
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool v) { defaultDrawing_ = v; }
    TGridDrawingStyle DrawingStyle() const { return drawingStyle_; }
    void SetDrawingStyle(TGridDrawingStyle v) { drawingStyle_ = v; }
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }
    // Height of every row; the title row is TitleRowHeight high.
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int v);
    int TitleRowHeight() const;
    TCanvas *Canvas() const { return canvas_.get(); }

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
    int TopRecNo() const { return topRecNo_; }
    TGridCoord MouseCoord(int x, int y) const;
    TRect CellRect(int col, int row) const;
    int RawToDataColumn(int col) const { return col - indicatorOffset(); }
    int DataToRawColumn(int col) const { return col + indicatorOffset(); }

    // The focused column (index of Columns).
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int v);
    TColumn *SelectedColumn() const;
    TField *SelectedField() const;
    TBookmarkList *SelectedRows() const { return selectedRows_.get(); }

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

    int indicatorOffset() const { return options_.Contains(dgIndicator) ? 1 : 0; }
    int titleOffset() const { return options_.Contains(dgTitles) ? 1 : 0; }
    int lineWidth() const { return options_.Contains(dgColLines) ? 1 : 0; }
    int recordCount() const;
    bool dataActive() const;
    // Left edge of each scrollable column on screen (hidden or scrolled-off columns: -1).
    void columnEdges(std::vector<int> &left) const;
    void paint(QPainter &painter, const QRect &dirty);
    void paintTitle(int column, const TRect &rect);
    void paintRows(const QRect &dirty);
    void dataChanged(TDataEvent event);
    void attachDataSet();
    void detachDataSet();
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

    std::unique_ptr<TDBGridColumns> columns_;
    std::unique_ptr<TBookmarkList> selectedRows_;
    std::unique_ptr<TCanvas> canvas_;
    std::unique_ptr<TFont> titleFont_;
    vdx::GridView *view_;
    QPointer<TDataSource> dataSource_;
    QPointer<TDataSet> linkedDataSet_;
    int sourceLink_ = 0;
    int dataLink_ = 0;
    TDBGridOptions options_ { dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
        dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit, dgTitleClick };
    TColor fixedColor_ = clBtnFace;
    bool defaultDrawing_ = true;
    TGridDrawingStyle drawingStyle_ = gdsClassic;
    bool doubleBuffered_ = false;
    int rowHeight_ = 18;
    int topRecNo_ = 1;
    int leftCol_ = 0; // index of Columns
    int selectedIndex_ = 0;
    // Quiet moves of the dataset (painting, active record): saved position and handlers.
    QuietDataSetMoves quiet_;
    // Mouse state of a press: a title pressed (column, -1 none), a column being resized or
    // dragged.
    int pressedTitle_ = -1;
    int pressX_ = 0;
    int resizing_ = -1;
    int resizeStartWidth_ = 0;
    bool dragging_ = false;
    bool pressedOnData_ = false;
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
