#include "platform/vdx/dbgrids.h"

#include "platform/rtl/exceptions.h"
#include "platform/vcl/input.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"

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
        : m_grid(grid)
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

    void detach() { m_grid = nullptr; }
    // The bars show the grid's state, whatever Qt did to them.
    void setBar(bool vertical, int maximum, int page, int value)
    {
        QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        m_syncing = true;
        bar->setRange(0, std::max(0, maximum));
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(1);
        bar->setValue(value);
        m_syncing = false;
    }

protected:
    bool event(QEvent *e) override
    {
        if (!m_grid) {
            e->ignore();
            return false;
        }
        return QAbstractScrollArea::event(e);
    }

    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(viewport());
        try {
            m_grid->paint(p, e->rect());
        } catch (const std::exception &ex) {
            qWarning("Painting the grid failed: %s", ex.what());
        }
    }

    void resizeEvent(QResizeEvent *e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        if (m_grid)
            m_grid->updateScrollBars();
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
        if (m_grid && e->type() == QEvent::Leave)
            m_grid->mouseLeave();
        return QAbstractScrollArea::viewportEvent(e);
    }

    void keyPressEvent(QKeyEvent *e) override { e->ignore(); }

private:
    void send(unsigned msg, uintptr_t wParam, intptr_t lParam)
    {
        if (!m_grid)
            return;
        try {
            m_grid->Perform(msg, wParam, lParam);
        } catch (const EAbort &) {
        } catch (const std::exception &ex) {
            qWarning("The grid's input failed: %s", ex.what());
        }
    }

    void barAction(bool vertical, int action)
    {
        if (m_syncing || !m_grid)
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
                if (m_grid)
                    m_grid->updateScrollBars();
            },
            Qt::QueuedConnection);
    }

    TCustomDBGrid *m_grid;
    bool m_syncing = false;
};

} // namespace vdx

// ---- TBookmarkList

bool TBookmarkList::Find(const TBookmark &bookmark) const
{
    return std::find(m_items.begin(), m_items.end(), bookmark) != m_items.end();
}

bool TBookmarkList::CurrentRowSelected() const
{
    TDataSet *ds = m_grid->DataSet();
    return ds && ds->Active() && !ds->IsEmpty() && Find(ds->GetBookmark());
}

void TBookmarkList::SetCurrentRowSelected(bool selected)
{
    TDataSet *ds = m_grid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const TBookmark current = ds->GetBookmark();
    const auto it = std::find(m_items.begin(), m_items.end(), current);
    if (selected && it == m_items.end())
        m_items.push_back(current);
    else if (!selected && it != m_items.end())
        m_items.erase(it);
    else
        return;
    m_grid->InvalidateRow(m_grid->Row());
}

void TBookmarkList::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    m_grid->Invalidate();
}

// ---- TCustomDBGrid

TCustomDBGrid::TCustomDBGrid(TComponent *owner)
    : TWinControl(owner, std::make_unique<vdx::GridView>(this))
    , m_columns(std::make_unique<TDBGridColumns>(this))
    , m_selectedRows(std::make_unique<TBookmarkList>(this))
    , m_canvas(std::make_unique<TCanvas>())
    , m_titleFont(std::make_unique<TFont>())
{
    m_view = static_cast<vdx::GridView *>(Widget());
    SetTabStop(true);
    SetColor(clWindow);
    m_titleFont->Assign(Font());
    updateScrollBars();
}

TCustomDBGrid::~TCustomDBGrid()
{
    m_view->detach();
    m_link.Unlink();
    m_link.SetSource(nullptr);
}

void TCustomDBGrid::SetDataSource(TDataSource *source)
{
    if (m_link.SetSource(source))
        attachDataSet();
}

TDataSet *TCustomDBGrid::DataSet() const
{
    return m_link.DataSet();
}

void TCustomDBGrid::attachDataSet()
{
    m_link.Link(DataSet());
    m_topRecNo = 1;
    m_selectedRows->Clear();
    followCurrent();
    Invalidate();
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
    if (m_quiet.Active())
        return;
    if (event == deDataSetChange || event == deLayoutChange) {
        if (!dataActive())
            m_topRecNo = 1;
        // Bookmarks of a closed or reopened dataset point nowhere.
        if (!dataActive() || event == deLayoutChange)
            m_selectedRows->m_items.clear();
    }
    followCurrent();
    Invalidate();
}

void TCustomDBGrid::clampTop()
{
    const int count = recordCount();
    const int page = std::max(1, VisibleRowCount());
    m_topRecNo = std::clamp(m_topRecNo, 1, std::max(1, count - page + 1));
}

void TCustomDBGrid::followCurrent()
{
    if (dataActive()) {
        const int recNo = DataSet()->RecNo();
        const int page = std::max(1, VisibleRowCount());
        if (recNo > 0) {
            if (recNo < m_topRecNo)
                m_topRecNo = recNo;
            else if (recNo >= m_topRecNo + page)
                m_topRecNo = recNo - page + 1;
        }
    }
    clampTop();
    updateScrollBars();
}

void TCustomDBGrid::ColumnsChanged()
{
    m_selectedIndex = std::clamp(m_selectedIndex, 0, std::max(0, m_columns->Count() - 1));
    m_leftCol = std::clamp(m_leftCol, 0, std::max(0, m_columns->Count() - 1));
    updateScrollBars();
    Invalidate();
}

void TCustomDBGrid::SetOptions(TDBGridOptions v)
{
    m_options = v;
    followCurrent();
    Invalidate();
}

void TCustomDBGrid::SetFixedColor(TColor v)
{
    m_fixedColor = v;
    Invalidate();
}

void TCustomDBGrid::SetDefaultRowHeight(int v)
{
    m_rowHeight = std::max(1, v);
    followCurrent();
    Invalidate();
}

int TCustomDBGrid::TitleRowHeight() const
{
    return m_options.Contains(dgTitles) ? std::max(m_rowHeight, 24) : 0;
}

int TCustomDBGrid::VisibleRowCount() const
{
    const int h = m_view->viewport()->height() - TitleRowHeight();
    return std::max(0, h / m_rowHeight);
}

int TCustomDBGrid::RowCount() const
{
    const int shown = std::min(VisibleRowCount(), std::max(0, recordCount() - m_topRecNo + 1));
    return titleOffset() + std::max(1, shown);
}

int TCustomDBGrid::Row() const
{
    const int recNo = dataActive() ? DataSet()->RecNo() : -1;
    return titleOffset() + (recNo > 0 ? recNo - m_topRecNo : 0);
}

int TCustomDBGrid::ColCount() const
{
    return indicatorOffset() + m_columns->Count();
}

int TCustomDBGrid::LeftCol() const
{
    return DataToRawColumn(m_leftCol);
}

void TCustomDBGrid::SetLeftCol(int v)
{
    const int column = std::clamp(RawToDataColumn(v), 0, std::max(0, m_columns->Count() - 1));
    if (column == m_leftCol)
        return;
    m_leftCol = column;
    updateScrollBars();
    Invalidate();
}

void TCustomDBGrid::columnEdges(std::vector<int> &left) const
{
    left.assign(size_t(m_columns->Count()), -1);
    int x = m_options.Contains(dgIndicator) ? 12 + lineWidth() : 0;
    for (int i = m_leftCol; i < m_columns->Count(); ++i) {
        const TColumn *c = m_columns->Items(i);
        if (!c->Visible())
            continue;
        left[size_t(i)] = x;
        x += c->Width() + lineWidth();
    }
}

TGridCoord TCustomDBGrid::MouseCoord(int x, int y) const
{
    TGridCoord coord;
    if (x < 0 || y < 0 || x >= m_view->viewport()->width() || y >= m_view->viewport()->height())
        return coord;
    std::vector<int> left;
    columnEdges(left);
    if (m_options.Contains(dgIndicator) && x < 12)
        coord.X = 0;
    for (int i = 0; i < m_columns->Count() && coord.X < 0; ++i)
        if (left[size_t(i)] >= 0 && x >= left[size_t(i)]
            && x < left[size_t(i)] + m_columns->Items(i)->Width() + lineWidth())
            coord.X = DataToRawColumn(i);
    const int title = TitleRowHeight();
    if (y < title) {
        coord.Y = 0;
    } else {
        const int row = (y - title) / m_rowHeight;
        const int shown = std::max(0, std::min(VisibleRowCount(), recordCount() - m_topRecNo + 1));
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
        if (!m_options.Contains(dgIndicator))
            return {};
        r = 12;
    } else {
        std::vector<int> left;
        columnEdges(left);
        if (column >= m_columns->Count() || left[size_t(column)] < 0)
            return {};
        l = left[size_t(column)];
        r = l + m_columns->Items(column)->Width();
    }
    const int title = TitleRowHeight();
    if (row < titleOffset())
        return { l, 0, r, title - lineWidth() };
    const int top = title + (row - titleOffset()) * m_rowHeight;
    return { l, top, r, top + m_rowHeight - (m_options.Contains(dgRowLines) ? 1 : 0) };
}

void TCustomDBGrid::SetSelectedIndex(int v)
{
    v = std::clamp(v, 0, std::max(0, m_columns->Count() - 1));
    if (v == m_selectedIndex)
        return;
    m_selectedIndex = v;
    Invalidate();
}

TColumn *TCustomDBGrid::SelectedColumn() const
{
    return m_selectedIndex < m_columns->Count() ? m_columns->Items(m_selectedIndex) : nullptr;
}

TField *TCustomDBGrid::SelectedField() const
{
    const TColumn *c = SelectedColumn();
    return c ? c->Field() : nullptr;
}

void TCustomDBGrid::beginQuiet()
{
    m_quiet.Begin(DataSet());
}

void TCustomDBGrid::endQuiet()
{
    m_quiet.End(DataSet());
}

bool TCustomDBGrid::BeginActiveRecord(int dataRow)
{
    beginQuiet();
    const int recNo = m_topRecNo + dataRow;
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
    m_view->viewport()->update();
}

void TCustomDBGrid::InvalidateCell(int col, int row)
{
    const TRect r = CellRect(col, row);
    if (!r.IsEmpty())
        m_view->viewport()->update(qrect(r).adjusted(0, 0, 1, 1));
}

void TCustomDBGrid::InvalidateTitles()
{
    m_view->viewport()->update(0, 0, m_view->viewport()->width(), TitleRowHeight());
}

void TCustomDBGrid::InvalidateRow(int row)
{
    const int top
        = row < titleOffset() ? 0 : TitleRowHeight() + (row - titleOffset()) * m_rowHeight;
    m_view->viewport()->update(
        0, top, m_view->viewport()->width(), row < titleOffset() ? TitleRowHeight() : m_rowHeight);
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
    m_view->setBar(true, count - page, page, m_topRecNo - 1);
    // The columns scroll sideways only while they do not all fit.
    int width = m_options.Contains(dgIndicator) ? 12 + lineWidth() : 0;
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->Visible())
            width += m_columns->Items(i)->Width() + lineWidth();
    const bool scrolls = width > m_view->viewport()->width() || m_leftCol > 0;
    m_view->setBar(false, scrolls ? std::max(0, m_columns->Count() - 1) : 0, 1, m_leftCol);
    m_view->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QImage TCustomDBGrid::Snapshot()
{
    QImage image(std::max(1, m_view->viewport()->width()),
        std::max(1, m_view->viewport()->height()), QImage::Format_ARGB32);
    image.fill(ColorToQColor(Color()));
    QPainter p(&image);
    paint(p, image.rect());
    return image;
}

void TCustomDBGrid::paint(QPainter &painter, const QRect &dirty)
{
    m_canvas->BindPainter(&painter);
    struct Unbind
    {
        TCanvas *canvas;
        ~Unbind() { canvas->BindPainter(nullptr); }
    } unbind { m_canvas.get() };
    m_canvas->Brush()->SetColor(Color());
    m_canvas->FillRect(TRect { dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1 });

    std::vector<int> left;
    columnEdges(left);
    const int title = TitleRowHeight();
    if (title > 0 && dirty.top() < title) {
        for (int i = m_leftCol; i < m_columns->Count(); ++i) {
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
    TColumn *c = m_columns->Items(column);
    m_canvas->Brush()->SetColor(m_fixedColor);
    m_canvas->FillRect(rect);
    m_canvas->SetFont(m_titleFont.get());
    const int y = rect.Top + (rect.Height() - m_canvas->TextHeight(QStringLiteral("Ag"))) / 2;
    m_canvas->TextRect(rect, rect.Left + 2, y, c->Title()->Caption());
    if (lineWidth() > 0) {
        m_canvas->Pen()->SetColor(clBtnShadow);
        m_canvas->MoveTo(rect.Right, rect.Top);
        m_canvas->LineTo(rect.Right, rect.Bottom + 1);
        m_canvas->MoveTo(rect.Left, rect.Bottom);
        m_canvas->LineTo(rect.Right + 1, rect.Bottom);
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
    const bool focused = m_view->hasFocus();
    std::vector<int> left;
    columnEdges(left);
    beginQuiet();
    try {
        for (int row = 0; row < page; ++row) {
            const int recNo = m_topRecNo + row;
            if (recNo > count)
                break;
            const int gridRow = titleOffset() + row;
            const TRect rowRect = CellRect(DataToRawColumn(m_leftCol), gridRow);
            if (rowRect.Top > dirty.bottom() || rowRect.Top + m_rowHeight < dirty.top())
                continue;
            if (!ds->Active() || ds->RecordCount() != count)
                break;
            ds->SetRecNo(recNo);
            for (int i = m_leftCol; i < m_columns->Count(); ++i) {
                if (left[size_t(i)] < 0)
                    continue;
                const TRect r = CellRect(DataToRawColumn(i), gridRow);
                if (r.Left > dirty.right())
                    break;
                TGridDrawState state;
                if (recNo == current && (i == m_selectedIndex || m_options.Contains(dgRowSelect))) {
                    state << gdSelected;
                    if (focused)
                        state << gdFocused;
                }
                if (m_options.Contains(dgRowSelect) && recNo == current)
                    state << gdRowSelected;
                TColumn *c = m_columns->Items(i);
                // Each cell starts with the grid's font and colour, the selection's when it
                // shows.
                const bool highlight = state.Contains(gdSelected)
                    && (focused || m_options.Contains(dgAlwaysShowSelection));
                m_canvas->SetFont(Font());
                m_canvas->Brush()->SetStyle(bsSolid);
                m_canvas->Brush()->SetColor(highlight ? clHighlight : Color());
                if (highlight)
                    m_canvas->Font()->SetColor(clHighlightText);
                if (m_defaultDrawing)
                    DefaultDrawColumnCell(r, i, c, state);
                DrawColumnCell(r, i, c, state);
                // A handler that closed or reopened the dataset ends the page.
                if (!ds->Active() || ds->RecordCount() != count)
                    break;
                if (lineWidth() > 0) {
                    m_canvas->Pen()->SetColor(clSilver);
                    m_canvas->MoveTo(r.Right, r.Top);
                    m_canvas->LineTo(r.Right, r.Bottom + 1);
                }
                if (m_options.Contains(dgRowLines)) {
                    m_canvas->Pen()->SetColor(clSilver);
                    m_canvas->MoveTo(r.Left, r.Bottom);
                    m_canvas->LineTo(r.Right + 1, r.Bottom);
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
    m_canvas->FillRect(rect);
    const TField *f = column ? column->Field() : nullptr;
    if (!f)
        return;
    const QString text = f->DisplayText();
    const int w = m_canvas->TextWidth(text);
    int x = rect.Left + 2;
    if (column->Alignment() == taRightJustify)
        x = rect.Right - 2 - w;
    else if (column->Alignment() == taCenter)
        x = rect.Left + (rect.Width() - w) / 2;
    m_canvas->TextRect(rect, x, rect.Top + (rect.Height() - m_canvas->TextHeight(text)) / 2, text);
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
        int column = m_leftCol;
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
        const int offset = std::max(0, ds->RecNo() - m_topRecNo);
        m_topRecNo = position + 1;
        clampTop();
        ds->SetRecNo(std::min(ds->RecordCount(), m_topRecNo + offset));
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
    for (int i = m_leftCol; i < m_columns->Count(); ++i) {
        if (left[size_t(i)] < 0)
            continue;
        const int edge = left[size_t(i)] + m_columns->Items(i)->Width();
        if (x >= edge - kBorderGrip && x <= edge + kBorderGrip)
            return i;
    }
    return -1;
}

void TCustomDBGrid::mouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_view->focusPolicy() != Qt::NoFocus && !m_view->hasFocus() && Enabled())
        m_view->setFocus(Qt::MouseFocusReason);
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
    const TGridCoord cell = MouseCoord(x, y);
    m_pressedTitle = -1;
    m_pressedOnData = false;
    m_resizing = -1;
    m_dragging = false;
    if (y < TitleRowHeight()) {
        if (button != mbLeft)
            return;
        const int border = m_options.Contains(dgColumnResize) ? columnBorderAt(x) : -1;
        if (border >= 0) {
            m_resizing = border;
            m_resizeStartWidth = m_columns->Items(border)->Width();
            m_pressX = x;
            return;
        }
        if (cell.X >= indicatorOffset()) {
            m_pressedTitle = RawToDataColumn(cell.X);
            m_pressX = x;
        }
        return;
    }
    if (cell.Y < titleOffset() || cell.X < indicatorOffset() || !dataActive())
        return;
    m_pressedOnData = button == mbLeft;
    SetSelectedIndex(RawToDataColumn(cell.X));
    moveBy(cell.Y - Row());
}

void TCustomDBGrid::mouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
    if (button != mbLeft)
        return;
    if (m_resizing >= 0) {
        m_resizing = -1;
        return;
    }
    if (m_pressedTitle >= 0) {
        const int from = m_pressedTitle;
        m_pressedTitle = -1;
        if (m_dragging) {
            m_dragging = false;
            const TGridCoord cell = MouseCoord(std::max(0, x), 1);
            int to = cell.X >= indicatorOffset() ? RawToDataColumn(cell.X)
                                                 : (x < 0 ? m_leftCol : m_columns->Count() - 1);
            to = std::clamp(to, 0, m_columns->Count() - 1);
            if (to != from) {
                m_columns->Items(from)->SetIndex(to);
                if (m_selectedIndex == from)
                    m_selectedIndex = to;
                if (OnColumnMoved)
                    OnColumnMoved(this, DataToRawColumn(from), DataToRawColumn(to));
            }
            return;
        }
        if (m_options.Contains(dgTitleClick) && OnTitleClick && from < m_columns->Count())
            OnTitleClick(m_columns->Items(from));
        return;
    }
    if (m_pressedOnData) {
        m_pressedOnData = false;
        if (OnCellClick && SelectedColumn())
            OnCellClick(SelectedColumn());
    }
}

void TCustomDBGrid::mouseMove(TShiftState shift, int x, int y)
{
    if (m_resizing >= 0 && m_resizing < m_columns->Count()) {
        m_columns->Items(m_resizing)->SetWidth(std::max(0, m_resizeStartWidth + x - m_pressX));
    } else if (m_pressedTitle >= 0 && !m_dragging && std::abs(x - m_pressX) > kDragDistance) {
        m_dragging = true;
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
            SetSelectedIndex(m_columns->Count() - 1);
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        const int step = key == VK_LEFT ? -1 : 1;
        for (int i = m_selectedIndex + step; i >= 0 && i < m_columns->Count(); i += step)
            if (m_columns->Items(i)->Visible()) {
                SetSelectedIndex(i);
                // The focused column comes into view.
                if (i < m_leftCol)
                    SetLeftCol(DataToRawColumn(i));
                else {
                    const TRect r = CellRect(DataToRawColumn(i), 0);
                    if (r.IsEmpty() || r.Right > m_view->viewport()->width())
                        SetLeftCol(DataToRawColumn(std::min(i, m_leftCol + 1)));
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
        if (key == VK_TAB && !m_options.Contains(dgTabs))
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
