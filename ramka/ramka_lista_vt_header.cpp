// The list frame's header and grid events: a title click sorts, the funnel opens the column's
// value filter, a right click opens the column chooser, a double click fits the width, dragging
// moves a column with its filter; coloured hints over cut cells and titles.
#include "ramka/ramka_lista_vt.h"

#include "ramka/kolorhintwindow.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/headerctrl.h"
#include "platform/vcl/listview.h"

#include <QCursor>

namespace {

// Wires the grid and tool events to the frame and answers mouse work on headers, cells and rows.
// Header clicks use the filter list by column index, so a dragged column must take its filter
// along. Hints pass through one planned text and area: a mouse event plans the hint, a first timer
// shows it, and a second timer or leaving the area hides it. The drop mark keeps its last column
// and side between paint calls and is reset when a drag ends.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");


} // namespace

// ---------------------------------------------------------------------------------------------
// Controls and events of the tools

void Tramka_lista_vtree::budujNarzedzia()
{
    // The handlers capture this frame, so they must not be called once it is destroyed.
    ListaGrid->OnHeaderDblClick = [this](TVTHeader *s, const TVTHeaderHitInfo &h) {
        ListaGridHeaderDblClick(s, h);
    };
    ListaGrid->OnHeaderDragged = [this](TVTHeader *s, TColumnIndex k, int p) {
        ListaGridHeaderDragged(s, k, p);
    };
    ListaGrid->OnHeaderDraggedOut = [this](TVTHeader *s, TColumnIndex k, const TPoint &p) {
        ListaGridHeaderDraggedOut(s, k, p);
    };
    ListaGrid->OnHeaderMouseMove = [this](TVTHeader *s, TShiftState sh, int x, int y) {
        ListaGridHeaderMouseMove(s, sh, x, y);
    };
    ListaGrid->OnFocusChanging = [this](TBaseVirtualTree *s, PVirtualNode o, PVirtualNode n,
                                        TColumnIndex ok, TColumnIndex nk, bool &a) {
        ListaGridFocusChanging(s, o, n, ok, nk, a);
    };
    ListaGrid->OnNodeClick = [this](TBaseVirtualTree *s, const THitInfo &h) {
        ListaGridNodeClick(s, h);
    };
    ListaGrid->OnClick = [this](TObject *s) { ListaGridClick(s); };
    ListaGrid->OnMouseMove = [this](TObject *s, TShiftState sh, int x, int y) {
        ListaGridMouseMove(s, sh, x, y);
    };
    ListaGrid->OnMouseLeave = [this](TObject *s) { ListaGridMouseLeave(s); };
    ListaGrid->OnExit = [this](TObject *s) { ListaGridExit(s); };
    ListaGrid->OnGetHintKind = [this](TBaseVirtualTree *s, PVirtualNode n, TColumnIndex k,
                                      TVTHintKind &r) { ListaGridGetHintKind(s, n, k, r); };
    ListaGrid->OnGetHintSize = [this](TBaseVirtualTree *s, PVirtualNode n, TColumnIndex k,
                                      TRect &r) { ListaGridGetHintSize(s, n, k, r); };
    hint_delayT->OnTimer = [this](TObject *s) { hint_delayTTimer(s); };
    hint_timeoutT->OnTimer = [this](TObject *s) { hint_timeoutTTimer(s); };

    // The summary row under the grid and its toggle.
    PodsumowanieHeader = new THeaderControl(this);
    PodsumowanieHeader->SetName(QStringLiteral("PodsumowanieHeader"));
    PodsumowanieHeader->SetVisible(false);
    PodsumowanieHeader->SetParent(this);
    PodsumowanieHeader->SetHeight(17);
    PodsumowanieHeader->Font()->SetStyle(TFontStyles{fsBold});
    PodsumowanieHeader->SetShowHint(true);
    PodsumowanieHeader->SetPopupMenu(pmPodsumowanie);
    pPanelDoRozPodsumowania->SetCaption(QStringLiteral("\u2013 \u2013 \u2013"));
    pPanelDoRozPodsumowania->SetColor(16313830);
    pPanelDoRozPodsumowania->Font()->SetName(QStringLiteral("Tahoma"));
    pPanelDoRozPodsumowania->Font()->SetStyle(TFontStyles{fsBold});
    pPanelDoRozPodsumowania->SetCursor(crHandPoint);
    pPanelDoRozPodsumowania->OnClick = [this](TObject *s) { pPanelDoRozPodsumowaniaClick(s); };
    Kopiujdoschowka->OnClick = [this](TObject *s) { KopiujdoschowkaClick(s); };
    pCofnijZmiane->OnClick = [this](TObject *s) { pcofnijClick(s); };

    // Export and deletion.
    SD->SetDefaultExt(QStringLiteral("csv"));
    SD->SetOptions(TOpenOptions{ofEnableSizing});
    // Prepares the components Usuwanie_rekordu works with, so it must run before the first
    // deletion.
    budujUsuwanie();

    // The phrase search.
    szukany_tekst->OnChange = [this](TObject *s) { szukany_tekstChange(s); };
    // The key is passed on by reference, so the handler can change or swallow it.
    szukany_tekst->OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) {
        szukany_tekstKeyDown(s, k, sh);
    };
    szukany_tekst->OnEnter = [this](TObject *s) { szukany_tekstEnter(s); };
    bWyszWgFrazyZastosuj->OnClick = [this](TObject *s) { bWyszWgFrazyZastosujClick(s); };
    bSzukany_tekst->OnClick = [this](TObject *s) { bSzukany_tekstClick(s); };
    // The drop-down style gives the button two parts: the face runs the click handler and the
    // arrow opens the menu.
    bSzukany_tekst->SetStyle(tbsDropDown);
    bSzukany_tekst->SetDropdownMenu(pmWyszWgFrazy);
}

// ---------------------------------------------------------------------------------------------
// Header clicks

void Tramka_lista_vtree::ListaGridHeaderClick(TVTHeader *, const TVTHeaderHitInfo &trafienie)
{
    // Anything thrown in here is logged and dropped, so a failed click does not travel back into
    // the grid.
    try {
        const TColumnIndex kolumna = trafienie.Column;
        if (kolumna < 0)
            return;
        // Handled before KliknietaKolumna is set, so a right click leaves the last clicked column
        // as it was.
        if (trafienie.Button == mbRight) {
            pwidoczneClick(pwidoczne);
            return;
        }
        TColumn *k = ListaGrid->ColumnOfHeader(kolumna);
        KliknietaKolumna = k ? k->FieldName() : QString();
        // The right edge of the clicked column, where its filter's pop-up opens.
        int krawedz = 0;
        TVirtualTreeColumns *kolumny = ListaGrid->Header()->Columns();
        // Adds visible widths from the first painted column, so columns scrolled off to the left
        // do not count. With widths 80, 50 (hidden) and 120, a click on the third gives 80 + 120 =
        // 200.
        for (int i = PierwszaMalowanaKolumna; i <= kolumna && i < kolumny->Count(); ++i)
            if (kolumny->Items(i)->Visible())
                krawedz += kolumny->Items(i)->Width();

        ZamknijOknaFiltrow();
        // A hit on the funnel area ends here even if the column has no filter, so it does not sort
        // by accident.
        if (CzyNadLejkiem(kolumna, trafienie.X) && !KliknietaKolumna.isEmpty()) {
            if (CzyKolumnaMaFiltr(kolumna)) {
                // The slot number equals the column index; ListaGridHeaderDragged keeps it so.
                TComboFiltr *filtr = Filtry->Filters()[size_t(kolumna)];
                filtr->WczytajWartosci(Lista, this, mainFormImageList(QStringLiteral("ilObrazkiDoLejkow")));
                filtr->UstawPolozenie(krawedz);
                filtr->Pokaz(!filtr->Panel()->Visible());
            }
            return;
        }
        SortujWgKolumny(kolumna);
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::ListaGridHeaderClick"),
                       __LINE__, QStringLiteral("CATCH"));
    }
}

void Tramka_lista_vtree::ListaGridHeaderDblClick(TVTHeader *, const TVTHeaderHitInfo &trafienie)
{
    try {
        if (trafienie.Column < 0)
            return;
        TColumn *k = ListaGrid->ColumnOfHeader(trafienie.Column);
        KliknietaKolumna = k ? k->FieldName() : QString();
        // A header without a grid column has an empty field name, and there is then nothing to
        // fit.
        if (!KliknietaKolumna.isEmpty())
            DopasujSzerokosci(KliknietaKolumna);
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::ListaGridHeaderDblClick"),
                       __LINE__, QStringLiteral("CATCH"));
    }
}

// The grid has moved its column already; the filter slot follows it.
void Tramka_lista_vtree::ListaGridHeaderDragged(TVTHeader *, TColumnIndex kolumna, int staraPozycja)
{
    ZamknijOknaFiltrow();
    WpisanyTekst.clear();
    const TVirtualTreeColumn *h = ListaGrid->Header()->Columns()->Items(kolumna);
    // Without a header column the index stands in for the position.
    const int nowaPozycja = h ? h->Position() : kolumna;
    std::vector<TComboFiltr *> &filtry = Filtry->Filters();
    const int n = int(filtry.size());
    // Both positions must lie inside the filter list, which also skips a list with no filters yet.
    if (staraPozycja >= 0 && staraPozycja < n && nowaPozycja >= 0 && nowaPozycja < n
        && staraPozycja != nowaPozycja) {
        TComboFiltr *f = filtry[size_t(staraPozycja)];
        filtry.erase(filtry.begin() + staraPozycja);
        // The new position counts places after the removal. Moving 1 to 3 in A, B, C, D leaves A,
        // C, D and then gives A, C, D, B; moving 3 to 1 gives A, D, B, C.
        filtry.insert(filtry.begin() + nowaPozycja, f);
    }
    // A column dropped where it was needs only a repaint, which wipes the drop mark.
    if (staraPozycja == nowaPozycja)
        ListaGrid->Invalidate();
    else
        ListaGrid->SetFocusedColumn(nowaPozycja);
    // Forgets the last drop mark. -2 is no neighbour of column 0, and side 0 makes the next mark
    // draw regardless.
    KolumnaZnacznika = -2;
    StronaZnacznika = 0;
}

// The column order has not changed here, so the filters stay put and only the drop mark goes.
void Tramka_lista_vtree::ListaGridHeaderDraggedOut(TVTHeader *, TColumnIndex, const TPoint &)
{
    ListaGrid->Invalidate();
    KolumnaZnacznika = -2;
    StronaZnacznika = 0;
}

// Side 0 means no mark, 1 the left edge, and other values the right edge.
void Tramka_lista_vtree::RysujZnacznikUpuszczenia(int strona, TColumnIndex kolumna,
                                                  const TRect &komorka, TCanvas *plotno)
{
    if (strona == 0)
        return;
    // Skips a mark on the opposite side of an adjacent column. After the right edge of column 2,
    // the left edge of column 3 is the same gap: the sides differ and the distance is 1.
    const bool rysuj = StronaZnacznika == 0 || StronaZnacznika == strona
            || std::abs(kolumna - KolumnaZnacznika) != 1;
    // Remembered even when nothing is drawn, because the next call compares itself with this one.
    KolumnaZnacznika = kolumna;
    StronaZnacznika = strona;
    // The same gap seen from the neighbouring column is drawn once.
    if (!rysuj || !plotno || !plotno->HandleAllocated())
        return;
    const int x = strona == 1 ? komorka.Left : komorka.Right;
    plotno->Brush()->SetStyle(bsSolid);
    plotno->Brush()->SetColor(KoloryListy.naglowekFiltrAktywny);
    // A bar four pixels wide across the edge: for x = 100 it covers 98 up to 102.
    plotno->FillRect(TRect{x - 2, komorka.Top, x + 2, komorka.Bottom});
}

// Returns the slot of the first filter with a visible panel, or -1. Empty slots and filters
// without a panel are passed over.
int Tramka_lista_vtree::OtwartyFiltr()
{
    const std::vector<TComboFiltr *> &filtry = Filtry->Filters();
    for (size_t i = 0; i < filtry.size(); ++i)
        if (filtry[i] && filtry[i]->Panel() && filtry[i]->Panel()->Visible())
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Hints

TKolorHintWindow *Tramka_lista_vtree::Get_hint_listaKHW()
{
    try {
        // Made on first use and then kept. The frame owns it; UkryjHint releases only its window
        // handle, so the same object serves the next hint. After a failure the result is null,
        // which hint_delayTTimer checks.
        if (!m_hintOkno) {
            m_hintOkno = new TKolorHintWindow(this);
            m_hintOkno->SetDoubleBuffered(true);
        }
        return m_hintOkno;
    } catch (vcl::Exception &e) {
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji (Tramka_lista_vtree::Get_hint_listaKHW)"),
                     &e);
    } catch (...) {
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji (Tramka_lista_vtree::Get_hint_listaKHW)"),
                     nullptr);
    }
    return nullptr;
}

void Tramka_lista_vtree::ListaGridHeaderMouseMove(TVTHeader *, TShiftState, int X, int Y)
{
    const TColumnIndex kolumna = ListaGrid->Header()->Columns()->ColumnFromPosition(TPoint(X, Y));
    // The top pixel row is treated like a place outside the columns.
    if (kolumna == NoColumn || Y == 0) {
        UkryjHint();
        return;
    }
    const int otwarty = OtwartyFiltr();
    // A column beyond the filter list simply has no filter of its own.
    TComboFiltr *wlasny = kolumna < int(Filtry->Filters().size()) ? Filtry->Filters()[size_t(kolumna)]
                                                                  : nullptr;
    // An open filter suppresses hints and the hand cursor for the whole header, not just for its
    // own column.
    if (otwarty != -1 || (wlasny && wlasny->CzyPokazany())) {
        UkryjHint();
        ListaGrid->SetCursor(crDefault);
        if (otwarty != -1)
            Filtry->Filters()[size_t(otwarty)]->Panel()->Invalidate();
        return;
    }
    QString tekst = ListaGrid->Header()->Columns()->Items(kolumna)->Text();
    const bool nadLejkiem = CzyKolumnaMaFiltr(kolumna) && CzyNadLejkiem(kolumna, X);
    if (nadLejkiem) {
        ListaGrid->SetCursor(crHandPoint);
        tekst = PodpowiedzFiltru;
    } else {
        ListaGrid->SetCursor(crDefault);
    }
    // Over the funnel the filter's hint replaces the title; elsewhere a title gets a hint only if
    // it was cut.
    if (nadLejkiem || ObcieteNaglowki.contains(kolumna)) {
        TRect obszar = ListaGrid->Header()->ColumnRect(kolumna);
        // Splits the header between the two hints. With a right edge of 200 and a funnel width of
        // 16, the funnel area starts at 185 and the title area ends at 184, so crossing over drops
        // the old hint.
        if (nadLejkiem)
            obszar.Left = obszar.Right - (SzerokoscLejka - 1);
        else
            obszar.Right -= SzerokoscLejka;
        PlanujHint(tekst, obszar);
    } else {
        UkryjHint();
    }
}

void Tramka_lista_vtree::ListaGridGetHintKind(TBaseVirtualTree *, PVirtualNode wezel,
                                              TColumnIndex kolumna, TVTHintKind &rodzaj)
{
    try {
        TVDXNodeData *dane = wezel ? ListaGrid->GetNodeData(wezel) : nullptr;
        // Only a cell whose text was cut in this row gets a hint; for any other cell a pending or
        // visible one is withdrawn.
        if (dane && std::find(dane->CutColumns.begin(), dane->CutColumns.end(), kolumna)
                            != dane->CutColumns.end())
            rodzaj = vhkOwnerDraw; // our own window shows it, not the grid's tooltip
        else
            UkryjHint();
    } catch (...) {
        // A hint is a courtesy; the grid goes on without one.
    }
}

void Tramka_lista_vtree::ListaGridGetHintSize(TBaseVirtualTree *, PVirtualNode wezel,
                                              TColumnIndex kolumna, TRect &)
{
    try {
        // The size request for an owner-drawn hint is used as the signal to plan our own window.
        // The rectangle passed in is left untouched.
        PlanujHint(ListaGrid->Get_NodeCaption(wezel, kolumna),
                   ListaGrid->GetDisplayRect(wezel, kolumna, false));
    } catch (...) {
        // As above.
    }
}

void Tramka_lista_vtree::PlanujHint(const QString &tekst, const TRect &obszar)
{
    // The same text again leaves the running delay alone, so small mouse moves do not put the hint
    // off. While one is visible, a new text waits until it has been hidden.
    if (HintWidoczny || tekst == TekstHintu)
        return;
    // Cancels a hint still waiting with another text; it also clears the text and area, so both
    // are set after it.
    UkryjHint();
    if (tekst.isEmpty())
        return;
    ObszarHintu = obszar;
    TekstHintu = tekst;
    hint_delayT->SetInterval(500);
    hint_delayT->SetEnabled(true);
}

void Tramka_lista_vtree::hint_delayTTimer(TObject *)
{
    if (!TekstHintu.isEmpty()) {
        try {
            // Set before the window is made, so PlanujHint starts no second hint in the meantime.
            HintWidoczny = true;
            if (TKolorHintWindow *okno = Get_hint_listaKHW()) {
                TRect r = okno->CalcHintRect(0, TekstHintu, nullptr);
                const QPoint mysz = QCursor::pos();
                // Only the size from CalcHintRect is used. With the mouse at 300, 200 and a hint
                // of 120 by 18, the window spans 300, 220 to 420, 238, just below the pointer.
                r = TRect{mysz.x(), mysz.y() + 20, mysz.x() + r.Width(), mysz.y() + 20 + r.Height()};
                okno->ActivateHint(r, QString());
            }
            hint_timeoutT->SetInterval(3000);
            hint_timeoutT->SetEnabled(true);
        } catch (...) {
            // A hint that cannot show is left out.
        }
    }
    // The timer would fire again every half second; switching it off makes it a single shot.
    hint_delayT->SetEnabled(false);
}

void Tramka_lista_vtree::hint_timeoutTTimer(TObject *)
{
    UkryjHint();
    // UkryjHint returns early when there is no text, so the timer is stopped here for that case
    // too.
    hint_timeoutT->SetEnabled(false);
}

void Tramka_lista_vtree::UkryjHint()
{
    // An empty text means nothing is planned or shown, which makes the call cheap enough for every
    // mouse move.
    if (TekstHintu.isEmpty())
        return;
    hint_delayT->SetEnabled(false);
    hint_timeoutT->SetEnabled(false);
    if (m_hintOkno)
        m_hintOkno->ReleaseHandle();
    // Clearing the text also lets the same hint be planned again later, since PlanujHint ignores a
    // text equal to this one.
    TekstHintu.clear();
    ObszarHintu = TRect();
    HintWidoczny = false;
}

// ---------------------------------------------------------------------------------------------
// Mouse, focus and rows

void Tramka_lista_vtree::ListaGridMouseMove(TObject *, TShiftState, int X, int Y)
{
    ListaGrid->SetCursor(crDefault);
    if (!ObszarHintu.IsEmpty() && !ObszarHintu.Contains(TPoint(X, Y))) {
        // Cleared here as well, because UkryjHint leaves the area alone when the text is already
        // empty.
        ObszarHintu = TRect();
        UkryjHint();
    }
}

void Tramka_lista_vtree::ListaGridMouseLeave(TObject *)
{
    UkryjHint();
}

void Tramka_lista_vtree::ListaGridExit(TObject *)
{
    UkryjHint();
}

void Tramka_lista_vtree::ListaGridFocusChanging(TBaseVirtualTree *, PVirtualNode, PVirtualNode,
                                                TColumnIndex staraKolumna,
                                                TColumnIndex nowaKolumna, bool &)
{
    if (staraKolumna == nowaKolumna)
        return;
    // The focused column's header has colours of its own.
    if (staraKolumna >= 0)
        ListaGrid->Header()->Invalidate(staraKolumna);
    if (nowaKolumna >= 0)
        ListaGrid->Header()->Invalidate(nowaKolumna);
}

void Tramka_lista_vtree::ListaGridNodeClick(TBaseVirtualTree *, const THitInfo &)
{
    WpisanyTekst.clear();
}

void Tramka_lista_vtree::ListaGridClick(TObject *)
{
    // A click that leaves nothing selected, such as one below the last row, falls back to the
    // first row. An empty list is left alone, as it has no first node.
    if (ListaGrid->SelectedCount() == 0 && ListaGrid->RootNodeCount() > 0) {
        PVirtualNode pierwszy = ListaGrid->GetFirst();
        ListaGrid->SetSelected(pierwszy, true);
        ListaGrid->SetFocusedNode(pierwszy);
    }
}
