#include "platform/vcl/listview.h"

#include "platform/vcl/imglist.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

TRect TListItem::DisplayRect(TDisplayCode) const
{
    if (!m_view)
        return {};
    const int h = m_view->RowHeight();
    const int top = (m_index - m_view->TopIndex()) * h;
    int width = m_view->ClientWidth();
    if (m_view->Columns()->Count() > 0)
        width = m_view->Columns()->Items(0)->Width();
    return {0, top, width, top + h};
}

void TListItems::SetCount(int v)
{
    m_count = std::max(0, v);
    m_view->countChanged();
}

void TListColumn::SetWidth(int v)
{
    m_width = std::max(0, v);
    m_view->Invalidate();
}

TListColumn *TListColumns::Add()
{
    m_columns.push_back(std::unique_ptr<TListColumn>(new TListColumn(m_view)));
    return m_columns.back().get();
}

TListView::TListView(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>())
    , m_items(new TListItems(this))
    , m_columns(new TListColumns(this))
{
    m_item.m_view = this;
    m_scrollBar = new QScrollBar(Qt::Vertical, Widget());
    m_scrollBar->hide();
    QObject::connect(
        m_scrollBar, &QScrollBar::valueChanged, Widget(), [this](int v) { setTop(v); });
    SetColor(clWindow);
    SetTabStop(true);
    Widget()->setFocusPolicy(Qt::StrongFocus);
    SetBounds(0, 0, 250, 150);
}

TListView::~TListView() = default;

void TListView::SetSmallImages(TCustomImageList *images)
{
    m_smallImages = images;
    Invalidate();
}

int TListView::RowHeight() const
{
    const int text = QFontMetrics(Font()->toQFont()).height() + 2;
    return std::max(text, m_smallImages ? m_smallImages->Height() + 1 : 0);
}

int TListView::visibleRows() const
{
    return std::max(1, Height() / std::max(1, RowHeight()));
}

TListItem *TListView::Item(int index)
{
    if (index < 0 || index >= m_items->Count())
        return nullptr;
    m_item.m_index = index;
    m_item.Caption.clear();
    m_item.ImageIndex = -1;
    m_item.Data = nullptr;
    if (OnData)
        OnData(this, &m_item);
    return &m_item;
}

TListItem *TListView::GetItemAt(int, int y)
{
    if (y < 0)
        return nullptr;
    return Item(m_top + y / std::max(1, RowHeight()));
}

void TListView::Scroll(int dx, int dy)
{
    m_scrollX = std::max(0, m_scrollX + dx);
    setTop(m_top + dy / std::max(1, RowHeight()));
    Invalidate();
}

void TListView::setTop(int v)
{
    const int maxTop = std::max(0, m_items->Count() - visibleRows());
    v = std::clamp(v, 0, maxTop);
    if (v == m_top)
        return;
    m_top = v;
    if (m_scrollBar->value() != v)
        m_scrollBar->setValue(v);
    Invalidate();
}

void TListView::countChanged()
{
    m_top = std::clamp(m_top, 0, std::max(0, m_items->Count() - visibleRows()));
    layoutScrollBar();
    Invalidate();
}

void TListView::layoutScrollBar()
{
    const int rows = visibleRows();
    const bool needed = m_items->Count() > rows;
    m_scrollBar->setRange(0, std::max(0, m_items->Count() - rows));
    m_scrollBar->setPageStep(rows);
    m_scrollBar->setValue(m_top);
    const int w = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(Width() - w, 0, w, Height());
    m_scrollBar->setVisible(needed);
}

void TListView::Resize()
{
    TCustomControl::Resize();
    layoutScrollBar();
}

void TListView::Paint()
{
    TCanvas *c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    const int h = RowHeight();
    const int last = std::min(m_items->Count(), m_top + Height() / std::max(1, h) + 1);
    for (int i = m_top; i < last; ++i) {
        TListItem *item = Item(i);
        c->SetFont(Font());
        bool defaultDraw = true;
        if (OnCustomDrawItem)
            OnCustomDrawItem(this, item, TCustomDrawState(), defaultDraw);
        if (!defaultDraw)
            continue;
        const int y = (i - m_top) * h;
        int x = 2 - m_scrollX;
        if (m_smallImages) {
            if (item->ImageIndex >= 0)
                m_smallImages->Draw(c, x, y + (h - m_smallImages->Height()) / 2, item->ImageIndex);
            x += m_smallImages->Width() + 2;
        }
        c->Brush()->SetStyle(bsClear);
        c->TextOut(x, y + (h - c->TextHeight(item->Caption)) / 2, item->Caption);
        c->Brush()->SetStyle(bsSolid);
    }
}

bool TListView::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        const int steps = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120;
        setTop(m_top - steps * 3);
        return true;
    }
    case QEvent::KeyRelease:
        if (OnKeyUp) {
            auto *ke = static_cast<QKeyEvent *>(event);
            uint16_t key = static_cast<uint16_t>(ke->nativeVirtualKey() ? ke->nativeVirtualKey()
                                                                        : ke->key());
            OnKeyUp(this, key, TShiftState());
        }
        break;
    default:
        break;
    }
    return TCustomControl::WidgetEvent(event);
}
