// The grid list opening its records in edit windows of the edit-window template, each in a
// host child window: one window per record and mode, captions from the list's template.
#include "tests/ramka/edit_containers.h"
#include "tests/ramka/lista_pozycji.h"

#include "framework/szablon_edycja_unit.h"
#include "funkcje/host_modules.h"
#include "funkcje/pustak_child_unit.h"
#include "host/core/session.h"

#include <gtest/gtest.h>

namespace km::test {
namespace {

class OknoPozycji : public Tszablon_edycja_form
{
public:
    explicit OknoPozycji(TComponent *owner)
        : Tszablon_edycja_form(owner, QStringLiteral("testmod.dll"),
            QStringLiteral("Resstrings_IDS_Nowy"), QStringLiteral("Resstrings_IDS_Edycja"))
    { }
};

// The item list as a module's list opens its editors: the template's window in the host child
// window the frame made.
class RamkaEdycji : public RamkaPozycji
{
public:
    using RamkaPozycji::RamkaPozycji;

protected:
    void Edytuj(bool kopia) override { Tramka_lista_frame::Edytuj(kopia); }
    void EdytujRekordWOknie(TForm *okno, bool kopia) override
    {
        auto *edycja = vcl::Create<OknoPozycji>(okno);
        edycja->SetParent(okno);
        edycja->OdswiezListe = [this](TObject *s) { odswiezClick(s); };
        edycja->Pokaz(
            Lista, kopia ? Tszablon_edycja_form::trKopia : Tszablon_edycja_form::trEdycja, true);
    }
};

class EdycjaSiatki : public ListaPozycjiFixture
{
protected:
    void SetUp() override
    {
        ListaPozycjiFixture::SetUp();
        FindContainersByTag();
    }
    void TearDown() override
    {
        FreeContainers();
        ListaPozycjiFixture::TearDown();
    }
    RamkaPozycji *UtworzRamke(TComponent *owner) override
    {
        auto *r = vcl::Create<RamkaEdycji>(owner);
        r->edycjaSamodzielna = false;
        return r;
    }

    // The host child windows holding an edit window of the item list.
    std::vector<TForm *> Okna()
    {
        std::vector<TForm *> okna;
        std::vector<TForm *> dzieci;
        ZnajdzPodrzedneFormularze(okno, dzieci);
        for (TForm *d : dzieci)
            if (dynamic_cast<OknoPozycji *>(ZnajdzForme(d)))
                okna.push_back(d);
        return okna;
    }
};

TEST_F(EdycjaSiatki, EachRecordAndModeHasOneEditWindow)
{
    Wypelnij(3);
    Otworz();
    ramka->szablonOpisu = QStringLiteral("Edycja %nazwa");
    ASSERT_TRUE(ramka->Lista->Locate(QStringLiteral("id"), 2));
    ramka->zaznaczone.Wyczysc();

    ramka->edycjaClick(ramka->edycja);
    ASSERT_EQ(Okna().size(), 1u);
    TForm *edycja = Okna()[0];
    EXPECT_EQ(edycja->Caption(), "Edycja Pozycja 2");
    auto *okno = static_cast<OknoPozycji *>(ZnajdzForme(edycja));
    EXPECT_EQ(okno->Get_id(), 2);
    EXPECT_EQ(okno->Get_Tryb(), Tszablon_edycja_form::trEdycja);

    // The same record again: its window, no second one.
    ramka->edycjaClick(ramka->edycja);
    EXPECT_EQ(Okna().size(), 1u);

    // A copy is another window, found again as a copy.
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    ASSERT_EQ(Okna().size(), 2u);
    ramka->nkopiowanieClick(ramka->nkopiowanie);
    EXPECT_EQ(Okna().size(), 2u);

    // Another record opens its own window.
    ASSERT_TRUE(ramka->Lista->Locate(QStringLiteral("id"), 3));
    ramka->edycjaClick(ramka->edycja);
    EXPECT_EQ(Okna().size(), 3u);
}

} // namespace
} // namespace km::test
