// The bulk-change dialog over the tests' own binder: one panel per property with the first
// marked row's values, a group the binder already had lent and given back, and the keys.
#include "framework/multiakcje_core_VCL_unit.h"
#include "framework/szablon_edycja_base.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"
#include "tests/framework/test_item.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

namespace {

using km::test::ModalResponder;

// Lets a unique_ptr give a component up through vcl::Free instead of a plain delete.
struct FreeComponent
{
    void operator()(TComponent *c) const { vcl::Free(c); }
};
template<class T> using Owned = std::unique_ptr<T, FreeComponent>;

// Each test gets one binder bound to the item with id 1, and Pokaz builds a dialog around that
// binder. The dialog stays in the fixture after it closes, so a test can still look at the
// binder's groups before the dialog is freed.
class Multiakcje : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::PrepareTestItems(Baza());
        firma = std::make_unique<TSysFirma>(1, Baza(), true, false);
        lista = firma->Get_Kontekst()->Lista<TTestItemList>();
        lista->PobierzListe(true, false);
        forma.reset(vcl::Create<TForm>(nullptr));
        KontekstVCL k(forma.get());
        k.ZapisDoBazy = 1;
        // What the list does first: the first marked row bound, bulk mode, no saving.
        baza.reset(vcl::Create<TTestItemBinder>((*lista)(TGUID(), 1), &k));
        baza->TrybWyswietlania = TrybMultiakcji;
        baza->ZapisDoBazy = false;
    }
    void TearDown() override
    {
        // The binder drops its controls and lets go of its object while the form and the company
        // still exist. The company goes last of the three, because the list and the bound item
        // were obtained through its context.
        if (baza) {
            baza->UsunVCL();
            baza->ZwolnijRozObiekt();
        }
        baza.reset();
        forma.reset();
        firma.reset();
        HostFixture::TearDown();
    }

    // Shows the dialog; the responder sees it open and ends it.
    int Pokaz(std::deque<int> ids, std::function<void(Tmultiakcje_core_VCL &)> wOknie)
    {
        // The dialog gets the address of this call's own copy of ids, so the caller's deque is
        // unchanged for the checks made after closing. The responder below has to exist before
        // ShowModal, which returns only once the dialog has been ended.
        dialog.reset(new Tmultiakcje_core_VCL(baza.get(), &ids));
        ModalResponder r(QStringLiteral("multiakcje_core_VCL"), [&](vcl::modal::Window &okno) {
            wOknie(*static_cast<Tmultiakcje_core_VCL *>(okno.Form));
        });
        return dialog->ShowModal();
    }
    // Gives null when the first control of the group is not a TVDXEdit.
    TVDXEdit *Edycja(int id) { return qobject_cast<TVDXEdit *>(baza->MapaKomponentow[id].Pierwsza()); }

    std::unique_ptr<TSysFirma> firma;
    TTestItemList *lista = nullptr;
    Owned<TForm> forma;
    std::unique_ptr<TTestItemBinder> baza;
    Owned<Tmultiakcje_core_VCL> dialog;
};

TEST_F(Multiakcje, OnePanelPerPropertyInOrderWithTheFirstRowsValues)
{
    struct Przypadek
    {
        std::deque<int> ids;
    } przypadki[] = {{{TestItem::kwota}},
                     {{TestItem::nazwa, TestItem::kwota, TestItem::aktywny}}};
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.ids.size());
        const int wynik = Pokaz(p.ids, [&](Tmultiakcje_core_VCL &d) {
            EXPECT_EQ(d.Caption(), QStringLiteral("Zmiana zaznaczonych pozycji"));
            ASSERT_EQ(d.ZastapionePanele().size(), p.ids.size());
            // Starting at -1 lets a first panel at Top 0 pass. Each later panel must start
            // strictly below the one before: if the first spans 0 to 21, the second has to be at
            // 22 or lower.
            int poprzedniDol = -1;
            for (size_t i = 0; i < p.ids.size(); ++i) {
                const int id = p.ids[i];
                EXPECT_EQ(d.ZastapionePanele()[i].first, id);
                TPanel *panel = baza->MapaKomponentow[id].Panel();
                ASSERT_NE(panel, nullptr);
                EXPECT_EQ(panel->Parent(), d.mapa_komponentyP);
                EXPECT_EQ(panel->Height(), 21);
                // The gap of 11 separates neighbouring panels, so the first one has none above it.
                EXPECT_EQ(panel->Margins()->Top(), i == 0 ? 0 : 11);
                EXPECT_GT(panel->Top(), poprzedniDol);
                poprzedniDol = panel->Top() + panel->Height();
                EXPECT_EQ(baza->MapaKomponentow[id].Pierwsza()->Parent(), panel);
            }
            if (TVDXEdit *kwota = Edycja(TestItem::kwota)) {
                EXPECT_EQ(kwota->Text(), QStringLiteral("10"));
                // The editor starts about halfway across its panel, with 3 pixels allowed for
                // rounding.
                EXPECT_NEAR(kwota->Margins()->Left(), kwota->Parent()->Width() / 2, 3);
            }
            // A lower bound only: one property needs at least 21 + 25 = 46, three need 3 * 21 + 25
            // = 88.
            EXPECT_GE(d.ClientHeight(), int(p.ids.size()) * 21 + 25);
            uint16_t esc = 27;
            d.FormKeyDown(&d, esc, {});
        });
        EXPECT_EQ(wynik, mrCancel);
        // The dialog made these groups: they have no panel of their own again.
        for (int id : p.ids)
            EXPECT_EQ(baza->MapaKomponentow[id].Panel(), nullptr);
        // Both cases share one binder and both ask for kwota, so its controls are removed here and
        // the second dialog has to make its groups anew.
        baza->UsunVCL();
        dialog.reset();
    }
}

TEST_F(Multiakcje, AGroupTheBinderHadIsLentAndGivenBack)
{
    // The group exists before the dialog does, which is what separates this test from the one
    // above: there Panel() is null after closing, here it must be the same panel as before.
    baza->UtworzPanelVCL(TestItem::nazwa, forma.get(), forma.get());
    TPanel *wlasny = baza->MapaKomponentow[TestItem::nazwa].Panel();
    TControl *kontrolka = baza->MapaKomponentow[TestItem::nazwa].Pierwsza();
    ASSERT_NE(wlasny, nullptr);

    Pokaz({TestItem::nazwa}, [&](Tmultiakcje_core_VCL &d) {
        EXPECT_EQ(baza->MapaKomponentow[TestItem::nazwa].Pierwsza(), kontrolka);
        // The control itself is moved, not remade: it sits in some panel whose parent is the
        // dialog's container.
        EXPECT_EQ(kontrolka->Parent()->Parent(), d.mapa_komponentyP);
        EXPECT_EQ(kontrolka->Text(), QStringLiteral("Pierwszy"));
        d.anulujB->Click();
    });
    EXPECT_EQ(baza->MapaKomponentow[TestItem::nazwa].Panel(), wlasny);
}

TEST_F(Multiakcje, EnterWaitsForARejectedEntryThenAccepts)
{
    // The responder may be called again while the dialog stays open, so the counter keeps the
    // rejected attempt to the first call.
    int kroki = 0;
    const int wynik = Pokaz({TestItem::nazwa, TestItem::kwota}, [&](Tmultiakcje_core_VCL &d) {
        uint16_t enter = 13;
        if (kroki++ == 0) {
            Edycja(TestItem::kwota)->SetWymagany(3);
            d.FormKeyDown(&d, enter, {});
            EXPECT_EQ(d.ModalResult(), mrNone);
            // With the requirement lifted, the second Enter, still in the same call, is accepted
            // and ends the dialog with mrOk.
            Edycja(TestItem::kwota)->SetWymagany(0);
        }
        d.FormKeyDown(&d, enter, {});
    });
    EXPECT_EQ(wynik, mrOk);
    EXPECT_GE(kroki, 1);
}

} // namespace
