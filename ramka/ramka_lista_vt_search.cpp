// The list frame's phrase search: the phrase edit of the filter strip, the menu of searched
// columns, and the condition handed to the filter collector. The loaded rows are filtered in
// place; the database is not asked again.
#include "ramka/ramka_lista_vt.h"

#include "ramka/phrase_search.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/menus.h"

namespace {

constexpr uint16_t VK_RETURN = 13;

bool CzyPrzeszukiwane(TField *pole, TDBGridColumns *kolumny)
{
    if (pole->FieldKind() == fkCalculated || pole->FieldKind() == fkLookup)
        return false;
    const TFieldType typ = pole->DataType();
    if (typ != ftInteger && typ != ftString && typ != ftWideString)
        return false;
    const QString nazwa = pole->FieldName().toUpper();
    for (int i = 0; i < kolumny->Count(); ++i)
        if (kolumny->Items(i)->Visible() && kolumny->Items(i)->FieldName().toUpper() == nazwa)
            return true;
    return false;
}

} // namespace

void Tramka_lista_vtree::WarunekWyszukiwania()
{
    const QString fraza = szukany_tekst->Text();
    const bool szukaj = !fraza.isEmpty() && !szukany_tekst->Font()->Style().Contains(fsItalic);
    QString warunek;
    if (szukaj) {
        warunek = ramka::phraseCondition(fraza, KolumnyWyszukiwania.ToStringList(),
                                         [this](const QString &l) { return WarunekFrazyDodatkowy(l); });
        Filtry->UstawSzukanaFraze(fraza);
    } else {
        Filtry->UstawSzukanaFraze(QString());
    }
    Filtry->UstawWarunekFrazy(warunek);
    try {
        Filtry->Filtruj();
    } catch (EDatabaseError &e) {
        // A condition the dataset cannot take (a derived frame's extra part) is dropped and
        // said, and the list shows without it.
        Filtry->UstawWarunekFrazy(QString());
        Filtry->UstawSzukanaFraze(QString());
        Filtry->Filtruj();
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji (Tramka_lista_vtree::WarunekWyszukiwania)"),
                     &e);
    }
    odswiezWiersze(Zaladowano);
    if (!Zaladowano)
        ListaGrid->ClearSelection();
    if (Lista->State() == dsBrowse)
        StatusBar->Panels()->Items(1)->SetText(
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Ilosc_rekordow"))
                + QString::number(ListaGrid->RootNodeCount()));
    if (CzyPodsumowanie())
        PrzeliczPodsumowanie();
    TMenuItem *menu = pmWyszWgFrazy->Items();
    if (menu->Count() > 0) {
        bool wszystkie = menu->Items(0)->Checked();
        if (!wszystkie) {
            wszystkie = true;
            for (int i = 1; i < menu->Count(); ++i)
                wszystkie = wszystkie && menu->Items(i)->Checked();
        }
        bSzukany_tekst->SetImageIndex(wszystkie ? 3 : 4);
    }
    UstawPrzyciski();
    bWyszWgFrazyZastosuj->SetEnabled(false);
}

void Tramka_lista_vtree::UzupelnijKolumnyWyszukiwania(bool zMenu)
{
    TMenuItem *menu = pmWyszWgFrazy->Items();
    if (zMenu && menu->Count() > 0 && !menu->Items(0)->Checked()) {
        for (int i = 1; i < menu->Count(); ++i) {
            TMenuItem *m = menu->Items(i);
            if (m->Checked())
                KolumnyWyszukiwania.Add((m->Tag() != 0 ? QStringLiteral("#") : QString()) + m->Name());
        }
        return;
    }
    for (int i = 0; i < Lista->FieldCount(); ++i) {
        TField *pole = Lista->Fields()->Fields(i);
        if (CzyPrzeszukiwane(pole, ListaGrid->Columns()))
            KolumnyWyszukiwania.Add((pole->DataType() == ftInteger ? QStringLiteral("#") : QString())
                                    + pole->FieldName());
    }
}

void Tramka_lista_vtree::UtworzMenuWyszukiwania()
{
    TMenuItem *menu = pmWyszWgFrazy->Items();
    if (menu->Count() == 0)
        return;
    QStringList zaznaczone;
    for (int i = 1; i < menu->Count(); ++i)
        if (menu->Items(i)->Checked())
            zaznaczone << menu->Items(i)->Name();
    while (menu->Count() > 1) {
        TMenuItem *m = menu->Items(menu->Count() - 1);
        menu->Remove(m);
        vcl::Free(m);
    }
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < KolumnyWyszukiwania.Count(); ++i) {
        QString nazwa = KolumnyWyszukiwania[i];
        int tag = 0;
        if (nazwa.startsWith(QLatin1Char('#'))) {
            nazwa.remove(0, 1);
            tag = 1;
        }
        auto *m = new TMenuItem(pmWyszWgFrazy);
        m->SetTag(tag);
        m->SetName(nazwa);
        QString napis;
        for (int j = 0; j < kolumny->Count(); ++j)
            if (kolumny->Items(j)->FieldName().toUpper() == nazwa.toUpper()) {
                napis = kolumny->Items(j)->Title()->Caption();
                break;
            }
        if (napis.startsWith(QLatin1String("Resstrings_IDS_")))
            napis = PobierzTekstZasobu(napis);
        m->SetCaption(napis);
        m->SetChecked(zaznaczone.contains(nazwa));
        m->OnClick = [this](TObject *s) { KolumnaWyszukiwaniaClick(s); };
        // A column without a grid column or a title gets no item.
        if (napis.trimmed().isEmpty())
            vcl::Free(m);
        else
            menu->Add(m);
    }
    bool cos = menu->Items(0)->Checked();
    for (int i = 1; i < menu->Count(); ++i)
        cos = cos || menu->Items(i)->Checked();
    if (!cos)
        menu->Items(0)->SetChecked(true);
}

void Tramka_lista_vtree::KolumnaWyszukiwaniaClick(TObject *Sender)
{
    auto *pozycja = qobject_cast<TMenuItem *>(Sender);
    if (!pozycja)
        return;
    TMenuItem *menu = pmWyszWgFrazy->Items();
    if (pozycja->Checked()) {
        int zaznaczone = 0;
        for (int i = 0; i < menu->Count(); ++i)
            zaznaczone += menu->Items(i)->Checked();
        if (zaznaczone == 1)
            return; // at least one choice stays
    }
    pozycja->SetChecked(!pozycja->Checked());
    if (menu->IndexOf(pozycja) == 0) {
        if (pozycja->Checked())
            for (int i = 1; i < menu->Count(); ++i)
                menu->Items(i)->SetChecked(false);
    } else {
        menu->Items(0)->SetChecked(false);
    }
    KolumnyWyszukiwania.Clear();
    UzupelnijKolumnyWyszukiwania(true);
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
