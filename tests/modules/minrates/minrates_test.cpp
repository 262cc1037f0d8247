// The module's plug-in protocol through the library the host loads: opening the rate list from
// the host, its messages to the host in order, bringing it to the front, handing over the
// library's handle, and releasing the library once the list is gone.
#include "tests/modules/minrates/minrates_fixture.h"

#include "framework/lista_core_vcl_form.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxadodataset.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

namespace {

using km::test::HostMessage;

class Protokol : public km::test::ModulFixture
{
protected:
    Tlista_core_VCL_form *OtworzListe()
    {
        return static_cast<Tlista_core_VCL_form *>(OtworzZHosta());
    }
    // The MDI child the host's main window shows in front.
    QWidget *WPrzodzie() const
    {
        QMdiSubWindow *okno = glowne->MdiArea()->activeSubWindow();
        return okno ? okno->widget() : nullptr;
    }
    // The module's pointer to the list _Execute opened last.
    TForm **WskaznikOkna() { return Eksport<TForm **>("_lista_stawka_minimalna_form"); }
};

TEST_F(Protokol, TheModuleNamesItself)
{
    ASSERT_TRUE(glowne->OpenModule(QStringLiteral("minrates.dll")));
    const std::pair<contract::Export<void(QString *)>, const char *> nazwy[] = {
        { contract::module::GetModuleName, "ROZ" },
        { contract::module::GetDllCode, "ROZ_MINRATES_MOD" },
        { contract::module::GetNazwaUpr, "Resstrings_IDS_min_stawki_wynagrodzenia_ik" },
    };
    for (const auto &[eksport, tekst] : nazwy) {
        const auto fn = Eksport(eksport);
        ASSERT_NE(fn, nullptr) << eksport.name;
        QString wynik;
        fn(&wynik);
        EXPECT_EQ(wynik, QString::fromLatin1(tekst)) << eksport.name;
    }
}

TEST_F(Protokol, TheListOpensInTheHostAndItsLibraryIsReleasedWhenItCloses)
{
    Tlista_core_VCL_form *lista = OtworzListe();
    ASSERT_NE(lista, nullptr);
    const HMODULE modul = Modul();
    TForm **wskaznik = WskaznikOkna();
    EXPECT_EQ(lista->Name(), "lista_stawka_minimalna_form");
    EXPECT_EQ(lista->Owner(), Application);
    EXPECT_EQ(lista->FormStyle(), fsMDIChild);
    EXPECT_EQ(lista->Caption(), "Minimalne stawki wynagrodzenia");
    EXPECT_EQ(*wskaznik, lista);
    EXPECT_EQ(lista->UchwytModulu, reinterpret_cast<intptr_t>(modul));
    EXPECT_EQ(glowne->Windows(), std::vector<TForm *> { lista });
    // The caption is sent while the window is made; the announcement is posted before.
    const uintptr_t okno = Uchwyt(lista);
    EXPECT_EQ(
        komunikaty, (std::vector<HostMessage> { { WM_OKNO_TYTUL, okno }, { WM_OKNO_NOWE, okno } }));

    komunikaty.clear();
    Zamknij(lista);
    EXPECT_TRUE(OknaListy().empty());
    EXPECT_EQ(komunikaty,
        (std::vector<HostMessage> { { WM_OKNO_USUNIETE, okno },
            { WM_MODUL_ZWOLNIJ, reinterpret_cast<uintptr_t>(modul) } }));
    EXPECT_TRUE(glowne->Windows().empty());
    EXPECT_EQ(win::LibraryReferenceCount(modul), 0);
    EXPECT_EQ(*wskaznik, nullptr); // the library's memory outlives its release

    // Opened again, the library loads again and the list comes back.
    ASSERT_NE(OtworzZHosta(), nullptr);
    EXPECT_EQ(OknaListy().size(), 1u);
}

TEST_F(Protokol, OpeningTwiceBringsTheOpenListToTheFrontAndSaysNothing)
{
    Tlista_core_VCL_form *lista = OtworzListe();
    ASSERT_NE(lista, nullptr);
    TForm *inne = vcl::Create<TForm>(Application);
    inne->SetFormStyle(fsMDIChild);
    inne->Show();
    ASSERT_EQ(WPrzodzie(), inne->Widget());
    komunikaty.clear();

    ASSERT_NE(OtworzZHosta(), nullptr);
    EXPECT_EQ(OknaListy(), std::vector<TForm *> { lista });
    EXPECT_EQ(WPrzodzie(), lista->Widget());
    EXPECT_TRUE(komunikaty.empty());
    EXPECT_EQ(win::LibraryReferenceCount(Modul()), 1);
}

TEST_F(Protokol, AnOwnerThatDoesNotOwnTheListsGetsANewListEachTime)
{
    ASSERT_TRUE(glowne->OpenModule(QStringLiteral("minrates.dll")));
    const auto execute = Eksport(contract::module::Execute);
    TForm **wskaznik = WskaznikOkna();
    TComponent obcy(nullptr);
    execute(&obcy, 1);
    execute(&obcy, 1);
    Application->ProcessMessages();
    const std::vector<TForm *> okna = OknaListy();
    ASSERT_EQ(okna.size(), 3u);
    EXPECT_EQ(okna[1]->Name(), "lista_stawka_minimalna_form_1");
    EXPECT_EQ(okna[2]->Name(), "lista_stawka_minimalna_form_2");
    EXPECT_EQ(*wskaznik, okna[2]);

    // The pointer follows only the window it points to.
    vcl::Free(okna[1]);
    EXPECT_EQ(*wskaznik, okna[2]);
    vcl::Free(okna[2]);
    EXPECT_EQ(*wskaznik, nullptr);
}

TEST_F(Protokol, TheHandleIsHandedOverOnlyToAnOpenList)
{
    ASSERT_TRUE(glowne->OpenModule(QStringLiteral("minrates.dll")));
    Application->ProcessMessages();
    auto *lista = static_cast<Tlista_core_VCL_form *>(OknaListy().at(0));
    const auto setInstance = Eksport(contract::module::SetDllInstance);
    const intptr_t modul = lista->UchwytModulu;
    ASSERT_NE(modul, 0);

    // Handle 0 is never stored: three tries, half a second apart.
    int64_t start = czas->tickCount();
    setInstance(0);
    EXPECT_EQ(czas->tickCount() - start, 1500);
    EXPECT_EQ(lista->UchwytModulu, modul);

    start = czas->tickCount();
    setInstance(7);
    EXPECT_EQ(czas->tickCount() - start, 0);
    EXPECT_EQ(lista->UchwytModulu, 7);

    // A list that never got a handle tells the host 0, and the host keeps the library.
    lista->UchwytModulu = 0;
    komunikaty.clear();
    Zamknij(lista);
    EXPECT_EQ(komunikaty.back(), (HostMessage { WM_MODUL_ZWOLNIJ, 0 }));
    ASSERT_NE(Modul(), nullptr);

    // With the list gone there is nothing to hand the handle to.
    start = czas->tickCount();
    setInstance(modul);
    EXPECT_EQ(czas->tickCount() - start, 1500);
}

// The database's rates shown modally for another module: a plain window that tells the host
// nothing, writable or read-only as the user's rights say.
class ListaModalna : public Protokol
{
protected:
    struct Widok
    {
        bool mdi;
        int wiersze;
        bool nowy;
    };
    Widok Pokaz()
    {
        // Loaded by another module of the host, which opens no list of its own.
        const HMODULE modul = LoadLibrary(QStringLiteral("minrates.dll"));
        EXPECT_NE(modul, nullptr);
        Widok widok {};
        km::test::ModalResponder odpowiedz(
            "lista_stawka_minimalna_form", [&](vcl::modal::Window &w) {
                TComponent *ramka = w.Form->FindComponent("lista_stawka_minimalna_frame");
                auto *lista = Komponent<TVDXADODataSet>(ramka, "Lista");
                if (!lista->Active() && w.Step < 150)
                    return; // a delayed refresh may be reopening it
                widok.mdi = w.Form->FormStyle() == fsMDIChild;
                widok.wiersze = lista->RecordCount();
                widok.nowy = Komponent<TToolButton>(ramka, "nowy")->Enabled();
                w.Close(mrCancel);
            });
        Eksport(contract::minrates::ShowListFormModal)(
            nullptr, true, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
        Application->ProcessMessages();
        FreeLibrary(modul);
        return widok;
    }
};

TEST_F(ListaModalna, ShowsTheDatabasesRatesAndTellsTheHostNothing)
{
    const Widok widok = Pokaz();
    EXPECT_FALSE(widok.mdi);
    EXPECT_EQ(widok.wiersze, 8); // the rates valid now
    EXPECT_TRUE(widok.nowy);
    EXPECT_TRUE(komunikaty.empty());
    EXPECT_TRUE(OknaListy().empty());
}

TEST_F(ListaModalna, OverACallersListShowsTheRatesOfItsContext)
{
    TSysFirma firma(1, Baza(), true, false);
    TRozListaStawkaMinimalna *stawki = firma.Get_Kontekst()->Get_RozListaStawkaMinimalna();
    stawki->PobierzListe(true, false);
    // Only the caller's objects: a rate it changed shows its new amount, unsaved.
    static_cast<TRozStawkaMinimalna *>((*stawki)(RozObiekt::id, Variant(5)))
        ->Set_kwota(Currency(12.5));
    const HMODULE modul = LoadLibrary(QStringLiteral("minrates.dll"));
    QStringList aktualne, wszystkie;
    km::test::ModalResponder odpowiedz("lista_stawka_minimalna_form", [&](vcl::modal::Window &w) {
        TComponent *ramka = w.Form->FindComponent("lista_stawka_minimalna_frame");
        auto *lista = Komponent<TVDXADODataSet>(ramka, "Lista");
        if (!lista->Active() && w.Step < 150)
            return; // a delayed refresh may be refilling it
        const QStringList pola { "id", "panstwo", "kwota", "stawka_sys", "opis" };
        aktualne = Wiersze(lista, pola);
        Komponent<TCheckBox>(ramka, "TylkoAktualneCK")->SetChecked(false);
        wszystkie = Wiersze(lista, pola);
        w.Close(mrCancel);
    });
    Eksport(contract::minrates::ShowListFormModal)(
        stawki, false, TDateTime(0.0), TDateTime(0.0));
    FreeLibrary(modul);
    EXPECT_EQ(aktualne.size(), 8);
    EXPECT_TRUE(aktualne.contains("5|Francja|12,5|0|Kierowca, grupa 4 (współczynnik 120M)"))
        << aktualne.join('\n').toStdString();
    EXPECT_TRUE(aktualne.contains("7|Austria|13,1|1|Przewóz rzeczy, kategoria 1"));
    EXPECT_EQ(wszystkie.size(), 13);
    EXPECT_TRUE(komunikaty.empty());
}

class ListaModalnaDoOdczytu : public ListaModalna
{
protected:
    QString Login() const override { return QStringLiteral("jkowalski"); }
};

TEST_F(ListaModalnaDoOdczytu, IsReadOnlyForAUserWhoMayOnlyRead)
{
    Wykonaj(QStringLiteral("update uprawnienia set fl = 0 where id_u = 2 and id_dll = 1"));
    const Widok widok = Pokaz();
    EXPECT_EQ(widok.wiersze, 8);
    EXPECT_FALSE(widok.nowy);
}

} // namespace
