// The module's exports through the library the host loads: its names, the stand-alone list in
// the host with its messages and its pointer, the handle hand-over, the modal list, and the
// list embedded in a host window for one driver.
#include "tests/modules/impdefs/impdefs_fixture.h"

#include "framework/lista_core_vcl_form.h"
#include "modules/impdefs/lista_definicja_importu_wartosc_form.h"
#include "platform/ostoja/classviewer.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"
#include "ramka/ramka_lista_vt.h"

#include <QMdiArea>
#include <QMdiSubWindow>

class TRozListaObiekt;

namespace {

using km::test::KomunikatHosta;

class Eksporty : public km::test::ImpdefsFixture
{
protected:
    // The export is the address of the module's variable, so each dereference reads its present
    // value: the list while it is open, null once it is gone.
    TForm **WskaznikOkna() { return Eksport<TForm **>("_lista_definicja_importu_wartosc_form"); }
    // EXPECT_TRUE is used because ASSERT_TRUE needs a void function; without a list window the
    // result is null, which callers check. Of several windows the last in OknaListy is returned.
    TForm *OtworzZHosta()
    {
        EXPECT_TRUE(glowne->OpenModule(QStringLiteral("impdefs.dll")));
        Application->ProcessMessages();
        const std::vector<TForm *> okna = OknaListy();
        return okna.empty() ? nullptr : okna.back();
    }
    static TVDXADODataSet *ListaOkna(TForm *okno)
    {
        return Komponent<TVDXADODataSet>(
            Komponent<TFrame>(okno, "lista_definicja_importu_wartosc_frame"), "Lista");
    }
};

TEST_F(Eksporty, TheModuleNamesItself)
{
    Zaladuj();
    const std::pair<contract::Export<void(QString *)>, const char *> nazwy[] = {
        { contract::module::GetModuleName, "ROZ" },
        { contract::module::GetDllCode, "ROZ_ROZLICZENIA" },
        { contract::module::GetNazwaUpr, "Resstrings_IDS_" },
    };
    for (const auto &[eksport, tekst] : nazwy) {
        const auto fn = Eksport(eksport);
        ASSERT_NE(fn, nullptr) << eksport.name;
        QString wynik;
        fn(&wynik);
        EXPECT_EQ(wynik, QString::fromLatin1(tekst)) << eksport.name;
    }
    // These two variables stay null although Zaladuj has opened the list: the stand-alone window
    // is kept in _lista_definicja_importu_wartosc_form.
    for (const char *zmienna : { "_lista_definicja_importu_wartosc_frame",
                                 "_edycja_definicja_importu_wartosc_form" }) {
        auto **wskaznik = Eksport<void **>(zmienna);
        ASSERT_NE(wskaznik, nullptr) << zmienna;
        EXPECT_EQ(*wskaznik, nullptr) << zmienna;
    }
}

TEST_F(Eksporty, TheListOpensInTheHostAndItsPointerGoesWithIt)
{
    TForm *lista = OtworzZHosta();
    ASSERT_NE(lista, nullptr);
    const HMODULE modul = Modul();
    TForm **wskaznik = WskaznikOkna();
    const auto setInstance = Eksport(contract::module::SetDllInstance);
    EXPECT_EQ(lista->Name(), "lista_definicja_importu_wartosc_form");
    EXPECT_EQ(lista->Owner(), Application);
    EXPECT_EQ(lista->FormStyle(), fsMDIChild);
    EXPECT_EQ(lista->Caption(), "Definicje importu");
    EXPECT_EQ(*wskaznik, lista);
    EXPECT_EQ(static_cast<Tlista_core_VCL_form *>(lista)->UchwytModulu,
              reinterpret_cast<intptr_t>(modul));
    // Taken while the window lives, because the removal message is compared with it after closing.
    // The whole vector is compared, so order and number count: the title first, then the new
    // window, and nothing else.
    const uintptr_t okno = Uchwyt(lista);
    EXPECT_EQ(komunikaty,
        (std::vector<KomunikatHosta> { { WM_OKNO_TYTUL, okno }, { WM_OKNO_NOWE, okno } }));

    // Opening again brings the same window to the front and makes none.
    TForm *inne = vcl::Create<TForm>(Application);
    // A second MDI child takes the front; otherwise the list would be active anyway and the
    // activeSubWindow check would prove nothing.
    inne->SetFormStyle(fsMDIChild);
    inne->Show();
    komunikaty.clear();
    EXPECT_EQ(OtworzZHosta(), lista);
    EXPECT_EQ(OknaListy().size(), 1u);
    EXPECT_EQ(glowne->MdiArea()->activeSubWindow()->widget(), lista->Widget());
    EXPECT_TRUE(komunikaty.empty());

    lista->Close();
    Application->ProcessMessages();
    Application->ProcessMessages();
    EXPECT_TRUE(OknaListy().empty());
    EXPECT_EQ(komunikaty,
        (std::vector<KomunikatHosta> { { WM_OKNO_USUNIETE, okno },
            { WM_MODUL_ZWOLNIJ, reinterpret_cast<uintptr_t>(modul) } }));
    // The handle and the host's next _Execute never reach the gone window.
    EXPECT_EQ(*wskaznik, nullptr);
    // With no list open, SetDllInstance waits for one and gives up after 1500 ms. The test's clock
    // is virtual, so the wait can be compared exactly.
    const int64_t start = czas->tickCount();
    setInstance(reinterpret_cast<intptr_t>(modul));
    EXPECT_EQ(czas->tickCount() - start, 1500);
    EXPECT_NE(OtworzZHosta(), nullptr);
    EXPECT_EQ(OknaListy().size(), 1u);
}

TEST_F(Eksporty, TheHandleIsGivenOnlyToAnOpenList)
{
    Zaladuj();
    TForm **wskaznik = WskaznikOkna();
    auto *lista = static_cast<Tlista_core_VCL_form *>(*wskaznik);
    ASSERT_NE(lista, nullptr);
    const intptr_t modul = lista->UchwytModulu;
    const auto setInstance = Eksport(contract::module::SetDllInstance);
    int64_t start = czas->tickCount();
    // A zero handle is refused even with the list open: the full 1500 ms go by and UchwytModulu
    // stays. A non-zero one is taken at once; modul + 1 differs from the value already there, so
    // the change can be seen.
    setInstance(0);
    EXPECT_EQ(czas->tickCount() - start, 1500);
    EXPECT_EQ(lista->UchwytModulu, modul);
    start = czas->tickCount();
    setInstance(modul + 1);
    EXPECT_EQ(czas->tickCount() - start, 0);
    EXPECT_EQ(lista->UchwytModulu, modul + 1);
}

TEST_F(Eksporty, TheStandAloneListShowsEachOfTheCompanysDefinitionsOnce)
{
    // Another company's definition without values stays out; the company's own definitions
    // show whichever drivers hold values of them.
    Wykonaj(QStringLiteral("insert into firma (id_f, nazwa) values (2, 'Trans-Bałtyk')"));
    // Inserted before the list opens, so that its rows are read with both companies in the table.
    // Without the limit to the host's company, "Obca karta" would be a sixth row below.
    Wykonaj(QStringLiteral("insert into definicja_import (id_f, nazwa) values (2, 'Obca karta')"));
    TForm *lista = OtworzZHosta();
    ASSERT_NE(lista, nullptr);
    // Each row is its definition; no driver holds a value here.
    EXPECT_EQ(Wiersze(ListaOkna(lista), { "nazwa", "id", "wartosc" }),
        (QStringList { "Identyfikator w Łódzkim Centrum Rozliczeń|5|NULL",
            "Karta paliwowa DKV|1|NULL", "Karta paliwowa Shell|2|NULL",
            "Kod w systemie kadrowym|4|NULL", "Numer karty kierowcy|3|NULL" }));

    // Definitions have no dates: the strip offers the phrase search alone, and a row's edit
    // window is titled with the definition.
    auto *ramka = static_cast<Tramka_lista_vtree *>(
        Komponent<TFrame>(lista, "lista_definicja_importu_wartosc_frame"));
    for (TControl *data : std::initializer_list<TControl *> { ramka->zakres_dat, ramka->ktora_data,
             ramka->okres_od, ramka->okres_do, ramka->bOkres_zastosuj, ramka->bZapiszFiltryListy })
        EXPECT_FALSE(data->Showing()) << data->Name().toStdString();
    EXPECT_TRUE(ramka->szukany_tekst->Showing());
    // ZwrocOpis describes the current row, so the list is put on its first one; the title is the
    // word Edycja followed by that row's nazwa.
    ListaOkna(lista)->First();
    EXPECT_EQ(ramka->ZwrocOpis(ListaOkna(lista)),
        QString::fromUtf8("Edycja Identyfikator w Łódzkim Centrum Rozliczeń"));
}

TEST_F(Eksporty, TheModalListShowsTheDriversValuesOrTheDefinitions)
{
    Zaladuj();
    const auto pokaz = Eksport(contract::impdefs::ShowListFormModal);
    QStringList wiersze;
    // Called again while the modal window stays up. Until the list is active, a step serves the
    // work queued by threads and leaves the window open; a later step reads the rows and closes
    // it, which lets pokaz return.
    km::test::ModalResponder odczyt("Tlista_definicja_importu_wartosc_form",
                                    [&](vcl::modal::Window &w) {
                                        TDataSet *lista = ListaOkna(w.Form);
                                        if (!lista->Active()) {
                                            TThread::CheckSynchronize();
                                            return; // asked again at the next step
                                        }
                                        wiersze = Wiersze(lista, { "nazwa", "wartosc" });
                                        w.Close(mrOk);
                                    });
    // The window has closed by the time pokaz returns, so wiersze is ready on the next line.
    // Driver 3 has one value; id 0 stands for no driver and gives the same number of rows as the
    // stand-alone list, five.
    pokaz(nullptr, 3, true);
    EXPECT_EQ(wiersze, QStringList { "Kod w systemie kadrowym|KAD-0342" });
    pokaz(nullptr, 0, true);
    EXPECT_EQ(wiersze.size(), 5);
    // Nothing stays of a modal list, and the host hears nothing of it.
    EXPECT_EQ(OknaListy().size(), 1u);
}

TEST_F(Eksporty, TheDriversListIsPlacedInsideTheHostsWindow)
{
    Zaladuj();
    // The host was told of the list that Zaladuj opened; those messages are dropped so that the
    // checks for none below speak of the embedded list alone.
    komunikaty.clear();
    const auto pokaz = Eksport(contract::impdefs::ShowSysListaImpdefsWartosc);
    TForm *kierowcy = vcl::Create<TForm>(Application);
    auto *panel = new TPanel(kierowcy);
    panel->SetParent(kierowcy);
    panel->SetAlign(alClient);
    kierowcy->Show();

    // No driver, a driver nobody has: no window.
    for (const int id : { 0, -1, 999 })
        EXPECT_EQ(pokaz(panel, nullptr, id, false, 1), nullptr) << id;

    // Unlike the modal list, where 0 brings the definitions, this export makes a window for an
    // existing driver only.
    TForm *lista = pokaz(panel, nullptr, 2, false, 1);
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->Parent(), panel);
    EXPECT_EQ(lista->Align(), alClient);
    EXPECT_NE(lista->FormStyle(), fsMDIChild);
    // The dataset may become active after pokaz has returned, hence the wait. Reading id_k along
    // with the values shows that each row belongs to driver 2.
    Poczekaj([&] { return ListaOkna(lista)->Active(); });
    EXPECT_EQ(Wiersze(ListaOkna(lista), { "nazwa", "wartosc", "id_k" }),
              (QStringList { "Karta paliwowa DKV|7034 5612 0098 5678|2",
                             "Karta paliwowa Shell|7002 8811 4410 0021|2",
                             "Numer karty kierowcy|PL0000098765432|2" }));
    Application->ProcessMessages();
    EXPECT_TRUE(komunikaty.empty());

    // Saving through the export accepts only such a window.
    const auto zapisz = Eksport(contract::impdefs::ZapiszZmianyNaFormie);
    // No result is checked here: null and a plain form have to pass through without harm, just as
    // the list does.
    zapisz(nullptr);
    zapisz(kierowcy);
    zapisz(lista);
    // Even when freed, the embedded list sends the host nothing, while the stand-alone one reports
    // its end with WM_OKNO_USUNIETE and WM_MODUL_ZWOLNIJ.
    vcl::Free(lista);
    Application->ProcessMessages();
    EXPECT_TRUE(komunikaty.empty());
}

} // namespace
