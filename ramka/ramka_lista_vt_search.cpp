// The list frame's phrase search: the phrase edit of the filter strip, the menu of searched
// columns, and the condition handed to the filter collector. The loaded rows are filtered in
// place; the database is not asked again.
#include "ramka/ramka_lista_vt.h"

#include "ramka/column_filters.h"
#include "ramka/phrase_search.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/menus.h"
#include "platform/win/virtual_keys.h"

// Applies the typed phrase to the rows; Enter, both buttons and an accepted column choice all end
// in this method. The filter comes first and the row refresh second, so the count and the summary
// that follow are worked out on the filtered list. The apply button shows whether a phrase is
// waiting: a change of the text enables it and a finished run disables it.
void Tramka_lista_vtree::WarunekWyszukiwania()
{
    ramka::filterByTypedPhrase(
        *this, true, [this](const QString &l) { return WarunekFrazyDodatkowy(l); },
        QStringLiteral("Wystąpił błąd w funkcji (Tramka_lista_vtree::WarunekWyszukiwania)"));
    odswiezWiersze(Zaladowano);
    if (!Zaladowano)
        ListaGrid->ClearSelection();
    // The number is the grid's root node count, taken after the refresh. In any state but
    // browsing, the old text stays.
    if (Lista->State() == dsBrowse)
        StatusBar->Panels()->Items(1)->SetText(
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Ilosc_rekordow"))
                + QString::number(ListaGrid->RootNodeCount()));
    if (CzyPodsumowanie())
        PrzeliczPodsumowanie();
    ramka::showPhraseMenuImage(*this);
    UstawPrzyciski();
    bWyszWgFrazyZastosuj->SetEnabled(false);
}

void Tramka_lista_vtree::UzupelnijKolumnyWyszukiwania(bool zMenu)
{
    ramka::addPhraseColumns(*this, ListaGrid->Columns(), zMenu);
}

void Tramka_lista_vtree::UtworzMenuWyszukiwania()
{
    ramka::rebuildPhraseMenu(
        *this, ListaGrid->Columns(), [this](TObject *s) { KolumnaWyszukiwaniaClick(s); });
}

void Tramka_lista_vtree::KolumnaWyszukiwaniaClick(TObject *Sender)
{
    if (ramka::choosePhraseColumn(*this, qobject_cast<TMenuItem *>(Sender), ListaGrid->Columns()))
        WarunekWyszukiwania();
}

void Tramka_lista_vtree::szukany_tekstChange(TObject *)
{
    bWyszWgFrazyZastosuj->SetEnabled(true);
}

void Tramka_lista_vtree::szukany_tekstKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == VK_RETURN)
        WarunekWyszukiwania();
}

void Tramka_lista_vtree::szukany_tekstEnter(TObject *)
{
    ZamknijOknaFiltrow();
    // Italic text is treated as a placeholder: entering the field clears it and restores the plain
    // style and colour. A phrase in upright type is kept for further editing.
    if (szukany_tekst->Font()->Style().Contains(fsItalic)) {
        szukany_tekst->Font()->SetStyle(TFontStyles());
        szukany_tekst->SetText(QString());
        szukany_tekst->Font()->SetColor(clWindowText);
    }
}

void Tramka_lista_vtree::bWyszWgFrazyZastosujClick(TObject *)
{
    WarunekWyszukiwania();
}

void Tramka_lista_vtree::bSzukany_tekstClick(TObject *)
{
    WarunekWyszukiwania();
}
