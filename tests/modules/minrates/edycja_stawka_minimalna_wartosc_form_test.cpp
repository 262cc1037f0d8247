// One value row of a rate in its edit window: its amount is changed in the rate's edited copy
// only; the database hears of it when the rate is saved.
#include "modules/minrates/edycja_stawka_minimalna_wartosc_form.h"
#include "tests/support/wait_until.h"

#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/thread.h"
#include "platform/vdx/vdxcontrols.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own main form, container window, company and rate 7, so a change made to the
// rate object in one test can't reach the next.
class OknoWiersza : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::reportModalFailuresToGTest();
        czas = std::make_unique<rtl::VirtualTime>();
        glowne = vcl::Create<TForm>(Application);
        glowne->SetFormStyle(fsMDIForm);
        Application->SetMainForm(glowne);
        // Replaces the main form's message handling: whatever is sent to it ends here with result
        // 0.
        glowne->WindowProc = [](TMessage &m) { m.Result = 0; };
        kontener = vcl::Create<TForm>(Application);
        kontener->SetBounds(0, 0, 400, 300);
        kontener->Show();
        firma = std::make_unique<TSysFirma>(1, Baza(), true, false);
        stawka = std::make_unique<TRozStawkaMinimalna>(firma->Get_Kontekst(), 7, true);
    }
    void TearDown() override
    {
        // The rate was built on the company's context, so it has to go before the company.
        stawka.reset();
        firma.reset();
        vcl::Free(kontener);
        vcl::Free(glowne);
        Application->SetMainForm(nullptr);
        vcl::modal::ClearResponders();
        czas.reset();
        HostFixture::TearDown();
    }

    std::unique_ptr<rtl::VirtualTime> czas;
    TForm *glowne = nullptr;
    TForm *kontener = nullptr;
    std::unique_ptr<TSysFirma> firma;
    std::unique_ptr<TRozStawkaMinimalna> stawka;
};

TEST_F(OknoWiersza, TheAmountChangesInTheRateOnly)
{
    TRozListaStawkaMinimalnaWartosc *wiersze = stawka->Get_RozListaStawkaMinimalnaWartosc();
    ASSERT_EQ(wiersze->Size(), 4);
    TRozStawkaMinimalnaWartosc *wiersz = wiersze->Get(1); // from 3 years of service
    KontekstVCL k(kontener);
    k.RozKontekst = wiersze->Get_RozKontekst();
    k.fl = 1;
    // With 0 here the window leaves saving to its caller; the query at the end checks that the
    // table was indeed left alone.
    k.ZapisDoBazy = 0;
    k.ObiektWywolujacego = 1;
    auto *okno = vcl::Create<Tedycja_stawka_minimalna_wartosc_form>(wiersz, &k);
    okno->SetParent(kontener);
    okno->Pokaz(nullptr, Tszablon_edycja_form::trEdycja, true);
    EXPECT_EQ(okno->kwotaFE->Text(), "13,5500");
    EXPECT_EQ(okno->walutaL->Caption(), "EUR");
    EXPECT_EQ(okno->kwotaFE->Wymagany(), 1);

    okno->kwotaFE->SetText("14,25");
    // The save button is enabled by a refresh that runs some time after the text changes, so a
    // click made at once would find it still disabled.
    km::test::WaitUntil([&] { return okno->zapisz->Enabled(); });
    okno->zapisz->Click();
    EXPECT_EQ(wiersz->Get_kwota(), Currency(14.25));
    // Only the row was edited, yet its rate must report the change too, as the rate is what gets
    // saved later.
    EXPECT_TRUE(stawka->Get_zmiana());
    vcl::Free(okno);

    // Reads the table directly, past the objects: the row in memory now holds 14.25 while the
    // stored amount must still be 13.55.
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select kwota from RozStawkaMinimalnaWartosc where id_sm = 7 and wartosc = 3");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsFloat(), 13.55);
}

} // namespace
