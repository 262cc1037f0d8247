/*
 * Wraps Qt widgets in a VCL-style control tree, where each control keeps its own bounds, font,
 * colour and visibility and pushes them to the widget it owns. Qt events come back through
 * eventFilter() to WidgetEvent(), which calls the On... handlers before the widget acts; messages
 * take another path, from Perform() through WindowProc to WndProc(). A TWinControl holds child
 * controls, lays them out in Realign() and passes font and colour changes down to them. A change
 * to a child's alignment, size or visibility asks the parent to lay out again, and flags stop
 * these calls from feeding back into themselves.
 */
#include "platform/vcl/controls.h"
#include "platform/vcl/input.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/thread_checks.h"
#include "platform/vcl/menus.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using vcl::buttonOf;
using vcl::shiftOf;

// Qt leaves the button just released out of buttons(), so a mouse-up handler finds that button in
// its button argument and not in this set.
TShiftState vcl::shiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    TShiftState s;
    if (mods & Qt::ShiftModifier)
        s << ssShift;
    if (mods & Qt::AltModifier)
        s << ssAlt;
    if (mods & Qt::ControlModifier)
        s << ssCtrl;
    if (buttons & Qt::LeftButton)
        s << ssLeft;
    if (buttons & Qt::RightButton)
        s << ssRight;
    if (buttons & Qt::MiddleButton)
        s << ssMiddle;
    return s;
}

// Anything other than right or middle counts as left, extra side buttons included.
TMouseButton vcl::buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

Qt::CursorShape CursorShape(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// ---- TMargins, TSizeConstraints

void TMargins::set(int &field, int v)
{
    // An unchanged value emits nothing, which spares the parent a layout pass.
    if (field == v)
        return;
    field = v;
    emit Changed();
}

void TMargins::SetBounds(int left, int top, int right, int bottom)
{
    // The four fields are stored before the one signal, so listeners see a complete set and the
    // parent lays out once, not four times. Unlike set(), this emits even when nothing differs.
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    emit Changed();
}

void TMargins::Assign(const TMargins *s)
{
    // A null source or the object itself leaves the margins as they are and emits nothing.
    if (s && s != this)
        SetBounds(s->m_left, s->m_top, s->m_right, s->m_bottom);
}

void TSizeConstraints::set(int &field, int v)
{
    if (field == v)
        return;
    // Negative limits are stored as 0, which Constrain() reads as no limit.
    field = std::max(0, v);
    emit Changed();
}

// The maximum is applied before the minimum, so the minimum wins when they conflict: with a
// maximum of 50 and a minimum of 80, a width of 100 becomes 50 and then 80.
void TSizeConstraints::Constrain(int &width, int &height) const
{
    if (m_maxWidth > 0 && width > m_maxWidth)
        width = m_maxWidth;
    if (m_minWidth > 0 && width < m_minWidth)
        width = m_minWidth;
    if (m_maxHeight > 0 && height > m_maxHeight)
        height = m_maxHeight;
    if (m_minHeight > 0 && height < m_minHeight)
        height = m_minHeight;
}

// ---- PaintedWidget

void PaintedWidget::paintEvent(QPaintEvent *event)
{
    // The callback draws over whatever the base class painted. The painter lives only until this
    // method returns, so the callback must not keep a reference to it.
    QWidget::paintEvent(event);
    if (!paint)
        return;
    QPainter p(this);
    paint(p);
}

// ---- TControl

TControl::TControl(TComponent *owner, std::unique_ptr<QWidget> widget)
    : TComponent(owner)
    , m_widget(widget.release())
    , m_font(std::make_unique<TFont>())
    , m_margins(std::make_unique<TMargins>())
    , m_constraints(std::make_unique<TSizeConstraints>())
{
    rtl::assertUiThread(this, "TControl: creating");
    // Perform() calls this field and not WndProc() directly, so code that replaces WindowProc can
    // intercept a message and still pass it on to the earlier handler.
    WindowProc = [this](TMessage &m) { WndProc(m); };
    // From here on the widget's events pass through eventFilter() before the widget sees them.
    m_widget->installEventFilter(this);
    // Not on screen until it has a parent.
    m_widget->hide();
    connect(m_font.get(), &TFont::Changed, this, &TControl::onFontChanged);
    // Margins take part in the layout only while AlignWithMargins is set, so otherwise a change
    // needs no new pass.
    connect(m_margins.get(), &TMargins::Changed, this, [this] {
        if (m_alignWithMargins)
            requestParentRealign();
    });
    // Asking for the current bounds again pushes them through the new limits. If they already fit,
    // SetBounds() returns early.
    connect(m_constraints.get(), &TSizeConstraints::Changed, this,
        [this] { SetBounds(m_left, m_top, m_width, m_height); });
    m_widget->setFont(m_font->toQFont());
}

TControl::~TControl()
{
    // Set first, so that events and realign requests raised during the teardown are ignored. A
    // parent that is itself being destroyed has already cleared m_parent, and then removeControl()
    // is not called.
    m_destroying = true;
    if (m_parent)
        m_parent->removeControl(this);
    m_parent = nullptr;
    delete m_widget.data();
}

void TControl::SetParent(TWinControl *parent)
{
    rtl::assertUiThread(this, "TControl::SetParent");
    if (parent == m_parent)
        return;
    if (parent == this)
        throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    // The old parent drops the control from its list before the new one takes it, so the control
    // is never in two layouts.
    if (m_parent)
        m_parent->removeControl(this);
    m_parent = parent;
    if (!m_widget)
        return;
    if (m_parent) {
        // The widget goes into the parent's client widget, which makes the control's coordinates
        // relative to that area.
        m_widget->setParent(m_parent->ClientWidget());
        m_parent->insertControl(this);
        if (m_parentFont)
            parentFontChanged();
        if (m_parentColor)
            parentColorChanged();
        // Qt moves a reparented widget to the origin of its new parent, so the stored bounds are
        // applied again.
        applyGeometry();
    } else {
        m_widget->setParent(nullptr);
    }
    // QWidget::setParent() also hides the widget, so without this call a visible control would
    // stay hidden after the move.
    applyVisibility();
    requestParentRealign();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    rtl::assertUiThread(this, "TControl::SetBounds");
    // Limits are applied before the comparison below, so it tests what would really be stored.
    // With a maximum width of 100 and a current width of 100, a request for 150 changes nothing
    // and raises no event.
    m_constraints->Constrain(width, height);
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    const bool sized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyGeometry();
    // An unaligned control takes no space from its siblings. For an aligned one placed by the
    // parent's own pass, this call only marks that pass to run again.
    if (m_align != alNone)
        requestParentRealign();
    if (sized && !m_destroying)
        Resize();
}

void TControl::applyGeometry()
{
    if (!m_widget)
        return;
    // setGeometry() can deliver Move and Resize events before it returns. The flag keeps
    // WidgetEvent() from treating them as a change from outside.
    m_applyingGeometry = true;
    m_widget->setGeometry(m_left, m_top, m_width, m_height);
    m_applyingGeometry = false;
}

int TControl::ClientWidth() const
{
    return m_width;
}

int TControl::ClientHeight() const
{
    return m_height;
}

void TControl::SetClientWidth(int v)
{
    // The difference between outer and client width is kept: at a width of 200 with a client width
    // of 190, asking for 100 gives SetWidth(110). Where the two are equal, this simply sets the
    // width.
    SetWidth(v + m_width - ClientWidth());
}

void TControl::SetClientHeight(int v)
{
    SetHeight(v + m_height - ClientHeight());
}

TPoint TControl::ClientToScreen(const TPoint &p) const
{
    // Without a widget there is no screen position to map from, so the point comes back unchanged.
    if (!m_widget)
        return p;
    const QPoint g = m_widget->mapToGlobal(p.toQPoint());
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(const TPoint &p) const
{
    if (!m_widget)
        return p;
    const QPoint c = m_widget->mapFromGlobal(p.toQPoint());
    return {c.x(), c.y()};
}

void TControl::SetVisible(bool v)
{
    rtl::assertUiThread(this, "TControl::SetVisible");
    if (v == m_visible)
        return;
    // The wish is kept even while there is no parent, and SetParent() applies it later. The parent
    // lays out again because hidden controls take no space.
    m_visible = v;
    applyVisibility();
    requestParentRealign();
}

void TControl::applyVisibility()
{
    if (!m_widget)
        return;
    // A parentless widget would open as a window of its own if shown, so it stays hidden whatever
    // m_visible says.
    if (m_parent)
        m_widget->setVisible(m_visible);
    else
        m_widget->hide();
}

bool TControl::Showing() const
{
    // This is the real state on screen, which also depends on the ancestors' widgets, whereas
    // m_visible holds only the control's own setting.
    return m_widget && m_widget->isVisible();
}

void TControl::SetEnabled(bool v)
{
    rtl::assertUiThread(this, "TControl::SetEnabled");
    if (v == m_enabled)
        return;
    m_enabled = v;
    EnabledChanged();
}

void TControl::EnabledChanged()
{
    // Qt disables the child widgets along with this one, but the m_enabled of child controls stays
    // as it was. That is why CanFocus() has to check the parents too.
    if (m_widget)
        m_widget->setEnabled(m_enabled);
}

void TControl::SetText(const QString &v)
{
    rtl::assertUiThread(this, "TControl::SetText");
    if (v == m_text)
        return;
    m_text = v;
    TextChanged();
    // The window handle is created on demand, so there may be none to update yet; Handle() gives a
    // new one the current caption.
    if (auto *wc = qobject_cast<TWinControl *>(this); wc && wc->m_handle)
        win::SetWindowCaption(wc->m_handle, m_text);
    // The natural size may depend on the text, so it is worked out after the widget has the new
    // one.
    AdjustSize();
}

void TControl::TextChanged()
{
    if (m_widget)
        m_widget->setWindowTitle(m_text);
}

void TControl::SetHint(const QString &v)
{
    m_hint = v;
    if (m_widget)
        m_widget->setToolTip(m_hint);
}

void TControl::SetShowHint(bool v)
{
    // An explicit setting ends the inheritance, so HintShown() stops climbing at this control.
    m_showHint = v;
    m_parentShowHint = false;
}

bool TControl::HintShown() const
{
    // Climbs while each control defers to its parent. The first one with its own setting decides,
    // or the topmost control if they all defer.
    const TControl *c = this;
    while (c->m_parentShowHint && c->m_parent)
        c = c->m_parent;
    return c->m_showHint;
}

void TControl::onFontChanged()
{
    // A font changed directly stops following the parent, while one copied in by
    // parentFontChanged() keeps following it.
    if (!m_settingParentFont)
        m_parentFont = false;
    FontChanged();
    AdjustSize();
}

void TControl::FontChanged()
{
    if (!m_widget)
        return;
    m_widget->setFont(m_font->toQFont());
    // The font's colour is not part of the QFont; it reaches the widget through the palette.
    applyPalette();
}

void TControl::SetParentFont(bool v)
{
    m_parentFont = v;
    if (v)
        parentFontChanged();
}

void TControl::parentFontChanged()
{
    if (!m_parentFont || !m_parent)
        return;
    // Raised around the copy so that onFontChanged() does not take the inherited font for the
    // control's own and clear m_parentFont.
    m_settingParentFont = true;
    m_font->Assign(m_parent->Font());
    m_settingParentFont = false;
}

void TControl::SetColor(TColor v)
{
    rtl::assertUiThread(this, "TControl::SetColor");
    // Cleared before the comparison, so choosing the colour the control already shows still
    // detaches it from the parent.
    m_parentColor = false;
    if (v == m_color)
        return;
    m_color = v;
    ColorChanged();
}

void TControl::SetParentColor(bool v)
{
    m_parentColor = v;
    // When inheritance is switched off the colour value stays, but whether the background is
    // filled can depend on this flag, so the palette is applied again.
    if (v)
        parentColorChanged();
    else
        ColorChanged();
}

void TControl::parentColorChanged()
{
    if (!m_parentColor || !m_parent)
        return;
    // The parent's colour is copied, not looked up later, so a parent must call this again on its
    // children whenever its own colour changes.
    m_color = m_parent->Color();
    ColorChanged();
}

void TControl::ColorChanged()
{
    applyPalette();
}

void TControl::applyPalette()
{
    if (!m_widget)
        return;
    // Starts from the widget's present palette, so roles not set below keep their values.
    QPalette pal = m_widget->palette();
    const QColor bg = ColorToQColor(m_color);
    const QColor fg = ColorToQColor(m_font->Color());
    pal.setColor(QPalette::Window, bg);
    // A disabled text area keeps the system's face, so a field that takes no input looks it.
    if (ColorsTextArea()) {
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
            pal.setColor(group, QPalette::Base, bg);
        pal.setColor(QPalette::Disabled, QPalette::Base, ColorToQColor(clBtnFace));
    }
    // The font's colour is the text of a control at work; a disabled one keeps the system's
    // grey, so a button that does nothing looks it.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        pal.setColor(group, QPalette::WindowText, fg);
        pal.setColor(group, QPalette::Text, fg);
        pal.setColor(group, QPalette::ButtonText, fg);
    }
    m_widget->setPalette(pal);
    // Without the fill, what lies behind the widget shows through.
    m_widget->setAutoFillBackground(PaintsBackground());
    m_widget->update();
}

void TControl::SetAlign(TAlign v)
{
    rtl::assertUiThread(this, "TControl::SetAlign");
    if (v == m_align)
        return;
    m_align = v;
    requestParentRealign();
}

void TControl::SetAlignWithMargins(bool v)
{
    if (v == m_alignWithMargins)
        return;
    m_alignWithMargins = v;
    requestParentRealign();
}

void TControl::requestParentRealign()
{
    // A dying control must not start a layout; its parent does that from removeControl() if
    // needed.
    if (m_parent && !m_destroying)
        m_parent->Realign();
}

void TControl::SetCursor(TCursor v)
{
    m_cursor = v;
    if (!m_widget)
        return;
    // Unsetting lets the widget take its parent's cursor again, whereas setting an arrow would
    // override it.
    if (v == crDefault)
        m_widget->unsetCursor();
    else
        m_widget->setCursor(CursorShape(v));
}

TPopupMenu *TControl::PopupMenu() const
{
    return m_popupMenu.data();
}

void TControl::SetPopupMenu(TPopupMenu *menu)
{
    m_popupMenu = menu;
}

void TControl::Invalidate()
{
    rtl::assertUiThread(this, "TControl::Invalidate");
    if (m_widget)
        m_widget->update();
}

void TControl::Update()
{
    // Repaints at once, whereas Invalidate() only schedules a paint, which Qt can merge with
    // others.
    if (m_widget)
        m_widget->repaint();
}

void TControl::BringToFront()
{
    // Only the stacking of the widgets changes. The order of the parent's control list, and so the
    // layout, stays the same.
    if (m_widget)
        m_widget->raise();
}

void TControl::SendToBack()
{
    if (m_widget)
        m_widget->lower();
}

intptr_t TControl::Perform(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    // The message is handled before this returns. Result starts at 0, which is what the caller
    // gets when no handler sets it.
    TMessage m{msg, wParam, lParam, 0};
    if (WindowProc)
        WindowProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage &message)
{
    Q_UNUSED(message);
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

bool TControl::CanAutoSize(int &width, int &height)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    // False means keep the current size. An override that returns true leaves the wanted size in
    // the two references.
    return false;
}

void TControl::AdjustSize()
{
    // The current size is the starting value, so an override may change one dimension and leave
    // the other.
    int w = m_width;
    int h = m_height;
    if (CanAutoSize(w, h))
        SetBounds(m_left, m_top, w, h);
}

namespace {

// The key as a menu shortcut: its virtual-key code with the modifiers held.
TShortCut shortCutOf(const QKeyEvent *key)
{
    const uint16_t vk = vcl::VirtualKeyOf(key->key(), key->text());
    // The key code has to fit in one byte, with the modifier flags added to it. A key without such
    // a code gives 0.
    if (!vk || vk > 0xFF)
        return 0;
    TShortCut shortCut = vk;
    if (key->modifiers() & Qt::ShiftModifier)
        shortCut |= scShift;
    if (key->modifiers() & Qt::ControlModifier)
        shortCut |= scCtrl;
    if (key->modifiers() & Qt::AltModifier)
        shortCut |= scAlt;
    return shortCut;
}

} // namespace

bool TControl::eventFilter(QObject *watched, QEvent *event)
{
    // Once destruction has begun, no handler may run on the half-destroyed control. Elsewhere,
    // returning true keeps the event from the widget.
    if (watched != m_widget || m_destroying)
        return false;
    // A key the focused control leaves unused reaches its parents in turn, so the pop-up menus
    // of the control and the controls around it answer their shortcuts before any key handler;
    // an editor that takes the key (Del in a text) keeps it.
    if (event->type() == QEvent::KeyPress && m_popupMenu && m_enabled
        && m_popupMenu->IsShortCut(shortCutOf(static_cast<QKeyEvent *>(event))))
        return true;
    return WidgetEvent(event);
}

bool TControl::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Swallowing the event stops Qt from showing the tooltip text, which SetHint() stores in
        // the widget whether hints are on or off.
        if (!HintShown())
            return true;
        break;
    case QEvent::Enter:
        if (OnMouseEnter)
            OnMouseEnter(this);
        break;
    case QEvent::Leave:
        if (OnMouseLeave)
            OnMouseLeave(this);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt gives a second press within the double-click time as a double click alone. It is a
        // press all the same, so the release after it clicks as any other does.
        auto *me = static_cast<QMouseEvent *>(event);
        const bool twice = event->type() == QEvent::MouseButtonDblClick;
        if (me->button() == Qt::LeftButton)
            m_mousePressed = true;
        // The double-click handler may delete this control, for example by closing its form. The
        // guarded pointer then turns null, and no member may be touched any more.
        const QPointer<TControl> alive(this);
        if (twice && OnDblClick)
            OnDblClick(this);
        if (!alive)
            return true;
        if (OnMouseDown) {
            const QPoint p = me->position().toPoint();
            TShiftState shift = shiftOf(me->modifiers(), me->buttons());
            if (twice)
                shift << ssDouble;
            OnMouseDown(this, buttonOf(me->button()), shift, p.x(), p.y());
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = me->position().toPoint();
        // Worked out before the flag is cleared and before OnMouseUp runs. Dragging off the
        // control cancels the click: on a widget 80 pixels wide, a release at x = 80 is already
        // outside, since its rectangle covers 0 to 79.
        const bool click
            = me->button() == Qt::LeftButton && m_mousePressed && m_widget->rect().contains(p);
        if (me->button() == Qt::LeftButton)
            m_mousePressed = false;
        if (OnMouseUp)
            OnMouseUp(this, buttonOf(me->button()), shiftOf(me->modifiers(), me->buttons()),
                      p.x(), p.y());
        // Click() follows OnMouseUp, and only for controls that take their clicks from the mouse
        // events.
        if (click && ClicksOnMouseUp() && m_enabled)
            Click();
        break;
    }
    case QEvent::ContextMenu:
        if (m_popupMenu) {
            auto *ce = static_cast<QContextMenuEvent *>(event);
            // Set before the menu opens, so that its handlers can tell which control it was opened
            // for.
            m_popupMenu->SetPopupComponent(this);
            m_popupMenu->Popup(ce->globalPos().x(), ce->globalPos().y());
            // The event ends here, so a parent's menu does not open as well. Without a menu it
            // goes on, and Qt may offer it to the parent widget.
            return true;
        }
        break;
    case QEvent::Resize:
    case QEvent::Move:
        // Moved or sized from outside (the user, a window manager, a Qt container).
        if (!m_applyingGeometry && m_widget && m_widget->parentWidget()) {
            const QRect g = m_widget->geometry();
            // Qt can deliver the events of a hidden widget's move or resize later, when
            // m_applyingGeometry is down again. They then match the stored bounds and are dropped
            // here.
            if (g != QRect(m_left, m_top, m_width, m_height)) {
                const bool sized = g.width() != m_width || g.height() != m_height;
                m_left = g.x();
                m_top = g.y();
                m_width = g.width();
                m_height = g.height();
                if (sized)
                    Resize();
            }
        }
        break;
    default:
        break;
    }
    return false;
}

// ---- TWinControl

TWinControl::TWinControl(TComponent *owner, std::unique_ptr<QWidget> widget)
    : TControl(owner, std::move(widget))
{
}

TWinControl::~TWinControl()
{
    // Blocks Realign() while the children are being removed.
    m_destroying = true;
    if (m_handle)
        win::ReleaseWindowHandle(m_handle);
    m_handle = nullptr;
    // Child controls go with their parent, before its widget does, so that Qt never
    // deletes a widget a control still holds.
    while (!m_controls.empty()) {
        // The child is unlinked on both sides before it is freed, so its destructor does not call
        // removeControl() on this half-destroyed parent.
        TControl *child = m_controls.back();
        m_controls.pop_back();
        child->m_parent = nullptr;
        vcl::Free(child);
    }
}

void TWinControl::insertControl(TControl *control)
{
    // A control is listed once even if inserted twice. List order matters, as it breaks ties in
    // AlignControls().
    if (std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end())
        m_controls.push_back(control);
}

void TWinControl::removeControl(TControl *control)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end())
        return;
    // Erased before the realign, so the new layout already gives its space to the others.
    m_controls.erase(it);
    if (control->Align() != alNone)
        Realign();
}

bool TWinControl::ContainsControl(const TControl *control) const
{
    // A control counts as containing itself, and a null argument gives false.
    for (const TControl *c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

TControl *TWinControl::FindChildControl(const QString &name) const
{
    // Searches direct children only, ignoring case; the first match wins and no match gives null.
    for (TControl *c : m_controls)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

TRect TWinControl::AlignRect() const
{
    return ClientRect();
}

void TWinControl::EnableAlign()
{
    // Calls nest: after two disables, only the second enable lays out. A surplus enable at zero
    // does nothing.
    if (m_alignDisabled > 0 && --m_alignDisabled == 0)
        Realign();
}

void TWinControl::Realign()
{
    if (m_alignDisabled || m_destroying)
        return;
    // A control shown, hidden or resized while the pass places it (its resize handler may do
    // so) changes what the pass already shared out: the pass runs again once it is over.
    if (m_aligning) {
        m_realignAgain = true;
        return;
    }
    m_aligning = true;
    // Placing a control at new bounds itself asks for another pass, so a layout that moves
    // something normally needs a second pass to find nothing left to change. The limit of four
    // stops resize handlers that keep changing sizes from looping forever.
    for (int pass = 0; pass < 4; ++pass) {
        m_realignAgain = false;
        TRect r = AlignRect();
        AlignControls(r);
        if (!m_realignAgain)
            break;
    }
    m_realignAgain = false;
    m_aligning = false;
}

// Each placed control cuts its strip off r, so the order decides who gets the corners: top and
// bottom take the full width, left and right the height that remains, and client the rest. In a
// 400 by 300 area with a top of 30, a bottom of 20 and a left of 100, the client control gets 300
// by 250 at (100, 30).
void TWinControl::AlignControls(TRect &r)
{
    auto place = [](TControl *c, int l, int t, int w, int h) {
        c->SetBounds(l, t, w, h);
    };
    auto collect = [this](TAlign a) {
        // A separate list is built because placing a control can run handlers that change
        // m_controls, which would invalidate a loop over it.
        std::vector<TControl *> list;
        for (TControl *c : m_controls)
            if (c->Align() == a && c->Visible())
                list.push_back(c);
        return list;
    };
    auto marginsOf = [](const TControl *c) {
        if (!c->AlignWithMargins())
            return TRect();
        const TMargins *m = c->Margins();
        // The rectangle only carries four distances here; it is not an area.
        return TRect(m->Left(), m->Top(), m->Right(), m->Bottom());
    };

    // Among controls with the same alignment the one nearer the edge comes first.
    auto tops = collect(alTop);
    // A stable sort keeps controls with equal positions in list order, so repeated passes do not
    // swap them.
    std::stable_sort(tops.begin(), tops.end(),
                     [](TControl *a, TControl *b) { return a->Top() < b->Top(); });
    for (TControl *c : tops) {
        const TRect m = marginsOf(c);
        // If the area is too small the width comes out negative, and SetBounds() turns it into 0.
        place(c, r.Left + m.Left, r.Top + m.Top, r.Width() - m.Left - m.Right, c->Height());
        // The height is read again after placing, because constraints may have changed it. With
        // r.Top at 0, a height of 30 and margins of 3, the control sits at 3 and the next strip
        // starts at 36.
        r.Top += c->Height() + m.Top + m.Bottom;
    }
    auto bottoms = collect(alBottom);
    // Sorted by lower edge, the lowest first, since this loop works upwards from the bottom.
    std::stable_sort(bottoms.begin(), bottoms.end(), [](TControl *a, TControl *b) {
        return a->Top() + a->Height() > b->Top() + b->Height();
    });
    for (TControl *c : bottoms) {
        const TRect m = marginsOf(c);
        // With r.Bottom at 300, a height of 20 and margins of 3, the top lands at 277 and r.Bottom
        // then drops to 274.
        place(c, r.Left + m.Left, r.Bottom - m.Bottom - c->Height(),
              r.Width() - m.Left - m.Right, c->Height());
        r.Bottom -= c->Height() + m.Top + m.Bottom;
    }
    auto lefts = collect(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(),
                     [](TControl *a, TControl *b) { return a->Left() < b->Left(); });
    for (TControl *c : lefts) {
        const TRect m = marginsOf(c);
        place(c, r.Left + m.Left, r.Top + m.Top, c->Width(), r.Height() - m.Top - m.Bottom);
        r.Left += c->Width() + m.Left + m.Right;
    }
    auto rights = collect(alRight);
    // Compared by right edge, the furthest right first, as this loop works inwards from that side.
    std::stable_sort(rights.begin(), rights.end(), [](TControl *a, TControl *b) {
        return a->Left() + a->Width() > b->Left() + b->Width();
    });
    for (TControl *c : rights) {
        const TRect m = marginsOf(c);
        place(c, r.Right - m.Right - c->Width(), r.Top + m.Top, c->Width(),
              r.Height() - m.Top - m.Bottom);
        r.Right -= c->Width() + m.Left + m.Right;
    }
    // r is not reduced here, so several client controls get the same rectangle and lie on top of
    // each other.
    for (TControl *c : collect(alClient)) {
        const TRect m = marginsOf(c);
        place(c, r.Left + m.Left, r.Top + m.Top, r.Width() - m.Left - m.Right,
              r.Height() - m.Top - m.Bottom);
    }
}

void TWinControl::Resize()
{
    // Children are laid out first, so an OnResize handler normally finds them at their new places.
    Realign();
    TControl::Resize();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Children that do not follow the parent's font ignore the call. Those that do pass the change
    // on to their own children in the same way.
    for (TControl *c : m_controls)
        c->parentFontChanged();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl *c : m_controls)
        c->parentColorChanged();
}

bool TWinControl::PaintsBackground() const
{
    // A control that takes its colour or background from the parent is left unfilled, so the
    // parent shows through.
    return !ParentColor() && !m_parentBackground;
}

void TWinControl::SetParentBackground(bool v)
{
    if (v == m_parentBackground)
        return;
    m_parentBackground = v;
    applyPalette();
}

bool TWinControl::Focused() const
{
    return Widget() && Widget()->hasFocus();
}

bool TWinControl::CanFocus() const
{
    // One hidden or disabled ancestor is enough to rule out focus.
    for (const TControl *c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation(
                QStringLiteral("Cannot focus a disabled or invisible window"));
    if (Widget()) {
        // Qt gives keyboard input to the focus widget of the active window, so the window is
        // activated as well.
        Widget()->activateWindow();
        Widget()->setFocus(Qt::OtherFocusReason);
    }
}

void TWinControl::SetTabStop(bool v)
{
    m_tabStop = v;
    // Without a tab stop the Tab key skips the control, but a click still focuses it.
    if (Widget())
        Widget()->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

HWND TWinControl::Handle()
{
    if (!m_handle) {
        // Created on first use. The callback holds this control's pointer, so the destructor has
        // to release the handle. Messages sent to the handle take the same path as a direct
        // Perform().
        m_handle = win::CreateWindowHandle(
            ClassName(), [this](HWND, UINT msg, WPARAM w, LPARAM l) { return Perform(msg, w, l); });
        win::SetWindowObject(m_handle, this);
        win::SetWindowCaption(m_handle, Caption());
    }
    return m_handle;
}

// Virtual-key codes as the original's key events carry them, whatever the platform's own
// native codes are.
uint16_t vcl::VirtualKeyOf(int key, const QString &text)
{
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own; here it is plain Tab, and the Shift shows up in
    // the modifiers.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    // Both sets of function keys run in sequence, so the offset carries over: F5 is VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return uint16_t(VK_F1 + (key - Qt::Key_F1));
    // For digits and letters Qt's key values equal the virtual-key codes, both being the ASCII
    // code of the digit or capital letter.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return uint16_t(key);
    // Falls back on the typed character when the key value itself is not recognised: a typed "a"
    // gives the code of "A". Punctuation and characters outside Latin-1 end up as 0, meaning no
    // code.
    if (text.size() == 1 && text.at(0).toLatin1() != 0) {
        const QChar c = text.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return uint16_t(c.unicode());
    }
    return 0;
}

// Turns a virtual-key code into what a Qt key event needs. For an unknown code it returns false
// with text empty, keypad false and qtKey untouched.
bool vcl::QtKeyOf(uint16_t vk, int &qtKey, QString &text, bool &keypad)
{
    keypad = false;
    text.clear();
    if (vk >= 0x30 && vk <= 0x39) {
        qtKey = Qt::Key_0 + (vk - 0x30);
        text = QChar(vk);
        return true;
    }
    if (vk >= 0x41 && vk <= 0x5A) {
        qtKey = Qt::Key_A + (vk - 0x41);
        // No Shift state comes with the code, so a letter types in lower case: 0x41 gives
        // Qt::Key_A with "a".
        text = QChar(vk).toLower();
        return true;
    }
    // Keypad digits share Qt's key values with the main row, and only the keypad flag tells them
    // apart: 0x65 gives Qt::Key_5, "5" and keypad true.
    if (vk >= 0x60 && vk <= 0x69) {
        qtKey = Qt::Key_0 + (vk - 0x60);
        text = QChar(u'0' + (vk - 0x60));
        keypad = true;
        return true;
    }
    if (vk >= 0x70 && vk <= 0x87) {
        // Function keys type nothing, so text stays empty: 0x74 is 4 past the first and gives
        // Qt::Key_F5.
        qtKey = Qt::Key_F1 + (vk - 0x70);
        return true;
    }
    struct Klawisz
    {
        uint16_t vk;
        int qt;
        const char *tekst;
        bool keypad;
    };
    // Keys outside the regular ranges above, each with the text its press would type.
    static const Klawisz klawisze[] = {
            {0x08, Qt::Key_Backspace, "\b", false}, {0x09, Qt::Key_Tab, "\t", false},
            {0x0D, Qt::Key_Return, "\r", false},    {0x1B, Qt::Key_Escape, "\x1b", false},
            {0x20, Qt::Key_Space, " ", false},       {0x21, Qt::Key_PageUp, "", false},
            {0x22, Qt::Key_PageDown, "", false},     {0x23, Qt::Key_End, "", false},
            {0x24, Qt::Key_Home, "", false},         {0x25, Qt::Key_Left, "", false},
            {0x26, Qt::Key_Up, "", false},           {0x27, Qt::Key_Right, "", false},
            {0x28, Qt::Key_Down, "", false},         {0x2D, Qt::Key_Insert, "", false},
            {0x2E, Qt::Key_Delete, "", false},       {0x6A, Qt::Key_Asterisk, "*", true},
            {0x6B, Qt::Key_Plus, "+", true},         {0x6D, Qt::Key_Minus, "-", true},
            {0x6E, Qt::Key_Period, ".", true},       {0x6F, Qt::Key_Slash, "/", true},
    };
    for (const Klawisz &k : klawisze) {
        if (k.vk != vk)
            continue;
        qtKey = k.qt;
        text = QString::fromLatin1(k.tekst);
        keypad = k.keypad;
        return true;
    }
    return false;
}

void TWinControl::WndProc(TMessage &message)
{
    // A key message is replayed as Qt key events, so the widget reacts as it would to a real key.
    // They carry no Shift, Ctrl or Alt.
    if (message.Msg == WM_KEYDOWN && Widget()) {
        int klawisz = 0;
        QString tekst;
        bool numeryczna = false;
        if (vcl::QtKeyOf(uint16_t(message.WParam), klawisz, tekst, numeryczna)) {
            // A widget with a focus proxy leaves its keyboard input to that other widget, so the
            // events must go there.
            QWidget *cel = Widget()->focusProxy() ? Widget()->focusProxy() : Widget();
            const Qt::KeyboardModifiers mod = numeryczna ? Qt::KeypadModifier : Qt::NoModifier;
            QKeyEvent wcisniety(QEvent::KeyPress, klawisz, mod, tekst);
            QCoreApplication::sendEvent(cel, &wcisniety);
            // The release follows at once, so a single WM_KEYDOWN makes a complete keystroke.
            QKeyEvent puszczony(QEvent::KeyRelease, klawisz, mod, tekst);
            QCoreApplication::sendEvent(cel, &puszczony);
        }
        // The message counts as handled even when the code has no Qt key, and the base class does
        // not see it.
        message.Result = 0;
        return;
    }
    TControl::WndProc(message);
}

bool TWinControl::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (OnKeyDown) {
            uint16_t key = vcl::VirtualKeyOf(ke->key(), ke->text());
            if (key) {
                // The handler can set key to 0 to swallow the event, which also skips OnKeyPress.
                // Any other change to key has no effect, as the Qt event goes on unaltered.
                OnKeyDown(this, key, shiftOf(ke->modifiers()));
                if (key == 0)
                    return true;
            }
        }
        if (OnKeyPress && !ke->text().isEmpty()) {
            // Only the first character of the text is offered, and a handler that sets it to null
            // keeps the key from the widget.
            QChar ch = ke->text().at(0);
            OnKeyPress(this, ch);
            if (ch.isNull())
                return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (OnEnter)
            OnEnter(this);
        break;
    case QEvent::FocusOut:
        if (OnExit)
            OnExit(this);
        break;
    default:
        break;
    }
    // Key and focus events that were not swallowed go through the base class too, as do mouse,
    // menu and geometry events.
    return TControl::WidgetEvent(event);
}

// ---- TCustomControl, TGraphicControl

namespace {

// The canvas draws through the widget's painter for the length of one paint event, starting
// with the control's font and colour as the original's paint handlers do.
template <typename Paint>
void bindPaint(TControl *control, TCanvas *canvas, Paint paint)
{
    // A widget of another class has no paint callback to fill, so for it nothing is bound and the
    // canvas gets no painter from here.
    if (auto *pw = dynamic_cast<PaintedWidget *>(control->Widget())) {
        pw->paint = [control, canvas, paint](QPainter &p) {
            canvas->BindPainter(&p);
            // Font and brush colour are set again for each paint, so what one paint leaves on the
            // canvas does not carry into the next.
            canvas->SetFont(control->Font());
            canvas->Brush()->SetColor(control->Color());
            paint();
            // The painter belongs to the paint event and is gone after it, so the canvas must let
            // go of it here.
            canvas->BindPainter(nullptr);
        };
    }
}

} // namespace

TCustomControl::TCustomControl(TComponent *owner, std::unique_ptr<QWidget> widget)
    : TWinControl(owner, std::move(widget))
    , m_canvas(std::make_unique<TCanvas>())
{
    bindPaint(this, m_canvas.get(), [this] { Paint(); });
    // Gives the canvas the control's font ahead of the first paint event.
    m_canvas->SetFont(Font());
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::FontChanged()
{
    TWinControl::FontChanged();
    // Keeps the canvas in step between paints, since the painting callback copies the font only
    // when a paint comes.
    m_canvas->SetFont(Font());
}

TGraphicControl::TGraphicControl(TComponent *owner, std::unique_ptr<QWidget> widget)
    : TControl(owner, std::move(widget))
    , m_canvas(std::make_unique<TCanvas>())
{
    // Painting works as in TCustomControl, but on a plain TControl, without child controls,
    // keyboard handlers or a window handle.
    bindPaint(this, m_canvas.get(), [this] { Paint(); });
    m_canvas->SetFont(Font());
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::FontChanged()
{
    TControl::FontChanged();
    m_canvas->SetFont(Font());
}
