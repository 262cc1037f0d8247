/*
 * Shows the progress of a worker thread and passes the user's wishes back to it. Step messages
 * arrive through a replaced window procedure, which moves the gauge and rewrites the count.
 * Showing the window resumes the worker; the buttons pause it, resume it or raise an atomic flag
 * that it polls. Cancelling never closes the window by itself: closing is refused until
 * MoznaZamknac is set. The animated block is driven by its own timer and can take the gauge's
 * place.
 */
#include "funkcje/progress_unit.h"

#include <QPainter>

// ---- ProgressAnimation

ProgressAnimation::ProgressAnimation(TComponent *owner)
    : TPanel(owner)
    , m_timer(new TTimer(this))
{
    SetBevelOuter(bvNone);
    SetShowCaption(false);
    m_timer->SetEnabled(false);
    // Twenty frames of 80 ms make one run of about 1.6 seconds.
    m_timer->SetInterval(80);
    m_timer->OnTimer = [this](TObject *) {
        m_frame = (m_frame + 1) % 20;
        Invalidate();
    };
    m_frame = m_stopFrame;
}

// Stopping puts the block back on the rest frame, so the next start runs on from there. The
// repaint is needed both ways, as a stopped timer no longer asks for one.
void ProgressAnimation::SetActive(bool on)
{
    m_timer->SetEnabled(on);
    if (!on)
        m_frame = m_stopFrame;
    Invalidate();
}

void ProgressAnimation::Paint()
{
    // There is a painter only while a paint is in progress; otherwise nothing is drawn.
    QPainter *p = Canvas()->ActivePainter();
    if (!p)
        return;
    const int w = Width(), h = Height();
    p->fillRect(0, 0, w, h, ColorToQColor(clBtnFace));
    // The block is a fifth of the width, at least 8. It enters from beyond the left edge: at width
    // 400 the block is 80, so frame 0 puts it at -80 (hidden), the default rest frame 9 at 480 * 9
    // / 20 - 80 = 136, and frame 19 at 376, with 24 pixels still showing.
    const int block = std::max(8, w / 5);
    const int x = (w + block) * m_frame / 20 - block;
    p->fillRect(x, h / 2 - 6, block, 12, QColor(63, 63, 63));
}

// ---- TNewProgressForm

TNewProgressForm::TNewProgressForm(TComponent *Owner) : TForm(Owner)
{
    SetName(QStringLiteral("NewProgressForm"));
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);
    SetClientWidth(449);
    SetClientHeight(168);

    // Top-aligned parts stack by their Top value, so the order of the calls to this helper is the
    // order down the window.
    auto top = [this](TControl *c, int height) {
        c->SetParent(this);
        c->SetAlignWithMargins(true);
        c->SetTop(10000); // after the parts placed before it
        c->SetHeight(height);
        c->SetAlign(alTop);
    };
    pnlTop = new TPanel(this);
    pnlTop->SetName(QStringLiteral("pnlTop"));
    pnlTop->SetBevelOuter(bvNone);
    pnlTop->SetShowCaption(false);
    top(pnlTop, 40);
    lblTitle = new TLabel(this);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetParent(pnlTop);
    lblTitle->SetAutoSize(false);
    lblTitle->SetAlignment(taCenter);
    lblTitle->Font()->SetStyle(TFontStyles{fsBold});
    lblTitle->SetCaption(QStringLiteral("Tytuł"));
    lblTitle->SetHeight(18);
    lblTitle->SetAlign(alTop);
    lblTitle->SetVisible(false);
    lblDesc = new TLabel(this);
    lblDesc->SetName(QStringLiteral("lblDesc"));
    lblDesc->SetParent(pnlTop);
    lblDesc->SetAutoSize(false);
    lblDesc->SetAlignment(taCenter);
    lblDesc->SetWordWrap(true);
    lblDesc->SetCaption(QStringLiteral("Opis"));
    // Below the title's 18 pixels, so that top alignment keeps the description second.
    lblDesc->SetTop(20);
    lblDesc->SetHeight(18);
    lblDesc->SetAlign(alTop);
    // Hidden at first, yet each step message writes its count here, so making it visible is enough
    // to show the count.
    lblDesc->SetVisible(false);

    progressBar = new TProgressBar(this);
    progressBar->SetName(QStringLiteral("progressBar"));
    top(progressBar, 25);
    animateProgress = new ProgressAnimation(this);
    animateProgress->SetName(QStringLiteral("animateProgress"));
    top(animateProgress, 48);
    animateProgress->SetVisible(false);

    pnlBottom = new TPanel(this);
    pnlBottom->SetName(QStringLiteral("pnlBottom"));
    pnlBottom->SetBevelOuter(bvNone);
    pnlBottom->SetShowCaption(false);
    top(pnlBottom, 25);
    btnSuspend = new TButton(this);
    btnSuspend->SetName(QStringLiteral("btnSuspend"));
    btnSuspend->SetParent(pnlBottom);
    btnSuspend->SetBounds(0, 0, 85, 25);
    btnSuspend->SetAlign(alLeft);
    btnSuspend->SetCaption(m_tekstWstrzymaj);
    btnSuspend->OnClick = [this](TObject *s) { btnSuspendClick(s); };
    btnCancel = new TButton(this);
    btnCancel->SetName(QStringLiteral("btnCancel"));
    btnCancel->SetParent(pnlBottom);
    btnCancel->SetBounds(0, 0, 85, 25);
    btnCancel->SetAlign(alRight);
    btnCancel->SetCaption(QStringLiteral("Anuluj"));
    btnCancel->OnClick = [this](TObject *s) { btnCancelClick(s); };

    OnShow = [this](TObject *s) { FormShow(s); };
    OnCloseQuery = [this](TObject *s, bool &canClose) { FormCloseQuery(s, canClose); };

    SetCaption(Application->Title());
    // The old procedure must be saved before it is replaced, or ObsluzKomunikat would pass
    // messages on to itself without end. The swap comes after the controls are built because the
    // handler uses them.
    m_poprzedniaProcedura = WindowProc;
    WindowProc = [this](TMessage &m) { ObsluzKomunikat(m); };
}

TNewProgressForm::~TNewProgressForm() = default;

// Only the pointer is kept; the form never frees the thread, which must outlive its use here. Set
// it before the window is shown, since FormShow resumes just the thread it finds. Without one,
// pause and cancel do nothing.
void TNewProgressForm::Set_Watek(TThread *watek)
{
    m_watek = watek;
}

void TNewProgressForm::ObsluzKomunikat(TMessage &Message)
{
    // Everything but the step message goes to the saved procedure; dropping that would cut the
    // form off from its normal window handling.
    if (Message.Msg != WM_POSTEP) {
        m_poprzedniaProcedura(Message);
        return;
    }
    const int pozycja = int(Message.WParam);
    progressBar->SetPosition(pozycja);
    // Position 7 with a maximum of 20 reads "7/20".
    lblDesc->SetCaption(QString::number(pozycja) + QLatin1Char('/')
                        + QString::number(progressBar->Max()));
    BringToFront();
    // Repaints at once instead of waiting for the queue to run empty, so each step becomes
    // visible.
    Update();
    Message.Result = 0;
}

void TNewProgressForm::FormShow(TObject *)
{
    if (m_watek)
        m_watek->Resume();
}

// Needs a thread: both callers check m_watek first. The button's Tag holds the pause state, 1 for
// paused and 0 for running, and must change together with the caption.
void TNewProgressForm::wznow()
{
    btnSuspend->SetTag(0);
    btnSuspend->SetCaption(m_tekstWstrzymaj);
    m_watek->Resume();
    if (animateProgress->Visible())
        animateProgress->SetActive(true);
}

void TNewProgressForm::btnSuspendClick(TObject *)
{
    if (!m_watek)
        return;
    if (btnSuspend->Tag() == 1) {
        wznow();
        return;
    }
    btnSuspend->SetTag(1);
    btnSuspend->SetCaption(m_tekstWznow);
    m_watek->Suspend();
    // A hidden animation is left alone, so its timer does not run behind the gauge.
    if (animateProgress->Visible())
        animateProgress->SetActive(false);
}

void TNewProgressForm::btnCancelClick(TObject *)
{
    if (!m_watek)
        return;
    // A paused worker goes on first, or it would never see the request.
    if (btnSuspend->Tag() == 1)
        wznow();
    // Nothing in this class clears the flag again, so it stays set for the life of the form.
    m_anulowano = true;
}

// Every attempt to close also counts as a cancel request while a worker is set, even the final one
// made with MoznaZamknac on. Whoever needs to know if the user cancelled must read Get_Anulowano
// before closing.
void TNewProgressForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    btnCancelClick(Sender);
    CanClose = MoznaZamknac;
}

// Values other than 0 and 1 change nothing.
void TNewProgressForm::UstawAnimacje(int tryb)
{
    if (tryb == 0) {
        if (animateProgress->Active())
            animateProgress->SetActive(false);
        progressBar->SetVisible(true);
        animateProgress->SetVisible(false);
    } else if (tryb == 1) {
        progressBar->SetVisible(false);
        // One pixel above the button panel, so that top alignment puts the animation between the
        // gauge's place and the buttons.
        animateProgress->SetTop(pnlBottom->Top() - 1);
        animateProgress->SetVisible(true);
        animateProgress->SetActive(true);
    }
}
