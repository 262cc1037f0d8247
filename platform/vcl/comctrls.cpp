#include "platform/vcl/comctrls.h"

#include "platform/vcl/menus.h"

#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTabWidget>
#include <algorithm>

// ---- TTabSheet

TTabSheet::TTabSheet(TComponent *owner) : TWinControl(owner, std::make_unique<PaintedWidget>())
{
    m_parentBackground = true;
}

TTabSheet::~TTabSheet() = default;

TPageControl *TTabSheet::PageControl() const
{
    return qobject_cast<TPageControl *>(Parent());
}

void TTabSheet::SetPageControl(TPageControl *pageControl)
{
    SetParent(pageControl);
}

void TTabSheet::SetParent(TWinControl *parent)
{
    TPageControl *old = PageControl();
    if (old && old != parent) {
        const int i = old->tabs()->indexOf(Widget());
        if (i >= 0)
            old->tabs()->removeTab(i);
    }
    TWinControl::SetParent(parent);
    if (auto *pc = qobject_cast<TPageControl *>(parent)) {
        pc->tabs()->addTab(Widget(), Caption());
        pc->tabs()->setTabVisible(PageIndex(), m_tabVisible);
    }
}

int TTabSheet::PageIndex() const
{
    TPageControl *pc = PageControl();
    return pc ? pc->tabs()->indexOf(Widget()) : -1;
}

void TTabSheet::SetTabVisible(bool v)
{
    m_tabVisible = v;
    if (TPageControl *pc = PageControl())
        pc->tabs()->setTabVisible(PageIndex(), v);
}

void TTabSheet::TextChanged()
{
    if (TPageControl *pc = PageControl())
        pc->tabs()->setTabText(PageIndex(), Caption());
}

// ---- TPageControl

TPageControl::TPageControl(TComponent *owner) : TWinControl(owner, std::make_unique<QTabWidget>())
{
    SetTabStop(true);
    QObject::connect(tabs(), &QTabWidget::tabBarClicked, this, [this](int) {
        // The user's choice of a page, not one made in code.
        QMetaObject::invokeMethod(
                this,
                [this] {
                    if (OnChange)
                        OnChange(this);
                },
                Qt::QueuedConnection);
    });
    SetBounds(0, 0, 289, 193);
}

QTabWidget *TPageControl::tabs() const
{
    return static_cast<QTabWidget *>(Widget());
}

int TPageControl::PageCount() const
{
    return tabs()->count();
}

TTabSheet *TPageControl::Pages(int index) const
{
    QWidget *w = tabs()->widget(index);
    for (int i = 0; w && i < ControlCount(); ++i)
        if (Controls(i)->Widget() == w)
            return qobject_cast<TTabSheet *>(Controls(i));
    return nullptr;
}

TTabSheet *TPageControl::ActivePage() const
{
    return Pages(tabs()->currentIndex());
}

void TPageControl::SetActivePage(TTabSheet *page)
{
    if (page && page->PageControl() == this)
        tabs()->setCurrentWidget(page->Widget());
}

int TPageControl::ActivePageIndex() const
{
    return tabs()->currentIndex();
}

void TPageControl::SetActivePageIndex(int index)
{
    tabs()->setCurrentIndex(index);
}

void TPageControl::AlignControls(TRect &rect)
{
    // The pages are sized by the tab widget; other children align as usual.
    TWinControl::AlignControls(rect);
}

// ---- TToolButton

TToolButton::TToolButton(TComponent *owner)
    : TGraphicControl(owner, std::make_unique<PaintedWidget>())
{
    SetBounds(0, 0, 23, 22);
}

void TToolButton::SetParent(TWinControl *parent)
{
    // A new button goes after the last one.
    if (auto *bar = qobject_cast<TToolBar *>(parent)) {
        int right = 0;
        for (int i = 0; i < bar->ControlCount(); ++i)
            right = std::max(right, bar->Controls(i)->Left() + bar->Controls(i)->Width());
        SetLeft(right);
    }
    TGraphicControl::SetParent(parent);
}

void TToolButton::SetImageIndex(int v)
{
    m_imageIndex = v;
    Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle v)
{
    m_style = v;
    if (v == tbsSeparator || v == tbsDivider)
        SetWidth(8);
    requestParentRealign();
    Invalidate();
}

void TToolButton::SetDown(bool v)
{
    if (v == m_down)
        return;
    m_down = v;
    if (v && m_grouped && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto *other = qobject_cast<TToolButton *>(Parent()->Controls(i));
            if (other && other != this && other->m_grouped && other->m_style == tbsCheck)
                other->m_down = false, other->Invalidate();
        }
    }
    Invalidate();
}

TPopupMenu *TToolButton::DropdownMenu() const
{
    return m_dropdownMenu.data();
}

void TToolButton::SetDropdownMenu(TPopupMenu *menu)
{
    m_dropdownMenu = menu;
}

void TToolButton::Click()
{
    if (!Enabled() || m_style == tbsSeparator || m_style == tbsDivider)
        return;
    if (m_style == tbsCheck)
        SetDown(m_grouped ? true : !m_down);
    if (!OnClick && CheckMenuDropdown())
        return;
    TGraphicControl::Click();
}

bool TToolButton::CheckMenuDropdown()
{
    if (!Enabled() || !m_dropdownMenu)
        return false;
    const TPoint p = ClientToScreen(Point(0, Height()));
    m_dropdownMenu->Popup(p.X, p.Y);
    return true;
}

bool TToolButton::OnArrow(int x, int y) const
{
    return m_style == tbsDropDown && x >= Width() - DropDownArrowWidth && x < Width() && y >= 0
        && y < Height();
}

bool TToolButton::WidgetEvent(QEvent *event)
{
    // The arrow opens its menu as the button goes down, and the release that follows clicks
    // nothing; an arrow without a menu is part of the face. A quick second press on the arrow
    // comes as a double click and opens the menu again.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = me->position().toPoint();
        if (me->button() == Qt::LeftButton && Enabled() && m_dropdownMenu
            && OnArrow(p.x(), p.y())) {
            CheckMenuDropdown();
            return true;
        }
    }
    return TGraphicControl::WidgetEvent(event);
}

void TToolButton::TextChanged()
{
    requestParentRealign();
    Invalidate();
}

void TToolButton::Paint()
{
    QPainter *p = Canvas()->ActivePainter();
    if (!p)
        return;
    const QRect r(0, 0, Width(), Height());
    if (m_style == tbsSeparator || m_style == tbsDivider) {
        if (m_style == tbsDivider) {
            p->setPen(ColorToQColor(clBtnShadow));
            p->drawLine(r.center().x(), 2, r.center().x(), r.bottom() - 2);
        }
        return;
    }
    if (m_down) {
        p->fillRect(r, ColorToQColor(cl3DLight));
        p->setPen(ColorToQColor(clBtnShadow));
        p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    auto *bar = qobject_cast<TToolBar *>(Parent());
    // A drop-down button draws its face left of its arrow.
    const int faceWidth = m_style == tbsDropDown ? Width() - DropDownArrowWidth : Width();
    if (m_style == tbsDropDown) {
        const QColor ink = ColorToQColor(Enabled() ? clBtnText : clGrayText);
        p->setPen(ColorToQColor(clBtnShadow));
        p->drawLine(faceWidth, 4, faceWidth, r.bottom() - 4);
        const QPointF c(faceWidth + DropDownArrowWidth / 2.0, Height() / 2.0 + 1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(ink);
        p->drawPolygon(
            QPolygonF({ c + QPointF(-3.5, -2), c + QPointF(3.5, -2), c + QPointF(0, 2) }));
        p->restore();
    }
    TCustomImageList *images = bar ? bar->Images() : nullptr;
    if (bar && !Enabled() && bar->DisabledImages())
        images = bar->DisabledImages();
    int textTop = 0;
    if (images && m_imageIndex >= 0 && m_imageIndex < images->Count()) {
        const bool greyed = !Enabled() && !(bar && bar->DisabledImages());
        const int x = (faceWidth - images->Width()) / 2;
        const bool captions = bar && bar->ShowCaptions() && !Caption().isEmpty();
        const int y = captions ? 2 : (Height() - images->Height()) / 2;
        p->drawImage(QPoint(x, y), images->Image(m_imageIndex, !greyed));
        textTop = y + images->Height();
    }
    if (bar && bar->ShowCaptions() && !Caption().isEmpty()) {
        p->setFont(Font()->toQFont());
        p->setPen(ColorToQColor(Enabled() ? Font()->Color() : clGrayText));
        p->drawText(QRect(0, textTop, faceWidth, Height() - textTop), Qt::AlignCenter, Caption());
    }
}

// ---- TToolBar

TToolBar::TToolBar(TComponent *owner) : TCustomControl(owner, std::make_unique<PaintedWidget>())
{
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
    applyPalette();
}

void TToolBar::SetButtonWidth(int v)
{
    m_buttonWidth = v;
    Realign();
}

void TToolBar::SetButtonHeight(int v)
{
    m_buttonHeight = v;
    Realign();
}

void TToolBar::SetShowCaptions(bool v)
{
    m_showCaptions = v;
    Realign();
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Invalidate();
}

void TToolBar::SetImages(TCustomImageList *images)
{
    m_images = images;
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Invalidate();
}

void TToolBar::SetDisabledImages(TCustomImageList *images)
{
    m_disabledImages = images;
}

int TToolBar::ButtonCount() const
{
    int n = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (qobject_cast<TToolButton *>(Controls(i)))
            ++n;
    return n;
}

TToolButton *TToolBar::Buttons(int index) const
{
    std::vector<TToolButton *> buttons;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto *b = qobject_cast<TToolButton *>(Controls(i)))
            buttons.push_back(b);
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](TToolButton *a, TToolButton *b) { return a->Left() < b->Left(); });
    return index >= 0 && index < int(buttons.size()) ? buttons[index] : nullptr;
}

void TToolBar::AlignControls(TRect &rect)
{
    std::vector<TControl *> items;
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Visible() && Controls(i)->Align() == alNone)
            items.push_back(Controls(i));
    std::stable_sort(items.begin(), items.end(),
                     [](TControl *a, TControl *b) { return a->Left() < b->Left(); });
    int x = rect.Left;
    for (TControl *c : items) {
        int w = c->Width();
        int h = c->Height();
        if (auto *b = qobject_cast<TToolButton *>(c)) {
            const bool separator = b->Style() == tbsSeparator || b->Style() == tbsDivider;
            h = m_buttonHeight;
            if (!separator) {
                w = m_buttonWidth;
                if (m_showCaptions)
                    w = std::max(w, b->Canvas()->TextWidth(b->Caption()) + 8);
                if (b->Style() == tbsDropDown)
                    w += TToolButton::DropDownArrowWidth;
            }
        }
        c->SetBounds(x, rect.Top, w, h);
        x += w;
    }
    TWinControl::AlignControls(rect);
}

// ---- TStatusBar

void TStatusPanel::SetText(const QString &v)
{
    m_text = v;
    m_bar->Invalidate();
}

void TStatusPanel::SetWidth(int v)
{
    m_width = v;
    m_bar->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment v)
{
    m_alignment = v;
    m_bar->Invalidate();
}

void TStatusPanel::SetStyle(TStatusPanelStyle v)
{
    m_style = v;
    m_bar->Invalidate();
}

int TStatusPanel::Index() const
{
    const TStatusPanels *panels = m_bar->Panels();
    for (int i = 0; i < panels->Count(); ++i)
        if (panels->Items(i) == this)
            return i;
    return -1;
}

TStatusPanel *TStatusPanels::Add()
{
    m_panels.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(m_bar)));
    m_bar->Invalidate();
    return m_panels.back().get();
}

void TStatusPanels::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_panels.erase(m_panels.begin() + index);
    m_bar->Invalidate();
}

void TStatusPanels::Clear()
{
    m_panels.clear();
    m_bar->Invalidate();
}

TStatusBar::TStatusBar(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>())
    , m_panels(std::make_unique<TStatusPanels>(this))
{
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
    applyPalette();
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool v)
{
    m_simplePanel = v;
    Invalidate();
}

void TStatusBar::SetSimpleText(const QString &v)
{
    m_simpleText = v;
    Invalidate();
}

TRect TStatusBar::PanelRect(int index) const
{
    int x = 0;
    for (int i = 0; i < m_panels->Count(); ++i) {
        const bool last = i == m_panels->Count() - 1;
        const int w = last ? std::max(0, ClientWidth() - x) : m_panels->Items(i)->Width();
        if (i == index)
            return {x, 0, x + w, ClientHeight()};
        x += w;
    }
    return {};
}

void TStatusBar::Paint()
{
    TCanvas *c = Canvas();
    QPainter *p = c->ActivePainter();
    if (!p)
        return;
    p->setFont(Font()->toQFont());
    p->setPen(ColorToQColor(Font()->Color()));
    if (m_simplePanel) {
        p->drawText(
            QRect(2, 0, Width() - 4, Height()), Qt::AlignVCenter | Qt::AlignLeft, m_simpleText);
        return;
    }
    for (int i = 0; i < m_panels->Count(); ++i) {
        TStatusPanel *panel = m_panels->Items(i);
        const TRect r = PanelRect(i);
        if (panel->Style() == psOwnerDraw) {
            if (OnDrawPanel)
                OnDrawPanel(this, panel, r);
            continue;
        }
        int flags = Qt::AlignVCenter;
        flags |= panel->Alignment() == taCenter ? Qt::AlignHCenter
                : panel->Alignment() == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft;
        p->setPen(ColorToQColor(Font()->Color()));
        p->drawText(QRect(r.Left + 2, r.Top, r.Width() - 4, r.Height()), flags, panel->Text());
        p->setPen(ColorToQColor(clBtnShadow));
        p->drawLine(r.Right - 1, r.Top + 1, r.Right - 1, r.Bottom - 2);
    }
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent *owner)
    : TWinControl(owner, std::make_unique<QProgressBar>())
{
    bar()->setRange(0, 100);
    bar()->setValue(0);
    bar()->setTextVisible(false);
    SetBounds(0, 0, 150, 17);
}

QProgressBar *TProgressBar::bar() const
{
    return static_cast<QProgressBar *>(Widget());
}

int TProgressBar::Min() const
{
    return bar()->minimum();
}

void TProgressBar::SetMin(int v)
{
    bar()->setMinimum(v);
    SetPosition(m_position);
}

int TProgressBar::Max() const
{
    return bar()->maximum();
}

void TProgressBar::SetMax(int v)
{
    bar()->setMaximum(v);
    SetPosition(m_position);
}

void TProgressBar::SetPosition(int v)
{
    m_position = std::clamp(v, Min(), std::max(Min(), Max()));
    bar()->setValue(m_position);
}

void TProgressBar::StepIt()
{
    // Past the end it starts again from the minimum, as the original's bar does.
    int next = m_position + m_step;
    if (next > Max())
        next = Min() + (next - Max());
    SetPosition(next);
}
