// The grid list printed through the report engine: the print column chooser with the user's
// stored choice, then the job with the chosen or visible columns and the data file.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_print_run.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/headerctrl.h"

#include <cmath>

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");

} // namespace

int Tramka_lista_frame::WybierzKolumnyWydruku()
{
    try {
        return ramka::choosePrintColumns(*this,
            { bezOtwierania ? PobierzBaze() : Lista->Connection(),
                Owner() ? Owner()->Name() : QString(), QString::number(PobierzIdu()) },
            ListaGrid->Columns());
    } catch (vcl::Exception &) {
        return 0;
    }
}

void Tramka_lista_frame::podgladClick(TObject *)
{
    DrukujListe(true);
}

void Tramka_lista_frame::DrukujListe(bool podglad)
{
    int wynik = 0;
    try {
        wynik = WybierzKolumnyWydruku();
    } catch (...) {
        wynik = 0;
    }
    ListaGrid->Invalidate();
    // The list stands still from the writing of its rows to the print's end; while the print
    // waits for another print of the folder, it shows its rows.
    TBookmark zakladka;
    bool wstrzymana = false;
    const auto wstrzymaj = [&] {
        zakladka = Lista->GetBookmark();
        ListaGrid->SetEnabled(false);
        Lista->DisableControls();
        bezMalowania = true;
        wstrzymana = true;
    };
    // A print given up in the column chooser holds the list and lets it go at once, as every
    // print did before it waited for another: the keys leave the grid as they always have.
    if (wynik != 1 && wynik != 2)
        wstrzymaj();
    try {
        TAutoReleaseLock blokada;
        if (wynik == 1)
            DrukujRaport(podglad, wydrukModalny, true, wstrzymaj);
        else if (wynik == 2)
            DrukujRaport(podglad, wydrukModalny, false, wstrzymaj);
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::DrukujListe"), 4670,
            QStringLiteral("CATCH"));
    }
    if (wstrzymana) {
        ListaGrid->SetEnabled(true);
        Lista->EnableControls();
        if (Lista->BookmarkValid(zakladka))
            Lista->GotoBookmark(zakladka);
    }
    bezMalowania = false;
    ListaGrid->Invalidate();
}

ramka::ListPrintRequest Tramka_lista_frame::zadanieWydruku(bool zWyboru)
{
    ramka::ListPrintRequest wydruk;
    wydruk.chosen = zWyboru;
    wydruk.rows = &kolumnyWydruku;
    wydruk.columns = ListaGrid->Columns();
    wydruk.dataSet = Lista;
    wydruk.texts = { tytulListy, kolumnyCheckBox.ToStringList(), tekstTak, tekstNie };
    wydruk.exportValue = [this](const QString &pole, const QString &wartosc) {
        return WartoscEksportu(pole, wartosc);
    };
    return wydruk;
}

void Tramka_lista_frame::DrukujRaport(
    bool podglad, int modalny, bool zWyboru, const std::function<void()> &wstrzymajListe)
{
    ramka::ListPrintRequest wydruk = zadanieWydruku(zWyboru);
    wydruk.preview = podglad;
    wydruk.modal = modalny;
    wydruk.params.programName = Application->Title();
    wydruk.params.reportDates
        = PobierzZmienna(QStringLiteral("daty_rap"), QStringLiteral("ALL")).toInt();
    wydruk.params.title = tytulListy;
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
            const int sekcja = IndeksKolumny(pole, false);
            return sekcja >= 0 && sekcja < PodsumowanieHeader->Sections()->Count()
                ? PodsumowanieHeader->Sections()->Items(sekcja)->Text()
                : QString();
        };
    wydruk.tag = reinterpret_cast<intptr_t>(Parent());
    wydruk.owner = HWND(Handle());
    wydruk.holdList = wstrzymajListe;
    ramka::runListPrint(wydruk);
}

void Tramka_lista_frame::ZapiszDaneXML(int maksKolumn, const QString &plik, bool zWyboru)
{
    const ramka::ListPrintRequest wydruk = zadanieWydruku(zWyboru);
    const QStringList pola = ramka::printDataFields(ramka::printedFields(wydruk), maksKolumn);
    const auto pisz = [&](const ramka::ExportLine &linia) {
        ramka::writePrintData(Lista, pola, wydruk.texts, linia, wydruk.exportValue);
    };
    if (!ramka::saveExportFile(pisz, plik, rtl::TextEncoding::Utf8))
        throw vcl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(plik));
}
