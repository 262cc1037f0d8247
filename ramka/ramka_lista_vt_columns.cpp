// The list frame's column dialogs: the print column chooser shown before every print, with its
// choice stored per list window and user, and the grid's column visibility.
#include "ramka/ramka_lista_vt.h"

#include "ramka/list_print_run.h"
#include "ramka/print_column_chooser.h"
#include "ramka/ramka_dostosuj_unit.h"
#include "ramka/ramka_services.h"

#include "funkcje/drawing.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/vdxspinedit.h"
#include "platform/vdx/virtualtrees.h"
#include "platform/win/virtual_keys.h"

// Passes the grid's columns to the print helpers and rebuilds what depends on them after the
// column dialog. Choosing, loading and saving the print columns share one key, so a choice stored
// for one owner and user is found again by the same pair. The loaded choice lands in
// WierszeWydruku, and saving writes whatever that holds at the time. The dialog can move or hide
// columns, so afterwards the search columns, the widths of newly shown columns and the sort mark
// are worked out again.
int Tramka_lista_vtree::ZmierzSzerokoscWydruku(const sData &wiersz)
{
    return ramka::measurePrintWidth(Lista, ListaGrid->Columns(), wiersz);
}

int Tramka_lista_vtree::WybierzKolumnyWydruku()
{
    return ramka::choosePrintColumns(*this, kluczWyboruWydruku(), ListaGrid->Columns());
}

// A frame without an owner gets an empty name in its key, so such frames share one choice per
// connection and user.
ramka::PrintChoiceKey Tramka_lista_vtree::kluczWyboruWydruku() const
{
    return {TrybObiektowy ? PobierzBaze() : Lista->Connection(),
            Owner() ? Owner()->Name() : QString(), QString::number(PobierzIdu())};
}

// The arguments are ignored; connection and user come from the key, as they do when saving.
bool Tramka_lista_vtree::WczytajWierszeWydruku(TADOConnection *, const QString &)
{
    return ramka::loadPrintChoice(kluczWyboruWydruku(), ListaGrid->Columns(), WierszeWydruku);
}

void Tramka_lista_vtree::ZapiszWierszeWydruku(TADOConnection *, const QString &, const QString &,
                                              const QString &)
{
    ramka::savePrintChoice(kluczWyboruWydruku(), WierszeWydruku);
}

void Tramka_lista_vtree::widoczneClick(TObject *)
{
    ZamknijOknaFiltrow();
    WpisanyTekst.clear();
    TDBGridColumns *kolumny = ListaGrid->Columns();
    // By field: the chooser moves columns.
    QStringList ukryte;
    for (int i = 0; i < kolumny->Count(); ++i)
        if (!kolumny->Items(i)->Visible())
            ukryte << kolumny->Items(i)->FieldName();

    {
        auto *okno = new Tramka_dostosuj_form(this, this, NazwaDll);
        // Frees the form at the end of this block, also when ShowModal throws, so the steps below
        // run with the dialog gone.
        struct Zwolnij
        {
            TForm *okno;
            ~Zwolnij() { vcl::Free(okno); }
        } zwolnij{okno};
        okno->ShowModal();
    }

    // The fill with false comes first; with the filter panel open, the menu is rebuilt and a
    // second fill with true replaces the first.
    KolumnyWyszukiwania.Clear();
    UzupelnijKolumnyWyszukiwania(false);
    if (pPanelFiltry->Visible()) {
        UtworzMenuWyszukiwania();
        KolumnyWyszukiwania.Clear();
        UzupelnijKolumnyWyszukiwania(true);
        if (!szukany_tekst->Text().isEmpty())
            WarunekWyszukiwania();
    }
    // Only a column that was hidden before and is visible now is fitted, so widths of columns
    // already on show stay as they were.
    for (const QString &pole : ukryte)
        if (TColumn *k = kolumny->ColumnByFieldName(pole); k && k->Visible())
            DopasujSzerokosci(pole);
    // The sort mark goes with its column; the rows keep their order.
    if (ListaGrid->Header()->SortColumn() != NoColumn)
        if (TColumn *k = kolumny->ColumnByFieldName(Filtry->SortColumn()))
            ListaGrid->Header()->SetSortColumn(k->Index());
    ListaGrid->RefreshColumns();
}
