// List printing: the chosen or visible columns of every record of the list into the print data
// file, and the job handed to the report engine that the host has loaded.
#include "ramka/ramka_lista_vt.h"

#include "ramka/list_print.h"
#include "ramka/list_print_run.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/headerctrl.h"

#include <cmath>

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");

} // namespace

bool Tramka_lista_vtree::CzyMaRodzica(TControl *kontrolka, const QString &nazwa)
{
    for (TWinControl *r = kontrolka ? kontrolka->Parent() : nullptr; r; r = r->Parent())
        if (r->Name() == nazwa)
            return true;
    return false;
}

void Tramka_lista_vtree::podgladClick(TObject *)
{
    DrukujListe(true);
}

void Tramka_lista_vtree::DrukujListe(bool podglad)
{
    int wynik = 0;
    try {
        wynik = WybierzKolumnyWydruku();
    } catch (...) {
        wynik = 0;
    }
    ListaGrid->Repaint();
    // The list stands still from the writing of its rows to the print's end; while the print
    // waits for another print of the folder, it shows its rows.
    TBookmark zakladka;
    bool wstrzymana = false;
    const auto wstrzymaj = [&] {
        zakladka = Lista->GetBookmark();
        ListaGrid->SetEnabled(false);
        Lista->DisableControls();
        Zajety = true;
        wstrzymana = true;
    };
    // A print given up in the column chooser holds the list and lets it go at once, as every
    // print did before it waited for another: the keys leave the grid as they always have.
    if (wynik != 1 && wynik != 2)
        wstrzymaj();
    try {
        TAutoReleaseLock blokada;
        if (wynik == 1)
            UruchomWydruk(podglad, 0, true, wstrzymaj);
        else if (wynik == 2)
            UruchomWydruk(podglad, 0, false, wstrzymaj);
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::DrukujListe"), __LINE__,
                       QStringLiteral("CATCH"));
    }
    if (wstrzymana) {
        ListaGrid->SetEnabled(true);
        Lista->EnableControls();
        if (Lista->BookmarkValid(zakladka))
            Lista->GotoBookmark(zakladka);
    }
    Zajety = false;
    ListaGrid->Repaint();
}

void Tramka_lista_vtree::UruchomWydruk(
    bool podglad, int modalny, bool wgWyboru, const std::function<void()> &wstrzymajListe)
{
    ramka::ListPrintRequest wydruk;
    wydruk.preview = podglad;
    wydruk.modal = modalny;
    wydruk.chosen = wgWyboru;
    wydruk.rows = &WierszeWydruku;
    wydruk.columns = ListaGrid->Columns();
    wydruk.dataSet = Lista;
    wydruk.params.programName = Application->Title();
    wydruk.params.reportDates = PobierzZmienna(QStringLiteral("daty_rap"), QStringLiteral("ALL")).toInt();
    wydruk.params.title = TytulListy;
    if (std::abs(PobierzZmienna(QStringLiteral("uzytk_rap"), QStringLiteral("ALL")).toInt()) == 1)
        wydruk.params.userName = PobierzNazwiskoImieLogin();
    wydruk.params.dateRange
        = ramka::printDateRangeText({ pPanelFiltry->Visible(), okres_od->Visible(),
                                        okres_do->Visible(), okres_od->Date(), okres_do->Date() },
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrukujTrAll")),
            PobierzTekstZasobu(
                QStringLiteral("Resstrings_IDS_Quintor__drukuj_czas_pracy_unit__Label4")),
            PobierzTekstZasobu(
                QStringLiteral("Resstrings_IDS_Quintor__drukuj_czas_pracy_unit__Label3")));
    wydruk.extraTitle = TytulDodatkowyWydruku();
    if (CzyPodsumowanie())
        wydruk.summary = [this](const QString &pole) {
            const int sekcja = ZnajdzKolumne(pole, false);
            return sekcja >= 0 && sekcja < PodsumowanieHeader->Sections()->Count()
                    ? PodsumowanieHeader->Sections()->Items(sekcja)->Text()
                    : QString();
        };
    wydruk.texts = tekstyEksportu();
    wydruk.exportValue = [this](const QString &pole, const QString &wartosc) {
        return WartoscEksportu(pole, wartosc);
    };
    wydruk.tag = reinterpret_cast<intptr_t>(Parent());
    wydruk.owner = HWND(Handle());
    wydruk.holdList = wstrzymajListe;
    ramka::runListPrint(wydruk);
}
