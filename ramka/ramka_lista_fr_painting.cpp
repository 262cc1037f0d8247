// The grid list frame's painting: cells, check columns, titles with the sort arrow and the
// filter funnel, and the cell hint.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/headerctrl.h"
#include "platform/vcl/stdctrls.h"

#include <QFontMetrics>
#include <QMetaObject>

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");
// The selection column is the one column whose sign comes from the marked keys in zaznaczone; no
// dataset field is read for it. Drawing, signs and font choice each test for this name.
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");
constexpr TFontCharset SYMBOL_CHARSET = 2;
// These code points are meant for the Wingdings font that RysujZnakCheckBoxa selects. A sign drawn
// in the grid's own font has to be plain text such as tekstTak or tekstNie.
const QString kZaznaczony = QString(QChar(0xF0FE));
const QString kPusty = QString(QChar(0xF06F));
const QString kZnacznik = QString(QChar(0x00E8));

// The wrapped lines of a hint text at a width, as the memo shows them.
QStringList ZawinTekst(const QString &tekst, const QFontMetrics &miary, int szerokosc)
{
    // Wraps greedily, one paragraph at a time: a word moves to a new line when adding it would
    // exceed szerokosc. A single word wider than szerokosc is not split, so a returned line can be
    // wider than the limit.
    QStringList linie;
    for (const QString &akapit : tekst.split(QLatin1Char('\n'))) {
        QString linia;
        for (const QString &slowo : akapit.split(QLatin1Char(' '))) {
            const QString proba = linia.isEmpty() ? slowo : linia + QLatin1Char(' ') + slowo;
            if (!linia.isEmpty() && miary.horizontalAdvance(proba) > szerokosc) {
                linie << linia;
                linia = slowo;
            } else {
                linia = proba;
            }
        }
        // Flushes the last line of the paragraph. A blank paragraph adds an empty line, and empty
        // text gives one empty line, so the height computed by PokazPodpowiedz counts them too.
        linie << linia;
    }
    return linie;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cells

void Tramka_lista_frame::ListaGridDrawColumnCell(
    TObject *, const TRect &Rect, int DataCol, TColumn *Column, TGridDrawState State)
{
    // While the dataset's controls are disabled its current record need not match the painted row,
    // so nothing is read or drawn.
    if (Lista->ControlsDisabled())
        return;
    TCanvas *plotno = ListaGrid->Canvas();
    if (trybWierszySystemowych) {
        const bool systemowy
            = Lista->FieldByName(QStringLiteral("system"))->AsString() == QLatin1String("1");
        plotno->Font()->SetStyle(systemowy ? TFontStyles { fsBold } : TFontStyles {});
        if (systemowy)
            wierszPogrubiony = true;
    } else if (Column->FieldName() == QLatin1String("czy_sa_uwagi")
        && CzyWKontrolce(QStringLiteral("lista_dluznikow_form"))) {
        plotno->Font()->SetStyle(TFontStyles { fsBold });
        wierszPogrubiony = true;
    }
    const int indeks = Column->Index();
    // Keeps the lowest column index painted so far; CzyNadLejkiem starts adding widths from it.
    // This step can only lower the value.
    if (indeks <= pierwszaWidocznaKolumna)
        pierwszaWidocznaKolumna = indeks;

    if (idDoPrzywrocenia > 0) {
        // Painting holds the dataset on the painted rows: the refresh runs right after it.
        const int id = idDoPrzywrocenia;
        // Cleared before the call is queued, so the remaining cells of this paint do not queue a
        // second refresh.
        idDoPrzywrocenia = 0;
        // The queued lambda runs from the event loop, after this paint has returned; the QPointer
        // reads null if the frame is gone by then.
        QPointer<Tramka_lista_frame> ja(this);
        QMetaObject::invokeMethod(
            this,
            [ja, id] {
                if (!ja)
                    return;
                // The refresh comes first, so that the search for the id runs on the refreshed
                // rows.
                ja->odswiezClick(ja->odswiez);
                ja->UstawRekordWgId(id, QStringLiteral("id"));
            },
            Qt::QueuedConnection);
        return;
    }
    if (bezMalowania || !ListaGrid->Enabled())
        return;

    // With a summary shown, the sections of PodsumowanieHeader follow the column widths as the
    // cells are painted. Widths are left alone during scrolling.
    if (CzyPodsumowanie()) {
        if (!przewijanie) {
            const TGridCoord pod = ListaGrid->MouseCoord(mysX, mysY);
            // Only the cell at the left edge places the panel, not every cell of the row. With the
            // grid at top 30, a client height of 400 and a panel height of 20, the panel's top is
            // 400 + 30 - 20 + 2 = 412.
            if (Rect.Left == 0 && pod.X != 0) {
                pPanelDoRozPodsumowania->SetBounds(ListaGrid->Left() + 1,
                    ListaGrid->ClientHeight() + ListaGrid->Top() - pPanelDoRozPodsumowania->Height()
                        + 2,
                    ListaGrid->ClientWidth(), pPanelDoRozPodsumowania->Height());
                PodsumowanieHeader->SetAlign(alBottom);
                // Columns before the one at the left edge are scrolled out, so their sections
                // shrink to nothing. If column 3 is leftmost, sections 0 to 2 get width 0 and
                // section 3 starts at the left edge.
                for (int i = 0; i < DataCol && i < PodsumowanieHeader->Sections()->Count(); ++i)
                    PodsumowanieHeader->Sections()->Items(i)->SetWidth(0);
                UkryjSekcjePodsumowania();
            }
            // The extra pixel is the same per-column step that CzyNadLejkiem adds; without it the
            // sections would drift from the columns by one pixel each.
            if (DataCol < PodsumowanieHeader->Sections()->Count())
                PodsumowanieHeader->Sections()->Items(DataCol)->SetWidth(Rect.Width() + 1);
            UzgodnijSekcjePodsumowania(DataCol);
        }
        // Skips cells that would reach under the summary panel. Subtracting the grid's top turns
        // the panel's position into grid coordinates: panel top 412 and grid top 30 give a limit
        // of 382.
        if (Rect.Bottom > pPanelDoRozPodsumowania->Top() - ListaGrid->Top())
            return;
    } else if (pPanelDoRozPodsumowania->Visible() && Rect.Left == 0) {
        pPanelDoRozPodsumowania->SetBounds(ListaGrid->Left() + 1,
            ListaGrid->ClientHeight() + ListaGrid->Top() - pPanelDoRozPodsumowania->Height() + 2,
            ListaGrid->ClientWidth() + 1, pPanelDoRozPodsumowania->Height());
    }

    QString tekst;
    // The selection column keeps an empty text, as does a column without a field; its sign is
    // drawn later by RysujCheckBox.
    if (Column->FieldName() != kKolumnaZaznaczenia)
        if (TField *pole = Column->Field())
            tekst = ramka::flattenCellText(pole->DisplayText());

    if (!bezMalowania) {
        ostatniaKolumna = indeks == ostatniaWidocznaKolumna;
        const sIdGuid klucz = kluczBiezacego();
        // Remembers the vertical edges of a selected row. RysujTekstKomorki recognises cells of
        // that row by comparing their top and bottom with these edges, so they must be set before
        // it is called.
        if (ListaGrid->SelectedRows()->CurrentRowSelected() || Lista->RecordCount() < 2
            || (zaznaczone.CzyZaznaczony(klucz) && !trybCheckBox)) {
            wierszZaznaczony = true;
            gornaKrawedzWiersza = Rect.Top;
            dolnaKrawedzWiersza = Rect.Bottom;
        }
        const bool ikona = kolumnyIkon.IndexOf(Column->FieldName()) >= 0;
        static const QStringList kWlasneTla { QStringLiteral("gps_lista_form"),
            QStringLiteral("lista_wspol_szczeg_form"), QStringLiteral("lista_wspol_form") };
        const QString rodzic = Parent() ? Parent()->Name() : QString();
        const QString dziadek
            = Parent() && Parent()->Parent() ? Parent()->Parent()->Name() : QString();
        // Rows alternate by record number: odd ones take niezaznaczonyGl, even ones
        // niezaznaczonyPom. The colour is worked out again for each cell because RysujTekstKomorki
        // overwrites kolorWiersza on selected rows. Under the parents excluded here kolorWiersza
        // is left as it stands.
        if (!kWlasneTla.contains(rodzic) && !rodzic.startsWith(QLatin1String("lista_odleg_form"))
            && dziadek != QLatin1String("map24_vis_form"))
            kolorWiersza = !Lista->Active() || Lista->RecNo() % 2 == 1
                ? kolorySiatki.niezaznaczonyGl
                : kolorySiatki.niezaznaczonyPom;
        // The search hit is highlighted only in the grid's selected cell; the other cells get
        // plain text even when they contain the searched text.
        if (State.Contains(gdSelected)) {
            wierszZaznaczony = true;
            gornaKrawedzWiersza = Rect.Top;
            dolnaKrawedzWiersza = Rect.Bottom;
            if (!szukanyTekstSiatki.isEmpty())
                RysujTrafienie(tekst, Rect, ListaGrid);
            else
                RysujTekstKomorki(tekst, Rect, Column->Alignment(), ikona);
        } else {
            RysujTekstKomorki(tekst, Rect, Column->Alignment(), ikona);
        }
        // Order matters: the check sign clears the text drawn before it, and KolorKomorki comes
        // last so that its fill covers whatever the cell holds. An empty dataset gets no check
        // signs.
        if (!Lista->IsEmpty())
            RysujCheckBox(Rect, Column, ListaGrid);
        KolorKomorki(Rect, Column, ListaGrid);
    }
    // KolorKomorki may have left a cell's own colour in the brush, so the row colour is put back.
    plotno->Brush()->SetColor(kolorWiersza);

    if (auto *okno = qobject_cast<TForm *>(Parent()))
        if (!okno->Hint().isEmpty())
            okno->SetHint(QString());
}

// Chooses the selection state and colours, fills the cell, then draws the text and an optional
// picture. It leaves the row colour in both kolorWiersza and the brush, and the check sign's
// background fill relies on that brush.
void Tramka_lista_frame::RysujTekstKomorki(
    const QString &tekst, TRect rect, TAlignment wyrownanie, bool ikona)
{
    TCanvas *plotno = ListaGrid->Canvas();
    const sIdGuid klucz = kluczBiezacego();
    const bool naWierszu = rect.Top == gornaKrawedzWiersza && rect.Bottom == dolnaKrawedzWiersza;
    bool zaznaczony;
    // Outside check box mode, marked keys take precedence over the current row. With rows 2 and 5
    // marked and row 3 current, row 3 matches the remembered edges but is drawn unselected. In
    // check box mode marks show only as signs, and just the remembered row is highlighted.
    if (!trybCheckBox) {
        const bool zaznaczonyKlucz = zaznaczone.CzyZaznaczony(klucz);
        zaznaczony = (zaznaczonyKlucz && wielokrotneZaznaczanie) || naWierszu;
        if (!zaznaczonyKlucz && zaznaczone.LiczbaZaznaczonych() > 0)
            zaznaczony = false;
    } else {
        zaznaczony = naWierszu;
    }
    if (zaznaczony) {
        // A red base font stays red on selected rows instead of changing to the selection's font
        // colour.
        plotno->Font()->SetColor(kolorySiatki.czcionka == clRed ? kolorySiatki.czcionka
                                                                : kolorySiatki.czcionkaZaznaczona);
        kolorWiersza = kolorySiatki.zaznaczone;
    } else {
        plotno->Font()->SetColor(kolorySiatki.czcionka);
    }
    plotno->Brush()->SetColor(kolorWiersza);
    // Under this parent a row with an empty licznik gets its own font colour, even when selected,
    // so the test must follow the choice above. FindField gives null for an absent field, which
    // leaves the colour unchanged.
    if (Parent() && Parent()->Name() == QLatin1String("disceditgraf_form"))
        if (TField *licznik = Lista->FindField(QStringLiteral("licznik")))
            if (licznik->AsString().isEmpty())
                plotno->Font()->SetColor(TColor(0x0064A1FC));
    plotno->FillRect(rect);

    unsigned format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
    if (wyrownanie == taRightJustify)
        format |= DT_RIGHT;
    else if (wyrownanie == taCenter)
        format |= DT_CENTER;
    TRect tekstowy;
    // The picture spans 2 to 18 pixels from the left edge and text beside it starts at 22, leaving
    // a gap of 4. Without a picture the text starts at 8.
    TRect ikonowy { rect.Left + 2, rect.Top + 3, rect.Left + 18, rect.Bottom };
    if (Name() == QLatin1String("lista_kategorii_frame1"))
        tekstowy = TRect { rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom };
    else
        tekstowy = TRect { rect.Left + (ikona ? 22 : 8), rect.Top, rect.Right - 2, rect.Bottom };
    DrawText(plotno, tekst, tekstowy, format);

    // The picture's name is normally taken from the text, so an empty cell has no picture to look
    // up.
    if (!ikona || tekst.isEmpty())
        return;
    try {
        QString nazwa = tekst;
        // Drops a bracketed suffix before the lookup: "ABC (12)" looks for the picture "ABC".
        const int nawias = nazwa.indexOf(QLatin1String(" ("));
        if (nawias >= 0)
            nazwa = nazwa.left(nawias);
        // In these frames the name comes from the record's typ_karty and replaces the one made
        // from the cell text.
        if (Name().startsWith(QLatin1String("lista_manipulacji_frame")))
            nazwa = QStringLiteral("DC_")
                + Lista->FieldByName(QStringLiteral("typ_karty"))->AsString();
        if (!ikony)
            return;
        if (const TGraphic *obraz = ikony->GetImage(nazwa)) {
            if (Name().startsWith(QLatin1String("lista_kategorii_frame")))
                plotno->StretchDraw(
                    TRect { rect.Left + 24, rect.Top, rect.Left + 77, rect.Top + 16 }, obraz);
            else
                plotno->StretchDraw(ikonowy, obraz);
        }
    } catch (const std::exception &) {
        // A missing picture leaves the cell with its text.
    }
}

// Paints the cell as three adjoining pieces: before the hit, the hit in highlight colours, and the
// rest. Each piece starts where the measured width of the previous one ends, so the font has to be
// set before measuring.
void Tramka_lista_frame::RysujTrafienie(const QString &tekst, TRect rect, TCustomDBGrid *siatka)
{
    TCanvas *plotno = siatka->Canvas();
    plotno->SetFont(siatka->Font());
    const TColor kolorCzcionki = siatka->Font()->Color();
    // poczatekTrafienia counts from 1, while QString counts from 0. For "Kowalski", a hit at 3 and
    // the search text "wal", the start is 2 and the pieces are "Ko", "wal" and "ski". The lower
    // bound turns a position of 0 into the start of the text.
    const int poczatek = std::max(0, poczatekTrafienia - 1);
    const QString czesc1 = tekst.left(poczatek);
    const QString czesc2 = tekst.mid(poczatek, szukanyTekstSiatki.size());
    const QString czesc3 = tekst.mid(poczatek + szukanyTekstSiatki.size());
    plotno->Pen()->SetStyle(psSolid);
    plotno->Brush()->SetStyle(bsSolid);

    TRect r1 { rect.Left, rect.Top, rect.Left + 2 + plotno->TextWidth(czesc1), rect.Bottom };
    plotno->Brush()->SetColor(kolorWiersza);
    plotno->Font()->SetColor(kolorCzcionki);
    plotno->FillRect(r1);
    plotno->TextOut(rect.Left + 2, rect.Top + 2, czesc1);

    TRect r2 { r1.Right, rect.Top, r1.Right + plotno->TextWidth(czesc2), rect.Bottom };
    plotno->Brush()->SetColor(clHighlight);
    plotno->Font()->SetColor(clWhite);
    plotno->FillRect(r2);
    plotno->TextOut(r2.Left, rect.Top + 2, czesc2);

    TRect r3 { r2.Right, rect.Top, rect.Right, rect.Bottom };
    plotno->Brush()->SetColor(kolorWiersza);
    plotno->Font()->SetColor(kolorCzcionki);
    plotno->FillRect(r3);
    // TextRect keeps the last piece inside the cell, so a long text does not run into the next
    // column.
    plotno->TextRect(r3, r3.Left, rect.Top + 2, czesc3);
}

void Tramka_lista_frame::RysujCheckBox(const TRect &rect, TColumn *kolumna, TCustomDBGrid *)
{
    // The selection column is subject to this test as well: it shows its marks only when it is
    // listed in kolumnyCheckBox.
    if (kolumnyCheckBox.IndexOf(kolumna->FieldName()) < 0)
        return;
    RysujZnakCheckBoxa(rect, kolumna, checkCellSign(kolumna));
}

// Decides the sign separately from drawing it. Data columns are judged by their field's number,
// the selection column by whether the current record's key is marked.
QString Tramka_lista_frame::checkCellSign(TColumn *kolumna)
{
    try {
        if (kolumna->FieldName() != kKolumnaZaznaczenia) {
            TField *pole = Lista->FieldByName(kolumna->FieldName());
            const bool pusty = pole->IsNull();
            // Any nonzero number counts as checked, so 1, -1 and 0.5 all do, while 0 and null do
            // not.
            if (!pusty && pole->AsFloat() != 0)
                return checkBoxTekstem ? tekstTak : kZaznaczony;
            // In text mode null can be told apart from zero: with pusteJakoPuste set, null gives a
            // blank and 0 gives tekstNie. In glyph mode both give the empty sign.
            if (checkBoxTekstem)
                return pusty && pusteJakoPuste ? QStringLiteral(" ") : tekstNie;
            return kPusty;
        }
        const sIdGuid klucz = kluczBiezacego();
        // A record with an empty key is never shown as marked. Marks appear as a checked sign in
        // check box mode and as kZnacznik otherwise, where unmarked rows stay blank.
        if (!klucz.CzyPusty() && zaznaczone.CzyZaznaczony(klucz))
            return trybCheckBox ? kZaznaczony : kZnacznik;
        return trybCheckBox ? kPusty : QStringLiteral(" ");
    } catch (const std::exception &) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::RysujCheckBox"), 1240,
            QStringLiteral("CATCH"));
        return kZaznaczony;
    }
}

void Tramka_lista_frame::RysujZnakCheckBoxa(TRect rect, TColumn *kolumna, const QString &znak)
{
    TCanvas *plotno = ListaGrid->Canvas();
    TFont zachowana;
    // Keeps a copy of the font, because its name, charset and size are changed on the shared
    // canvas and must be back for the next drawing.
    zachowana.Assign(plotno->Font());
    // Erases the field's text that RysujTekstKomorki has already put in this cell, using the row
    // colour still in the brush.
    plotno->FillRect(TRect { rect.Left, rect.Top, rect.Right - 1, rect.Bottom });
    // The selection column uses Wingdings even in text mode, since its signs are always glyphs or
    // a blank.
    if (kolumna->FieldName() == kKolumnaZaznaczenia || !checkBoxTekstem) {
        plotno->Font()->SetName(QStringLiteral("Wingdings"));
        plotno->Font()->SetCharset(SYMBOL_CHARSET);
        plotno->Font()->SetSize(zachowana.Size() + 2);
    } else {
        // Switching to the grid's font would lose the colour chosen for a selected row, so the
        // colour is carried over.
        const TColor kolor = plotno->Font()->Color();
        plotno->SetFont(ListaGrid->Font());
        plotno->Font()->SetColor(kolor);
    }
    // Centres the sign, measured in the font just chosen. A cell at left 100 and 40 wide with a
    // sign 14 wide gives x = 100 + 20 - 7 = 113.
    const int x = rect.Left + rect.Width() / 2 - plotno->TextWidth(znak) / 2;
    const int y = rect.Top + rect.Height() / 2 - plotno->TextHeight(znak) / 2;
    // A clear brush draws the sign without a background box. It is made solid again because later
    // fills on this canvas need it.
    plotno->Brush()->SetStyle(bsClear);
    plotno->TextOut(x, y, znak);
    plotno->Brush()->SetStyle(bsSolid);
    plotno->SetFont(&zachowana);
}

// For columns listed in kolumnyKolorow the field's integer is itself the colour. The fill covers
// the whole cell, including the number drawn as text, so the cell becomes a colour sample.
void Tramka_lista_frame::KolorKomorki(const TRect &rect, TColumn *kolumna, TCustomDBGrid *siatka)
{
    for (int i = 0; i < kolumnyKolorow.Count(); ++i) {
        if (kolumnyKolorow[i] != kolumna->FieldName())
            continue;
        siatka->Canvas()->Brush()->SetColor(
            TColor(Lista->FieldByName(kolumna->FieldName())->AsInteger()));
        siatka->Canvas()->FillRect(rect);
    }
}

// ---------------------------------------------------------------------------------------------
// Titles

bool Tramka_lista_frame::CzyFiltrKolumny(int kolumna)
{
    // Filters and columns share one index, but the two lists are bounded separately, so the index
    // is checked against both before use. A column with the field rodzaj_faktury_sl gets no funnel
    // even if its filter is available.
    if (!filtryKolumn || !filtry || kolumna < 0 || kolumna >= int(filtry->Filters().size()))
        return false;
    TComboFiltr *f = filtry->Filters()[size_t(kolumna)];
    return f && f->Dostepny() && kolumna < ListaGrid->Columns()->Count()
        && ListaGrid->Columns()->Items(kolumna)->FieldName() != QLatin1String("rodzaj_faktury_sl");
}

// Tells whether the pointer is in the last 16 pixels of the column's title. Visible widths are
// added up from the first painted column: with columns of 100 and 80, the right edge of the second
// is 101 + 81 = 182, so mysX from 167 to 181 matches. It reads the stored mysX, which
// ListaGridMouseMove must update first.
bool Tramka_lista_frame::CzyNadLejkiem(int kolumna)
{
    TDBGridColumns *kolumny = ListaGrid->Columns();
    int krawedz = 0;
    for (int i = std::max(0, pierwszaWidocznaKolumna); i <= kolumna && i < kolumny->Count(); ++i)
        if (kolumny->Items(i)->Visible())
            krawedz += kolumny->Items(i)->Width() + 1;
    return mysX > krawedz - 16 && mysX < krawedz;
}

// Returns the index of the first filter whose panel is visible, or -1 when none is open or there
// are no filters.
int Tramka_lista_frame::OtwartyFiltr()
{
    if (!filtry)
        return -1;
    for (size_t i = 0; i < filtry->Filters().size(); ++i) {
        TComboFiltr *f = filtry->Filters()[i];
        if (f && f->Panel() && f->Panel()->Visible())
            return int(i);
    }
    return -1;
}

void Tramka_lista_frame::RysujTytulKolumny(int kolumna)
{
    TCanvas *plotno = ListaGrid->Canvas();
    const int surowa = ListaGrid->DataToRawColumn(kolumna);
    if (!plotno->HandleAllocated()) {
        // Outside a paint the title is painted with the next one.
        ListaGrid->InvalidateCell(surowa, 0);
        return;
    }
    if (kolumna < 0 || kolumna >= ListaGrid->Columns()->Count())
        return;
    const TRect rect = ListaGrid->CellRect(surowa, 0);
    // A title with no visible area has an empty rectangle and needs no painting.
    if (rect.IsEmpty())
        return;
    TColumn *k = ListaGrid->Columns()->Items(kolumna);
    TFont zachowana;
    zachowana.Assign(plotno->Font());
    // zaznaczoneKolumny may be shorter than the column list; a column beyond its end counts as not
    // selected.
    const bool zaznaczona
        = kolumna < int(zaznaczoneKolumny.size()) && zaznaczoneKolumny[size_t(kolumna)];
    plotno->Brush()->SetStyle(bsSolid);
    plotno->Brush()->SetColor(
        zaznaczona ? kolorySiatki.naglowekZaznaczony : ListaGrid->FixedColor());
    plotno->FillRect(rect);

    // The sort arrow reaches 11 pixels from the left edge, so the caption of the sorted column
    // moves from 2 to 16 to clear it.
    int wciecie = 2;
    if (kolumna == kolumnaSortowana) {
        RysujStrzalkeSortowania(rect, kolumna);
        wciecie = 16;
    }
    plotno->SetFont(ListaGrid->TitleFont());
    plotno->Font()->SetSize(ListaGrid->TitleFont()->Size() - 2);
    plotno->Font()->SetStyle(TFontStyles { fsBold });
    plotno->Font()->SetColor(
        zaznaczona ? kolorySiatki.naglowekCzcionkaZaznaczona : kolorySiatki.naglowekCzcionka);
    const bool lejek = CzyFiltrKolumny(kolumna);
    plotno->Brush()->SetStyle(bsClear);
    // A funnel takes 16 pixels off the caption's right side, the same strip that CzyNadLejkiem
    // tests, so a long caption ends in an ellipsis before it.
    DrawText(plotno, k->Title()->Caption(),
        TRect { rect.Left + wciecie, rect.Top, rect.Right - (lejek ? 16 : 1), rect.Bottom },
        DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    plotno->Brush()->SetStyle(bsSolid);

    if (lejek) {
        // The funnel is placed from the right edge, while its vertical coordinates are fixed
        // because titles are in row 0 at the top of the grid.
        const int x0 = rect.Right - szerokoscLejka + 1;
        plotno->Pen()->SetWidth(1);
        TColor kolor;
        if (filtry->Filters()[size_t(kolumna)]->Aktywny()) {
            // The white patch spans x0 + 4 to x0 + 16 and so lies behind the whole funnel, which
            // is drawn from x0 + 5 to x0 + 14.
            if (edycjaZUVO && zaznaczona) {
                plotno->Brush()->SetColor(clWhite);
                plotno->FillRect(TRect { x0 + 4, 7, x0 + 16, 17 });
            }
            kolor = kolorySiatki.naglowekFiltrAktywny;
        } else {
            kolor = zaznaczona ? kolorySiatki.naglowekFiltrNieaktywny2
                               : kolorySiatki.naglowekFiltrNieaktywny;
        }
        plotno->Pen()->SetColor(kolor);
        plotno->Brush()->SetColor(kolor);
        plotno->Polygon(std::vector<TPoint> { { x0 + 10, 15 }, { x0 + 10, 12 }, { x0 + 14, 8 },
            { x0 + 5, 8 }, { x0 + 9, 12 }, { x0 + 9, 15 } });
    }
    plotno->SetFont(&zachowana);
}

void Tramka_lista_frame::RysujStrzalkeSortowania(TRect rect, int kolumna)
{
    TCanvas *plotno = ListaGrid->Canvas();
    const bool zaznaczona
        = kolumna < int(zaznaczoneKolumny.size()) && zaznaczoneKolumny[size_t(kolumna)];
    const TColor kolor
        = zaznaczona ? kolorySiatki.naglowekFiltrNieaktywny2 : kolorySiatki.naglowekFiltrNieaktywny;
    plotno->Pen()->SetColor(kolor);
    plotno->Brush()->SetColor(kolor);
    // The direction the next sort would take is kept: the arrow shows the one applied.
    if (sortRosnaco)
        plotno->Polygon(std::vector<TPoint> { { rect.Left + 8, rect.Top + 15 },
            { rect.Left + 5, rect.Top + 8 }, { rect.Left + 11, rect.Top + 8 } });
    else
        plotno->Polygon(std::vector<TPoint> { { rect.Left + 8, rect.Top + 8 },
            { rect.Left + 5, rect.Top + 15 }, { rect.Left + 11, rect.Top + 15 } });
    // Gives the brush back in the title's background colour, as RysujTytulKolumny had set it
    // before the call.
    plotno->Brush()->SetColor(
        zaznaczona ? kolorySiatki.naglowekZaznaczony : ListaGrid->FixedColor());
}

// ---------------------------------------------------------------------------------------------
// The cell hint

void Tramka_lista_frame::ListaGridMouseMove(TObject *, TShiftState, int X, int Y)
{
    // Stored before anything else, because CzyNadLejkiem and PokazPodpowiedz below read the
    // position from these fields.
    mysX = X;
    mysY = Y;
    try {
        const TGridCoord komorka = ListaGrid->MouseCoord(X, Y);
        const int otwarty = OtwartyFiltr();
        const int kolumna = ListaGrid->RawToDataColumn(komorka.X);
        if (komorka.Y == 0 && kolumna >= 0 && kolumna < ListaGrid->Columns()->Count()) {
            TComboFiltr *wlasny = filtry && kolumna < int(filtry->Filters().size())
                ? filtry->Filters()[size_t(kolumna)]
                : nullptr;
            // The title hint is held back while any filter panel is open or this column's own
            // filter is shown, so the hint does not cover it.
            if (otwarty == -1 && !(wlasny && wlasny->CzyPokazany())) {
                QString tekst = ListaGrid->Columns()->Items(kolumna)->Title()->Caption();
                if (CzyFiltrKolumny(kolumna)) {
                    // The hand cursor and the filter text replace the caption only over the
                    // funnel, and not while a column is being resized.
                    if (CzyNadLejkiem(kolumna) && !zmianaSzerokosci) {
                        Screen->SetCursor(crHandPoint);
                        tekst = PobierzTekstZasobu(
                            QStringLiteral("Resstrings_IDS_remindreg__lista_unit__ust_filtr"));
                    } else {
                        Screen->SetCursor(crDefault);
                    }
                }
                PokazPodpowiedz(tekst, true);
            }
        } else if (komorka.Y > 0
            && (CzyWKontrolce(QStringLiteral("lista_dluznikow_form"))
                || CzyWKontrolce(QStringLiteral("discedit_form"))
                || CzyWKontrolce(QStringLiteral("drukuj_wykroczenia_form")))) {
            // Under these three parents the hint text comes from PodpowiedzKomorki; elsewhere a
            // hint appears only for text that does not fit its cell. An empty result hides the
            // hint left by the previous cell.
            const QString tekst = PodpowiedzKomorki(kolumna, komorka.Y);
            Screen->SetCursor(crDefault);
            if (!tekst.isEmpty())
                PokazPodpowiedz(tekst, false);
            else
                nh_sh_panel->SetVisible(false);
        } else {
            const QString tekst = TekstUcietejKomorki(X, Y);
            if (!tekst.isEmpty())
                PokazPodpowiedz(tekst, false);
            else
                nh_sh_panel->SetVisible(false);
            Screen->SetCursor(crDefault);
        }
        if (otwarty >= 0)
            if (TPanel *p = filtry->Filters()[size_t(otwarty)]->Panel())
                p->Invalidate();
    } catch (const std::exception &) {
        // A failed read, including one rethrown by TekstUcietejKomorki, ends with no hint and the
        // default cursor instead of leaving those of the previous cell.
        nh_sh_panel->SetVisible(false);
        Screen->SetCursor(crDefault);
    }
}

void Tramka_lista_frame::ListaGridMouseLeave(TObject *)
{
    // Ends the resizing state as the pointer leaves; while it is set, PokazPodpowiedz keeps the
    // panel hidden.
    zmianaSzerokosci = false;
    nh_sh_panel->SetVisible(false);
    Screen->SetCursor(crDefault);
}

void Tramka_lista_frame::PokazPodpowiedz(const QString &tekst, bool tytul)
{
    if (bezPodpowiedzi)
        return;
    const QFontMetrics miary(nh_re_hint->Font()->toQFont());
    const int szerokoscTekstu = miary.horizontalAdvance(tekst);
    // Short texts wrap at 200 pixels, long ones at a fifth of their width up to 600. A width of
    // 900 gives 200, 1500 gives 300, and 4000 gives 600 because 800 is capped.
    const int zawijanie = szerokoscTekstu < 1000 ? 200 : std::min(szerokoscTekstu / 5, 600);
    const QStringList linie = ZawinTekst(tekst, miary, zawijanie);
    re_tmp->Lines()->SetText(linie.join(QLatin1Char('\n')));
    int najszersza = 0;
    for (const QString &l : linie)
        najszersza = std::max(najszersza, miary.horizontalAdvance(l));
    // The panel is sized from the lines as wrapped, not from the wrapping limit, so a short hint
    // stays narrow and an unbroken long word still gets its full width.
    const int szerokosc = najszersza + 9;
    const int wysokosc = miary.height() * int(linie.size()) + 5;
    nh_re_hint->Lines()->SetText(tekst);

    const int x = mysX;
    const int y = mysY;
    // The hint goes 16 pixels right of the pointer, or to its left when it would pass the grid's
    // width. With the grid at left 0 and 800 wide, x = 700 and a hint 150 wide, 866 is too far, so
    // it starts at 550.
    const int lewa = ListaGrid->Left() + x + szerokosc + 16 > ListaGrid->Width()
        ? ListaGrid->Left() + x - szerokosc
        : ListaGrid->Left() + x + 16;
    int gora = ListaGrid->Top() + y + 16 + (tytul ? 9 : 0);
    // A hint that would pass the grid's bottom is moved up until its lower edge meets it.
    if (gora + wysokosc > ListaGrid->Top() + ListaGrid->Height())
        gora = ListaGrid->Top() + ListaGrid->Height() - wysokosc;
    nh_sh_panel->SetBounds(lewa, gora, szerokosc, wysokosc);
    nh_sh_panel->SetVisible(!zmianaSzerokosci);
    if (nh_sh_panel->Visible())
        nh_sh_panel->BringToFront();
}

QString Tramka_lista_frame::TekstUcietejKomorki(int X, int Y)
{
    const TGridCoord komorka = ListaGrid->MouseCoord(X, Y);
    const int kolumna = ListaGrid->RawToDataColumn(komorka.X);
    // Row 0 holds the titles, so data rows start at 1. A pointer over the titles gives -1 and is
    // rejected by the next test.
    const int wiersz = komorka.Y - 1;
    if (!Lista->Active() || kolumna < 0 || wiersz < 0)
        return QString();
    TColumn *k = ListaGrid->Columns()->Items(kolumna);
    QString tekst;
    try {
        // BeginActiveRecord lets the field read the row under the pointer instead of the current
        // record. EndActiveRecord must follow on the exception path too, or the dataset would stay
        // on the wrong row.
        if (ListaGrid->BeginActiveRecord(wiersz))
            if (TField *pole = k->Field())
                tekst = pole->DisplayText();
    } catch (...) {
        ListaGrid->EndActiveRecord();
        throw;
    }
    ListaGrid->EndActiveRecord();
    // Works out the room left from the column's start to the grid's right edge. With a client
    // width of 500 and visible columns of 200 and 150 before it, 150 pixels remain, so a text 145
    // wide is cut even in a column 300 wide.
    int dostepna = ListaGrid->ClientWidth();
    for (int i = ListaGrid->RawToDataColumn(ListaGrid->LeftCol()); i < kolumna; ++i)
        if (ListaGrid->Columns()->Items(i)->Visible())
            dostepna -= ListaGrid->Columns()->Items(i)->Width();
    const int szerokosc = QFontMetrics(ListaGrid->Font()->toQFont()).horizontalAdvance(tekst);
    // The 10 pixels equal the margins RysujTekstKomorki leaves around text without a picture: 8 on
    // the left and 2 on the right.
    if (szerokosc > k->Width() - 10 || szerokosc > dostepna - 10)
        return tekst;
    return QString();
}
