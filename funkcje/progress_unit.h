// The progress window: a small modal dialog over a worker thread, with a gauge, an optional
// title and description, and buttons to pause, resume and cancel the work. The worker reports
// each step with WM_USER+1 (wParam = position) and checks Get_Anulowano between steps.
#pragma once

#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/thread.h"

#include <atomic>

// Stands in for the gauge while the length of the work is not known: a block that runs across.
class ProgressAnimation : public TPanel
{
    Q_OBJECT
public:
    explicit ProgressAnimation(TComponent *owner);

    bool Active() const { return m_timer->Enabled(); }
    void SetActive(bool on);
    int Frame() const { return m_frame; }
    // The frame shown while stopped.
    int StopFrame() const { return m_stopFrame; }
    void SetStopFrame(int v) { m_stopFrame = v; }

protected:
    void Paint() override;

private:
    TTimer *m_timer;
    int m_frame = 0;
    int m_stopFrame = 9;
};

class TNewProgressForm : public TForm
{
    Q_OBJECT
public:
    static constexpr unsigned WM_POSTEP = 0x0400 + 1;

    explicit TNewProgressForm(TComponent *Owner);
    ~TNewProgressForm() override;

    TPanel *pnlTop;
    TLabel *lblTitle;
    TLabel *lblDesc;
    TProgressBar *progressBar;
    ProgressAnimation *animateProgress;
    TPanel *pnlBottom;
    TButton *btnSuspend;
    TButton *btnCancel;

    // The worker to pause and resume; made suspended, it is started when the window shows.
    // Pausing is a request the worker honours at its pause points.
    void Set_Watek(TThread *watek);
    // 1 shows the animation instead of the gauge, 0 the gauge again.
    void UstawAnimacje(int tryb);
    bool Get_Anulowano() const { return m_anulowano.load(); }
    // Set by the owner of the work just before it closes the window; until then the window
    // refuses to close (closing it only asks the worker to stop).
    bool MoznaZamknac = false;

    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void btnSuspendClick(TObject *Sender);
    void btnCancelClick(TObject *Sender);

private:
    void ObsluzKomunikat(TMessage &Message);
    void wznow();

    TThread *m_watek = nullptr;
    const QString m_tekstWstrzymaj = QStringLiteral("Wstrzymaj");
    const QString m_tekstWznow = QStringLiteral("Wznów");
    std::atomic<bool> m_anulowano { false };
    TWndMethod m_poprzedniaProcedura;
};
