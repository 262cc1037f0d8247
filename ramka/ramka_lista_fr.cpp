// The grid list frame: construction and destruction, button state, the after-open step, the
// calculated text fields, the interface the filters and the column dialog reach it through.
#include "ramka/ramka_lista_fr.h"

#include "ramka/column_filters.h"
#include "ramka/frame_parts.h"
#include "ramka/list_text_rules.h"
#include "ramka/list_tool_bar.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/headerctrl.h"
#include "platform/vcl/stdctrls.h"

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");
// Field name of the tick column. The constructor registers it as a check box column without a
// filter, and UstawPrzyciski expects it as the first entry of kolumnyCheckBox.
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");

using ramka::newMenuItem;
using ramka::newToolBar;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

Tramka_lista_frame::Tramka_lista_frame(TComponent *Owner)
    : TFrame(Owner)
{
    // Controls come first because the menu is wired to ListaGrid, and the bar images are set when
    // both exist.
    budujKontrolki();
    budujMenu();

    ramka::setFrameBarImages(*this);

    formatDaty = PobierzKrotkiFormatDaty();
    tekstTak = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisTak"));
    tekstNie = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisNie"));
    szablonOpisu
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Edycja")) + QStringLiteral(" %id");
    edycjaZUVO = CzyAplikacjaZUVO();
    czyEdycjaKontroli = CzyAplikacjaQEV();
    ikony = GetFlagsImages();
    czasKlawisza = TDateTime(0.0);

    // The collector is handed the dataset, the filter-clearing button and the frame, so it is made
    // after them; BeforeDestruction drops it while they still exist.
    filtry = std::make_unique<TFilterCollector>(
        Lista, usunfiltry, this, mainFormImageList(QStringLiteral("ilObrazkiDoLejkow")));

    // The grid's own window procedure is saved before it is replaced, and BeforeDestruction puts
    // it back so that late messages no longer reach the frame.
    staraProceduraSiatki = ListaGrid->WindowProc;
    ListaGrid->WindowProc = [this](TMessage &m) { ListaGridWindowProc(m); };

    // Pairs of description and mask separated by bars, as VCL file dialogs expect. The csv pair
    // comes first, in line with the default extension given to SD.
    SD->SetFilter(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Tekst_Csv"))
        + QStringLiteral("|*.csv|")
        + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Strona_Internetowa"))
        + QStringLiteral("|*.html"));

    UkryjPodsumowanie();
    UstawWygladListy();

    // Both combos are emptied before WypelnijZakresyDat fills in the ranges. The date kinds may
    // have to wait for the list's fields; ListaAfterOpen completes them.
    ktora_data->Items()->Clear();
    zakres_dat->Items()->Clear();
    WypelnijZakresyDat(true);
    if (zakres_dat->Items()->Count() > 0) {
        zakres_dat->SetItemIndex(0);
        // The item's object slot holds a plain number, not an object: the cast through intptr_t
        // gets the range code back, and it must not be dereferenced. With no ranges wybranyZakres
        // keeps its value.
        wybranyZakres = int(reinterpret_cast<intptr_t>(zakres_dat->Items()->Objects(0)));
    }

    // Derived constructors run after this one, so check box columns they add come behind the tick
    // column, which stays at index 0.
    DodajKolumneBezFiltra(kKolumnaZaznaczenia);
    DodajKolumneCheckBox(kKolumnaZaznaczenia, false);

    UstawKopiowanie(false);
    usunfiltry->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_wyl_filtry_kol")));
    bSzukany_tekst->SetHint(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_miasto__ramka_lista_fr__filtr")));
    Odwiez1->SetCaption(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_remindcall__lista_unit__odswiez")));
    Kopiujdoschowka->SetCaption(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_KopiujDoSchowka")));
    dostosuj_szerokosc->SetHint(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dostosuj_szerokosz_kolumn")));

    // Measures the hint texts; freed by the destructor, not by an owner.
    m_comboPomiaru = new TComboBox(nullptr);
    m_comboPomiaru->SetVisible(false);
    // Hidden, but it still needs a parent: a VCL control without one cannot create its window.
    m_comboPomiaru->SetParent(ListaGrid);

    UstawTrybAsync(false);
    // Cells are painted by the frame's own handlers, and drawing them off screen first avoids
    // flicker.
    ListaGrid->SetDoubleBuffered(true);

    ListaGrid->OnDrawTitleCell = [this](TObject *, int kolumna) { RysujTytulKolumny(kolumna); };

    // Attached last: the resize handlers use the grid, the filters and both tool bars, and setting
    // sizes during construction must not call them early.
    OnResize = [this](TObject *s) { FrameResize(s); };
    ToolBar->OnResize = [this](TObject *s) { ToolBarResize(s); };
}

void Tramka_lista_frame::budujKontrolki()
{
    SetName(QStringLiteral("ramka_lista_frame"));
    SetWidth(900);
    SetHeight(608);
    SetColor(clWindow);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);
    SetShowHint(true);

    // Order matters: the filter strip takes its top from the tool bar strip, the grid fills what
    // the strips leave, and the hint panel is made after the grid so that it lies above it.
    budujPasekNarzedzi();
    budujPasekFiltrow();
    budujPasekStanu();
    budujSiatke();
    budujPodpowiedzKomorki();
}

// The tool bar strip.
void Tramka_lista_frame::budujPasekNarzedzi()
{
    pPanelGlowny = new TPanel(this);
    pPanelGlowny->SetName(QStringLiteral("pPanelGlowny"));
    pPanelGlowny->SetParent(this);
    pPanelGlowny->SetAlign(alTop);
    pPanelGlowny->SetHeight(34);
    pPanelGlowny->SetBevelOuter(bvNone);
    pPanelGlowny->SetCaption(QString());

    ToolBar = newToolBar(this, pPanelGlowny, QStringLiteral("ToolBar"));
    ToolBar->SetAlign(alLeft);
    ToolBar->SetButtonHeight(30);
    ToolBar->SetButtonWidth(39);
    ToolBar->SetShowCaptions(true);
    // The builder gets the handlers as one bundle and so does not have to know the frame's
    // methods.
    ramka::buildMainToolButtons(this, *this, true, obslugaCzesci());

    ToolBarDodatkowy = newToolBar(this, pPanelGlowny, QStringLiteral("ToolBarDodatkowy"));
    ToolBarDodatkowy->SetAlign(alLeft);
    ToolBarDodatkowy->SetButtonWidth(40);
}

// The filter strip: its small tool bars stand in their places.
void Tramka_lista_frame::budujPasekFiltrow()
{
    pPanelFiltry = new TPanel(this);
    pPanelFiltry->SetName(QStringLiteral("pPanelFiltry"));
    pPanelFiltry->SetParent(this);
    pPanelFiltry->SetAlign(alTop);
    // Panels aligned to the top stack by their Top value; starting at the tool bar strip's height,
    // 34, puts this one beneath it.
    pPanelFiltry->SetTop(pPanelGlowny->Height());
    pPanelFiltry->SetHeight(22);
    pPanelFiltry->SetBevelOuter(bvNone);
    pPanelFiltry->SetCaption(QString());
    // Places a control at a fixed spot. A VCL tool bar aligns itself to the top by default and
    // would then ignore its bounds, so alignment is switched off first.
    const auto naPasku = [this](TControl *c, int lewa, int szerokosc) {
        c->SetParent(pPanelFiltry);
        if (auto *pasek = qobject_cast<TToolBar *>(c))
            pasek->SetAlign(alNone);
        c->SetBounds(lewa, 0, szerokosc, 22);
    };
    const auto malyPasek = [&](const QString &nazwa, int lewa, int szerokosc) {
        TToolBar *t = newToolBar(this, pPanelFiltry, nazwa);
        t->SetButtonWidth(26);
        t->SetButtonHeight(22);
        naPasku(t, lewa, szerokosc);
        return t;
    };
    // The strip is laid out by hand: this bar covers 2 to 30, the range combo 32 to 182, the date
    // kind 186 to 316, and so on up to 820 of the initial width of 900. Widening one control means
    // shifting those to its right.
    tbZapiszFiltryListy = malyPasek(QStringLiteral("tbZapiszFiltryListy"), 2, 28);
    bZapiszFiltryListy
        = ramka::newToolButton(this, tbZapiszFiltryListy, QStringLiteral("bZapiszFiltryListy"));
    bZapiszFiltryListy->OnClick = [this](TObject *s) { bZapiszFiltryListyClick(s); };

    zakres_dat = new TVDXComboBox(this);
    zakres_dat->SetName(QStringLiteral("zakres_dat"));
    // A drop-down list takes no typed text, so the range is one of the filled items, or none.
    zakres_dat->SetStyle(csDropDownList);
    zakres_dat->SetDropDownCount(9);
    zakres_dat->SetHint(QStringLiteral("Zakres dat"));
    naPasku(zakres_dat, 32, 150);
    zakres_dat->OnChange = [this](TObject *s) { zakres_datChange(s); };

    ktora_data = new TVDXComboBox(this);
    ktora_data->SetName(QStringLiteral("ktora_data"));
    ktora_data->SetStyle(csDropDownList);
    ktora_data->SetHint(QStringLiteral("Rodzaj daty"));
    naPasku(ktora_data, 186, 130);
    ktora_data->OnChange = [this](TObject *s) { ktora_dataChange(s); };
    ktora_data->OnClick = [this](TObject *s) { ktora_dataClick(s); };
    ktora_data->OnDropDown = [this](TObject *s) { ktora_dataDropDown(s); };

    okres_od = new TVDXDateTimePickerEdit(this);
    okres_od->SetName(QStringLiteral("okres_od"));
    okres_od->SetHint(QStringLiteral("Okres od"));
    naPasku(okres_od, 320, 120);
    okres_do = new TVDXDateTimePickerEdit(this);
    okres_do->SetName(QStringLiteral("okres_do"));
    okres_do->SetHint(QStringLiteral("Okres do"));
    naPasku(okres_do, 444, 120);
    okres_od->OnCloseUp = [this](TObject *s) { okres_odCloseUp(s); };
    okres_od->OnExit = [this](TObject *s) { okres_odExit(s); };
    okres_do->OnCloseUp = [this](TObject *s) { okres_doCloseUp(s); };
    okres_do->OnExit = [this](TObject *s) { okres_doExit(s); };
    // Both date fields share the change and key handlers, so okres_odKeyDown also receives the
    // keys of okres_do and has to tell them apart by its sender.
    for (TVDXDateTimePickerEdit *p : { okres_od, okres_do }) {
        p->OnChange = [this](TObject *s) { okres_Change(s); };
        p->OnKeyDown
            = [this](TObject *s, uint16_t &k, TShiftState sh) { okres_odKeyDown(s, k, sh); };
    }

    tbOkres_zastosuj = malyPasek(QStringLiteral("tbOkres_zastosuj"), 568, 28);
    bOkres_zastosuj
        = ramka::newToolButton(this, tbOkres_zastosuj, QStringLiteral("bOkres_zastosuj"));
    bOkres_zastosuj->SetEnabled(false);
    // Applying the period is an ordinary refresh, the same handler as the refresh button.
    bOkres_zastosuj->OnClick = [this](TObject *s) { odswiezClick(s); };

    // One menu serves both the edit's right click and the arrow of bSzukany_tekst, so it is made
    // before them. It stays empty here; ListaAfterOpen fills it on the first open.
    pmWyszWgFrazy = new TPopupMenu(this);
    pmWyszWgFrazy->SetName(QStringLiteral("pmWyszWgFrazy"));
    szukany_tekst = new TVDXEdit(this);
    szukany_tekst->SetName(QStringLiteral("szukany_tekst"));
    szukany_tekst->SetHint(QStringLiteral("Wyszukiwanie wg frazy"));
    szukany_tekst->SetPopupMenu(pmWyszWgFrazy);
    naPasku(szukany_tekst, 602, 160);
    szukany_tekst->OnChange = [this](TObject *s) { szukany_tekstChange(s); };
    szukany_tekst->OnEnter = [this](TObject *s) { szukany_tekstEnter(s); };
    szukany_tekst->OnKeyDown
        = [this](TObject *s, uint16_t &k, TShiftState sh) { szukany_tekstKeyDown(s, k, sh); };

    tbWyszukiwanieFrazy = malyPasek(QStringLiteral("tbWyszukiwanieFrazy"), 764, 56);
    bWyszWgFrazyZastosuj
        = ramka::newToolButton(this, tbWyszukiwanieFrazy, QStringLiteral("bWyszWgFrazyZastosuj"));
    bWyszWgFrazyZastosuj->SetEnabled(false);
    bWyszWgFrazyZastosuj->OnClick = [this](TObject *s) { bWyszWgFrazyZastosujClick(s); };
    bSzukany_tekst
        = ramka::newToolButton(this, tbWyszukiwanieFrazy, QStringLiteral("bSzukany_tekst"));
    // This style splits the button: the arrow opens the menu, the face runs the click handler.
    bSzukany_tekst->SetStyle(tbsDropDown);
    bSzukany_tekst->SetDropdownMenu(pmWyszWgFrazy);
    bSzukany_tekst->OnClick = [this](TObject *s) { bSzukany_tekstClick(s); };
}

// The status bar and the summary row under the grid.
void Tramka_lista_frame::budujPasekStanu()
{
    StatusBar = new TStatusBar(this);
    StatusBar->SetName(QStringLiteral("StatusBar"));
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    for (int szerokosc : { 110, 120, 100, 50 })
        StatusBar->Panels()->Add()->SetWidth(szerokosc);
    // The third panel, counted from 0, is owner-drawn: a text set on it would not show by itself,
    // StatusBarDrawPanel paints it.
    StatusBar->Panels()->Items(2)->SetStyle(psOwnerDraw);
    StatusBar->OnDrawPanel
        = [this](TStatusBar *sb, TStatusPanel *p, const TRect &r) { StatusBarDrawPanel(sb, p, r); };

    pmPodsumowanie = new TPopupMenu(this);
    pmPodsumowanie->SetName(QStringLiteral("pmPodsumowanie"));
    Kopiujdoschowka = newMenuItem(this, pmPodsumowanie, QStringLiteral("Kopiujdoschowka"),
        QStringLiteral("Kopiuj do schowka"));
    Kopiujdoschowka->OnClick = [this](TObject *s) { KopiujdoschowkaClick(s); };
    PodsumowanieHeader = new THeaderControl(this);
    PodsumowanieHeader->SetName(QStringLiteral("PodsumowanieHeader"));
    PodsumowanieHeader->SetParent(this);
    PodsumowanieHeader->SetVisible(false);
    PodsumowanieHeader->Font()->SetStyle(TFontStyles { fsBold });
    PodsumowanieHeader->SetPopupMenu(pmPodsumowanie);
    pPanelDoRozPodsumowania = new TPanel(this);
    pPanelDoRozPodsumowania->SetName(QStringLiteral("pPanelDoRozPodsumowania"));
    pPanelDoRozPodsumowania->SetParent(this);
    pPanelDoRozPodsumowania->SetVisible(false);
    // A strip 6 pixels high that serves as a click target, hence the hand cursor; it starts
    // hidden, like the summary header.
    pPanelDoRozPodsumowania->SetHeight(6);
    pPanelDoRozPodsumowania->SetBevelOuter(bvNone);
    pPanelDoRozPodsumowania->SetCaption(QStringLiteral("– – –"));
    pPanelDoRozPodsumowania->SetCursor(crHandPoint);
    pPanelDoRozPodsumowania->OnClick = [this](TObject *s) { pPanelDoRozPodsumowaniaClick(s); };
}

// The list and its grid.
void Tramka_lista_frame::budujSiatke()
{
    Lista = new TVDXADODataSet(this);
    Lista->SetName(QStringLiteral("Lista"));
    // A static cursor is a snapshot, so changes made by others appear only after reopening. With
    // the batch lock ADO keeps edits in the local recordset until a batch update sends them.
    Lista->SetCursorType(ctStatic);
    Lista->SetLockType(ltBatchOptimistic);
    Lista->BeforeOpen = [this](TDataSet *d) { ListaBeforeOpen(d); };
    Lista->AfterOpen = [this](TDataSet *d) { ListaAfterOpen(d); };
    Lista->AfterClose = [this](TDataSet *d) { ListaAfterClose(d); };
    Lista->BeforeScroll = [this](TDataSet *d) { ListaBeforeScroll(d); };
    Lista->AfterScroll = [this](TDataSet *d) { ListaAfterScroll(d); };
    ListaDS = new TDataSource(this);
    ListaDS->SetName(QStringLiteral("ListaDS"));
    ListaDS->SetDataSet(Lista);

    ListaGrid = new TVDXDBGrid(this);
    ListaGrid->SetName(QStringLiteral("ListaGrid"));
    ListaGrid->SetParent(this);
    ListaGrid->SetAlign(alClient);
    ListaGrid->SetDataSource(ListaDS);
    // With default drawing off the grid paints no cell contents itself; what is not drawn in
    // ListaGridDrawColumnCell stays blank.
    ListaGrid->SetDefaultDrawing(false);
    ListaGrid->SetDrawingStyle(gdsClassic);
    ListaGrid->SetFixedColor(TColor(12950352));
    ListaGrid->TitleFont()->SetColor(clWhite);
    // dgEditing is left out, so cells cannot be edited in place, and without dgIndicator there is
    // no marker column at the left. dgTitles makes row 0 the title row, which FrameResize relies
    // on.
    ListaGrid->SetOptions(TDBGridOptions {
        dgTitles, dgColumnResize, dgColLines, dgConfirmDelete, dgCancelOnExit, dgTitleClick });
    // A column of its own keeps a VCL grid from generating columns out of the dataset's fields
    // when the list opens.
    ListaGrid->Columns()->Add()->SetFieldName(QStringLiteral("."));
    ListaGrid->OnDrawColumnCell
        = [this](TObject *s, const TRect &r, int c, TColumn *k, TGridDrawState st) {
              ListaGridDrawColumnCell(s, r, c, k, st);
          };
    ListaGrid->OnCellClick = [this](TColumn *k) { ListaGridCellClick(k); };
    ListaGrid->OnTitleClick = [this](TColumn *k) { ListaGridTitleClick(k); };
    ListaGrid->OnColumnMoved
        = [this](TObject *s, int z, int na) { ListaGridColumnMoved(s, z, na); };
    ListaGrid->OnDblClick = [this](TObject *s) { ListaGridDblClick(s); };
    ListaGrid->OnKeyDown
        = [this](TObject *s, uint16_t &k, TShiftState sh) { ListaGridKeyDown(s, k, sh); };
    ListaGrid->OnKeyPress = [this](TObject *s, QChar &k) { ListaGridKeyPress(s, k); };
    ListaGrid->OnKeyUp
        = [this](TObject *s, uint16_t &k, TShiftState sh) { ListaGridKeyUp(s, k, sh); };
    ListaGrid->OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        ListaGridMouseUp(s, b, sh, x, y);
    };
    ListaGrid->OnMouseMove
        = [this](TObject *s, TShiftState sh, int x, int y) { ListaGridMouseMove(s, sh, x, y); };
    ListaGrid->OnMouseLeave = [this](TObject *s) { ListaGridMouseLeave(s); };
}

// The cell hint: a panel over the grid with a memo in it.
void Tramka_lista_frame::budujPodpowiedzKomorki()
{
    // Three nested controls, panel, background and text, of which only the outer one is hidden, so
    // showing or hiding nh_sh_panel is enough for the whole hint.
    nh_sh_panel = new TPanel(this);
    nh_sh_panel->SetName(QStringLiteral("nh_sh_panel"));
    nh_sh_panel->SetParent(this);
    nh_sh_panel->SetVisible(false);
    nh_sh_panel->SetBevelOuter(bvNone);
    nh_sh_panel->SetCaption(QString());
    nh_shape = new TPanel(this);
    nh_shape->SetName(QStringLiteral("nh_shape"));
    nh_shape->SetParent(nh_sh_panel);
    nh_shape->SetAlign(alClient);
    nh_shape->SetBevelOuter(bvNone);
    nh_shape->SetCaption(QString());
    nh_shape->SetColor(clInfoBk);
    nh_re_hint = new TRichEdit(this);
    nh_re_hint->SetName(QStringLiteral("nh_re_hint"));
    nh_re_hint->SetParent(nh_shape);
    nh_re_hint->SetAlign(alClient);
    nh_re_hint->SetReadOnly(true);
    nh_re_hint->SetColor(clInfoBk);
    nh_re_hint->Lines()->SetText(QStringLiteral("Hint"));
    re_tmp = new TRichEdit(this);
    re_tmp->SetName(QStringLiteral("re_tmp"));
    re_tmp->SetParent(this);
    re_tmp->SetVisible(false);

    // The bundle also carries the timer's handler, so the non-visual parts are wired the same way
    // as the tool buttons.
    ramka::buildNonVisualComponents(this, *this, obslugaCzesci());
    budujUsuwanie();
    SD->SetDefaultExt(QStringLiteral("csv"));
    OD->SetDefaultExt(QStringLiteral("csv"));
}

void Tramka_lista_frame::budujMenu()
{
    // Items appear in the order they are created, and a caption of "-" makes a separator. The
    // captions are built in; the constructor later replaces those of Odwiez1 and Kopiujdoschowka
    // with resource texts.
    dostosuj_popup = new TPopupMenu(this);
    dostosuj_popup->SetName(QStringLiteral("dostosuj_popup"));
    pnowy = newMenuItem(
        this, dostosuj_popup, QStringLiteral("pnowy"), QStringLiteral("Dodaj nowy..."));
    pedycja
        = newMenuItem(this, dostosuj_popup, QStringLiteral("pedycja"), QStringLiteral("Edytuj..."));
    pusun = newMenuItem(this, dostosuj_popup, QStringLiteral("pusun"), QStringLiteral("Usuń"));
    pKopiowanie = newMenuItem(
        this, dostosuj_popup, QStringLiteral("pKopiowanie"), QStringLiteral("Kopiowanie"));
    // Hidden until a list asks for copying through UstawKopiowanie(true).
    pKopiowanie->SetVisible(false);
    N666 = newMenuItem(this, dostosuj_popup, QStringLiteral("N666"), QStringLiteral("-"));
    Odwiez1
        = newMenuItem(this, dostosuj_popup, QStringLiteral("Odwiez1"), QStringLiteral("Odśwież"));
    NZaznaczKreska
        = newMenuItem(this, dostosuj_popup, QStringLiteral("NZaznaczKreska"), QStringLiteral("-"));
    pZaznaczAll = newMenuItem(this, dostosuj_popup, QStringLiteral("pZaznaczAll"),
        QStringLiteral("Zaznacz wszystkie pozycje"));
    pOdznaczAll = newMenuItem(this, dostosuj_popup, QStringLiteral("pOdznaczAll"),
        QStringLiteral("Odznacz wszystkie pozycje"));
    N1 = newMenuItem(this, dostosuj_popup, QStringLiteral("N1"), QStringLiteral("-"));
    pzapisz = newMenuItem(this, dostosuj_popup, QStringLiteral("pzapisz"),
        QStringLiteral("Zapisz listę do pliku..."));
    N3 = newMenuItem(this, dostosuj_popup, QStringLiteral("N3"), QStringLiteral("-"));
    ppodglad = newMenuItem(
        this, dostosuj_popup, QStringLiteral("ppodglad"), QStringLiteral("Podgląd wydruku"));
    N5 = newMenuItem(this, dostosuj_popup, QStringLiteral("N5"), QStringLiteral("-"));
    pwidoczne = newMenuItem(this, dostosuj_popup, QStringLiteral("pwidoczne"),
        QStringLiteral("Dostosuj widoczne kolumny..."));
    // A shortcut acts as a click on its menu item. The handlers for pnowy, pusun, pzapisz and
    // ppodglad forward to the matching button when it is enabled, so key, menu and button obey the
    // same state.
    pnowy->SetShortCut(TextToShortCut(QStringLiteral("Ins")));
    pusun->SetShortCut(TextToShortCut(QStringLiteral("Del")));
    Odwiez1->SetShortCut(TextToShortCut(QStringLiteral("F5")));
    pZaznaczAll->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+A")));
    pzapisz->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+S")));
    ppodglad->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+P")));
    ramka::wireListMenu(*this, ListaGrid, obslugaCzesci());
}

ramka::ListFrameHandlers Tramka_lista_frame::obslugaCzesci()
{
    // Wraps a member function in a notification callback. A pointer to a virtual member is
    // resolved when called, so a derived list's override runs even though the bundle is built
    // during the base constructor. The callbacks hold this and must not outlive the frame.
    const auto na = [this](void (Tramka_lista_frame::*obsluga)(TObject *)) -> TNotifyEvent {
        return [this, obsluga](TObject *s) { (this->*obsluga)(s); };
    };
    ramka::ListFrameHandlers h;
    h.nowyClick = na(&Tramka_lista_frame::nowyClick);
    h.edycjaClick = na(&Tramka_lista_frame::edycjaClick);
    h.usunClick = na(&Tramka_lista_frame::usunClick);
    h.nkopiowanieClick = na(&Tramka_lista_frame::nkopiowanieClick);
    h.odswiezClick = na(&Tramka_lista_frame::odswiezClick);
    h.usunfiltryClick = na(&Tramka_lista_frame::usunfiltryClick);
    h.zapiszClick = na(&Tramka_lista_frame::zapiszClick);
    h.podgladClick = na(&Tramka_lista_frame::podgladClick);
    h.widoczneClick = na(&Tramka_lista_frame::widoczneClick);
    h.resetClick = na(&Tramka_lista_frame::resetClick);
    h.dostosuj_szerokoscClick = na(&Tramka_lista_frame::dostosuj_szerokoscClick);
    h.tbImportZPlikuClick = na(&Tramka_lista_frame::tbImportZPlikuClick);
    h.tbExportDoPlikuClick = na(&Tramka_lista_frame::tbExportDoPlikuClick);
    h.pnowyClick = na(&Tramka_lista_frame::pnowyClick);
    h.pedycjaClick = na(&Tramka_lista_frame::pedycjaClick);
    h.pusunClick = na(&Tramka_lista_frame::pusunClick);
    h.pKopiowanieClick = na(&Tramka_lista_frame::pKopiowanieClick);
    h.pZaznaczAllClick = na(&Tramka_lista_frame::pZaznaczAllClick);
    h.pOdznaczAllClick = na(&Tramka_lista_frame::pOdznaczAllClick);
    h.pzapiszClick = na(&Tramka_lista_frame::pzapiszClick);
    h.ppodgladClick = na(&Tramka_lista_frame::ppodgladClick);
    h.pwidoczneClick = na(&Tramka_lista_frame::pwidoczneClick);
    h.dostosuj_popupPopup = na(&Tramka_lista_frame::dostosuj_popupPopup);
    h.Timer1Timer = na(&Tramka_lista_frame::Timer1Timer);
    return h;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void Tramka_lista_frame::BeforeDestruction()
{
    // Everything runs here, while the derived list and the frame's components are whole: the
    // owned components go right after this.
    Timer1->SetEnabled(false);
    ++m_pobranie;
    gifAnimacja.reset();
    gifBufor.reset();
    polaczenieAsync.reset();
    delete m_comboPomiaru.data();
    m_comboPomiaru = nullptr;
    // An exception while the session is being removed must not stop the rest of the teardown, so
    // standard ones are swallowed.
    try {
        UsunSesje();
    } catch (const std::exception &) { }
    // Without a key there is nothing to store the settings under. Saving comes before the
    // remembered layout and the filters are released.
    if (!kluczUstawien.isEmpty())
        ZapisUstawienListy(false);
    // The extra object is released here only outside trybPomocniczy; with that flag set the
    // pointer is merely cleared. Components go through vcl::Free, other objects through delete.
    if (!trybPomocniczy && obiektDodatkowy) {
        if (auto *c = qobject_cast<TComponent *>(obiektDodatkowy))
            vcl::Free(c);
        else
            delete obiektDodatkowy;
    }
    obiektDodatkowy = nullptr;
    bibliotekaDanych = nullptr;
    // Unloaded after obiektDodatkowy is gone: an object whose code lies in the library must be
    // destroyed while that code is still loaded.
    if (bibliotekaWspolna)
        FreeLibrary(bibliotekaWspolna);
    bibliotekaWspolna = nullptr;
    UsunZapamietanyUklad();
    ukladZapamietany.reset();
    // The grid outlives this method for a while; with its own procedure back, its closing messages
    // do not run frame code.
    if (staraProceduraSiatki)
        ListaGrid->WindowProc = staraProceduraSiatki;
    // The dataset's handlers reach the frame; none runs while the components go.
    Lista->BeforeOpen = nullptr;
    Lista->AfterOpen = nullptr;
    Lista->AfterClose = nullptr;
    Lista->BeforeScroll = nullptr;
    Lista->AfterScroll = nullptr;
    // Released after the dataset's handlers are detached but while the dataset and the grid still
    // exist.
    filtry.reset();
    TFrame::BeforeDestruction();
}

// Has nothing left to do: the work happens in BeforeDestruction, where virtual calls still reach
// the derived list.
Tramka_lista_frame::~Tramka_lista_frame() = default;

// ---------------------------------------------------------------------------------------------
// IRamka

bool Tramka_lista_frame::CzyWierszPrzechodzi(TDataSet *)
{
    // By default the frame rejects no row; a derived list can override this to narrow what is
    // shown.
    return true;
}

void Tramka_lista_frame::OdswiezSiatke() { }

TWinControl *Tramka_lista_frame::Kontrolka()
{
    return this;
}

TDBGridColumns *Tramka_lista_frame::Kolumny()
{
    return ListaGrid->Columns();
}

QString Tramka_lista_frame::Nazwa()
{
    // The column chooser searches this name for "lista_naruszen_frame" to decide which columns it
    // offers, so renaming a list can change its chooser.
    return Name();
}

TFilterCollector *Tramka_lista_frame::Get_FilterCollector()
{
    // The frame keeps ownership. The result is null before the collector is made and after
    // BeforeDestruction, so callers have to test it, as zamienKolumny does.
    return filtry.get();
}

bool Tramka_lista_frame::CzyKolumnaPominieta(int)
{
    // The column chooser asks this for each grid index; false offers the column, and an override
    // can hold some back.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Button state

sIdGuid Tramka_lista_frame::kluczBiezacego() const
{
    // A closed or empty list has no current row, so the key is empty; callers check it with
    // CzyPusty. FindField gives null for a field the list lacks, where FieldByName would raise.
    if (!Lista->Active() || Lista->IsEmpty())
        return sIdGuid();
    return sIdGuid(
        Lista->FindField(QStringLiteral("id")), Lista->FindField(QStringLiteral("guid")));
}

// Works from wide to narrow: rows and loading state first, then write rights, the delete right, a
// disabled grid and finally system rows. A step placed earlier could have its result switched on
// again by a later one.
void Tramka_lista_frame::UstawPrzyciski()
{
    nowy->SetEnabled(true);
    if (przyciskiAutomatyczne) {
        // True only for an open list with rows in an enabled grid; editing, deleting, saving and
        // previewing all build on it.
        const bool wiersze = Lista->Active() && !Lista->IsEmpty() && ListaGrid->Enabled();
        edycja->SetEnabled(wiersze && !bezEdycji);
        usun->SetEnabled(wiersze);
        zapisz->SetEnabled(wiersze && wczytano);
        podglad->SetEnabled(wiersze);
        reset->SetEnabled(wczytano);
        dostosuj_szerokosc->SetEnabled(wczytano);
        // Without write rights adding and deleting are off, while edycja stays as the rows and
        // bezEdycji allow.
        if (prawaZapisu <= 0) {
            nowy->SetEnabled(false);
            usun->SetEnabled(false);
        }
        tbImportZPliku->SetEnabled(prawaZapisu > 0 && wczytano && Lista->Active());
        tbExportDoPliku->SetEnabled(wczytano && Lista->Active());

        if (!trybPomocniczy) {
            static const QStringList kFormyHosta { QStringLiteral("TTabSheet"),
                QStringLiteral("Tdiscedit_form"), QStringLiteral("Tdisceditgraf_form"),
                QStringLiteral("Tlista_terminow_form"), QStringLiteral("Tlista_firma_form") };
            // The delete right is looked up only when the frame has no parent or sits directly in
            // one of the listed host classes. It can take usun away but does not switch it on.
            if ((!Parent() || kFormyHosta.contains(Parent()->ClassName()))
                && !PobierzZmienna(QStringLiteral("upr_usun_rekord"), QStringLiteral("All"))
                        .toBool())
                usun->SetEnabled(false);
        }

        // Runs after the rights have been applied, so the menu takes over the final button states
        // of this branch.
        ramka::menuFollowsButtons(*this, wiersze);
    }

    // Ticking or clearing all rows makes sense only when the tick column comes first among the
    // check box columns and multiple marking is on. The separator follows the two items.
    const bool zaznaczanie = kolumnyCheckBox.Count() > 0
        && kolumnyCheckBox[0] == kKolumnaZaznaczenia && wielokrotneZaznaczanie;
    pZaznaczAll->SetVisible(zaznaczanie);
    pOdznaczAll->SetVisible(zaznaczanie);
    NZaznaczKreska->SetVisible(zaznaczanie);

    if (!ListaGrid->Enabled())
        ramka::disableButtonsOfDisabledGrid(this);

    // What the rights and the rows allow: the system-row protection only ever narrows it.
    m_edycjaDozwolona = edycja->Enabled();
    // Taken before BlokujRekordySystemowe touches the buttons. Read afterwards, one system row
    // would be remembered as a ban and ordinary rows would stay locked.
    m_usunDozwolony = usun->Enabled();

    UsunNieaktywneSkroty();
    BlokujRekordySystemowe();
    DopasujSzerokosciRaz();
}

void Tramka_lista_frame::UsunNieaktywneSkroty()
{
    for (TMenuItem *m : { pzapisz, ppodglad })
        if ((!m->Visible() || !m->Enabled()) && m->ShortCut() != 0)
            m->SetShortCut(0);
}

void Tramka_lista_frame::BlokujRekordySystemowe()
{
    // Lists without system rows leave here. FieldByName raises when a field is absent, so
    // trybWierszySystemowych may be set only for lists that have a "system" column.
    if (!trybWierszySystemowych || !Lista->Active() || Lista->IsEmpty())
        return;
    const bool systemowy
        = Lista->FieldByName(QStringLiteral("system"))->AsString() == QLatin1String("1");
    // A row that is not a system row gets back what the rights, the rows and the frame's own
    // settings allow, never more.
    const bool edytuj = !systemowy && prawaZapisu > 0 && m_edycjaDozwolona;
    // On a system row both values are false. Moving on to an ordinary row with prawaZapisu of 1
    // and the remembered permission true switches the button and its menu item back on.
    const bool kasuj = !systemowy && prawaZapisu > 0 && m_usunDozwolony;
    edycja->SetEnabled(edytuj);
    pedycja->SetEnabled(edytuj);
    usun->SetEnabled(kasuj);
    pusun->SetEnabled(kasuj);
}

void Tramka_lista_frame::UstawKopiowanie(bool widoczne)
{
    kopiowanieWidoczne = widoczne;
    nkopiowanie->SetVisible(widoczne);
    pKopiowanie->SetVisible(widoczne);
    // Copying needs both adding and editing. The state is computed from the buttons as they are at
    // this moment, after the visibility has been set, and the menu item takes over the result.
    nkopiowanie->SetEnabled(nkopiowanie->Visible() && nowy->Enabled() && edycja->Enabled());
    pKopiowanie->SetEnabled(nkopiowanie->Enabled());
}

void Tramka_lista_frame::DodajKolumneCheckBox(const QString &pole, bool puste)
{
    kolumnyCheckBox.Add(pole);
    // One flag for the whole frame: a single call with true sets it, and a later call with false
    // does not clear it.
    if (puste)
        pusteJakoPuste = true;
}

void Tramka_lista_frame::DodajKolumneBezFiltra(const QString &pole)
{
    kolumnyBezFiltra.Add(pole);
}

// ---------------------------------------------------------------------------------------------
// After opening

void Tramka_lista_frame::ListaAfterOpen(TDataSet *)
{
    // Runs after each open, refreshes included, so the field list is rebuilt from scratch.
    // Formats, phrase columns and filters follow, and the end differs by mode: a synchronous list
    // is complete now, an asynchronous one goes to zakonczPobieranieAsync.
    m_polaListy.clear();
    for (int i = 0; i < Lista->FieldCount(); ++i) {
        TField *pole = Lista->Fields()->Fields(i);
        // Only fields that come from the data are kept; calculated ones, such as the "_string"
        // copies, are left out.
        if (pole->FieldKind() == fkData)
            m_polaListy.emplace_back(pole->FieldName(), pole->DataType());
    }
    // The first open finds the date kinds only now that the list has its fields.
    UzupelnijRodzajeDat();
    for (int i = 0; i < Lista->FieldCount(); ++i) {
        TField *pole = Lista->Fields()->Fields(i);
        if (auto *data = qobject_cast<TDateTimeField *>(pole)) {
            // A format already set on the field is kept; only an empty one gets the short date
            // format.
            if (data->DisplayFormat().isEmpty())
                data->SetDisplayFormat(formatDaty);
            continue;
        }
        auto *liczba = qobject_cast<TNumericField *>(pole);
        if (!liczba)
            continue;
        const int n = polaLiczbowe.IndexOf(pole->FieldName());
        // VCL string lists find entries regardless of case by default, so the name is compared
        // again and only the exact spelling counts.
        if (n >= 0 && polaLiczbowe[n] == pole->FieldName()) {
            // miejscaPoPrzecinku runs parallel to polaLiczbowe and may be shorter: with two number
            // fields and one entry, the second field gets an empty string as its number of places.
            liczba->SetDisplayFormat(ramka::numberDisplayFormat(
                n < miejscaPoPrzecinku.Count() ? miejscaPoPrzecinku[n] : QString()));
        }
        // Comes after the number format and so wins when a field is in both lists. Amounts have
        // two decimal places, so 5 is shown with two zeros after the separator.
        if (polaKwot.IndexOf(pole->FieldName()) >= 0)
            liczba->SetDisplayFormat(QStringLiteral("#0.00"));
    }

    // In synchronous mode the rows are all present once the open returns, so both loaded flags can
    // be set before the steps below.
    if (!trybAsync) {
        wczytano = true;
        zaznaczone.wczytano = true;
    }
    // While rows are still loading, this puts the buttons in their waiting state, with saving,
    // reset and width adjustment off in automatic mode.
    if (!wczytano)
        UstawPrzyciski();

    if (pPanelFiltry->Visible()) {
        // After a refresh the search keeps to the columns the menu shows checked.
        kolumnyFrazy.Clear();
        UstalKolumnyFrazy(pmWyszWgFrazy->Items()->Count() > 0);
        // An empty menu marks the first open. It is built once, so the user's checks survive later
        // refreshes. The callback captures the item itself because the sender is not used.
        if (pmWyszWgFrazy->Items()->Count() == 0) {
            TMenuItem *wszystkie = ramka::addAllColumnsPhraseItem(pmWyszWgFrazy);
            wszystkie->OnClick = [this, wszystkie](TObject *) { KolumnaFrazyClick(wszystkie); };
            UtworzMenuFrazy();
        }
    }

    // The filters are applied to the fresh rows before kluczBiezacego is read below, as filtering
    // can change which row is current.
    filtry->Filtruj();
    PokazLiczbeRekordow();
    UruchomSesje();

    if (!trybAsync) {
        // ADO reports a finished fetch only for asynchronous opens, so here the completion step is
        // called directly. The current row's key is then entered in zaznaczone, unless it is
        // empty.
        ListaFetchComplete(Lista);
        const sIdGuid klucz = kluczBiezacego();
        if (!klucz.CzyPusty())
            zaznaczone.Zapewnij(klucz, true);
    } else {
        zakonczPobieranieAsync();
    }
    Screen->SetCursor(crDefault);
}

void Tramka_lista_frame::ListaCalcFields(TDataSet *)
{
    // Each text field has a twin named after it: "opis" is copied as plain text into
    // "opis_string". Both must exist in the list, because FieldByName raises on an unknown name.
    for (int i = 0; i < polaTekstowe.Count(); ++i) {
        TField *kopia = Lista->FieldByName(polaTekstowe[i] + QStringLiteral("_string"));
        kopia->SetValue(Variant(Lista->FieldByName(polaTekstowe[i])->AsString()));
    }
}

void Tramka_lista_frame::FrameResize(TObject *)
{
    znajdzOstatniaKolumne(2, false);
    // Row edges remembered from before the resize no longer match the screen, so they are reset.
    gornaKrawedzWiersza = dolnaKrawedzWiersza = 0;
    if (!trybAsync)
        ListaGrid->Invalidate();
    // The collector may be gone when a late resize arrives, and its slots may hold null. Only
    // filter boxes that are shown need moving.
    if (filtry)
        for (TComboFiltr *f : filtry->Filters())
            if (f && f->CzyPokazany()) {
                const int k = ListaGrid->Columns()->IndexOf(
                    ListaGrid->Columns()->ColumnByFieldName(f->Pole()));
                // Goes from field name to column index to the grid's raw column and takes the
                // title cell in row 0. A column scrolled out of view gives an empty rectangle and
                // its box stays put; with a right edge at 240 the box is given 241.
                const TRect r = ListaGrid->CellRect(ListaGrid->DataToRawColumn(k), 0);
                if (!r.IsEmpty())
                    f->UstawPolozenie(r.Right + 1);
            }
}

// ---------------------------------------------------------------------------------------------
// Menu forwarders: a click goes through the button, with everything the button checks.

void Tramka_lista_frame::pnowyClick(TObject *)
{
    // The Ins key leads here too, so a hidden button must block the action as well as a disabled
    // one.
    if (nowy->Enabled() && nowy->Visible())
        nowy->Click();
}

void Tramka_lista_frame::pedycjaClick(TObject *)
{
    if (edycja->Enabled())
        edycja->Click();
}

void Tramka_lista_frame::pusunClick(TObject *)
{
    if (usun->Enabled())
        usun->Click();
}

void Tramka_lista_frame::pzapiszClick(TObject *)
{
    if (zapisz->Enabled())
        zapisz->Click();
}

void Tramka_lista_frame::ppodgladClick(TObject *)
{
    if (podglad->Enabled())
        podglad->Click();
}

void Tramka_lista_frame::pwidoczneClick(TObject *)
{
    if (widoczne->Enabled() && pwidoczne->Visible())
        widoczne->Click();
}

bool Tramka_lista_frame::pomocClick()
{
    return OtworzPomocGlowna(this);
}

// ---------------------------------------------------------------------------------------------
// Default virtual steps

QString Tramka_lista_frame::WartoscEksportu(const QString &, const QString &wartosc)
{
    // Exports the value unchanged; a derived list can convert it according to the field.
    return wartosc;
}

// Empty hooks for lists that keep settings of their own: the first for writing them, the second
// for reading them back.
void Tramka_lista_frame::ZapiszUstawieniaDodatkowe(TADOStoredProc *) { }
void Tramka_lista_frame::OdczytajUstawieniaDodatkowe() { }

QString Tramka_lista_frame::PytanieUsunZaznaczone()
{
    return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Czy_usunac_zaznaczone_pozycje"));
}

QString Tramka_lista_frame::WarunekFrazyDodatkowy(const QString &)
{
    // An empty string adds no further condition to the phrase search.
    return QString();
}

// The base frame knows no record form, so adding and editing do nothing here. Derived lists
// override the variants they need: plain, in a tab or in a window.
void Tramka_lista_frame::NowyRekord() { }
void Tramka_lista_frame::NowyRekordWZakladce(TTabSheet *) { }
void Tramka_lista_frame::NowyRekordWOknie(TForm *) { }
void Tramka_lista_frame::EdytujRekord(bool) { }
void Tramka_lista_frame::EdytujRekordWZakladce(TTabSheet *, bool) { }
void Tramka_lista_frame::EdytujRekordWOknie(TForm *, bool) { }

void Tramka_lista_frame::PodwojneKlikniecie()
{
    // Goes through the edit button, like the menu's edit item, so a double click and the button
    // run the same handler.
    edycja->Click();
}

bool Tramka_lista_frame::KlawiszListy(uint16_t &, TShiftState)
{
    // The base frame claims no key and leaves it unchanged.
    return false;
}

bool Tramka_lista_frame::CzySzybkaEdycja()
{
    return false;
}

QString Tramka_lista_frame::PodpowiedzKomorki(int, int)
{
    return QString();
}

QString Tramka_lista_frame::TytulDodatkowyWydruku()
{
    return QString();
}

bool Tramka_lista_frame::UstawNaglowkiKolumn()
{
    return false;
}

void Tramka_lista_frame::UstawOpisyMenu() { }

bool Tramka_lista_frame::CzyMoznaUsunac(int)
{
    // The base frame holds back no record; an override returns false to refuse a deletion.
    return true;
}

bool Tramka_lista_frame::PoUsunieciuRekordu(int)
{
    return true;
}

void Tramka_lista_frame::PoUsunieciuZaznaczonych() { }

int Tramka_lista_frame::SzerokoscKolumny(TColumn *)
{
    // One width in pixels for all columns, unless a derived list gives its own.
    return 50;
}

// Import and export do nothing until a derived list overrides them; obslugaCzesci binds them by
// member pointer, so the override is the one that runs.
void Tramka_lista_frame::tbImportZPlikuClick(TObject *) { }
void Tramka_lista_frame::tbExportDoPlikuClick(TObject *) { }

void Tramka_lista_frame::ToolBarResize(TObject *)
{
    // Keeps the second bar 20 pixels to the right of the main one as that grows or shrinks: a
    // width of 400 puts it at 420.
    ToolBarDodatkowy->SetLeft(ToolBar->Width() + 20);
}
