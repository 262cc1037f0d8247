// The grid list's date range: the presets, the date kinds, the order of the two pickers, and the
// open that offers a shorter range when a long one timed out.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_date_range.h"
#include "ramka/ramka_services.h"

#include <cmath>

void Tramka_lista_frame::WypelnijZakresyDat(bool krotka)
{
    ramka::fillDatePresets(zakres_dat, krotka, czyEdycjaKontroli);
}

void Tramka_lista_frame::zakres_datChange(TObject *Sender)
{
    const ramka::PresetResult wynik = ramka::applyDatePreset(
        { zakres_dat, ktora_data, okres_od, okres_do, czyEdycjaKontroli, Lista->Connection() },
        wybranyZakres);
    // These two results leave both the list and the grid as they are.
    if (wynik == ramka::PresetResult::None || wynik == ramka::PresetResult::LongList)
        return;
    // A call from code with a null Sender applies the preset without reloading the list.
    if (Sender && wynik == ramka::PresetResult::Changed)
        odswiezClick(odswiez);
    // The grid lays itself out again.
    ListaGrid->SetHeight(ListaGrid->Height() + 1);
    ListaGrid->SetHeight(ListaGrid->Height() - 1);
}

void Tramka_lista_frame::UzupelnijRodzajeDat()
{
    // Filled only while empty, so later calls keep the user's choice.
    if (ktora_data->Items()->Count() == 0 && ktora_data->Visible()) {
        std::vector<std::pair<QString, TFieldType>> pola;
        for (int i = 0; i < Lista->FieldCount(); ++i) {
            TField *p = Lista->Fields()->Fields(i);
            // Only fields stored in the data count; calculated and lookup fields are passed over.
            if (p->FieldKind() == fkData)
                pola.emplace_back(p->FieldName(), p->DataType());
        }
        // With no data fields in the dataset, the remembered field list is used; if that is empty
        // too, the combo stays empty and a later call tries again.
        if (pola.empty())
            pola = m_polaListy;
        if (!pola.empty())
            ramka::fillDateKinds(
                ktora_data, polaDat, pola, ListaGrid->Columns(), poleDaty, pPanelFiltry);
    }
}

void Tramka_lista_frame::ktora_dataChange(TObject *)
{
    const int indeks = ktora_data->ItemIndex();
    // The combo's index is used directly in polaDat, so the two must keep the same order; -1 means
    // nothing is chosen.
    if (indeks < 0 || indeks >= polaDat.Count())
        return;
    poleDatyWybrane = polaDat[indeks];
    poleDaty = poleDatyWybrane;
    odswiezClick(odswiez);
}

void Tramka_lista_frame::ktora_dataClick(TObject *)
{
    odswiezClick(odswiez);
}

void Tramka_lista_frame::okres_odExit(TObject *)
{
    // The picker just left wins: with 10 May to 3 May, leaving okres_od moves the end to 10 May,
    // while leaving okres_do moves the start to 3 May. An end whose day number is zero or less
    // does not count as a limit and stays put.
    if (okres_od->DateTime().Val > okres_do->DateTime().Val && std::floor(okres_do->Date().Val) > 0)
        okres_do->SetDate(okres_od->Date());
}

void Tramka_lista_frame::okres_odCloseUp(TObject *Sender)
{
    okres_odExit(Sender);
}

void Tramka_lista_frame::okres_doExit(TObject *)
{
    if (okres_od->DateTime().Val > okres_do->DateTime().Val && std::floor(okres_do->Date().Val) > 0)
        okres_od->SetDate(okres_do->Date());
}

void Tramka_lista_frame::okres_doCloseUp(TObject *Sender)
{
    okres_doExit(Sender);
}

void Tramka_lista_frame::okres_odKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == 13)
        odswiezClick(odswiez);
}

void Tramka_lista_frame::OtworzListe()
{
    if (bezOtwierania || !Lista->Connection())
        return;
    // Only the result -3, with the filter panel visible, leads on to the offer of a shorter range.
    if (OtworzDataSet(Lista, false) != -3 || !pPanelFiltry->Visible())
        return;
    // The list is opened again once at most; a second failure brings no further offer.
    if (ramka::shortenTimedOutRange(okres_od, okres_do))
        OtworzDataSet(Lista, false);
}
