#include "funkcje/progress_unit.h"
#include "platform/rtl/hooks.h"
#include "platform/win/messages.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};
using OwnedForm = std::unique_ptr<TNewProgressForm, FreeComponent>;

// Reports each step to the window, pauses where asked and stops when cancelled; at the end it
// hands the closing to the UI thread, as the owners of the work do.
class Worker : public TThread
{
public:
    Worker(TNewProgressForm *form, int steps)
        : TThread(true)
        , m_form(form)
        , m_window(form->Handle())
        , m_steps(steps)
    {
    }
    std::atomic<int> done{0};

protected:
    void Execute() override
    {
        for (int i = 0; i < m_steps; ++i) {
            SendMessage(m_window, WM_USER + 1, WPARAM(i), 0);
            WaitWhileSuspended();
            if (m_form->Get_Anulowano())
                break;
            ++done;
        }
        Synchronize([this] {
            m_form->MoznaZamknac = true;
            m_form->Close();
        });
    }

private:
    TNewProgressForm *m_form;
    HWND m_window;
    int m_steps;
};

// Waits for its end, pausing where asked.
class IdleWorker : public TThread
{
public:
    IdleWorker() : TThread(true) { }

protected:
    void Execute() override
    {
        while (!Terminated()) {
            WaitWhileSuspended();
            rtl::hooks::sleep(1);
        }
    }
};

} // namespace

TEST(ProgressWindow, AReportedStepMovesTheGaugeAndOtherMessagesPassOn)
{
    OwnedForm form(vcl::Create<TNewProgressForm>(nullptr));
    EXPECT_EQ(form->Caption(), Application->Title());
    form->progressBar->SetMax(20);
    form->Perform(WM_USER + 1, 7, 0);
    EXPECT_EQ(form->progressBar->Position(), 7);
    EXPECT_EQ(form->lblDesc->Caption(), "7/20");

    // WM_CLOSE still reaches the form's own procedure: a close request, refused while the
    // owner has not allowed it, that asks the worker to stop.
    IdleWorker worker;
    form->Set_Watek(&worker);
    form->Perform(WM_CLOSE, 0, 0);
    EXPECT_TRUE(form->Get_Anulowano());
}

TEST(ProgressWindow, PauseResumeAndCancelWhilePaused)
{
    OwnedForm form(vcl::Create<TNewProgressForm>(nullptr));
    IdleWorker worker;
    form->Set_Watek(&worker);
    form->FormShow(form.get());
    EXPECT_TRUE(worker.Started());

    form->btnSuspend->Click();
    EXPECT_EQ(form->btnSuspend->Caption(), "Wznów");
    EXPECT_EQ(form->btnSuspend->Tag(), 1);
    EXPECT_TRUE(worker.Suspended());
    form->btnSuspend->Click();
    EXPECT_EQ(form->btnSuspend->Caption(), "Wstrzymaj");
    EXPECT_FALSE(worker.Suspended());

    form->btnSuspend->Click();
    form->btnCancel->Click();
    // The paused worker goes on first, so that it can see the request.
    EXPECT_FALSE(worker.Suspended());
    EXPECT_EQ(form->btnSuspend->Caption(), "Wstrzymaj");
    EXPECT_TRUE(form->Get_Anulowano());
    worker.Terminate();
    worker.WaitFor();
}

TEST(ProgressWindow, ClosingIsOnlyARequestUntilTheOwnerAllowsIt)
{
    OwnedForm form(vcl::Create<TNewProgressForm>(nullptr));
    // Without a worker neither button nor the close box does anything.
    form->btnSuspend->Click();
    form->btnCancel->Click();
    EXPECT_EQ(form->btnSuspend->Caption(), "Wstrzymaj");
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_FALSE(form->Get_Anulowano());

    IdleWorker worker;
    form->Set_Watek(&worker);
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_TRUE(form->Get_Anulowano());
    form->MoznaZamknac = true;
    EXPECT_TRUE(form->CloseQuery());
}

TEST(ProgressWindow, AnimationTakesTheGaugesPlaceAndGivesItBack)
{
    OwnedForm form(vcl::Create<TNewProgressForm>(nullptr));
    form->UstawAnimacje(1);
    EXPECT_FALSE(form->progressBar->Visible());
    EXPECT_TRUE(form->animateProgress->Visible());
    EXPECT_TRUE(form->animateProgress->Active());
    form->UstawAnimacje(0);
    EXPECT_FALSE(form->animateProgress->Active());
    EXPECT_FALSE(form->animateProgress->Visible());
    EXPECT_TRUE(form->progressBar->Visible());
}

// The whole run: the window starts the worker when shown, follows its steps, and Cancel stops it
// before its end; the window closes when the owner of the work closes it.
TEST(ProgressWindow, ShownModallyItRunsTheWorkerUntilCancelled)
{
    km::test::reportModalFailuresToGTest();
    vcl::modal::SetLimits({1000000, 20000});
    OwnedForm form(vcl::Create<TNewProgressForm>(nullptr));
    form->progressBar->SetMax(100000);
    Worker worker(form.get(), 100000);
    form->Set_Watek(&worker);
    bool cancelled = false;
    km::test::ModalResponder responder("TNewProgressForm", [&](vcl::modal::Window &) {
        if (!cancelled && worker.done >= 3) {
            form->btnCancel->Click();
            cancelled = true;
        }
    });
    form->ShowModal();
    worker.WaitFor();
    EXPECT_TRUE(cancelled);
    EXPECT_GE(worker.done.load(), 3);
    EXPECT_LT(worker.done.load(), 100000);
    EXPECT_EQ(form->progressBar->Position(), worker.done.load());
    EXPECT_EQ(form->lblDesc->Caption(), QString::number(worker.done.load()) + "/100000");
}
