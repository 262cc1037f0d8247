// The list frame's side of the column-value filters: one filter per grid column, the OK of a
// pop-up, clearing all filters, and the grid after filtering.
#include "ramka/ramka_lista_vt.h"

#include "ramka/column_filters.h"
#include "ramka/ramka_services.h"

// Creates the column filters and carries their effect into the grid. A pop-up's OK arrives through
// the onOK callback at ComboFiltrMouseUp, which stores the filter; clearing goes through
// usunfiltryClick. Both end in PoFiltrowaniu, but only while the dataset is open. Number pairs are
// switched on solely under a parent named lista_zasw_form.
void Tramka_lista_vtree::UtworzFiltryKolumn()
{
    ramka::ColumnFilterOptions opcje;
    opcje.numberPairs = Parent() && Parent()->Name() == QLatin1String("lista_zasw_form");
    opcje.onOK = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        ComboFiltrMouseUp(s, b, sh, x, y);
    };
    ramka::createColumnFilters(*this, ListaGrid->Columns(), ListaGrid, opcje);
}

void Tramka_lista_vtree::odswiezWiersze(bool zachowajZaznaczenie)
{
    // Read before RefreshRows, so that the selection can be put back by record id on the new rows.
    const std::vector<TVDXIdGuid> zaznaczone = ListaGrid->Get_Selected();
    ListaGrid->RefreshRows();
    if (zachowajZaznaczenie)
        ListaGrid->Set_Selected(zaznaczone);
}

void Tramka_lista_vtree::PoFiltrowaniu()
{
    Filtry->Filtruj();
    // Before the list is loaded the old selection is not restored, and what is left of it is
    // cleared below.
    odswiezWiersze(Zaladowano);
    if (!Filtry->CzyAktywny()) {
        // The grid lays itself out again.
        ListaGrid->SetHeight(ListaGrid->Height() + 1);
        ListaGrid->SetHeight(ListaGrid->Height() - 1);
    }
    if (!Zaladowano)
        ListaGrid->ClearSelection();
    UstawPrzyciski();
    WpisanyTekst.clear();
    // The totals follow the filtered rows, so they are recalculated after the refresh.
    if (CzyPodsumowanie())
        PrzeliczPodsumowanie();
}

void Tramka_lista_vtree::ComboFiltrMouseUp(TObject *Sender, TMouseButton, TShiftState, int, int)
{
    if (!Sender)
        return;
    Filtry->ZastosujFiltr(Sender);
    if (Lista->State() != dsInactive)
        PoFiltrowaniu();
}

void Tramka_lista_vtree::usunfiltryClick(TObject *)
{
    Filtry->WylaczFiltry();
    if (Lista->State() != dsInactive)
        PoFiltrowaniu();
}

void Tramka_lista_vtree::ComboFiltrClick(TObject *Sender)
{
    if (auto *c = qobject_cast<TControl *>(Sender))
        c->SetVisible(false);
}

void Tramka_lista_vtree::ComboFiltrExit(TObject *Sender)
{
    if (auto *c = qobject_cast<TControl *>(Sender))
        c->SetVisible(false);
}

void Tramka_lista_vtree::ComboFiltrKeyDown(TObject *Sender, uint16_t &Key, TShiftState)
{
    // Enter counts as the pop-up's OK; the button and coordinates are fillers the handler ignores.
    if (Key == 13)
        ComboFiltrMouseUp(Sender, mbLeft, TShiftState(), 0, 0);
}
