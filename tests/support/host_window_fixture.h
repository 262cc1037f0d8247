// The host's main window on the test's own host folder, as a module or a report window sees it:
// virtual time from mid-June 2024 (or the test's own moment), modal failures reported as test
// failures, and the messages of the host's window protocol that reach the main window recorded
// in order. What the host must hold before its window exists, a test adds in PrzedOknemGlownym.
//
// Link `km_hostfixture` and `km_startkm` to use it.
#pragma once

#include "host/startkm/main_form.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/forms.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_messages.h"
#include "tests/support/modal.h"

#include <memory>
#include <vector>

namespace km::test {

class HostWindowFixture : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        reportModalFailuresToGTest();
        czas = std::make_unique<rtl::VirtualTime>(PoczatekCzasu());
        PrzedOknemGlownym();
        if (HasFatalFailure())
            return;
        glowne = vcl::Create<host::THostMainForm>(Application);
        Application->SetMainForm(glowne);
        glowne->Show();
        const TWndMethod okno = glowne->WindowProc;
        glowne->WindowProc = [this, okno](TMessage &m) {
            if ((m.Msg >= WM_LISTA_EDYCJA && m.Msg <= WM_OKNO_ROZMIAR) || m.Msg == WM_MODUL_ZWOLNIJ)
                komunikaty.push_back({ m.Msg, m.WParam });
            okno(m);
        };
    }

    // Mid-June 2024: the demo has rates that ended before and rates valid since.
    virtual TDateTime PoczatekCzasu() const { return EncodeDateTime(2024, 6, 15, 10, 0, 0, 0); }
    virtual void PrzedOknemGlownym() { }

    void TearDown() override
    {
        for (int i = Application->ComponentCount() - 1; i >= 0; --i)
            if (auto *f = qobject_cast<TForm *>(Application->Components(i)); f && f != glowne)
                vcl::Free(f);
        Application->ProcessMessages();
        vcl::Free(glowne);
        Application->SetMainForm(nullptr);
        Application->ProcessMessages();
        czas.reset();
        vcl::modal::ClearResponders();
        HostFixture::TearDown();
    }

    std::unique_ptr<rtl::VirtualTime> czas;
    host::THostMainForm *glowne = nullptr;
    std::vector<HostMessage> komunikaty;
};

} // namespace km::test
