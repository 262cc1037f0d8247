/*
 * Implements panels, pictures, splitters and a timer on top of the base controls. The visual ones
 * follow one pattern: a setter stores its value and asks for a repaint, or for a new layout where
 * sizes depend on it, and Paint later draws from the stored fields. The splitter turns a mouse
 * drag into a new size for the neighbour it finds by position. The timer draws nothing; its
 * setters restart or stop a runtime timer that calls OnTimer.
 */
#include "platform/vcl/extctrls.h"

#include "platform/rtl/hooks.h"

#include <QMouseEvent>
#include <QPainter>

// ---- TPanel

TPanel::TPanel(TComponent *owner) : TCustomControl(owner, std::make_unique<PaintedWidget>())
{
    SetBounds(0, 0, 185, 41);
    applyPalette();
}

// Bevels and border take room from the panel's inside, so the aligned children must be laid out
// again besides the repaint.
void TPanel::bevelChanged()
{
    Invalidate();
    Realign();
}

void TPanel::SetBevelOuter(TBevelCut v)
{
    m_bevelOuter = v;
    bevelChanged();
}

void TPanel::SetBevelInner(TBevelCut v)
{
    m_bevelInner = v;
    bevelChanged();
}

void TPanel::SetBevelWidth(int v)
{
    m_bevelWidth = std::max(1, v);
    bevelChanged();
}

void TPanel::SetBorderWidth(int v)
{
    m_borderWidth = std::max(0, v);
    bevelChanged();
}

void TPanel::SetShowCaption(bool v)
{
    m_showCaption = v;
    Invalidate();
}

// The area left for aligned children. It must shrink by as much as Paint draws, or children would
// cover the bevels. With a border of 2, an outer bevel 1 wide and no inner one, the inset is 3: a
// panel of 185 by 41 leaves 3, 3 to 182, 38. bvSpace counts as a bevel here too.
TRect TPanel::AlignRect() const
{
    int inset = m_borderWidth;
    if (m_bevelOuter != bvNone)
        inset += m_bevelWidth;
    if (m_bevelInner != bvNone)
        inset += m_bevelWidth;
    TRect r = ClientRect();
    return {r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset};
}

void TPanel::Paint()
{
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    // Draws one-pixel rings from the outside in and shrinks `r` after each, so the next step
    // starts inside the last. bvSpace takes the same room but paints nothing. The bottom and right
    // edges come second and therefore own the corners they share with the other two.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        const TColor topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        for (int i = 0; i < m_bevelWidth; ++i) {
            if (cut != bvSpace) {
                c->Brush()->SetColor(topLeft);
                c->FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1));
                c->FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom));
                c->Brush()->SetColor(bottomRight);
                c->FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
                c->FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
            }
            r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        }
    };
    // The order gives the nesting: outer bevel, border, inner bevel. The caption is then centred
    // in what is left of `r`.
    bevel(m_bevelOuter);
    r = Rect(r.Left + m_borderWidth, r.Top + m_borderWidth, r.Right - m_borderWidth,
        r.Bottom - m_borderWidth);
    bevel(m_bevelInner);
    if (m_showCaption && !Caption().isEmpty()) {
        QPainter *p = c->ActivePainter();
        p->setFont(Font()->toQFont());
        p->setPen(ColorToQColor(Font()->Color()));
        p->drawText(r.toQRect(), Qt::AlignCenter | Qt::TextSingleLine, Caption());
    }
}

TControlBar::TControlBar(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>())
{
    SetBounds(0, 0, 100, 50);
    applyPalette();
}

// ---- TImage

TImage::TImage(TComponent *owner)
    : TGraphicControl(owner, std::make_unique<PaintedWidget>())
    , m_picture(std::make_unique<TPicture>())
{
    // Catches changes made directly on the picture, which do not pass through a setter here. The
    // size is adjusted first, so the repaint is asked for at the new size.
    connect(m_picture.get(), &TPicture::Changed, this, [this] {
        AdjustSize();
        Invalidate();
    });
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::SetStretch(bool v)
{
    m_stretch = v;
    Invalidate();
}

void TImage::SetCenter(bool v)
{
    m_center = v;
    Invalidate();
}

void TImage::SetProportional(bool v)
{
    m_proportional = v;
    Invalidate();
}

void TImage::SetAutoSize(bool v)
{
    m_autoSize = v;
    AdjustSize();
}

void TImage::SetTransparent(bool v)
{
    m_transparent = v;
    Invalidate();
}

bool TImage::CanAutoSize(int &width, int &height)
{
    // Without a picture the size is left alone, so an auto-sized image does not collapse to
    // nothing when its picture is cleared.
    if (!m_autoSize || !m_picture->Graphic() || m_picture->Graphic()->Empty())
        return false;
    width = m_picture->Width();
    height = m_picture->Height();
    return true;
}

void TImage::Paint()
{
    const TGraphic *g = m_picture->Graphic();
    if (!g || g->Empty())
        return;
    int w = g->Width();
    int h = g->Height();
    // Proportional alone shrinks a picture that is too large but does not enlarge a small one;
    // together with stretch it does both. A 200 by 100 picture in a 100 by 100 control gets the
    // scale min(0.5, 1.0) and is drawn 100 by 50. Stretch alone fills the control and distorts.
    if (m_stretch || (m_proportional && (w > Width() || h > Height()))) {
        if (m_proportional && w > 0 && h > 0) {
            const double scale = std::min(double(Width()) / w, double(Height()) / h);
            w = int(w * scale);
            h = int(h * scale);
        } else {
            w = Width();
            h = Height();
        }
    }
    int x = 0;
    int y = 0;
    if (m_center) {
        // For a picture larger than the control this goes negative, which crops both sides alike:
        // 120 in 100 starts at -10.
        x = (Width() - w) / 2;
        y = (Height() - h) / 2;
    }
    Canvas()->StretchDraw(Rect(x, y, x + w, y + h), g);
}

// ---- TSplitter

TSplitter::TSplitter(TComponent *owner)
    : TGraphicControl(owner, std::make_unique<PaintedWidget>())
{
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

TControl *TSplitter::FindControl() const
{
    const TWinControl *p = Parent();
    if (!p || Align() == alNone || Align() == alClient)
        return nullptr;
    // The nearest control aligned to the same side, on the side the splitter was pushed from.
    TControl *best = nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl *c = p->Controls(i);
        if (c == this || c->Align() != Align() || !c->Visible())
            continue;
        bool before = false;
        switch (Align()) {
        // Edges that just touch count as before, which is the usual case, as aligned controls lie
        // side by side.
        case alLeft: before = c->Left() + c->Width() <= Left(); break;
        case alRight: before = c->Left() >= Left() + Width(); break;
        case alTop: before = c->Top() + c->Height() <= Top(); break;
        case alBottom: before = c->Top() >= Top() + Height(); break;
        default: break;
        }
        if (!before)
            continue;
        // Not negative here, since controls on the wrong side were skipped above. At equal
        // distance the control found first is kept.
        auto distance = [this](const TControl *x) {
            switch (Align()) {
            case alLeft: return Left() - (x->Left() + x->Width());
            case alRight: return x->Left() - (Left() + Width());
            case alTop: return Top() - (x->Top() + x->Height());
            default: return x->Top() - (Top() + Height());
            }
        };
        if (!best || distance(c) < distance(best))
            best = c;
    }
    return best;
}

// Resizes the neighbour, not the splitter. At the right and bottom the neighbour lies beyond the
// splitter, so its size changes against the movement: 200 wide and a delta of -30 gives 230.
// m_minSize is the lower limit, and OnMoved is called even where that limit kept the size
// unchanged.
void TSplitter::MoveBy(int delta)
{
    TControl *c = FindControl();
    if (!c || delta == 0)
        return;
    switch (Align()) {
    case alLeft:
        c->SetWidth(std::max(m_minSize, c->Width() + delta));
        break;
    case alRight:
        c->SetWidth(std::max(m_minSize, c->Width() - delta));
        break;
    case alTop:
        c->SetHeight(std::max(m_minSize, c->Height() + delta));
        break;
    case alBottom:
        c->SetHeight(std::max(m_minSize, c->Height() - delta));
        break;
    default: return;
    }
    if (OnMoved)
        OnMoved(this);
}

bool TSplitter::WidgetEvent(QEvent *event)
{
    const bool vertical = Align() == alLeft || Align() == alRight;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Screen coordinates, along the axis the splitter moves on. Nothing is resized during the
        // drag; the release applies the whole distance at once.
        m_dragStart = vertical ? int(me->globalPosition().x()) : int(me->globalPosition().y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragStart < 0)
            break;
        auto *me = static_cast<QMouseEvent *>(event);
        const int now = vertical ? int(me->globalPosition().x()) : int(me->globalPosition().y());
        MoveBy(now - m_dragStart);
        m_dragStart = -1;
        break;
    }
    default:
        break;
    }
    return TGraphicControl::WidgetEvent(event);
}

void TSplitter::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// ---- TTimer

TTimer::TTimer(TComponent *owner) : TComponent(owner)
{
    // Starts the timer straight away if the fields' initial values call for it.
    update();
}

TTimer::~TTimer()
{
    // The callback holds a bare `this`, so the timer must be stopped before the object is gone.
    if (m_timer)
        rtl::timers::stop(m_timer);
}

void TTimer::SetEnabled(bool v)
{
    // Setting the same value again must not reach update(), which would begin the current period
    // anew.
    if (v == m_enabled)
        return;
    m_enabled = v;
    update();
}

void TTimer::SetInterval(int v)
{
    if (v == m_interval)
        return;
    m_interval = v;
    update();
}

void TTimer::update()
{
    // A running timer is stopped first, so there is at most one per object; 0 in m_timer means
    // none. A new interval thus counts from now, and one of zero or less leaves the timer stopped
    // even while enabled.
    if (m_timer) {
        rtl::timers::stop(m_timer);
        m_timer = 0;
    }
    if (!m_enabled || m_interval <= 0)
        return;
    m_timer = rtl::timers::start(m_interval, [this] {
        // OnTimer is looked at on each tick, so a handler may be set, changed or removed while the
        // timer runs.
        if (OnTimer)
            OnTimer(this);
    });
}
