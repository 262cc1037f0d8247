#include "platform/vdx/dbgrids.h"

#include "platform/rtl/exceptions.h"
#include "platform/vcl/input.h"
#include "platform/win/messages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

enum : uint16_t {
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
};

constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
// A key the grid's owner swallowed (the original replaces the key code with it).
constexpr uint16_t kSwallowed = 0xFFFF;
// Pixels a press may lie from a column's right edge and still take the border.
constexpr int kBorderGrip = 3;
// Pixels the mouse moves with a title pressed before the column is dragged.
constexpr int kDragDistance = 5;

intptr_t pointParam(int x, int y)
{
    return intptr_t((uint32_t(uint16_t(int16_t(y))) << 16) | uint16_t(int16_t(x)));
}

int paramX(intptr_t lParam)
{
    return int16_t(uint16_t(lParam & 0xFFFF));
}

int paramY(intptr_t lParam)
{
    return int16_t(uint16_t((lParam >> 16) & 0xFFFF));
}

uintptr_t keyFlags(TShiftState shift)
{
    uintptr_t flags = 0;
    if (shift.Contains(ssShift))
        flags |= MK_SHIFT;
    if (shift.Contains(ssCtrl))
        flags |= MK_CONTROL;
    return flags;
}

TShiftState shiftOfFlags(uintptr_t flags)
{
    TShiftState shift;
    if (flags & MK_SHIFT)
        shift << ssShift;
    if (flags & MK_CONTROL)
        shift << ssCtrl;
    return shift;
}

QRect qrect(const TRect &r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

} // namespace

namespace vdx {

// The grid's scroll area: paints its viewport through the grid and turns Qt's input into the
// window messages the grid's window procedure handles.
class GridView : public QAbstractScrollArea
{
public:
    explicit GridView(TCustomDBGrid *grid)
        : grid_(grid)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { barAction(true, action); });
        connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { barAction(false, action); });
        connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { send(WM_VSCROLL, SB_THUMBPOSITION, verticalScrollBar()->sliderPosition()); });
        connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
            send(WM_HSCROLL, SB_THUMBPOSITION, horizontalScrollBar()->sliderPosition());
        });
    }

    void detach() { grid_ = nullptr; }
    // The bars show the grid's state, whatever Qt did to them.
    void setBar(bool vertical, int maximum, int page, int value)
    {
        QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        syncing_ = true;
        bar->setRange(0, std::max(0, maximum));
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(1);
        bar->setValue(value);
        syncing_ = false;
    }

protected:
    bool event(QEvent *e) override
    {
        if (!grid_) {
            e->ignore();
            return false;
        }
        return QAbstractScrollArea::event(e);
    }

    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(viewport());
        try {
            grid_->paint(p, e->rect());
        } catch (const std::exception &ex) {
            qWarning("Painting the grid failed: %s", ex.what());
        }
    }

    void resizeEvent(QResizeEvent *e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        if (grid_)
            grid_->updateScrollBars();
    }

    void scrollContentsBy(int, int) override { }

    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        const uintptr_t flags = keyFlags(vcl::shiftOf(e->modifiers()));
        if (e->button() == Qt::LeftButton)
            send(WM_LBUTTONDOWN, flags, pointParam(p.x(), p.y()));
        else if (e->button() == Qt::RightButton)
            send(WM_RBUTTONDOWN, flags, pointParam(p.x(), p.y()));
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        const uintptr_t flags = keyFlags(vcl::shiftOf(e->modifiers()));
        if (e->button() == Qt::LeftButton)
            send(WM_LBUTTONUP, flags, pointParam(p.x(), p.y()));
        else if (e->button() == Qt::RightButton)
            send(WM_RBUTTONUP, flags, pointParam(p.x(), p.y()));
    }

    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton)
            send(
                WM_LBUTTONDBLCLK, keyFlags(vcl::shiftOf(e->modifiers())), pointParam(p.x(), p.y()));
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        send(WM_MOUSEMOVE, keyFlags(vcl::shiftOf(e->modifiers())), pointParam(p.x(), p.y()));
    }

    void wheelEvent(QWheelEvent *e) override
    {
        const int delta = e->angleDelta().y();
        const QPoint g = e->globalPosition().toPoint();
        send(WM_MOUSEWHEEL,
            (uintptr_t(uint16_t(int16_t(delta))) << 16) | keyFlags(vcl::shiftOf(e->modifiers())),
            pointParam(g.x(), g.y()));
        e->accept();
    }

    bool viewportEvent(QEvent *e) override
    {
        if (grid_ && e->type() == QEvent::Leave)
            grid_->mouseLeave();
        return QAbstractScrollArea::viewportEvent(e);
    }

    void keyPressEvent(QKeyEvent *e) override { e->ignore(); }

private:
    void send(unsigned msg, uintptr_t wParam, intptr_t lParam)
    {
        if (!grid_)
            return;
        try {
            grid_->Perform(msg, wParam, lParam);
        } catch (const EAbort &) {
        } catch (const std::exception &ex) {
            qWarning("The grid's input failed: %s", ex.what());
        }
    }

    void barAction(bool vertical, int action)
    {
        if (syncing_ || !grid_)
            return;
        QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        default:
            return;
        }
        const int position = bar->sliderPosition();
        send(vertical ? WM_VSCROLL : WM_HSCROLL,
            (uintptr_t(uint16_t(position)) << 16) | uintptr_t(code), 0);
        // Qt applies the action after this signal; the grid's own state wins.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (grid_)
                    grid_->updateScrollBars();
            },
            Qt::QueuedConnection);
    }

    TCustomDBGrid *grid_;
    bool syncing_ = false;
};

} // namespace vdx

// ---- TBookmarkList

bool TBookmarkList::Find(const TBookmark &bookmark) const
{
    return std::find(items_.begin(), items_.end(), bookmark) != items_.end();
}

bool TBookmarkList::CurrentRowSelected() const
{
    TDataSet *ds = grid_->DataSet();
    return ds && ds->Active() && !ds->IsEmpty() && Find(ds->GetBookmark());
}

void TBookmarkList::SetCurrentRowSelected(bool selected)
{
    TDataSet *ds = grid_->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const TBookmark current = ds->GetBookmark();
    const auto it = std::find(items_.begin(), items_.end(), current);
    if (selected && it == items_.end())
        items_.push_back(current);
    else if (!selected && it != items_.end())
        items_.erase(it);
    else
        return;
    grid_->InvalidateRow(grid_->Row());
}

void TBookmarkList::Clear()
{
    if (items_.empty())
        return;
    items_.clear();
    grid_->Invalidate();
}

// ---- TCustomDBGrid

TCustomDBGrid::TCustomDBGrid(TComponent *owner)
    : TWinControl(owner, std::make_unique<vdx::GridView>(this))
    , columns_(std::make_unique<TDBGridColumns>(this))
    , selectedRows_(std::make_unique<TBookmarkList>(this))
    , canvas_(std::make_unique<TCanvas>())
    , titleFont_(std::make_unique<TFont>())
{
    view_ = static_cast<vdx::GridView *>(Widget());
    SetTabStop(true);
    SetColor(clWindow);
    titleFont_->Assign(Font());
    updateScrollBars();
}

TCustomDBGrid::~TCustomDBGrid()
{
    view_->detach();
    detachDataSet();
    if (dataSource_ && sourceLink_)
        dataSource_->RemoveLink(sourceLink_);
}

void TCustomDBGrid::SetDataSource(TDataSource *source)
{
    if (source == dataSource_)
        return;
    if (dataSource_ && sourceLink_)
        dataSource_->RemoveLink(sourceLink_);
    sourceLink_ = 0;
    dataSource_ = source;
    if (source)
        sourceLink_ = source->AddLink([this] { attachDataSet(); });
    attachDataSet();
}

TDataSet *TCustomDBGrid::DataSet() const
{
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

void TCustomDBGrid::attachDataSet()
{
    detachDataSet();
    linkedDataSet_ = DataSet();
    if (linkedDataSet_)
        dataLink_ = linkedDataSet_->AddDataLink([this](TDataEvent e) { dataChanged(e); });
    topRecNo_ = 1;
    selectedRows_->Clear();
    followCurrent();
    Invalidate();
}

void TCustomDBGrid::detachDataSet()
{
    if (linkedDataSet_ && dataLink_)
        linkedDataSet_->RemoveDataLink(dataLink_);
    dataLink_ = 0;
    linkedDataSet_ = nullptr;
}

bool TCustomDBGrid::dataActive() const
{
    const TDataSet *ds = DataSet();
    return ds && ds->Active();
}

int TCustomDBGrid::recordCount() const
{
    return dataActive() ? DataSet()->RecordCount() : 0;
}

void TCustomDBGrid::dataChanged(TDataEvent event)
{
    // Quiet moves are the grid's own; the page stays where it is.
    if (quiet_.Active())
        return;
    if (event == deDataSetChange || event == deLayoutChange) {
        if (!dataActive())
            topRecNo_ = 1;
        // Bookmarks of a closed or reopened dataset point nowhere.
        if (!dataActive() || event == deLayoutChange)
            selectedRows_->items_.clear();
    }
    followCurrent();
    Invalidate();
}

void TCustomDBGrid::clampTop()
{
    const int count = recordCount();
    const int page = std::max(1, VisibleRowCount());
    topRecNo_ = std::clamp(topRecNo_, 1, std::max(1, count - page + 1));
}

void TCustomDBGrid::followCurrent()
{
    if (dataActive()) {
        const int recNo = DataSet()->RecNo();
        const int page = std::max(1, VisibleRowCount());
        if (recNo > 0) {
            if (recNo < topRecNo_)
                topRecNo_ = recNo;
            else if (recNo >= topRecNo_ + page)
                topRecNo_ = recNo - page + 1;
        }
    }
    clampTop();
    updateScrollBars();
}

void TCustomDBGrid::ColumnsChanged()
{
    selectedIndex_ = std::clamp(selectedIndex_, 0, std::max(0, columns_->Count() - 1));
    leftCol_ = std::clamp(leftCol_, 0, std::max(0, columns_->Count() - 1));
    updateScrollBars();
    Invalidate();
}

void TCustomDBGrid::SetOptions(TDBGridOptions v)
{
    options_ = v;
    followCurrent();
    Invalidate();
}

void TCustomDBGrid::SetFixedColor(TColor v)
{
    fixedColor_ = v;
    Invalidate();
}

void TCustomDBGrid::SetDefaultRowHeight(int v)
{
    rowHeight_ = std::max(1, v);
    followCurrent();
    Invalidate();
}

int TCustomDBGrid::TitleRowHeight() const
{
    return options_.Contains(dgTitles) ? std::max(rowHeight_, 24) : 0;
}

int TCustomDBGrid::VisibleRowCount() const
{
    const int h = view_->viewport()->height() - TitleRowHeight();
    return std::max(0, h / rowHeight_);
}

int TCustomDBGrid::RowCount() const
{
    const int shown = std::min(VisibleRowCount(), std::max(0, recordCount() - topRecNo_ + 1));
    return titleOffset() + std::max(1, shown);
}

int TCustomDBGrid::Row() const
{
    const int recNo = dataActive() ? DataSet()->RecNo() : -1;
    return titleOffset() + (recNo > 0 ? recNo - topRecNo_ : 0);
}

int TCustomDBGrid::ColCount() const
{
    return indicatorOffset() + columns_->Count();
}

int TCustomDBGrid::LeftCol() const
{
    return DataToRawColumn(leftCol_);
}

void TCustomDBGrid::SetLeftCol(int v)
{
    const int column = std::clamp(RawToDataColumn(v), 0, std::max(0, columns_->Count() - 1));
    if (column == leftCol_)
        return;
    leftCol_ = column;
    updateScrollBars();
    Invalidate();
}

void TCustomDBGrid::columnEdges(std::vector<int> &left) const
{
    left.assign(size_t(columns_->Count()), -1);
    int x = options_.Contains(dgIndicator) ? 12 + lineWidth() : 0;
    for (int i = leftCol_; i < columns_->Count(); ++i) {
        const TColumn *c = columns_->Items(i);
        if (!c->Visible())
            continue;
        left[size_t(i)] = x;
        x += c->Width() + lineWidth();
    }
}

TGridCoord TCustomDBGrid::MouseCoord(int x, int y) const
{
    TGridCoord coord;
    if (x < 0 || y < 0 || x >= view_->viewport()->width() || y >= view_->viewport()->height())
        return coord;
    std::vector<int> left;
    columnEdges(left);
    if (options_.Contains(dgIndicator) && x < 12)
        coord.X = 0;
    for (int i = 0; i < columns_->Count() && coord.X < 0; ++i)
        if (left[size_t(i)] >= 0 && x >= left[size_t(i)]
            && x < left[size_t(i)] + columns_->Items(i)->Width() + lineWidth())
            coord.X = DataToRawColumn(i);
    const int title = TitleRowHeight();
    if (y < title) {
        coord.Y = 0;
    } else {
        const int row = (y - title) / rowHeight_;
        const int shown = std::max(0, std::min(VisibleRowCount(), recordCount() - topRecNo_ + 1));
        coord.Y = row < shown ? titleOffset() + row : -1;
    }
    if (coord.X < 0 || coord.Y < 0)
        return TGridCoord();
    return coord;
}

TRect TCustomDBGrid::CellRect(int col, int row) const
{
    const int column = RawToDataColumn(col);
    int l = 0, r = 0;
    if (column < 0) {
        if (!options_.Contains(dgIndicator))
            return {};
        r = 12;
    } else {
        std::vector<int> left;
        columnEdges(left);
        if (column >= columns_->Count() || left[size_t(column)] < 0)
            return {};
        l = left[size_t(column)];
        r = l + columns_->Items(column)->Width();
    }
    const int title = TitleRowHeight();
    if (row < titleOffset())
        return { l, 0, r, title - lineWidth() };
    const int top = title + (row - titleOffset()) * rowHeight_;
    return { l, top, r, top + rowHeight_ - (options_.Contains(dgRowLines) ? 1 : 0) };
}

void TCustomDBGrid::SetSelectedIndex(int v)
{
    v = std::clamp(v, 0, std::max(0, columns_->Count() - 1));
    if (v == selectedIndex_)
        return;
    selectedIndex_ = v;
    Invalidate();
}

TColumn *TCustomDBGrid::SelectedColumn() const
{
    return selectedIndex_ < columns_->Count() ? columns_->Items(selectedIndex_) : nullptr;
}

TField *TCustomDBGrid::SelectedField() const
{
    const TColumn *c = SelectedColumn();
    return c ? c->Field() : nullptr;
}

void TCustomDBGrid::beginQuiet()
{
    quiet_.Begin(DataSet());
}

void TCustomDBGrid::endQuiet()
{
    quiet_.End(DataSet());
}

bool TCustomDBGrid::BeginActiveRecord(int dataRow)
{
    beginQuiet();
    const int recNo = topRecNo_ + dataRow;
    if (!dataActive() || dataRow < 0 || recNo > recordCount())
        return false;
    DataSet()->SetRecNo(recNo);
    return true;
}

void TCustomDBGrid::EndActiveRecord()
{
    endQuiet();
}

void TCustomDBGrid::Invalidate()
{
    view_->viewport()->update();
}

void TCustomDBGrid::InvalidateCell(int col, int row)
{
    const TRect r = CellRect(col, row);
    if (!r.IsEmpty())
        view_->viewport()->update(qrect(r).adjusted(0, 0, 1, 1));
}

void TCustomDBGrid::InvalidateTitles()
{
    view_->viewport()->update(0, 0, view_->viewport()->width(), TitleRowHeight());
}

void TCustomDBGrid::InvalidateRow(int row)
{
    const int top = row < titleOffset() ? 0 : TitleRowHeight() + (row - titleOffset()) * rowHeight_;
    view_->viewport()->update(
        0, top, view_->viewport()->width(), row < titleOffset() ? TitleRowHeight() : rowHeight_);
}

void TCustomDBGrid::Resize()
{
    TWinControl::Resize();
    followCurrent();
}

void TCustomDBGrid::FontChanged()
{
    TWinControl::FontChanged();
    Invalidate();
}

void TCustomDBGrid::ColorChanged()
{
    TWinControl::ColorChanged();
    Invalidate();
}

void TCustomDBGrid::updateScrollBars()
{
    const int page = std::max(1, VisibleRowCount());
    const int count = recordCount();
    view_->setBar(true, count - page, page, topRecNo_ - 1);
    // The columns scroll sideways only while they do not all fit.
    int width = options_.Contains(dgIndicator) ? 12 + lineWidth() : 0;
    for (int i = 0; i < columns_->Count(); ++i)
        if (columns_->Items(i)->Visible())
            width += columns_->Items(i)->Width() + lineWidth();
    const bool scrolls = width > view_->viewport()->width() || leftCol_ > 0;
    view_->setBar(false, scrolls ? std::max(0, columns_->Count() - 1) : 0, 1, leftCol_);
    view_->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QImage TCustomDBGrid::Snapshot()
{
    QImage image(std::max(1, view_->viewport()->width()), std::max(1, view_->viewport()->height()),
        QImage::Format_ARGB32);
    image.fill(ColorToQColor(Color()));
    QPainter p(&image);
    paint(p, image.rect());
    return image;
}

void TCustomDBGrid::paint(QPainter &painter, const QRect &dirty)
{
    canvas_->BindPainter(&painter);
    struct Unbind
    {
        TCanvas *canvas;
        ~Unbind() { canvas->BindPainter(nullptr); }
    } unbind { canvas_.get() };
    canvas_->Brush()->SetColor(Color());
    canvas_->FillRect(TRect { dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1 });

    std::vector<int> left;
    columnEdges(left);
    const int title = TitleRowHeight();
    if (title > 0 && dirty.top() < title) {
        for (int i = leftCol_; i < columns_->Count(); ++i) {
            if (left[size_t(i)] < 0)
                continue;
            const TRect r = CellRect(DataToRawColumn(i), 0);
            if (r.Left > dirty.right())
                break;
            paintTitle(i, r);
        }
    }
    if (dirty.bottom() >= title)
        paintRows(dirty);
}

void TCustomDBGrid::paintTitle(int column, const TRect &rect)
{
    TColumn *c = columns_->Items(column);
    canvas_->Brush()->SetColor(fixedColor_);
    canvas_->FillRect(rect);
    canvas_->SetFont(titleFont_.get());
    const int y = rect.Top + (rect.Height() - canvas_->TextHeight(QStringLiteral("Ag"))) / 2;
    canvas_->TextRect(rect, rect.Left + 2, y, c->Title()->Caption());
    if (lineWidth() > 0) {
        canvas_->Pen()->SetColor(clBtnShadow);
        canvas_->MoveTo(rect.Right, rect.Top);
        canvas_->LineTo(rect.Right, rect.Bottom + 1);
        canvas_->MoveTo(rect.Left, rect.Bottom);
        canvas_->LineTo(rect.Right + 1, rect.Bottom);
    }
    DrawTitleCell(column, rect);
}

void TCustomDBGrid::paintRows(const QRect &dirty)
{
    if (!dataActive())
        return;
    TDataSet *ds = DataSet();
    const int count = ds->RecordCount();
    const int current = ds->RecNo();
    const int page = VisibleRowCount() + 1; // a part row at the bottom shows too
    const bool focused = view_->hasFocus();
    std::vector<int> left;
    columnEdges(left);
    beginQuiet();
    try {
        for (int row = 0; row < page; ++row) {
            const int recNo = topRecNo_ + row;
            if (recNo > count)
                break;
            const int gridRow = titleOffset() + row;
            const TRect rowRect = CellRect(DataToRawColumn(leftCol_), gridRow);
            if (rowRect.Top > dirty.bottom() || rowRect.Top + rowHeight_ < dirty.top())
                continue;
            if (!ds->Active() || ds->RecordCount() != count)
                break;
            ds->SetRecNo(recNo);
            for (int i = leftCol_; i < columns_->Count(); ++i) {
                if (left[size_t(i)] < 0)
                    continue;
                const TRect r = CellRect(DataToRawColumn(i), gridRow);
                if (r.Left > dirty.right())
                    break;
                TGridDrawState state;
                if (recNo == current && (i == selectedIndex_ || options_.Contains(dgRowSelect))) {
                    state << gdSelected;
                    if (focused)
                        state << gdFocused;
                }
                if (options_.Contains(dgRowSelect) && recNo == current)
                    state << gdRowSelected;
                TColumn *c = columns_->Items(i);
                // Each cell starts with the grid's font and colour, the selection's when it
                // shows.
                const bool highlight = state.Contains(gdSelected)
                    && (focused || options_.Contains(dgAlwaysShowSelection));
                canvas_->SetFont(Font());
                canvas_->Brush()->SetStyle(bsSolid);
                canvas_->Brush()->SetColor(highlight ? clHighlight : Color());
                if (highlight)
                    canvas_->Font()->SetColor(clHighlightText);
                if (defaultDrawing_)
                    DefaultDrawColumnCell(r, i, c, state);
                DrawColumnCell(r, i, c, state);
                // A handler that closed or reopened the dataset ends the page.
                if (!ds->Active() || ds->RecordCount() != count)
                    break;
                if (lineWidth() > 0) {
                    canvas_->Pen()->SetColor(clSilver);
                    canvas_->MoveTo(r.Right, r.Top);
                    canvas_->LineTo(r.Right, r.Bottom + 1);
                }
                if (options_.Contains(dgRowLines)) {
                    canvas_->Pen()->SetColor(clSilver);
                    canvas_->MoveTo(r.Left, r.Bottom);
                    canvas_->LineTo(r.Right + 1, r.Bottom);
                }
            }
        }
    } catch (...) {
        endQuiet();
        throw;
    }
    endQuiet();
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect &rect, int, TColumn *column, TGridDrawState)
{
    canvas_->FillRect(rect);
    const TField *f = column ? column->Field() : nullptr;
    if (!f)
        return;
    const QString text = f->DisplayText();
    const int w = canvas_->TextWidth(text);
    int x = rect.Left + 2;
    if (column->Alignment() == taRightJustify)
        x = rect.Right - 2 - w;
    else if (column->Alignment() == taCenter)
        x = rect.Left + (rect.Width() - w) / 2;
    canvas_->TextRect(rect, x, rect.Top + (rect.Height() - canvas_->TextHeight(text)) / 2, text);
}

void TCustomDBGrid::DrawTitleCell(int, const TRect &) { }

void TCustomDBGrid::DrawColumnCell(
    const TRect &rect, int dataCol, TColumn *column, TGridDrawState state)
{
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TVDXDBGrid::DrawTitleCell(int column, const TRect &)
{
    if (OnDrawTitleCell)
        OnDrawTitleCell(this, column);
}

// ---- input

void TCustomDBGrid::moveBy(int distance)
{
    if (!dataActive() || distance == 0)
        return;
    DataSet()->MoveBy(distance);
}

void TCustomDBGrid::scrollBarAction(bool vertical, int code, int position)
{
    if (!vertical) {
        int column = leftCol_;
        switch (code) {
        case SB_LINELEFT:
        case SB_PAGELEFT:
            --column;
            break;
        case SB_LINERIGHT:
        case SB_PAGERIGHT:
            ++column;
            break;
        case SB_THUMBPOSITION:
            column = position;
            break;
        default:
            return;
        }
        SetLeftCol(DataToRawColumn(column));
        return;
    }
    if (!dataActive())
        return;
    TDataSet *ds = DataSet();
    const int page = std::max(1, VisibleRowCount());
    switch (code) {
    case SB_LINEUP:
        moveBy(-1);
        break;
    case SB_LINEDOWN:
        moveBy(1);
        break;
    case SB_PAGEUP:
        moveBy(-page);
        break;
    case SB_PAGEDOWN:
        moveBy(page);
        break;
    case SB_TOP:
        ds->First();
        break;
    case SB_BOTTOM:
        ds->Last();
        break;
    case SB_THUMBPOSITION: {
        // The page goes to the thumb; the current record keeps its row on it.
        const int offset = std::max(0, ds->RecNo() - topRecNo_);
        topRecNo_ = position + 1;
        clampTop();
        ds->SetRecNo(std::min(ds->RecordCount(), topRecNo_ + offset));
        break;
    }
    default:
        break;
    }
    followCurrent();
    Invalidate();
}

int TCustomDBGrid::columnBorderAt(int x) const
{
    std::vector<int> left;
    columnEdges(left);
    for (int i = leftCol_; i < columns_->Count(); ++i) {
        if (left[size_t(i)] < 0)
            continue;
        const int edge = left[size_t(i)] + columns_->Items(i)->Width();
        if (x >= edge - kBorderGrip && x <= edge + kBorderGrip)
            return i;
    }
    return -1;
}

void TCustomDBGrid::mouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (view_->focusPolicy() != Qt::NoFocus && !view_->hasFocus() && Enabled())
        view_->setFocus(Qt::MouseFocusReason);
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
    const TGridCoord cell = MouseCoord(x, y);
    pressedTitle_ = -1;
    pressedOnData_ = false;
    resizing_ = -1;
    dragging_ = false;
    if (y < TitleRowHeight()) {
        if (button != mbLeft)
            return;
        const int border = options_.Contains(dgColumnResize) ? columnBorderAt(x) : -1;
        if (border >= 0) {
            resizing_ = border;
            resizeStartWidth_ = columns_->Items(border)->Width();
            pressX_ = x;
            return;
        }
        if (cell.X >= indicatorOffset()) {
            pressedTitle_ = RawToDataColumn(cell.X);
            pressX_ = x;
        }
        return;
    }
    if (cell.Y < titleOffset() || cell.X < indicatorOffset() || !dataActive())
        return;
    pressedOnData_ = button == mbLeft;
    SetSelectedIndex(RawToDataColumn(cell.X));
    moveBy(cell.Y - Row());
}

void TCustomDBGrid::mouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
    if (button != mbLeft)
        return;
    if (resizing_ >= 0) {
        resizing_ = -1;
        return;
    }
    if (pressedTitle_ >= 0) {
        const int from = pressedTitle_;
        pressedTitle_ = -1;
        if (dragging_) {
            dragging_ = false;
            const TGridCoord cell = MouseCoord(std::max(0, x), 1);
            int to = cell.X >= indicatorOffset() ? RawToDataColumn(cell.X)
                                                 : (x < 0 ? leftCol_ : columns_->Count() - 1);
            to = std::clamp(to, 0, columns_->Count() - 1);
            if (to != from) {
                columns_->Items(from)->SetIndex(to);
                if (selectedIndex_ == from)
                    selectedIndex_ = to;
                if (OnColumnMoved)
                    OnColumnMoved(this, DataToRawColumn(from), DataToRawColumn(to));
            }
            return;
        }
        if (options_.Contains(dgTitleClick) && OnTitleClick && from < columns_->Count())
            OnTitleClick(columns_->Items(from));
        return;
    }
    if (pressedOnData_) {
        pressedOnData_ = false;
        if (OnCellClick && SelectedColumn())
            OnCellClick(SelectedColumn());
    }
}

void TCustomDBGrid::mouseMove(TShiftState shift, int x, int y)
{
    if (resizing_ >= 0 && resizing_ < columns_->Count()) {
        columns_->Items(resizing_)->SetWidth(std::max(0, resizeStartWidth_ + x - pressX_));
    } else if (pressedTitle_ >= 0 && !dragging_ && std::abs(x - pressX_) > kDragDistance) {
        dragging_ = true;
    }
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TCustomDBGrid::mouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TCustomDBGrid::doubleClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

bool TCustomDBGrid::HandleKey(uint16_t key, TShiftState shift)
{
    switch (key) {
    case VK_UP:
        moveBy(-1);
        return true;
    case VK_DOWN:
        moveBy(1);
        return true;
    case VK_PRIOR:
        moveBy(-std::max(1, VisibleRowCount()));
        return true;
    case VK_NEXT:
        moveBy(std::max(1, VisibleRowCount()));
        return true;
    case VK_HOME:
        if (shift.Contains(ssCtrl) && dataActive())
            DataSet()->First();
        else
            SetSelectedIndex(0);
        return true;
    case VK_END:
        if (shift.Contains(ssCtrl) && dataActive())
            DataSet()->Last();
        else
            SetSelectedIndex(columns_->Count() - 1);
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        const int step = key == VK_LEFT ? -1 : 1;
        for (int i = selectedIndex_ + step; i >= 0 && i < columns_->Count(); i += step)
            if (columns_->Items(i)->Visible()) {
                SetSelectedIndex(i);
                // The focused column comes into view.
                if (i < leftCol_)
                    SetLeftCol(DataToRawColumn(i));
                else {
                    const TRect r = CellRect(DataToRawColumn(i), 0);
                    if (r.IsEmpty() || r.Right > view_->viewport()->width())
                        SetLeftCol(DataToRawColumn(std::min(i, leftCol_ + 1)));
                }
                break;
            }
        return true;
    }
    default:
        return false;
    }
}

void TCustomDBGrid::WndProc(TMessage &message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        mouseDown(message.Msg == WM_LBUTTONDOWN ? mbLeft : mbRight, shiftOfFlags(message.WParam),
            paramX(message.LParam), paramY(message.LParam));
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        mouseUp(message.Msg == WM_LBUTTONUP ? mbLeft : mbRight, shiftOfFlags(message.WParam),
            paramX(message.LParam), paramY(message.LParam));
        return;
    case WM_LBUTTONDBLCLK:
        doubleClick();
        return;
    case WM_MOUSEMOVE:
        mouseMove(shiftOfFlags(message.WParam), paramX(message.LParam), paramY(message.LParam));
        return;
    case WM_MOUSEWHEEL: {
        const int delta = int16_t(uint16_t((message.WParam >> 16) & 0xFFFF));
        moveBy(-delta / 120);
        return;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        scrollBarAction(message.Msg == WM_VSCROLL, int(message.WParam & 0xFFFF),
            int((message.WParam >> 16) & 0xFFFF));
        return;
    default:
        TWinControl::WndProc(message);
    }
}

bool TCustomDBGrid::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        uint16_t key = vcl::VirtualKeyOf(ke->key(), ke->text());
        const TShiftState shift = vcl::shiftOf(ke->modifiers());
        if (key == VK_TAB && !options_.Contains(dgTabs))
            return false;
        try {
            const uint16_t pressed = key;
            if (OnKeyDown && key)
                OnKeyDown(this, key, shift);
            // The owner swallowed the key; a character without a key code goes on to KeyPress.
            if (pressed && (key == 0 || key == kSwallowed))
                return true;
            const bool used = key && HandleKey(key, shift);
            if (OnKeyPress && !ke->text().isEmpty() && !shift.Contains(ssCtrl)) {
                QChar ch = ke->text().at(0);
                OnKeyPress(this, ch);
            }
            return used || (key != VK_RETURN && key != VK_ESCAPE);
        } catch (const EAbort &) {
            return true;
        }
    }
    case QEvent::KeyRelease: {
        auto *ke = static_cast<QKeyEvent *>(event);
        uint16_t key = vcl::VirtualKeyOf(ke->key(), ke->text());
        try {
            if (OnKeyUp && key)
                OnKeyUp(this, key, vcl::shiftOf(ke->modifiers()));
        } catch (const EAbort &) { }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The view turns its own mouse input into messages.
        return false;
    default:
        return TWinControl::WidgetEvent(event);
    }
}
