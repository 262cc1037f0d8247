// The list frame's date range: presets, the date kind, the picker order and saving the range.
#include "ramka/ramka_lista_vt.h"

#include "ramka/date_presets.h"
#include "ramka/list_date_range.h"
#include "ramka/ramka_services.h"
#include "ramka/sql_date_markers.h"

// Keeps the preset list, the date kind and the two date pickers in step, and refreshes the list
// when a choice calls for it. A preset is applied to the pickers first, and the refresh follows
// only if a user event caused it and something changed. Picking another date kind sets the column
// and the pickers before refreshing. The pickers correct each other on leaving, so the range does
// not run backwards across days.
void Tramka_lista_vtree::UzupelnijZakresyDat(bool krotka)
{
    ramka::fillDatePresets(zakres_dat, krotka, EdycjaQEV);
}

// The preset is found by the number 12 stored as its item object, not by its place in the list.
// The null sender makes zakres_datChange set the dates without a refresh.
void Tramka_lista_vtree::UstawDomyslnyZakresDat()
{
    zakres_dat->SetItemIndex(
        zakres_dat->Items()->IndexOfObject(reinterpret_cast<void *>(intptr_t(12))));
    zakres_datChange(nullptr);
}

void Tramka_lista_vtree::zakres_datChange(TObject *Sender)
{
    const ramka::PresetResult wynik = ramka::applyDatePreset(
            {zakres_dat, ktora_data, okres_od, okres_do, EdycjaQEV, PobierzBaze()}, KodZakresuDat);
    if (Sender && wynik == ramka::PresetResult::Changed)
        odswiezClick(Sender);
}

void Tramka_lista_vtree::ZamienKolumneDaty(const QString &nowaKolumna)
{
    const QString tekst = Lista->CommandText();
    const QString nowy = ramka::exchangeDateColumn(tekst, nowaKolumna);
    if (nowy != tekst)
        Lista->SetCommandText(nowy);
}

void Tramka_lista_vtree::ktora_dataChange(TObject *Sender)
{
    const int indeks = ktora_data->ItemIndex();
    // With nothing selected the index is -1, and the current date column stays.
    if (indeks < 0 || indeks >= PolaDat.Count())
        return;
    WybranaKolumnaDaty = PolaDat[indeks];
    ramka::showKindInPickers(Lista, WybranaKolumnaDaty, okres_od, okres_do);
    KolumnaDaty = WybranaKolumnaDaty;
    odswiezClick(Sender);
}

void Tramka_lista_vtree::ktora_dataClick(TObject *Sender)
{
    odswiezClick(Sender);
}

void Tramka_lista_vtree::ktora_dataDropDown(TObject *)
{
    DopasujSzerokoscListyCombo(ktora_data);
}

void Tramka_lista_vtree::okres_odExit(TObject *)
{
    // The field just left wins: with day 45 here and day 40 at the end, the end moves to 45. An
    // end date whose whole part is 0 counts as unset and is left alone.
    if (okres_od->DateTime().Val > okres_do->DateTime().Val && std::floor(okres_do->Date().Val) > 0)
        okres_do->SetDate(std::floor(okres_od->Date().Val));
}

void Tramka_lista_vtree::okres_odCloseUp(TObject *Sender)
{
    okres_odExit(Sender);
}

void Tramka_lista_vtree::okres_doExit(TObject *)
{
    // The mirror case: leaving the end at day 40 with the start at 45 pulls the start back to 40.
    if (okres_od->DateTime().Val > okres_do->DateTime().Val && std::floor(okres_do->Date().Val) > 0)
        okres_od->SetDate(std::floor(okres_do->Date().Val));
}

void Tramka_lista_vtree::okres_doCloseUp(TObject *Sender)
{
    okres_doExit(Sender);
}

void Tramka_lista_vtree::okres_odKeyDown(TObject *Sender, uint16_t &Key, TShiftState)
{
    if (Key == 13)
        odswiezClick(Sender);
}

void Tramka_lista_vtree::okres_Change(TObject *)
{
    bOkres_zastosuj->SetEnabled(true);
}

void Tramka_lista_vtree::bZapiszFiltryListyClick(TObject *)
{
    ZapisUstawienListy(true);
}
