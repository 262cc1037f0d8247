#include "platform/vcl/forms.h"

#include "platform/rtl/hostpath.h"
#include "platform/win/messages.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QTranslator>
#include <algorithm>

TApplication *Application = new TApplication(nullptr);

namespace {
// Property of the main form's MDI area: whether its active child is maximised.
const char *const kChildMaximized = "kmChildMaximized";
// Property of a child's frame while it goes: the state changes of its going do not count.
const char *const kLeaving = "kmLeaving";

// A maximised child that hides or goes hands its state to the child that comes forward. When it
// is the active one, the child that comes forward is the one active before it, as on Windows; Qt
// would take the next one in the order the children were made, or whichever child the keyboard
// falls to. That child is returned, for the caller to activate once this one has gone.
QMdiSubWindow *LeaveMdiArea(QMdiSubWindow *sub)
{
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return nullptr;
    if (sub->isMaximized() && area->activeSubWindow() == sub)
        area->setProperty(kChildMaximized, true);
    sub->setProperty(kLeaving, true);
    if (area->currentSubWindow() != sub)
        return nullptr;
    const QList<QMdiSubWindow *> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (*it != sub && !(*it)->isHidden() && !(*it)->property(kLeaving).toBool())
            return *it;
    return nullptr;
}

void FocusMdiChild(QMdiSubWindow *sub, bool later);

// The child to activate as soon as the area can: it activates no child while a dialog holds
// the main window or while the child is disabled (a preview while its report is made), and
// would then bring back the one active before.
class PendingMdiChild : public QObject
{
public:
    static void Set(QMdiSubWindow *sub)
    {
        QMdiArea *area = sub->mdiArea();
        QObject *found
            = area->findChild<QObject *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
        auto *pending = found ? static_cast<PendingMdiChild *>(found) : new PendingMdiChild(area);
        if (pending->child_)
            pending->child_->removeEventFilter(pending);
        pending->child_ = sub;
        sub->installEventFilter(pending);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::WindowActivate && watched == area_->window())
            || (event->type() == QEvent::EnabledChange && watched == child_)) {
            // After the area's own handling of the change.
            QTimer::singleShot(0, this, [this] { Activate(); });
        }
        return false;
    }

private:
    static constexpr const char *kName = "kmPendingChild";

    explicit PendingMdiChild(QMdiArea *area)
        : QObject(area)
        , area_(area)
    {
        setObjectName(QString::fromLatin1(kName));
        area->window()->installEventFilter(this);
    }

    void Activate()
    {
        if (!child_ || !child_->isVisible() || child_->mdiArea() != area_)
            return;
        area_->setActiveSubWindow(child_);
        if (area_->activeSubWindow() != child_)
            return;
        FocusMdiChild(child_, true);
        child_->removeEventFilter(this);
        child_ = nullptr;
    }

    QMdiArea *area_;
    QPointer<QMdiSubWindow> child_;
};

// The keyboard goes to the child's first control that takes it, as on the original, unless
// the focus already is inside the child. A child shown before its controls are made (an edit
// window) gets it once they are, when the code that makes them has run; until then the area
// leaves the focus on the child's frame, where no key (Esc) reaches the form. A child without
// such a control (a preview) keeps it on its frame, so that the focus the main window gives
// back after a dialog does not bring another child forward.
void FocusMdiChild(QMdiSubWindow *sub, bool later)
{
    QWidget *content = sub->widget();
    if (!content || !sub->isActiveWindow() || sub->mdiArea()->activeSubWindow() != sub)
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && content->isAncestorOf(focus))
        return;
    for (QWidget *w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain())
        if (content->isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    if (later)
        QTimer::singleShot(0, sub, [sub] { FocusMdiChild(sub, false); });
    else
        sub->setFocus(Qt::ActiveWindowFocusReason);
}

// A child that comes forward is the active one, as a child window is on the original also
// when it opens behind a dialog or disabled (a preview after its print dialog).
void ActivateMdiChild(QMdiSubWindow *sub)
{
    if (!sub->mdiArea())
        return;
    sub->mdiArea()->setActiveSubWindow(sub);
    if (sub->mdiArea()->activeSubWindow() != sub)
        PendingMdiChild::Set(sub);
    else
        FocusMdiChild(sub, true);
}
} // namespace
TScreen *Screen = new TScreen(nullptr);

namespace {

class KeyPreviewFilter : public QObject
{
public:
    explicit KeyPreviewFilter(std::function<bool(QObject *, QEvent *)> fn) : fn_(std::move(fn)) { }
    bool eventFilter(QObject *watched, QEvent *event) override { return fn_(watched, event); }

private:
    std::function<bool(QObject *, QEvent *)> fn_;
};

} // namespace

// ---- TScrollBox, TFrame

TScrollBox::TScrollBox(TComponent *owner)
    : TWinControl(owner, std::make_unique<QScrollArea>())
{
    area_ = static_cast<QScrollArea *>(Widget());
    // A scroll box is no stop for the keyboard, as on the original: a window's first control
    // takes the focus, not the box it stands in.
    area_->setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget(area_->viewport());
    area_->setWidget(content_);
    area_->setWidgetResizable(false);
    parentBackground_ = true;
    SetBounds(0, 0, 185, 41);
}

// Before the box shows, its viewport is not laid out: the box less its frame.
int TScrollBox::ClientWidth() const
{
    return area_->viewport()->width() > 0 && Showing()
            ? area_->viewport()->width()
            : std::max(0, Width() - 2 * area_->frameWidth());
}

int TScrollBox::ClientHeight() const
{
    return area_->viewport()->height() > 0 && Showing()
            ? area_->viewport()->height()
            : std::max(0, Height() - 2 * area_->frameWidth());
}

void TScrollBox::AlignControls(TRect &rect)
{
    TWinControl::AlignControls(rect);
    // The content grows to hold every child, so the area can scroll to it.
    int right = ClientWidth();
    int bottom = ClientHeight();
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl *c = Controls(i);
        if (c->Visible() && c->Align() == alNone) {
            right = std::max(right, c->Left() + c->Width());
            bottom = std::max(bottom, c->Top() + c->Height());
        }
    }
    content_->resize(right, bottom);
}

TFrame::TFrame(TComponent *owner) : TWinControl(owner, std::make_unique<PaintedWidget>())
{
    parentBackground_ = true;
    SetBounds(0, 0, 320, 240);
}

// ---- TForm

TForm::TForm(TComponent *owner) : TWinControl(owner, std::make_unique<PaintedWidget>())
{
    client_ = new QWidget(Widget());
    visible_ = false;
    SetColor(clBtnFace);
    applyWindowFlags();
    Screen->addForm(this);
    SetBounds(0, 0, 640, 480);
}

TForm::~TForm()
{
    destroying_ = true;
    keyPreview_ = false;
    keyPreviewFilter_.reset();
    if (Screen)
        Screen->removeForm(this);
    if (mdiSub_) {
        const QPointer<QMdiSubWindow> previous = LeaveMdiArea(mdiSub_);
        // The sub-window must not take the form's widget with it.
        if (Widget())
            Widget()->setParent(nullptr);
        delete mdiSub_.data();
        if (previous && previous->isVisible())
            ActivateMdiChild(previous);
    }
}

QString UniqueFormName(const TComponent *owner, const QString &name)
{
    if (!owner || !owner->FindComponent(name))
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (!owner->FindComponent(candidate))
            return candidate;
    }
}

void TForm::AfterConstruction()
{
    TWinControl::AfterConstruction();
    created_ = true;
    if (OnCreate)
        OnCreate(this);
}

void TForm::BeforeDestruction()
{
    if (OnDestroy)
        OnDestroy(this);
    TWinControl::BeforeDestruction();
}

QWidget *TForm::frameWidget() const
{
    return mdiSub_ ? static_cast<QWidget *>(mdiSub_.data()) : Widget();
}

int TForm::menuHeight() const
{
    return menuBar_ ? menuBar_->sizeHint().height() : 0;
}

int TForm::ClientWidth() const
{
    if (mdiSub_ && mdiSub_->isVisible())
        return Widget()->width();
    if (topLevel() && Widget()->isVisible())
        return Widget()->width();
    return Width();
}

int TForm::ClientHeight() const
{
    if ((mdiSub_ && mdiSub_->isVisible()) || (topLevel() && Widget()->isVisible()))
        return Widget()->height() - menuHeight();
    return Height() - menuHeight();
}

TRect TForm::AlignRect() const
{
    return {0, 0, ClientWidth(), ClientHeight()};
}

void TForm::layoutClient()
{
    QWidget *w = Widget();
    const int mh = menuHeight();
    if (menuBar_)
        menuBar_->setGeometry(0, 0, w->width(), mh);
    client_->setGeometry(0, mh, w->width(), std::max(0, w->height() - mh));
}

void TForm::applyGeometry()
{
    QWidget *w = Widget();
    if (!w)
        return;
    if (!topLevel() && !mdiSub_) {
        TWinControl::applyGeometry();
        layoutClient();
        return;
    }
    QWidget *frame = frameWidget();
    // Width and Height hold the frame; the widget gets the rest.
    const QSize extra = frame->isVisible() && frame->isWindow()
            ? frame->frameGeometry().size() - frame->size()
            : QSize(0, 0);
    const QSize size(std::max(0, width_ - extra.width()), std::max(0, height_ - extra.height()));
    applyingFrame_ = true;
    frame->move(left_, top_);
    // A window the user cannot size is fixed for the window manager too, which then offers no
    // maximise button and no sizing grips.
    if (frame == w && !userSizeable())
        frame->setFixedSize(size);
    else
        frame->resize(size);
    applyingFrame_ = false;
    layoutClient();
}

void TForm::releaseFixedSize()
{
    Widget()->setMinimumSize(0, 0);
    Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool TForm::userSizeable() const
{
    return borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
}

void TForm::AlignControls(TRect &rect)
{
    layoutClient();
    TWinControl::AlignControls(rect);
    // The MDI area takes what the aligned controls leave.
    if (mdiArea_)
        mdiArea_->setGeometry(rect.toQRect());
}

void TForm::SetParent(TWinControl *parent)
{
    if (parent && formStyle_ == fsMDIChild)
        throw EInvalidOperation(QStringLiteral("An MDI child form cannot have a parent"));
    if (parent && Widget())
        releaseFixedSize();
    TWinControl::SetParent(parent);
    if (!parent) {
        applyWindowFlags();
        applyVisibility();
    }
}

void TForm::applyWindowFlags()
{
    QWidget *w = Widget();
    if (!w || !topLevel())
        return;
    const bool wasVisible = w->isVisible();
    if (userSizeable())
        releaseFixedSize();
    // A dialog is a dialog to the window manager as well: it stays over its program's windows
    // and has no minimise or maximise button.
    Qt::WindowFlags f = borderStyle_ == bsDialog ? Qt::Dialog : Qt::Window;
    if (borderStyle_ == bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_.Contains(biSystemMenu))
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderIcons_.Contains(biMinimize) && borderStyle_ != bsDialog)
            f |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_.Contains(biMaximize) && userSizeable())
            f |= Qt::WindowMaximizeButtonHint;
        if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin)
            f |= Qt::Tool;
    }
    if (formStyle_ == fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() == f)
        return;
    w->setWindowFlags(f);
    if (wasVisible)
        w->show();
}

void TForm::SetFormStyle(TFormStyle v)
{
    if (v == formStyle_)
        return;
    if (v == fsMDIChild) {
        TForm *main = Application->MainForm();
        if (!main || !main->MdiArea() || main == this)
            throw EInvalidOperation(QStringLiteral(
                    "Cannot create form. No MDI forms are currently active"));
        if (Parent())
            TWinControl::SetParent(nullptr);
        formStyle_ = v;
        releaseFixedSize();
        QWidget *w = Widget();
        w->setParent(nullptr);
        QMdiArea *area = main->MdiArea();
        mdiSub_ = area->addSubWindow(w);
        mdiSub_->setAttribute(Qt::WA_DeleteOnClose, false);
        mdiSub_->installEventFilter(this);
        // The active child's maximised state, which the next active child takes over.
        connect(mdiSub_, &QMdiSubWindow::windowStateChanged, area,
                [area, sub = mdiSub_.data()](Qt::WindowStates, Qt::WindowStates now) {
                    if (area->activeSubWindow() == sub && !sub->property(kLeaving).toBool())
                        area->setProperty(kChildMaximized, bool(now & Qt::WindowMaximized));
                });
        applyGeometry();
        // MDI children show as soon as they are made.
        SetVisible(true);
        return;
    }
    if (formStyle_ == fsMDIChild && mdiSub_) {
        QWidget *w = Widget();
        w->setParent(nullptr);
        delete mdiSub_.data();
    }
    formStyle_ = v;
    if (v == fsMDIForm && !mdiArea_) {
        mdiArea_ = new QMdiArea(client_);
        mdiArea_->show();
        // As on Windows the children share one maximised state: when the maximised child
        // closes, the one that comes forward is maximised too, not left in its old frame.
        QMdiArea *area = mdiArea_;
        connect(area, &QMdiArea::subWindowActivated, area, [area](QMdiSubWindow *sub) {
            if (!sub)
                return;
            if (area->property(kChildMaximized).toBool() && !sub->isMaximized()
                && !sub->isMinimized())
                sub->showMaximized();
            area->setProperty(kChildMaximized, sub->isMaximized());
        });
    }
    applyWindowFlags();
    applyGeometry();
    applyVisibility();
    Realign();
}

void TForm::SetBorderStyle(TFormBorderStyle v)
{
    borderStyle_ = v;
    applyWindowFlags();
    if (topLevel())
        applyGeometry();
}

void TForm::SetBorderIcons(TBorderIcons v)
{
    borderIcons_ = v;
    applyWindowFlags();
}

void TForm::SetWindowState(TWindowState v)
{
    windowState_ = v;
    QWidget *w = frameWidget();
    if (!w)
        return;
    if (mdiSub_ && v != wsNormal && !mdiSub_->isMaximized() && !mdiSub_->isMinimized())
        restoreBounds_ = QRect(left_, top_, width_, height_);
    switch (v) {
    case wsMinimized: w->setWindowState(Qt::WindowMinimized); break;
    case wsMaximized: w->setWindowState(Qt::WindowMaximized); break;
    default: w->setWindowState(Qt::WindowNoState); break;
    }
}

void TForm::SetModalResult(TModalResult v)
{
    modalResult_ = v;
}

void TForm::SetAlphaBlend(bool v)
{
    alphaBlend_ = v;
    Widget()->setWindowOpacity(v ? alphaBlendValue_ / 255.0 : 1.0);
}

void TForm::SetAlphaBlendValue(int v)
{
    alphaBlendValue_ = std::clamp(v, 0, 255);
    SetAlphaBlend(alphaBlend_);
}

void TForm::SetMenu(TMainMenu *menu)
{
    menu_ = menu;
    if (menu && !menuBar_) {
        menuBar_ = new QMenuBar(Widget());
        menuBar_->show();
    }
    if (menuBar_) {
        menuBar_->clear();
        if (menu)
            menu->FillMenuBar(menuBar_);
        else {
            delete menuBar_;
            menuBar_ = nullptr;
        }
    }
    layoutClient();
    Realign();
}

TWinControl *TForm::ActiveControl() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != Widget()->window())
        return nullptr;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto *wc = qobject_cast<TWinControl *>(Components(i)))
            if (wc->Widget() == focus)
                return wc;
    return nullptr;
}

void TForm::SetActiveControl(TWinControl *control)
{
    if (control && control->Widget())
        control->Widget()->setFocus(Qt::OtherFocusReason);
}

// Qt forgets a window's focus widget once a widget around it is disabled, and a window activated
// without one gives the keyboard to the first control of its focus chain: in the main window a
// control of the child window made first, which then comes in front of the active one (an export
// disables the main window after its save dialog closes). A window keeps its focus while it is
// disabled, as on Windows.
void TForm::EnabledChanged()
{
    QWidget *frame = frameWidget();
    QWidget *window = frame ? frame->window() : nullptr;
    if (!Enabled() && window) {
        QWidget *focus = window->focusWidget();
        focusWhileDisabled_
            = focus && (focus == frame || frame->isAncestorOf(focus)) ? focus : nullptr;
    }
    TWinControl::EnabledChanged();
    if (!Enabled())
        return;
    QWidget *focus = focusWhileDisabled_;
    focusWhileDisabled_ = nullptr;
    if (focus && window && !window->focusWidget() && focus->window() == window && focus->isVisible()
        && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
}

bool TForm::Active() const
{
    return Screen && Screen->ActiveForm() == this;
}

int TForm::MDIChildCount() const
{
    return mdiArea_ ? static_cast<int>(mdiArea_->subWindowList().size()) : 0;
}

TForm *TForm::MDIChildren(int index) const
{
    if (!mdiArea_)
        return nullptr;
    const auto subs = mdiArea_->subWindowList();
    if (index < 0 || index >= subs.size())
        return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->mdiSub_ == subs.at(index))
            return Screen->Forms(i);
    return nullptr;
}

void TForm::applyPosition()
{
    if (positioned_ || !topLevel())
        return;
    positioned_ = true;
    const TForm *centreOn = nullptr;
    switch (position_) {
    case poMainFormCenter:
        centreOn = Application->MainForm();
        break;
    case poOwnerFormCenter:
        centreOn = qobject_cast<TForm *>(Owner());
        if (!centreOn)
            centreOn = Application->MainForm();
        break;
    case poScreenCenter:
    case poDesktopCenter:
        break;
    default:
        return;
    }
    if (centreOn == this || (centreOn && !centreOn->Visible()))
        centreOn = nullptr;
    TRect area = centreOn ? centreOn->BoundsRect() : TRect(0, 0, Screen->Width(), Screen->Height());
    SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2,
              Width(), Height());
}

void TForm::SetVisible(bool v)
{
    if (v == visible_)
        return;
    if (!v && modal_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;
    visible_ = v;
    if (v) {
        applyPosition();
        DoShow();
    } else {
        DoHide();
    }
    if (topLevel()) {
        if (v)
            Handle(); // a shown window can be found by its caption
        Widget()->setVisible(v);
        if (v) {
            // The frame is known once shown; Width and Height keep holding it.
            applyGeometry();
            Screen->formActivated(this);
        }
    } else if (mdiSub_) {
        QPointer<QMdiSubWindow> previous;
        if (v)
            mdiSub_->setProperty(kLeaving, false);
        else if (mdiSub_->isVisible())
            previous = LeaveMdiArea(mdiSub_);
        mdiSub_->setVisible(v);
        Widget()->setVisible(v);
        if (v) {
            ActivateMdiChild(mdiSub_);
            Screen->formActivated(this);
        } else if (previous && previous->isVisible()) {
            ActivateMdiChild(previous);
        }
    } else {
        applyVisibility();
        requestParentRealign();
    }
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TForm::BringToFront()
{
    QWidget *w = frameWidget();
    if (!w || !visible_)
        return;
    // The offscreen platform has no window stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->raise();
        if (topLevel())
            w->activateWindow();
    }
    if (mdiSub_)
        ActivateMdiChild(mdiSub_);
    Screen->formActivated(this);
}

bool TForm::CloseQuery()
{
    // The question may run a message loop that brings another request to close this form: the
    // question already open answers for it.
    if (closeQuery_)
        return false;
    QPointer<TForm> self(this);
    closeQuery_ = true;
    bool canClose = true;
    if (formStyle_ == fsMDIForm)
        for (int i = 0; i < MDIChildCount() && canClose; ++i)
            if (TForm *child = MDIChildren(i))
                canClose = child->CloseQuery();
    if (canClose && OnCloseQuery && self)
        OnCloseQuery(this, canClose);
    if (!self)
        return false;
    closeQuery_ = false;
    return canClose;
}

void TForm::DoClose(TCloseAction &action)
{
    if (OnClose)
        OnClose(this, action);
}

void TForm::Close()
{
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    // A form already closing or on its way out is not closed again (its close steps may run a
    // message loop that brings another request to close it).
    if (closing_ || released_)
        return;
    QPointer<TForm> self(this);
    closing_ = true;
    const auto done = [&self] {
        if (self)
            self->closing_ = false;
        return !self || self->released_;
    };
    if (!CloseQuery() || !self || released_) {
        done();
        return;
    }
    TCloseAction action = caHide;
    if (formStyle_ == fsMDIChild)
        action = borderIcons_.Contains(biMinimize) ? caMinimize : caNone;
    DoClose(action);
    if (done() || action == caNone)
        return;
    if (Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TForm::Release()
{
    if (released_)
        return;
    released_ = true;
    QTimer::singleShot(0, this, [this] { vcl::Free(this); });
}

void TForm::closeModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone)
        modalResult_ = mrNone;
    else if (action == caFree)
        Release();
}

TModalResult TForm::ShowModal()
{
    if (visible_ || !Enabled() || modal_)
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    if (!topLevel())
        throw EInvalidOperation(QStringLiteral("Cannot make an MDI child or embedded form modal"));
    modal_ = true;
    modalForced_ = false;
    modalResult_ = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    QPointer<TForm> self(this);
    Show();

    vcl::modal::Window window;
    window.ClassName = ClassName();
    window.Name = Name();
    window.Caption = Caption();
    window.Text = ModalText();
    window.Form = this;
    window.Widget = Widget();
    window.close = [self](int result) {
        if (self)
            self->SetModalResult(result);
    };
    vcl::modal::Session session;
    session.stillOpen = [&] {
        if (!self || modalForced_)
            return false;
        if (Application->Terminated() && modalResult_ == mrNone)
            modalResult_ = mrCancel;
        if (modalResult_ != mrNone)
            closeModal();
        return modalResult_ == mrNone;
    };
    session.forceClose = [&](int result) {
        if (!self)
            return;
        modalForced_ = true;
        modalResult_ = result;
    };
    session.result = [&] { return self ? modalResult_ : mrCancel; };
    vcl::modal::Run(window, session);

    if (!self)
        return mrCancel;
    modal_ = false;
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::WndProc(TMessage &message)
{
    constexpr unsigned WM_CLOSE = 0x0010;
    if (message.Msg == WM_CLOSE) {
        Close();
        return;
    }
    TWinControl::WndProc(message);
}

bool TForm::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (keyPreview_ && isPreviewedKey(event, Widget()))
            return false;
        break;
    case QEvent::Close:
        // The window's close button: the form decides, as Close says.
        event->ignore();
        Close();
        return true;
    case QEvent::WindowActivate:
        Screen->formActivated(this);
        if (OnActivate)
            OnActivate(this);
        break;
    case QEvent::WindowDeactivate:
        if (OnDeactivate)
            OnDeactivate(this);
        break;
    case QEvent::Resize:
    case QEvent::Move:
        if (topLevel() || mdiSub_) {
            if (mdiSub_)
                followChildFrame();
            layoutClient();
            if (event->type() == QEvent::Resize)
                Realign();
            return false;
        }
        break;
    default:
        break;
    }
    return TWinControl::WidgetEvent(event);
}

// A child window's bounds are those of its frame on the area, also when the user, the area or
// maximising moved it; true when its size changed.
bool TForm::followChildFrame()
{
    if (applyingFrame_ || !mdiSub_)
        return false;
    const QRect g = mdiSub_->geometry();
    const bool sized = g.width() != width_ || g.height() != height_;
    left_ = g.x();
    top_ = g.y();
    width_ = g.width();
    height_ = g.height();
    return sized;
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    // A maximised or minimised child window keeps its place on the area: bounds set meanwhile
    // are where it goes back to.
    if (mdiSub_ && (mdiSub_->isMaximized() || mdiSub_->isMinimized())) {
        // Left, Width, ... set one at a time: what is given as it stands now is not changed.
        QRect r = restoreBounds_.isValid() ? restoreBounds_ : QRect(left_, top_, width_, height_);
        if (left != left_)
            r.moveLeft(left);
        if (top != top_)
            r.moveTop(top);
        if (width != width_)
            r.setWidth(std::max(0, width));
        if (height != height_)
            r.setHeight(std::max(0, height));
        restoreBounds_ = r;
        return;
    }
    TWinControl::SetBounds(left, top, width, height);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type first: while the sub-window is being destroyed it is no QMdiSubWindow
    // any more, and comparing it through the pointer would cast it to one.
    if (event->type() == QEvent::WindowStateChange && !destroying_ && watched == mdiSub_) {
        // Qt puts the frame back where it was after this event; the bounds set while it was
        // maximised go on top of that.
        QTimer::singleShot(0, this, [this] {
            if (!mdiSub_ || mdiSub_->isMaximized() || mdiSub_->isMinimized()
                || !restoreBounds_.isValid())
                return;
            const QRect r = restoreBounds_;
            restoreBounds_ = QRect();
            TWinControl::SetBounds(r.x(), r.y(), r.width(), r.height());
        });
    }
    return TWinControl::eventFilter(watched, event);
}

void TForm::SetKeyPreview(bool v)
{
    keyPreview_ = v;
    if (!v) {
        keyPreviewFilter_.reset();
        return;
    }
    if (keyPreviewFilter_ || !QCoreApplication::instance())
        return;
    // Keys meant for the form's controls reach the form first.
    keyPreviewFilter_ = std::make_unique<KeyPreviewFilter>(
            [this](QObject *w, QEvent *e) { return keyPreviewEvent(w, e); });
    QCoreApplication::instance()->installEventFilter(keyPreviewFilter_.get());
}

bool TForm::keyPreviewEvent(QObject *watched, QEvent *event)
{
    if (!keyPreview_ || (event->type() != QEvent::KeyPress))
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w == Widget() || w->window() != Widget()->window() || !Widget()->isAncestorOf(w))
        return false;
    if (isPreviewedKey(event, w))
        return false;
    previewedKey_ = { event, static_cast<QKeyEvent *>(event)->timestamp(), w };
    return TWinControl::WidgetEvent(event);
}

// Qt offers a key its receiver leaves to the receiver's parents in turn, and the application's
// filters see each offer: the form previews a key once, where it arrived first.
bool TForm::isPreviewedKey(QEvent *event, QWidget *receiver) const
{
    const QWidget *first = previewedKey_.receiver;
    return event == previewedKey_.event && first && receiver != first
        && receiver->isAncestorOf(first)
        && static_cast<QKeyEvent *>(event)->timestamp() == previewedKey_.timestamp;
}

// ---- TApplication

TApplication::TApplication(TComponent *owner) : TComponent(owner)
{
    // An exception out of a posted message has no caller left to take it: show it.
    win::SetExceptionHandler([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            Application->ShowException(&e);
        } catch (const std::exception &e) {
            const Exception wrapped(QString::fromLocal8Bit(e.what()));
            Application->ShowException(&wrapped);
        }
    });
}

TApplication::~TApplication() = default;

bool TApplication::UseLanguage(const QString &languageCode)
{
    language_ = languageCode;
    if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }
    if (languageCode.isEmpty() || languageCode == QLatin1String("en"))
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + languageCode,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
    return true;
}

QString TApplication::ExeName() const
{
    QString file = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QFileInfo("/proc/self/exe").symLinkTarget();
    return rtl::ProgramPath() + QLatin1Char('/') + QFileInfo(file).fileName();
}

QString TApplication::Title() const
{
    if (!title_.isNull())
        return title_;
    return QFileInfo(ExeName()).completeBaseName();
}

void TApplication::SetTitle(const QString &title)
{
    title_ = title;
    if (handle_)
        win::SetWindowCaption(handle_, Title());
}

HWND TApplication::Handle()
{
    if (!handle_) {
        handle_ = win::CreateWindowHandle(QStringLiteral("TApplication"),
                                          [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        win::SetWindowCaption(handle_, Title());
    }
    return handle_;
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TApplication::Run()
{
    if (mainForm_ && !mainForm_->Visible())
        mainForm_->Show();
    while (!terminated_) {
        QCoreApplication::exec();
        if (!mainForm_ || !mainForm_->Visible())
            terminated_ = true;
    }
}

void TApplication::ShowException(const Exception *e)
{
    QString message = e ? e->Message : QString();
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    constexpr unsigned MB_OK_ICONSTOP = 0x10;
    MessageBox(message, Title(), MB_OK_ICONSTOP);
}

void TApplication::HandleException(TObject *sender)
{
    try {
        throw;
    } catch (const EAbort &) {
    } catch (Exception &e) {
        if (OnException)
            OnException(sender, &e);
        else
            ShowException(&e);
    }
}

int TApplication::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return ShowMessageBox(text, caption, flags);
}

// ---- TScreen

TScreen::TScreen(TComponent *owner) : TComponent(owner) { }

TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor v)
{
    if (v == cursor_)
        return;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (cursor_ != crDefault)
            QGuiApplication::restoreOverrideCursor();
        if (v != crDefault)
            QGuiApplication::setOverrideCursor(QCursor(CursorShape(v)));
    }
    cursor_ = v;
}

int TScreen::Width() const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

TForm *TScreen::ActiveForm() const
{
    if (QWidget *active = QApplication::activeWindow())
        for (TForm *f : forms_)
            if (f->Widget() == active)
                return f;
    if (lastActive_ && lastActive_->Visible())
        return lastActive_;
    return nullptr;
}

void TScreen::addForm(TForm *form)
{
    forms_.push_back(form);
}

void TScreen::removeForm(TForm *form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    form->keyPreviewFilter_.reset();
}

void TScreen::formActivated(TForm *form)
{
    lastActive_ = form;
}
