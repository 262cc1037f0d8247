// The grid list frame's refresh, status bar and scrolling.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

#include <cmath>

namespace {

// Reloads the list on request, fills and paints the status bar, and answers record moves and the
// small controls around the grid. A refresh notes the current record's key, reopens the dataset
// through OtworzListe and looks the key up again. The flag bezMalowania is shared with the print
// and the save: while it is set, a refresh is refused and a scroll leaves the grid unpainted. The
// painting of the bar depends on wczytano for the loading text and on zapisWToku for the save's
// percentage.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");

} // namespace

// ---------------------------------------------------------------------------------------------
// Refresh

void Tramka_lista_frame::odswiezClick(TObject *)
{
    // A date being typed is taken first: the refresh only moves the focus away from it.
    if (okres_od->Editing() || okres_do->Editing()) {
        // Focus goes to the main panel only if a date field itself holds it and the panel can take
        // it; the reload itself is left for another call.
        if ((okres_od->Focused() || okres_do->Focused()) && Showing()
            && CzyMoznaUstawicFokus(pPanelGlowny, false))
            pPanelGlowny->SetFocus();
        return;
    }
    // bezMalowania is also set while a print holds the list and while a file is written, so a
    // refresh cannot close the dataset under either of them.
    if ((!Lista->Connection() && !bezOtwierania) || bezMalowania)
        return;
    // The asynchronous mode leaves the flag alone; only a synchronous reload mutes the grid.
    if (!trybAsync)
        bezMalowania = true;
    const TCursor kursor = Cursor();
    SetCursor(crHourGlass);
    bool blad = false;
    try {
        if (Lista->Active()) {
            // The key has to be read before the reopen, which moves the dataset off the current
            // record.
            const sIdGuid klucz = kluczBiezacego();
            const bool wPamieci = !klucz.CzyPusty() && !trybAsync && bezOtwierania;
            int r = 0, n = 0;
            TBookmark zakladka;
            if (wPamieci) {
                r = ListaGrid->Row();
                n = ListaGrid->RowCount();
                zakladka = Lista->GetBookmark();
            }
            AnulujWczytywanie(true);
            OtworzListe();
            if (!klucz.CzyPusty() && !trybAsync && Lista->Active()) {
                Lista->DisableControls();
                try {
                    if (wPamieci) {
                        // The rows were not reloaded: the record comes back at its screen row.
                        if (Lista->BookmarkValid(zakladka)) {
                            Lista->GotoBookmark(zakladka);
                            const int m = n - 1;
                            if (r < m / 2) {
                                // The longer way to an edge is taken so that the grid surely
                                // scrolls against it. With n = 21 the last row is m = 20; for r =
                                // 5 the cursor goes 15 down, which ends at row 20, and 15 back,
                                // which ends at row 5.
                                Lista->MoveBy(m - r);
                                Lista->MoveBy(-(m - r));
                            } else {
                                // The same against the top edge: for r = 15 the cursor goes 14 up
                                // to row 1, then 14 down to row 15.
                                Lista->MoveBy(-(r - 1));
                                Lista->MoveBy(r - 1);
                            }
                            // Near the first or last record MoveBy stops short, and the way back
                            // then ends on another record; the bookmark corrects that.
                            if (!(Lista->GetBookmark() == zakladka))
                                Lista->GotoBookmark(zakladka);
                        }
                    }
                    UstawRekordWgIdLubGuid(klucz.id, klucz.guid, QStringLiteral("id"));
                } catch (...) {
                    // DisableControls counts its calls, so both the failing and the normal path
                    // need exactly one EnableControls.
                    Lista->EnableControls();
                    throw;
                }
                Lista->EnableControls();
            }
        } else {
            OtworzListe();
        }
    } catch (const std::exception &) {
        blad = true;
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::odswiezClick"), __LINE__,
            QStringLiteral("CATCH"));
    }
    SetCursor(kursor);
    // The apply button stays off until okres_Change reports another edit of the range.
    bOkres_zastosuj->SetEnabled(false);
    // A reload that failed has no completion to end it: the list must not stay mute for good.
    if (!trybAsync && bezMalowania && (blad || !Lista->Active())) {
        bezMalowania = false;
        ListaGrid->Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// Status bar

void Tramka_lista_frame::PokazLiczbeRekordow()
{
    TStatusPanel *panel = StatusBar->Panels()->Items(1);
    if (!Lista->Active()) {
        panel->SetText(QString());
        return;
    }
    QString tekst = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Ilosc_rekordow"));
    const int zaznaczonych = zaznaczone.LiczbaZaznaczonych();
    // The checked count appears from two rows up: 3 checked of 120 gives "3/120" after the label,
    // while a single checked row gives just "120".
    if (wielokrotneZaznaczanie && zaznaczonych > 1)
        tekst += QString::number(zaznaczonych) + QStringLiteral("/");
    panel->SetText(tekst + QString::number(Lista->RecordCount()));
}

// Finds the panel's index by comparing pointers, since the event passes only the panel. Panel 0 is
// painted until the rows are loaded and panel 2 during a save; in other states nothing is drawn
// here.
void Tramka_lista_frame::StatusBarDrawPanel(TStatusBar *pasek, TStatusPanel *panel, const TRect &r)
{
    TCanvas *c = pasek->Canvas();
    const int indeks = [&] {
        for (int i = 0; i < pasek->Panels()->Count(); ++i)
            if (pasek->Panels()->Items(i) == panel)
                return i;
        return -1;
    }();
    if (indeks == 0 && !wczytano) {
        KlatkaAnimacji();
        const QString tekst = panel->Text().isEmpty()
            ? PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ramka_Wczytywanie_danych"))
                + QStringLiteral("...")
            : panel->Text();
        c->Brush()->SetStyle(bsClear);
        // The text starts 20 pixels in, leaving the left edge to the animation, and is centred
        // vertically.
        c->TextOut(r.Left + 20, r.Top + (r.Height() - c->TextHeight(tekst)) / 2, tekst);
        c->Brush()->SetStyle(bsSolid);
        return;
    }
    if (indeks == 2 && zapisWToku) {
        // The save passes its percentage as the panel's text, so it is parsed back here; a
        // fraction such as 0.0001 is cut to 0.
        const int p = int(std::trunc(panel->Text().toDouble()));
        // At 30 percent a panel 120 pixels wide is navy for its first 36 pixels and white for the
        // rest.
        const int granica = r.Left + r.Width() * p / 100;
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clNavy);
        c->FillRect(TRect { r.Left, r.Top, granica, r.Bottom });
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect { granica, r.Top, r.Right, r.Bottom });
        const QString tekst = QString::number(p) + QStringLiteral(" %");
        c->Font()->SetName(pasek->Font()->Name());
        // The centred number turns yellow from 45 percent, when the navy part is about to run
        // under it.
        c->Font()->SetColor(p < 45 ? clBlack : clYellow);
        c->Brush()->SetStyle(bsClear);
        c->TextOut(r.Left + (r.Width() - c->TextWidth(tekst)) / 2, r.Top, tekst);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clNavy);
        c->FrameRect(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void Tramka_lista_frame::ListaBeforeScroll(TDataSet *)
{
    przewijanie = true;
}

// Makes the current row the only selected one, forgets the stored row edges and repaints if the
// rows are loaded. With bezMalowania set the edges and the picture are left as they are, but
// przewijanie is still cleared.
void Tramka_lista_frame::ListaAfterScroll(TDataSet *)
{
    ListaGrid->SelectedRows()->Clear();
    ListaGrid->SelectedRows()->SetCurrentRowSelected(true);
    if (!bezMalowania) {
        gornaKrawedzWiersza = dolnaKrawedzWiersza = 0;
        if (wczytano)
            ListaGrid->Invalidate();
    }
    przewijanie = false;
    BlokujRekordySystemowe();
}

// ---------------------------------------------------------------------------------------------
// Small handlers of the filter strip and the menu

void Tramka_lista_frame::ZamknijFiltryKolumn()
{
    if (!filtry)
        return;
    for (TComboFiltr *f : filtry->Filters())
        if (f && f->Panel() && f->Panel()->Visible()) {
            // The choice is stored before the panel is hidden, the same order as in
            // ListaBeforeOpen.
            f->ZapamietajZaznaczenie();
            f->Pokaz(false);
        }
}

// Sets the multi-row actions anew at each opening of the menu, as the checked rows may have
// changed since. They need both the write right and at least one row.
void Tramka_lista_frame::dostosuj_popupPopup(TObject *)
{
    if (!Lista->Active())
        return;
    for (int i = 0; i < dostosuj_popup->Items()->Count(); ++i) {
        TMenuItem *m = dostosuj_popup->Items()->Items(i);
        if (m->Name() != QLatin1String("miMultiakcje") || !m->Visible())
            continue;
        std::vector<sIdGuid> wiersze;
        PobierzZaznaczone(wiersze);
        const bool wolno = prawaZapisu > 0 && !wiersze.empty();
        if (m->Count() == 0)
            m->SetEnabled(wolno);
        // With a submenu only its entries are switched, so the submenu can still be opened and
        // looked through.
        for (int j = 0; j < m->Count(); ++j)
            m->Items(j)->SetEnabled(wolno);
    }
}

void Tramka_lista_frame::okres_Change(TObject *)
{
    bOkres_zastosuj->SetEnabled(true);
}

void Tramka_lista_frame::bWyszWgFrazyZastosujClick(TObject *)
{
    WarunekWyszukiwania();
}

void Tramka_lista_frame::bZapiszFiltryListyClick(TObject *)
{
    // The true limits the save to the date range, besides a derived list's own settings; sort and
    // columns are left out.
    ZapisUstawienListy(true);
}

void Tramka_lista_frame::ktora_dataDropDown(TObject *)
{
    DopasujSzerokoscListyCombo(ktora_data);
}
