// List printing: the chosen or visible columns of every record of the list into the print data
// file, and the job handed to the report engine that the host has loaded.
#include "ramka/ramka_lista_vt.h"

#include "ramka/list_print.h"
#include "ramka/ramka_services.h"

#include "funkcje/control_utils.h"
#include "funkcje/host_library.h"
#include "platform/rtl/hostpath.h"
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
    const TBookmark zakladka = Lista->GetBookmark();
    ListaGrid->SetEnabled(false);
    Lista->DisableControls();
    Zajety = true;
    try {
        TAutoReleaseLock blokada;
        if (wynik == 1)
            UruchomWydruk(podglad, 0, true);
        else if (wynik == 2)
            UruchomWydruk(podglad, 0, false);
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::DrukujListe"), __LINE__,
                       QStringLiteral("CATCH"));
    }
    ListaGrid->SetEnabled(true);
    Lista->EnableControls();
    if (Lista->BookmarkValid(zakladka))
        Lista->GotoBookmark(zakladka);
    Zajety = false;
    ListaGrid->Repaint();
}

void Tramka_lista_vtree::UruchomWydruk(bool podglad, int modalny, bool wgWyboru)
{
    // A print that cannot start says why, instead of the button doing nothing.
    const auto niedostepny = [this](const QString &klucz) {
        Komunikat(HWND(Handle()), PobierzTekstZasobu(klucz), MB_OK | MB_ICONWARNING);
    };
    if (!FileExists(rtl::HostPath(QStringLiteral("dane\\Raporty\\SYS_R.rpt")))) {
        niedostepny(QStringLiteral("Resstrings_IDS_Brak_definicji_wydruku_listy"));
        return;
    }
    HMODULE silnik = PobierzUchwytDLL(funkcje::programFolder() + QStringLiteral("repengine.dll"));
    auto uruchom = silnik ? contract::Resolve(silnik, contract::repengine::run_crystal_ext)
                          : nullptr;
    if (!uruchom) {
        niedostepny(QStringLiteral("Resstrings_IDS_Brak_modulu_raportow"));
        return;
    }

    std::vector<SCheck> zaznaczone;
    PobierzZaznaczone(&zaznaczone);

    ramka::PrintParams parametry;
    parametry.programName = Application->Title();
    parametry.reportDates = PobierzZmienna(QStringLiteral("daty_rap"), QStringLiteral("ALL")).toInt();
    parametry.title = TytulListy;
    if (std::abs(PobierzZmienna(QStringLiteral("uzytk_rap"), QStringLiteral("ALL")).toInt()) == 1)
        parametry.userName = PobierzNazwiskoImieLogin();
    parametry.dateRange = ramka::printDateRangeText(
            {pPanelFiltry->Visible(), okres_od->Visible(), okres_do->Visible(), okres_od->Date(),
             okres_do->Date()},
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrukujTrAll")),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Quintor__drukuj_czas_pracy_unit__Label4")),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Quintor__drukuj_czas_pracy_unit__Label3")));
    parametry.oneRowSelected = zaznaczone.size() == 1;

    // The columns: the chooser's rows or the grid's visible columns, with the summary row's text.
    std::vector<ramka::PrintSource> zrodla;
    TDBGridColumns *kolumny = ListaGrid->Columns();
    const bool podsumowanie = CzyPodsumowanie();
    auto suma = [&](const QString &pole) {
        if (!podsumowanie)
            return QString();
        const int sekcja = ZnajdzKolumne(pole, false);
        return sekcja >= 0 && sekcja < PodsumowanieHeader->Sections()->Count()
                ? PodsumowanieHeader->Sections()->Items(sekcja)->Text()
                : QString();
    };
    if (wgWyboru) {
        for (const sData &w : WierszeWydruku) {
            if (w.stan == 0 || ramka::isRowCheckField(w.pole))
                continue;
            // A chosen column the list no longer has fails the print.
            TColumn *k = kolumny->Items(ZnajdzKolumne(w.pole, true));
            zrodla.push_back({w.pole, w.napis, w.szerokosc, uint8_t(k->Alignment()), suma(w.pole)});
        }
    } else {
        for (int i = 0; i < kolumny->Count(); ++i) {
            TColumn *k = kolumny->Items(i);
            if (k->Visible() && !ramka::isRowCheckField(k->FieldName()))
                zrodla.push_back({k->FieldName(), k->Title()->Caption(), k->Width(),
                                  uint8_t(k->Alignment()), suma(k->FieldName())});
        }
    }
    ramka::PrintColumns opis = ramka::printColumns(zrodla, TytulDodatkowyWydruku());
    const crystal_param zadanie =
            ramka::printJob(rtl::HostPath(QStringLiteral("dane\\Raporty\\SYS_R.rpt")), parametry,
                            std::move(opis.pola));

    const QString dane = rtl::HostPath(QStringLiteral("dane\\Raporty\\SYS_R.xml"));
    ZapiszXMLWydruku(opis.fitCount, dane, wgWyboru);
    const QString odpowiedz =
            ramka::callPrintEngine(uruchom, zadanie, dane, reinterpret_cast<intptr_t>(Parent()),
                                   Application, modalny, podglad);
    // The engine's answer is told: a list without data, or why nothing was printed.
    if (odpowiedz == QLatin1String("NO_DATA"))
        Komunikat(HWND(Handle()), PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_danych")),
                  MB_OK | MB_ICONINFORMATION);
    else if (!odpowiedz.isEmpty())
        Komunikat(HWND(Handle()), odpowiedz, MB_OK | MB_ICONWARNING);
}
