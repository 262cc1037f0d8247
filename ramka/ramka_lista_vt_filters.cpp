// The list frame's side of the column-value filters: one filter per grid column, the OK of a
// pop-up, clearing all filters, and the grid after filtering.
#include "ramka/ramka_lista_vt.h"

#include "ramka/ramka_services.h"

namespace {

const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");

} // namespace

void Tramka_lista_vtree::UtworzFiltryKolumn()
{
    Filtry->UsunFiltry();
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count(); ++i) {
        TColumn *k = kolumny->Items(i);
        TField *pole = k->Field() ? k->Field() : Lista->FindField(k->FieldName());
        const QString nazwa = k->FieldName();
        const TFieldType typ = nazwa == kKolumnaZaznaczenia ? ftBoolean
                : pole                                     ? pole->DataType()
                                                           : ftUnknown;
        const bool zamianaNumeru = nazwa == QLatin1String("numer") && Parent()
                && Parent()->Name() == QLatin1String("lista_zasw_form");
        auto *filtr = new TComboFiltr(nazwa, typ, ListaGrid, TekstTak, TekstNie, zamianaNumeru,
                                      Filtry.get());
        filtr->OnOK = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
            ComboFiltrMouseUp(s, b, sh, x, y);
        };
        filtr->UstawKolumneCheckBox(KolumnyCheckBox.IndexOf(nazwa) >= 0);
        // A column without a field keeps its slot, so that slots stay with their columns.
        if (!pole
            || (nazwa != kKolumnaZaznaczenia
                && (pole->FieldKind() == fkCalculated || pole->FieldKind() == fkLookup)))
            filtr->UstawDostepny(false);
        for (int j = 0; j < KolumnyBezFiltru.Count(); ++j)
            if (AnsiCompareStr(KolumnyBezFiltru[j], nazwa) == 0)
                filtr->UstawDostepny(false);
        Filtry->Filters().push_back(filtr);
    }
}

void Tramka_lista_vtree::odswiezWiersze(bool zachowajZaznaczenie)
{
    const std::vector<TVDXIdGuid> zaznaczone = ListaGrid->Get_Selected();
    ListaGrid->RefreshRows();
    if (zachowajZaznaczenie)
        ListaGrid->Set_Selected(zaznaczone);
}

void Tramka_lista_vtree::PoFiltrowaniu()
{
    Filtry->Filtruj();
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
    if (Key == 13)
        ComboFiltrMouseUp(Sender, mbLeft, TShiftState(), 0, 0);
}
