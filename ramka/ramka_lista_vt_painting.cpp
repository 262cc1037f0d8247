// The list frame's painting: cells, check columns, header with sort arrow and funnel, status
// bar; the grid's keys and the sort by a column.
#include "ramka/ramka_lista_vt.h"

#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"
#include "ramka/type_to_find.h"

#include <QFontMetrics>
#include <QFontMetricsF>

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");
// In this column the cell text stays empty, the mark comes from the node instead of a field, and
// sorting is refused.
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");

constexpr TFontCharset SYMBOL_CHARSET = 2;
// Windows virtual key codes, in which the grid's key events report their keys.
constexpr uint16_t VK_RETURN = 13;
constexpr uint16_t VK_PRIOR = 33;
constexpr uint16_t VK_NEXT = 34;
constexpr uint16_t VK_END = 35;
constexpr uint16_t VK_HOME = 36;
constexpr uint16_t VK_LEFT = 37;
constexpr uint16_t VK_UP = 38;
constexpr uint16_t VK_RIGHT = 39;
constexpr uint16_t VK_DOWN = 40;

// DrawText with a single line, vertically centred and an end ellipsis; "&&" shows as "&".
// Returns whether the text had to be cut. Widths, when given, keeps the texts' widths.
bool RysujTekst(TCanvas *plotno, const QString &tekst, const TRect &r, TAlignment wyrownanie,
    ramka::TextWidths *szerokosci = nullptr)
{
    QString widoczny = tekst;
    if (widoczny.contains(QLatin1Char('&')))
        widoczny.replace(QLatin1String("&&"), QLatin1String("&"));
    const QFont czcionka = plotno->Font()->toQFont();
    const QFontMetrics miary(czcionka);
    // A rectangle narrower than nothing counts as width 0, so the cutting never gets a negative
    // limit.
    const int szerokosc = std::max(0, r.Width());
    // Most texts fit, and one measure tells so; only the others are cut, which measures them
    // again. A text with length variants (U+009C) is left to the cutting, which picks one.
    QString skrocony = widoczny;
    int w = 0;
    // A value of -1 means not measured, and such a text goes to the cutting branch.
    qreal pelna = -1;
    if (!widoczny.contains(QChar(0x9C)))
        pelna = szerokosci ? szerokosci->width(czcionka, widoczny)
                           : QFontMetricsF(czcionka).horizontalAdvance(widoczny);
    // A single character is drawn even if it does not fit. This keeps the check marks, which are
    // one character long, from turning into an ellipsis.
    if (pelna >= 0 && (pelna <= szerokosc || widoczny.size() <= 1)) {
        w = qRound(pelna);
    } else {
        skrocony = miary.elidedText(widoczny, Qt::ElideRight, szerokosc);
        w = miary.horizontalAdvance(skrocony);
    }
    // With a cell of 100 pixels and a text of 60, the text starts 0, 40 or 20 pixels from the left
    // edge for left, right and centred alignment.
    int x = r.Left;
    if (wyrownanie == taRightJustify)
        x = r.Right - w;
    else if (wyrownanie == taCenter)
        x = r.Left + (szerokosc - w) / 2;
    const int y = r.Top + (r.Height() - miary.height()) / 2;
    plotno->TextRect(r, x, y, skrocony);
    return skrocony != widoczny;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cells

void Tramka_lista_vtree::ListaGridDrawTextNode(TBaseVirtualTree *, TCanvas *plotno,
                                               PVirtualNode wezel, TColumnIndex kolumna,
                                               const QString &tekst, const TRect &komorka,
                                               bool &DefaultDraw)
{
    // Set before any return, so the tree does not draw the text itself in cells this method skips.
    DefaultDraw = false;
    TColumn *k = ListaGrid->ColumnOfHeader(kolumna);
    if (!k)
        return;
    UlozPodsumowanie(k->Index(), komorka);

    TFontStyles styl;
    if (PogrubSystemowe) {
        // GotoNode moves the dataset to the painted row to read its system field. Controls are
        // disabled around the move so that the grid does not follow it.
        Lista->DisableControls();
        if (ListaGrid->GotoNode(wezel)) {
            TField *system = Lista->FindField(QStringLiteral("system"));
            if (system && system->AsString() == QLatin1String("1")) {
                styl = TFontStyles{fsBold};
                // Painting never clears this. DopasujSzerokosci reads it to decide whether to
                // measure in bold.
                JestWierszSystemowy = true;
            }
        }
        Lista->EnableControls();
    }
    // Keeps the lowest column index painted so far, from which CzyNadLejkiem starts adding widths.
    if (k->Index() < PierwszaMalowanaKolumna)
        PierwszaMalowanaKolumna = k->Index();
    if (Zajety || !ListaGrid->Enabled())
        return;

    SRysowanieKomorki info{plotno, wezel, kolumna, komorka, QString()};
    // The check column gets an empty text, because its mark is drawn afterwards by RysujCheckBox.
    info.tekst = k->FieldName() == kKolumnaZaznaczenia ? QString() : ramka::flattenCellText(tekst);

    TColor tlo = KoloryListy.niezaznaczonyGl;
    // Rows 1, 3, 5 and so on take the second background, provided that the column has a field and
    // the list is open.
    if (k->Field() && Lista->Active() && wezel->Index % 2 == 1)
        tlo = KoloryListy.niezaznaczonyPom;
    // KolorWiersza is shared by the drawing methods called below. RysujTekstKomorki changes it to
    // the selection colour, and the later steps fill with whatever it then holds.
    KolorWiersza = tlo;

    plotno->SetFont(ListaGrid->Font());
    // The style has to follow SetFont, which replaces the whole font and would lose the bold.
    plotno->Font()->SetStyle(styl);

    // The typed text is highlighted only in the focused column of a selected row. Other cells are
    // drawn in the ordinary way.
    if (ListaGrid->Selected(wezel) && kolumna == ListaGrid->FocusedColumn() && !WpisanyTekst.isEmpty())
        RysujTrafienie(info, info.tekst);
    else
        RysujTekstKomorki(info, info.tekst, k->Alignment(),
                          KolumnyZIkona.IndexOf(k->FieldName()) >= 0);

    if (!Lista->IsEmpty())
        RysujCheckBox(info, k);
    // This runs after the text and the check mark because a colour column fills its whole cell and
    // covers both.
    KolorKomorki(info, k);

    const TColumnIndex ostatnia = ListaGrid->Header()->Columns()->GetLastVisibleColumn();
    const TColumnIndex pierwsza = ListaGrid->Header()->Columns()->GetFirstVisibleColumn();
    // The last visible column ends in a black line and the others in silver. The first one also
    // gets a black line of its own below, which closes the grid on that side.
    RysujRamke(plotno, komorka, kolumna == ostatnia ? clBlack : clSilver, false, false, true, false);
    if (kolumna == pierwsza)
        RysujRamke(plotno, komorka, clBlack, true, false, false, false);

    // KolorKomorki may have left another colour in the brush, so the row's colour is put back for
    // whatever is painted next.
    plotno->Brush()->SetColor(KolorWiersza);
    if (TWinControl *rodzic = Parent(); rodzic && !rodzic->Parent() && !rodzic->Hint().isEmpty())
        rodzic->SetHint(QString());
}

void Tramka_lista_vtree::RysujTekstKomorki(SRysowanieKomorki &info, const QString &tekst,
                                           TAlignment wyrownanie, bool ikona)
{
    TCanvas *plotno = info.canvas;
    if (ListaGrid->Selected(info.wezel)) {
        // Red text stays red on a selected row; any other colour gives way to the selection's text
        // colour.
        if (plotno->Font()->Color() != clRed)
            plotno->Font()->SetColor(KoloryListy.czcionkaZaznaczona);
        KolorWiersza = KoloryListy.zaznaczone;
    }
    plotno->Brush()->SetColor(KolorWiersza);
    plotno->Brush()->SetStyle(bsSolid);
    plotno->FillRect(info.rect);

    TRect r = info.rect;
    // Icon columns start the text at 22 pixels, past the picture that takes pixels 2 to 18.
    r.Left += ikona ? 22 : 8;
    r.Right -= 2;
    if (ikona && Ikony) {
        // The picture is looked up by the text in front of " (", so "Open (3)" and "Open" share
        // one. When none is found, only the text is drawn.
        const qsizetype nawias = tekst.indexOf(QLatin1String(" ("));
        if (const TGraphic *obraz = Ikony->GetImage(nawias >= 0 ? tekst.left(nawias) : tekst))
            plotno->StretchDraw(TRect{info.rect.Left + 2, info.rect.Top + 3, info.rect.Left + 18,
                                      info.rect.Bottom},
                                obraz);
    }
    // The cell is filled already: the text goes on it without filling its part again.
    plotno->Brush()->SetStyle(bsClear);
    const bool obciety = RysujTekst(plotno, tekst, r, wyrownanie, &SzerokosciTekstow);
    plotno->Brush()->SetStyle(bsSolid);
    if (TVDXNodeData *dane = ListaGrid->GetNodeData(info.wezel)) {
        auto &obciete = dane->CutColumns;
        // A cell is painted many times, so its column is added to the node's list of cut columns
        // only when it is not there yet.
        const bool jest = std::find(obciete.begin(), obciete.end(), info.kolumna) != obciete.end();
        if (obciety && !jest)
            obciete.push_back(info.kolumna);
    }
}

void Tramka_lista_vtree::RysujTrafienie(SRysowanieKomorki &info, const QString &tekst)
{
    TCanvas *plotno = info.canvas;
    // PozycjaTrafienia counts from 1. With "Kowalski" in the cell, "Kow" typed and position 1, the
    // three parts are an empty text, "Kow" and "alski".
    const int start = std::max(0, PozycjaTrafienia - 1);
    const QString przed = tekst.left(start);
    // Only the length comes from the typed text. The letters shown are the cell's own, so its
    // upper and lower case are kept.
    const QString trafienie = tekst.mid(start, WpisanyTekst.size());
    const QString reszta = tekst.mid(start + WpisanyTekst.size());
    const TColor kolor = plotno->Font()->Color();
    int x = info.rect.Left + 2;
    const int y = info.rect.Top + 2;

    plotno->Brush()->SetColor(KolorWiersza);
    TRect r{x, info.rect.Top, x + plotno->TextWidth(przed) + 2, info.rect.Bottom};
    plotno->FillRect(r);
    plotno->TextOut(x, y, przed);
    x = r.Right;

    plotno->Brush()->SetColor(clHighlight);
    plotno->Font()->SetColor(clWhite);
    r = TRect{x, info.rect.Top, x + plotno->TextWidth(trafienie), info.rect.Bottom};
    plotno->FillRect(r);
    plotno->TextOut(x, y, trafienie);
    x = r.Right;

    plotno->Brush()->SetColor(KolorWiersza);
    plotno->Font()->SetColor(kolor);
    // The last part fills up to the cell's right edge, however short its text is.
    r = TRect{x, info.rect.Top, info.rect.Right, info.rect.Bottom};
    plotno->FillRect(r);
    plotno->TextOut(x, y, reszta);
}

void Tramka_lista_vtree::RysujCheckBox(SRysowanieKomorki &info, TColumn *kolumna)
{
    if (KolumnyCheckBox.IndexOf(kolumna->FieldName()) < 0)
        return;
    bool symbol = true;
    // The second result, symbol, tells whether the text is a mark from the symbol font or plain
    // words.
    const QString tekst = TekstPolaZaznaczenia(info.wezel, kolumna, symbol);
    RysujTekstZaznaczenia(info, kolumna, tekst, symbol);
}

QString Tramka_lista_vtree::TekstPolaZaznaczenia(PVirtualNode wezel, TColumn *kolumna, bool &symbol)
{
    symbol = true;
    try {
        // For the frame's own check column the answer comes from the node, and the dataset does
        // not have to be moved.
        if (kolumna->FieldName() == kKolumnaZaznaczenia) {
            TVDXNodeData *dane = ListaGrid->GetNodeData(wezel);
            const bool pustyKlucz = !dane || (dane->id == 0 && dane->guid.IsEmpty());
            if (pustyKlucz || wezel->CheckState == csCheckedNormal)
                return KwadratyZaznaczenia ? QString(QChar(0xF06F)) : QStringLiteral(" ");
            return QString(QChar(KwadratyZaznaczenia ? 0xF0FE : 0x00E8));
        }
        Variant wartosc;
        // The field shows the dataset's current record, so the dataset goes to this node first. If
        // that fails the value stays empty and counts as off.
        if (ListaGrid->GotoNode(wezel))
            if (TField *p = kolumna->Field())
                wartosc = p->Value();
        // Any number other than 0 is on, -1 as well as 1; NULL, an empty value and 0 are off.
        const bool wlaczony = !wartosc.IsNull() && !wartosc.IsEmpty() && wartosc.toDouble() != 0;
        symbol = !TrybTakNie;
        if (wlaczony)
            return TrybTakNie ? TekstTak : QString(QChar(0xF0FE));
        // In yes/no mode a NULL can stay blank if PustyDlaNull is set; otherwise it shows the same
        // text as 0.
        if (TrybTakNie)
            return wartosc.IsNull() && PustyDlaNull ? QString() : TekstNie;
        return QString(QChar(0xF06F));
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::RysujCheckBox"), __LINE__,
                       QStringLiteral("CATCH"));
        symbol = true;
        return QString(QChar(0xF0FE));
    }
}

void Tramka_lista_vtree::RysujTekstZaznaczenia(SRysowanieKomorki &info, TColumn *,
                                               const QString &tekst, bool symbol)
{
    TCanvas *plotno = info.canvas;
    // The canvas is shared with the steps that follow, so its font is copied here and put back at
    // the end.
    TFont zapisana;
    zapisana.Assign(plotno->Font());
    TRect r = info.rect;
    // One pixel is left free on the right, where the cell's border runs. The brush still holds
    // KolorWiersza from the text step, so the mark gets the row's background.
    r.Right -= 1;
    plotno->FillRect(r);
    if (symbol) {
        plotno->Font()->SetName(QStringLiteral("Wingdings"));
        plotno->Font()->SetCharset(SYMBOL_CHARSET);
        plotno->Font()->SetSize(ListaGrid->Font()->Size() + 2);
    } else {
        // SetFont also replaces the colour. It is saved and set again, so that the words keep the
        // selection's text colour on a selected row.
        const TColor kolor = plotno->Font()->Color();
        plotno->SetFont(ListaGrid->Font());
        plotno->Font()->SetColor(kolor);
    }
    RysujTekst(plotno, tekst, r, taCenter, &SzerokosciTekstow);
    plotno->SetFont(&zapisana);
}

void Tramka_lista_vtree::KolorKomorki(SRysowanieKomorki &info, TColumn *kolumna)
{
    for (int i = 0; i < KolumnyKoloru.Count(); ++i) {
        if (KolumnyKoloru[i] != kolumna->FieldName())
            continue;
        // The colour is read from the current record, so the dataset must stand on this row; when
        // it cannot be moved there, the cell is left as drawn.
        if (!ListaGrid->GotoNode(info.wezel))
            continue;
        TField *p = kolumna->Field();
        // The field's integer is used directly as the colour. NULL or a missing field gives the
        // row's own colour, and the fill still hides the number.
        info.canvas->Brush()->SetColor(p && !p->IsNull() ? TColor(p->AsInteger()) : KolorWiersza);
        info.canvas->FillRect(info.rect);
    }
}

// ---------------------------------------------------------------------------------------------
// Header

void Tramka_lista_vtree::ListaGridHeaderDraw(TVTHeader *, TCanvas *plotno,
                                             TVirtualTreeColumn *kolumna, const TRect &R, bool,
                                             bool, TVTDropMarkMode DropMark)
{
    if (!kolumna || kolumna->Index() < 0)
        return;
    TFont zapisana;
    zapisana.Assign(plotno->Font());
    const TColumnIndex index = kolumna->Index();
    const bool aktywna = index == ListaGrid->FocusedColumn();

    TRect r{R.Left, R.Top, R.Right, R.Top + 24};
    plotno->Brush()->SetColor(aktywna ? KoloryListy.naglowekZaznaczony : ListaGrid->FixedColor());
    plotno->FillRect(r);

    int lewa = 2;
    if (kolumna->Position() == ListaGrid->Header()->SortColumn()) {
        // The arrow takes the first 16 pixels and the title starts behind it. DopasujSzerokosci
        // reserves the same room.
        RysujStrzalkeSortowania(plotno, TRect{r.Left, r.Top, r.Left + 16, r.Bottom}, aktywna);
        lewa = 16;
    }
    plotno->SetFont(ListaGrid->TitleFont());
    plotno->Font()->SetSize(ListaGrid->TitleFont()->Size() - 2);
    plotno->Font()->SetStyle(TFontStyles{fsBold});
    plotno->Font()->SetColor(aktywna ? KoloryListy.naglowekCzcionkaZaznaczona
                                     : KoloryListy.naglowekCzcionka);
    const bool lejek = CzyKolumnaMaFiltr(index);
    plotno->Brush()->SetStyle(bsClear);
    const bool obciety = RysujTekst(plotno, kolumna->Text(),
                                    TRect{r.Left + lewa, r.Top, r.Right - (lejek ? 16 : 1), r.Bottom},
                                    taLeftJustify);
    plotno->Brush()->SetStyle(bsSolid);
    // The set follows every repaint in both directions, so a column that has been widened enough
    // is taken out again.
    if (obciety)
        ObcieteNaglowki.insert(index);
    else
        ObcieteNaglowki.remove(index);

    if (lejek) {
        const int x = r.Right - SzerokoscLejka + 1;
        plotno->Pen()->SetWidth(1);
        TColor kolor;
        // The index is within range here, because lejek is true only after CzyKolumnaMaFiltr has
        // checked it.
        TComboFiltr *filtr = Filtry->Filters()[size_t(index)];
        if (filtr && filtr->Aktywny()) {
            if (EdycjaZUVO && aktywna) {
                plotno->Brush()->SetColor(clWhite);
                plotno->FillRect(TRect{x + 4, 7, x + 16, 17});
            }
            kolor = KoloryListy.naglowekFiltrAktywny;
        } else {
            kolor = aktywna ? KoloryListy.naglowekFiltrNieaktywny2 : KoloryListy.naglowekFiltrNieaktywny;
        }
        plotno->Pen()->SetColor(kolor);
        plotno->Brush()->SetColor(kolor);
        // The points run from x + 5 to x + 14 and from 8 to 15 in height. The heights count from
        // the canvas top, not from the rectangle.
        plotno->Polygon({{x + 10, 15}, {x + 10, 12}, {x + 14, 8}, {x + 5, 8}, {x + 9, 12}, {x + 9, 15}});
    }

    // The last flag is true only for a list without rows, where no cells follow below the header.
    RysujRamke(plotno, r, clBlack, index == 0, true, true, ListaGrid->RootNodeCount() == 0);
    RysujZnacznikUpuszczenia(int(DropMark), index, r, plotno);
    // The canvas gets back the font it came with, since the title font was set on it above.
    plotno->SetFont(&zapisana);
}

void Tramka_lista_vtree::RysujStrzalkeSortowania(TCanvas *plotno, const TRect &r, bool aktywna)
{
    const TColor kolor = aktywna ? KoloryListy.naglowekFiltrNieaktywny2
                                 : KoloryListy.naglowekFiltrNieaktywny;
    plotno->Pen()->SetColor(kolor);
    plotno->Brush()->SetColor(kolor);
    const int x = r.Left, y = r.Top;
    // Descending draws the point at the top and the base at the bottom, so the arrow points up;
    // ascending draws it pointing down.
    if (ListaGrid->Header()->SortDirection() == sdDescending)
        plotno->Polygon({{x + 8, y + 8}, {x + 11, y + 15}, {x + 5, y + 15}});
    else
        plotno->Polygon({{x + 8, y + 15}, {x + 11, y + 8}, {x + 5, y + 8}});
    // The header's background colour goes back into the brush, so that the arrow's colour does not
    // stay in it.
    plotno->Brush()->SetColor(aktywna ? KoloryListy.naglowekZaznaczony : ListaGrid->FixedColor());
}

bool Tramka_lista_vtree::CzyKolumnaMaFiltr(int kolumna)
{
    if (!FiltryKolumn || kolumna < 0 || kolumna >= int(Filtry->Filters().size()))
        return false;
    TComboFiltr *filtr = Filtry->Filters()[size_t(kolumna)];
    if (!filtr || !filtr->Dostepny())
        return false;
    TColumn *k = ListaGrid->ColumnOfHeader(kolumna);
    // The column rodzaj_faktury_sl never shows a funnel, even if its filter is available. A header
    // index without a grid column does not count as that exception.
    return !k || k->FieldName() != QLatin1String("rodzaj_faktury_sl");
}

// Here x is measured from the left edge of the first painted column. With visible widths of 100
// and 80, the second column ends at 180, and its funnel covers x from 165 to 179.
bool Tramka_lista_vtree::CzyNadLejkiem(int kolumna, int x)
{
    int suma = 0;
    TVirtualTreeColumns *kolumny = ListaGrid->Header()->Columns();
    for (int i = PierwszaMalowanaKolumna; i <= kolumna && i < kolumny->Count(); ++i)
        if (kolumny->Items(i)->Visible())
            suma += kolumny->Items(i)->Width();
    return suma - 16 < x && x < suma;
}

QString Tramka_lista_vtree::KlauzulaSortowania(const QString &pole)
{
    bool malejaco = ListaGrid->Header()->SortDirection() == sdDescending;
    const QString klauzula = ramka::sortClause(pole, SortowaniaZastepcze.ToStringList(), malejaco);
    // Whatever the flag holds after sortClause goes back to the header, so that the arrow agrees
    // with the clause.
    ListaGrid->Header()->SetSortDirection(malejaco ? sdDescending : sdAscending);
    return klauzula;
}

void Tramka_lista_vtree::SortujWgKolumny(TColumnIndex kolumna)
{
    TColumn *k = ListaGrid->ColumnOfHeader(kolumna);
    if (!k || k->FieldName() == kKolumnaZaznaczenia)
        return;
    const QString pole = k->FieldName();
    // A column that was not the sort column starts ascending. For the current one the direction is
    // kept as the caller has set it.
    if (pole != Filtry->SortColumn())
        ListaGrid->Header()->SetSortDirection(sdAscending);
    // The clause may use another field than the one shown. Filtry still remembers pole, so the
    // comparison above and the stored sort column work with the visible field.
    QString klucz = pole;
    const QString nazwa = Name();
    if (pole == QLatin1String("dzien") && nazwa.contains(QLatin1String("gps_edycja_trip_frame")))
        klucz = QStringLiteral("nr_dnia");
    else if (pole == QLatin1String("data_inc_calc")
             && nazwa.contains(QLatin1String("slow_odsetki_ustawowe_lista_frame")))
        klucz = QStringLiteral("data_int");
    QString klauzula = KlauzulaSortowania(klucz);
    if (pole == QLatin1String("data") && nazwa.contains(QLatin1String("poz_del"))) {
        // The extra key goes in right behind the first one: "data desc,nr" becomes "data
        // desc,priorytet,nr". A clause without a comma stays as it is.
        const qsizetype przecinek = klauzula.indexOf(QLatin1Char(','));
        if (przecinek >= 0)
            klauzula.insert(przecinek + 1, QStringLiteral("priorytet,"));
    }
    TWinControl *rodzic = Parent();
    if (pole == QLatin1String("opis") && rodzic
        && rodzic->Name().startsWith(QLatin1String("lista_manip_form")))
        return;
    Filtry->SetSortText(klauzula);
    Filtry->SetSortColumn(pole);
    // The selection is kept as record keys, because setting the node count to 0 drops the nodes
    // that carry it. It is set again once RefreshRows has built new ones.
    const std::vector<TVDXIdGuid> zaznaczone = ListaGrid->Get_Selected();
    Filtry->Filtruj();
    ListaGrid->SetRootNodeCount(0);
    ListaGrid->RefreshRows();
    ListaGrid->Set_Selected(zaznaczone);
    ListaGrid->Header()->SetSortColumn(kolumna);
    // The rows have moved, so a typed search no longer belongs to the row it had found.
    WpisanyTekst.clear();
}

void Tramka_lista_vtree::ListaGridNodeDblClick(TBaseVirtualTree *, const THitInfo &)
{
    if (edycja->Visible() && edycja->Enabled()) {
        // The flag stays up while waiting messages are handled, so code run by them can tell that
        // the double click is still in progress.
        PodwojneKlikniecieTrwa = true;
        PodwojneKlikniecie();
        Application->ProcessMessages();
        PodwojneKlikniecieTrwa = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void Tramka_lista_vtree::ListaGridKeyDown(TObject *, uint16_t &Key, TShiftState Shift)
{
    // KlawiszListy comes first, and a true result means that the key is used up.
    if (KlawiszListy(Key, Shift))
        return;
    if (Key == VK_RETURN && edycja->Visible()) {
        // The key code is replaced so that nothing later sees the Enter. This happens even if the
        // edit button is disabled and no editing starts.
        Key = 0xFFFF;
        if (edycja->Enabled())
            PodwojneKlikniecie();
        return;
    }
    switch (Key) {
    case VK_RIGHT:
    case VK_LEFT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        // Moving to another row or column ends the typed search, whose highlight belongs to the
        // cell just left.
        WpisanyTekst.clear();
        break;
    default:
        break;
    }
    if (Key == VK_HOME || Key == VK_END) {
        PVirtualNode w = Key == VK_HOME ? ListaGrid->GetFirst() : ListaGrid->GetLast();
        // An empty list has no first or last node, and the selection is then left alone.
        if (w) {
            ListaGrid->ClearSelection();
            ListaGrid->SetSelected(w, true);
            ListaGrid->SetFocusedNode(w);
            ListaGrid->ScrollIntoView(w, false);
        }
    }
}

void Tramka_lista_vtree::ListaGridKeyPress(TObject *, QChar &Key)
{
    // During quick editing the keys belong to the editor and must not start a search.
    if (CzySzybkaEdycja())
        return;
    PVirtualNode pierwszy = ListaGrid->GetFirstSelected();
    if (!pierwszy)
        return;
    // Backspace shortens the typed text and searches again with what is left. When nothing is
    // left, repainting the row is enough to remove the highlight.
    if (Key == QChar(8)) {
        WpisanyTekst.chop(1);
        if (WpisanyTekst.isEmpty()) {
            ListaGrid->InvalidateNode(pierwszy);
            return;
        }
    } else if (Key == QChar(27)) {
        WpisanyTekst.clear();
        ListaGrid->InvalidateNode(pierwszy);
        return;
    } else {
        WpisanyTekst += Key;
    }
    // The highlight starts at the first character of the cell.
    PozycjaTrafienia = 1;
    TColumn *k = ListaGrid->ColumnOfHeader(ListaGrid->FocusedColumn());
    if (!k || !Lista->Active())
        return;
    if (ramka::locateTypedText(Lista, k->FieldName(), WpisanyTekst)) {
        // The dataset already stands on the found record, and its id brings the grid's selection
        // there. Without an id field the selection does not move.
        TField *id = Lista->FindField(QStringLiteral("id"));
        if (id && ListaGrid->SelectById(id->AsInteger(), false))
            ListaGrid->ScrollIntoView(ListaGrid->FocusedNode(), true);
    } else {
        // A character that leads to no match is dropped: after "Ko", typing x finds nothing for
        // "Kox" and the text is "Ko" again.
        WpisanyTekst.chop(1);
    }
    // Asked for again, because the search may have moved the selection to another row.
    ListaGrid->InvalidateNode(ListaGrid->GetFirstSelected());
}

void Tramka_lista_vtree::ListaGridKeyUp(TObject *, uint16_t &Key, TShiftState Shift)
{
    // Ctrl with Up sorts the focused column ascending and Ctrl with Down descending; the direction
    // goes into the header first, where the sort reads it.
    if (Shift.Contains(ssCtrl) && (Key == VK_UP || Key == VK_DOWN)) {
        ListaGrid->Header()->SetSortDirection(Key == VK_UP ? sdAscending : sdDescending);
        SortujWgKolumny(ListaGrid->FocusedColumn());
    }
    // Each key release also frees all outstanding DisableControls and clears Zajety, so that the
    // list paints again.
    while (Lista->ControlsDisabled())
        Lista->EnableControls();
    Zajety = false;
}

// ---------------------------------------------------------------------------------------------
// Status bar

QString Tramka_lista_vtree::TekstLicznika()
{
    if (!Lista->Active())
        return QString();
    const unsigned zaznaczone = ListaGrid->SelectedCount();
    // The number of selected rows appears only from two upwards: 3 of 120 gives "3/120", while a
    // single selected row gives just "120".
    const QString przedrostek = zaznaczone > 1 ? QString::number(zaznaczone) + QLatin1Char('/')
                                               : QString();
    return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Ilosc_rekordow")) + przedrostek
            + QString::number(Lista->RecordCount());
}

// Returns true when the width has changed. The caller then leaves the panel undrawn, as the new
// width calls for a fresh paint.
bool Tramka_lista_vtree::UstawSzerokoscPanelu(TStatusPanel *panel, int waska, int szeroka,
                                              int potrzebna)
{
    const int szerokosc = pPanelGlowny->Width() > potrzebna ? szeroka : waska;
    if (panel->Width() == szerokosc)
        return false;
    panel->SetWidth(szerokosc);
    return true;
}

void Tramka_lista_vtree::StatusBarDrawPanel(TStatusBar *pasek, TStatusPanel *panel, const TRect &r)
{
    TCanvas *plotno = pasek->Canvas();
    const int numer = panel->Index();
    // The threshold for the wide layout is the text width of panel 3 plus 520 pixels, so the
    // status bar needs at least four panels.
    const int potrzebna = plotno->TextWidth(pasek->Panels()->Items(3)->Text()) + 520;
    plotno->Font()->SetColor(clBlack);

    if (numer == 0 && !Zaladowano) {
        QString tekst = panel->Text();
        if (tekst.isEmpty())
            tekst = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ramka_Wczytywanie_danych"))
                    + QStringLiteral("...");
        plotno->Brush()->SetStyle(bsClear);
        plotno->TextOut(r.Left + 20, r.Top + (r.Height() - plotno->TextHeight(tekst)) / 2, tekst);
        plotno->Brush()->SetStyle(bsSolid);
        return;
    }
    if (numer == 1) {
        const QString tekst = TekstLicznika();
        const int szerokosc = pPanelGlowny->Width() > potrzebna ? 200 : 80;
        const int potrzeba = plotno->TextWidth(tekst) + 30;
        // The counter panel grows with its text. A need of 100 pixels makes it 100 in the narrow
        // layout, where 80 is the base, and leaves it at 200 in the wide one.
        const int nowa = potrzeba <= szerokosc ? szerokosc : potrzeba;
        // The width is set only when it differs, so that painting does not keep causing itself.
        if (panel->Width() != nowa)
            panel->SetWidth(nowa);
        plotno->FillRect(r);
        RysujTekst(plotno, tekst, r, taCenter);
        return;
    }
    if (numer == 2) {
        if (UstawSzerokoscPanelu(panel, 50, 200, potrzebna))
            return;
        // Without a running export the panel is cleared, which also removes the last progress bar.
        if (!PostepEksportu) {
            plotno->FillRect(r);
            return;
        }
        const int p = int(panel->Text().toDouble());
        // The panel's text is the percentage. At 25 in a panel 200 pixels wide, the first 50 are
        // navy and the rest white.
        const int granica = r.Left + r.Width() * p / 100;
        plotno->Brush()->SetColor(clNavy);
        plotno->FillRect(TRect{r.Left, r.Top, granica, r.Bottom});
        plotno->Brush()->SetColor(clWhite);
        plotno->FillRect(TRect{granica, r.Top, r.Right, r.Bottom});
        plotno->SetFont(pasek->Font());
        // The number is centred, so the navy part reaches it near the middle; from 45 percent it
        // changes to yellow to stay readable.
        plotno->Font()->SetColor(p > 44 ? clYellow : clBlack);
        plotno->Brush()->SetStyle(bsClear);
        RysujTekst(plotno, QString::number(p) + QStringLiteral(" %"), r, taCenter);
        plotno->Brush()->SetStyle(bsSolid);
        RysujRamke(plotno, r, clNavy, true, true, true, true);
        return;
    }
    plotno->FillRect(r);
    plotno->TextOut(r.Left + 5, r.Top + (r.Height() - plotno->TextHeight(panel->Text())) / 2,
                    panel->Text());
}
