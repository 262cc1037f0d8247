// The grid list's column-value filters and phrase search: the filters made from the grid's
// columns, the OK of a filter's pop-up, switching every filter off, and the phrase condition over
// the chosen columns. The loaded rows are filtered in place.
#include "ramka/ramka_lista_fr.h"

#include "ramka/column_filters.h"
#include "ramka/phrase_search.h"
#include "ramka/ramka_services.h"

#include "platform/win/virtual_keys.h"

// The OK of a filter comes back to ComboFiltrMouseUp, which applies the choice. The title height
// is passed as a callback, so it is read when needed and not fixed at the moment the filters are
// made.
void Tramka_lista_frame::UtworzFiltryKolumn()
{
    ramka::ColumnFilterOptions opcje;
    opcje.numberPairs = Parent() && Parent()->Name() == QLatin1String("lista_zasw_form");
    opcje.onOK = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        ComboFiltrMouseUp(s, b, sh, x, y);
    };
    opcje.titleHeight = [this] { return ListaGrid->TitleRowHeight(); };
    ramka::createColumnFilters(*this, ListaGrid->Columns(), ListaGrid, opcje);
}

void Tramka_lista_frame::ComboFiltrMouseUp(TObject *Sender, TMouseButton, TShiftState, int, int)
{
    if (!Sender)
        return;
    // The choice is stored even when the dataset is closed; the steps after the test need open
    // rows.
    filtry->ZastosujFiltr(Sender);
    if (Lista->State() == dsInactive)
        return;
    PoFiltrowaniu();
    // One pixel up and one down leaves the size as it was but takes the grid through a resize.
    ListaGrid->SetHeight(ListaGrid->Height() + 1);
    ListaGrid->SetHeight(ListaGrid->Height() - 1);
    ListaGrid->Invalidate();
}

void Tramka_lista_frame::ComboFiltrKeyDown(TObject *Sender, uint16_t &Key, TShiftState)
{
    if (Key != VK_RETURN)
        return;
    // Enter counts as the OK button, and the replaced key code keeps the control from handling it
    // as well.
    Key = 0xFFFF;
    ComboFiltrMouseUp(Sender, mbLeft, TShiftState(), 0, 0);
}

void Tramka_lista_frame::ComboFiltrClick(TObject *Sender)
{
    if (auto *c = qobject_cast<TControl *>(Sender))
        c->SetVisible(false);
}

void Tramka_lista_frame::ComboFiltrExit(TObject *Sender)
{
    if (auto *c = qobject_cast<TControl *>(Sender))
        c->SetVisible(false);
}

void Tramka_lista_frame::usunfiltryClick(TObject *)
{
    filtry->WylaczFiltry();
    if (Lista->State() == dsInactive)
        return;
    PoFiltrowaniu();
    ListaGrid->Invalidate();
}

// The common end of a filter change: the rows are filtered first, then the marks, buttons, count
// and sums are brought into step with them. Both callers return early on a closed dataset, so this
// expects an open one.
void Tramka_lista_frame::PoFiltrowaniu()
{
    filtry->Filtruj();
    if (!filtry->CzyAktywny()) {
        ListaGrid->SetHeight(ListaGrid->Height() + 1);
        ListaGrid->SetHeight(ListaGrid->Height() - 1);
    }
    // While rows are still being fetched, the marks are dropped; in a fully loaded list they
    // outlast the change of filter.
    if (!wczytano)
        zaznaczone.Wyczysc();
    UstawPrzyciski();
    szukanyTekstSiatki.clear();
    PokazLiczbeRekordow();
    if (CzyPodsumowanie())
        PrzeliczPodsumowanie();
}

// Applies the phrase and then refreshes whatever depends on the set of rows. The apply button ends
// up disabled and szukany_tekstChange enables it again, so an enabled button means the text was
// edited since the last search.
void Tramka_lista_frame::WarunekWyszukiwania()
{
    // The derived list's extra condition gets the phrase as typed.
    ramka::filterByTypedPhrase(
        *this, false, [this](const QString &fraza) { return WarunekFrazyDodatkowy(fraza); },
        QStringLiteral("Wystąpił błąd w funkcji (Tramka_lista_frame::WarunekWyszukiwania)"));
    if (!wczytano)
        zaznaczone.Wyczysc();
    PokazLiczbeRekordow();
    ListaGrid->SetHeight(ListaGrid->Height() + 1);
    ListaGrid->SetHeight(ListaGrid->Height() - 1);
    if (Lista->State() == dsBrowse)
        StatusBar->Panels()->Items(1)->SetText(
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Ilosc_rekordow"))
            + QString::number(Lista->RecordCount()));
    if (CzyPodsumowanie())
        PrzeliczPodsumowanie();
    ramka::showPhraseMenuImage(*this);
    UstawPrzyciski();
    bWyszWgFrazyZastosuj->SetEnabled(false);
}

void Tramka_lista_frame::UstalKolumnyFrazy(bool zMenu)
{
    ramka::addPhraseColumns(*this, ListaGrid->Columns(), zMenu, kolumnyBezFrazy.ToStringList());
}

void Tramka_lista_frame::UtworzMenuFrazy()
{
    ramka::rebuildPhraseMenu(*this, ListaGrid->Columns(),
        [this](TObject *s) { KolumnaFrazyClick(qobject_cast<TMenuItem *>(s)); });
}

// The search runs again when choosePhraseColumn returns true; otherwise the rows stay as they are.
void Tramka_lista_frame::KolumnaFrazyClick(TMenuItem *pozycja)
{
    if (ramka::choosePhraseColumn(
            *this, pozycja, ListaGrid->Columns(), kolumnyBezFrazy.ToStringList()))
        WarunekWyszukiwania();
}

void Tramka_lista_frame::szukany_tekstChange(TObject *)
{
    bWyszWgFrazyZastosuj->SetEnabled(true);
}

void Tramka_lista_frame::szukany_tekstEnter(TObject *)
{
    ZamknijFiltryKolumn();
    // Italics mark text that is not the user's phrase. The first entry empties the box and takes
    // the style away, so later entries leave a typed phrase alone.
    if (szukany_tekst->Font()->Style().Contains(fsItalic)) {
        szukany_tekst->Font()->SetStyle(TFontStyles());
        szukany_tekst->SetText(QString());
        szukany_tekst->Font()->SetColor(clWindowText);
    }
}

void Tramka_lista_frame::szukany_tekstKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == VK_RETURN)
        WarunekWyszukiwania();
}

void Tramka_lista_frame::bSzukany_tekstClick(TObject *)
{
    WarunekWyszukiwania();
}
