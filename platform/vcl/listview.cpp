#include "platform/vcl/listview.h"

#include "platform/vcl/imglist.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

TRect TListItem::DisplayRect(TDisplayCode) const
{
    if (!view_)
        return {};
    const int h = view_->RowHeight();
    const int top = (index_ - view_->TopIndex()) * h;
    int width = view_->ClientWidth();
    if (view_->Columns()->Count() > 0)
        width = view_->Columns()->Items(0)->Width();
    return {0, top, width, top + h};
}

void TListItems::SetCount(int v)
{
    count_ = std::max(0, v);
    view_->countChanged();
}

void TListColumn::SetWidth(int v)
{
    width_ = std::max(0, v);
    view_->Invalidate();
}

TListColumn *TListColumns::Add()
{
    columns_.push_back(std::unique_ptr<TListColumn>(new TListColumn(view_)));
    return columns_.back().get();
}

TListView::TListView(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>()),
      items_(new TListItems(this)),
      columns_(new TListColumns(this))
{
    item_.view_ = this;
    scrollBar_ = new QScrollBar(Qt::Vertical, Widget());
    scrollBar_->hide();
    QObject::connect(scrollBar_, &QScrollBar::valueChanged, Widget(), [this](int v) { setTop(v); });
    SetColor(clWindow);
    SetTabStop(true);
    Widget()->setFocusPolicy(Qt::StrongFocus);
    SetBounds(0, 0, 250, 150);
}

TListView::~TListView() = default;

void TListView::SetSmallImages(TCustomImageList *images)
{
    smallImages_ = images;
    Invalidate();
}

int TListView::RowHeight() const
{
    const int text = QFontMetrics(Font()->toQFont()).height() + 2;
    return std::max(text, smallImages_ ? smallImages_->Height() + 1 : 0);
}

int TListView::visibleRows() const
{
    return std::max(1, Height() / std::max(1, RowHeight()));
}

TListItem *TListView::Item(int index)
{
    if (index < 0 || index >= items_->Count())
        return nullptr;
    item_.index_ = index;
    item_.Caption.clear();
    item_.ImageIndex = -1;
    item_.Data = nullptr;
    if (OnData)
        OnData(this, &item_);
    return &item_;
}

TListItem *TListView::GetItemAt(int, int y)
{
    if (y < 0)
        return nullptr;
    return Item(top_ + y / std::max(1, RowHeight()));
}

void TListView::Scroll(int dx, int dy)
{
    scrollX_ = std::max(0, scrollX_ + dx);
    setTop(top_ + dy / std::max(1, RowHeight()));
    Invalidate();
}

void TListView::setTop(int v)
{
    const int maxTop = std::max(0, items_->Count() - visibleRows());
    v = std::clamp(v, 0, maxTop);
    if (v == top_)
        return;
    top_ = v;
    if (scrollBar_->value() != v)
        scrollBar_->setValue(v);
    Invalidate();
}

void TListView::countChanged()
{
    top_ = std::clamp(top_, 0, std::max(0, items_->Count() - visibleRows()));
    layoutScrollBar();
    Invalidate();
}

void TListView::layoutScrollBar()
{
    const int rows = visibleRows();
    const bool needed = items_->Count() > rows;
    scrollBar_->setRange(0, std::max(0, items_->Count() - rows));
    scrollBar_->setPageStep(rows);
    scrollBar_->setValue(top_);
    const int w = scrollBar_->sizeHint().width();
    scrollBar_->setGeometry(Width() - w, 0, w, Height());
    scrollBar_->setVisible(needed);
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
    const int last = std::min(items_->Count(), top_ + Height() / std::max(1, h) + 1);
    for (int i = top_; i < last; ++i) {
        TListItem *item = Item(i);
        c->SetFont(Font());
        bool defaultDraw = true;
        if (OnCustomDrawItem)
            OnCustomDrawItem(this, item, TCustomDrawState(), defaultDraw);
        if (!defaultDraw)
            continue;
        const int y = (i - top_) * h;
        int x = 2 - scrollX_;
        if (smallImages_) {
            if (item->ImageIndex >= 0)
                smallImages_->Draw(c, x, y + (h - smallImages_->Height()) / 2, item->ImageIndex);
            x += smallImages_->Width() + 2;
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
        setTop(top_ - steps * 3);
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
