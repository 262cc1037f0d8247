// The list frame: construction, set-up, closing, opening and refresh, button state.
#include "ramka/ramka_lista_vt.h"

#include "contract/exports.h"
#include "ramka/column_filters.h"
#include "ramka/editor_sessions.h"
#include "ramka/frame_parts.h"
#include "ramka/list_date_range.h"
#include "ramka/list_text_rules.h"
#include "ramka/list_tool_bar.h"
#include "ramka/ramka_services.h"

namespace {

// Builds a list frame around an ADO dataset shown in a virtual grid and carries it from
// construction to destruction. The constructor makes the controls, then Inicjalizuj applies the
// host's settings, hooks the form's close event and opens the list. An open passes through
// ListaBeforeOpen, which writes the date range into the query, and ListaAfterOpen, which formats
// fields and fills the grid, ending in ListaFetchComplete. Zajety blocks refreshing and closing
// during a load, Zaladowano tells whether rows are ready, and TekstZapytania keeps the query text
// to put back after a close.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");
// The constructor registers this as the first check-box column, and UstawPrzyciski looks for it at
// index 0 to decide whether the select-all items show.
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");

using ramka::newMenuItem;

// This frame's bars start with the main bar's button size.
TToolBar *NowyPasek(TComponent *wlasciciel, TWinControl *rodzic, const QString &nazwa)
{
    TToolBar *t = ramka::newToolBar(wlasciciel, rodzic, nazwa);
    t->SetButtonWidth(39);
    t->SetButtonHeight(30);
    return t;
}

} // namespace

// The frame's handler in front of its form's close handler.
struct Tramka_lista_vtree::HakZamykania
{
    // Expires when BeforeDestruction resets m_zywy. The hook can outlive the frame inside another
    // handler's chain, so ramka may be used only after this check.
    std::weak_ptr<char> zywy;
    Tramka_lista_vtree *ramka;
    // The hook's own copy, needed because the frame's PoprzedniOnClose disappears with the frame.
    TCloseEvent poprzedni;

    void operator()(TObject *Sender, TCloseAction &Action) const
    {
        // ZamykanieFormy calls the earlier handler itself, so that handler runs once whether the
        // frame is alive or gone.
        if (!zywy.expired())
            ramka->ZamykanieFormy(Sender, Action);
        else if (poprzedni)
            poprzedni(Sender, Action);
    }
};

// ---------------------------------------------------------------------------------------------
// Construction

Tramka_lista_vtree::Tramka_lista_vtree(TComponent *Owner) : TFrame(Owner)
{
    // The controls come first because the rest of the constructor, from the bar images to the
    // resize handlers, works on them.
    budujKontrolki();
    budujNarzedzia();

    Ikony = GetFlagsImages();

    ramka::setFrameBarImages(*this);

    TekstTak = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisTak"));
    TekstNie = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisNie"));

    // The collector receives the dataset and the filter-clearing button, so both must exist by
    // now.
    Filtry = std::make_unique<TFilterCollector>(Lista, usunfiltry, this,
                                                mainFormImageList(QStringLiteral("ilObrazkiDoLejkow")));

    EdycjaQEV = CzyAplikacjaQEV();
    EdycjaZUVO = CzyAplikacjaZUVO();
    RodzajAplikacji = PobierzRodzajAplikacji();
    FormatDaty = PobierzKrotkiFormatDaty();

    // The string alternates a label and a file mask between bars; a further format needs both
    // parts.
    SD->SetFilter(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Tekst_Csv"))
                  + QStringLiteral("|*.csv|")
                  + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Strona_Internetowa"))
                  + QStringLiteral("|*.html"));

    UstawKoloryListy();

    ktora_data->Items()->Clear();
    zakres_dat->Items()->Clear();
    UzupelnijZakresyDat(true);
    zakres_dat->SetItemIndex(0);
    // The entries carry their range code as a number stored in the object pointer. Entry 0 is read
    // here, so UzupelnijZakresyDat must have filled the list before.
    KodZakresuDat = int(reinterpret_cast<intptr_t>(zakres_dat->Items()->Objects(0)));

    // The selection column is ticked by hand, so it gets a check box but no filter; passing false
    // leaves PustyDlaNull untouched.
    DodajKolumneBezFiltra(kKolumnaZaznaczenia);
    DodajKolumneCheckBox(kKolumnaZaznaczenia, false);

    SzablonOpisu = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Edycja"))
            + QStringLiteral(" %id");
    UstawKopiowanie(false);
    PodpowiedzFiltru = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_przyp__lista_unit__ust_filtr"));

    ListaGrid->SetDoubleBuffered(true);
    // Owner-draw style is what makes the bar raise OnDrawPanel, and so reach StatusBarDrawPanel,
    // for these panels.
    for (int i = 0; i < StatusBar->Panels()->Count(); ++i)
        StatusBar->Panels()->Items(i)->SetStyle(psOwnerDraw);

    // Sizes change from here on only with the frame whole.
    OnResize = [this](TObject *s) { FrameResize(s); };
    ToolBar->OnResize = [this](TObject *s) { ToolBarResize(s); };
}

// The order matters: the filter strip places itself by the tool bar panel's height, and the pop-up
// menu is wired to the grid, which must already exist.
void Tramka_lista_vtree::budujKontrolki()
{
    SetName(QStringLiteral("ramka_lista_vtree"));
    SetWidth(900);
    SetHeight(608);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);
    SetColor(clWindow);
    SetShowHint(true);

    budujPasekNarzedzi();
    budujPasekFiltrow();
    budujPasekStanu();
    budujSiatke();
    budujMenuPodreczne();
    budujKomponentyBezOkna();
}

// The tool bar strip.
void Tramka_lista_vtree::budujPasekNarzedzi()
{
    pPanelGlowny = new TPanel(this);
    pPanelGlowny->SetName(QStringLiteral("pPanelGlowny"));
    pPanelGlowny->SetParent(this);
    pPanelGlowny->SetAlign(alTop);
    pPanelGlowny->SetHeight(34);
    pPanelGlowny->SetBevelOuter(bvNone);
    // Cleared after the name is set, because a panel takes its name as its caption and would paint
    // it.
    pPanelGlowny->SetCaption(QString());

    ToolBar = NowyPasek(this, pPanelGlowny, QStringLiteral("ToolBar"));
    ToolBar->SetAlign(alLeft);
    ramka::buildMainToolButtons(this, *this, false, obslugaCzesci());

    ToolBarDodatkowy = NowyPasek(this, pPanelGlowny, QStringLiteral("ToolBarDodatkowy"));
    ToolBarDodatkowy->SetAlign(alLeft);
}

// The filter strip.
void Tramka_lista_vtree::budujPasekFiltrow()
{
    pPanelFiltry = new TPanel(this);
    pPanelFiltry->SetName(QStringLiteral("pPanelFiltry"));
    pPanelFiltry->SetParent(this);
    pPanelFiltry->SetAlign(alTop);
    // Panels aligned to the top stack by their Top value. With the main panel 34 high this strip
    // starts at 34 and lands below it, not above.
    pPanelFiltry->SetTop(pPanelGlowny->Height());
    pPanelFiltry->SetHeight(30);
    pPanelFiltry->SetBevelOuter(bvNone);
    pPanelFiltry->SetCaption(QString());

    // The strip's small tool bars stand in their places, not aligned over the whole strip.
    const auto naPasku = [this](TControl *c, int lewa, int szerokosc) {
        c->SetParent(pPanelFiltry);
        if (auto *pasek = qobject_cast<TToolBar *>(c))
            pasek->SetAlign(alNone);
        // Alignment has to be off before the bounds are set, or it would override them. The strip
        // is 30 high, so a top of 4 and a height of 22 leave 4 below.
        c->SetBounds(lewa, 4, szerokosc, 22);
    };
    tbZapiszFiltryListy = NowyPasek(this, pPanelFiltry, QStringLiteral("tbZapiszFiltryListy"));
    tbZapiszFiltryListy->SetButtonWidth(26);
    tbZapiszFiltryListy->SetButtonHeight(22);
    naPasku(tbZapiszFiltryListy, 2, 28);
    bZapiszFiltryListy
        = ramka::newToolButton(this, tbZapiszFiltryListy, QStringLiteral("bZapiszFiltryListy"));
    bZapiszFiltryListy->SetImageIndex(0);
    bZapiszFiltryListy->OnClick = [this](TObject *s) { bZapiszFiltryListyClick(s); };

    zakres_dat = new TVDXComboBox(this);
    zakres_dat->SetName(QStringLiteral("zakres_dat"));
    zakres_dat->SetStyle(csDropDownList);
    zakres_dat->SetDropDownCount(9);
    naPasku(zakres_dat, 32, 150);
    zakres_dat->OnChange = [this](TObject *s) { zakres_datChange(s); };

    ktora_data = new TVDXComboBox(this);
    ktora_data->SetName(QStringLiteral("ktora_data"));
    ktora_data->SetStyle(csDropDownList);
    naPasku(ktora_data, 186, 130);
    ktora_data->OnChange = [this](TObject *s) { ktora_dataChange(s); };
    ktora_data->OnDropDown = [this](TObject *s) { ktora_dataDropDown(s); };

    okres_od = new TVDXDateTimePickerEdit(this);
    okres_od->SetName(QStringLiteral("okres_od"));
    // Wide enough for a month's name and its year ("październik 2026").
    naPasku(okres_od, 320, 120);
    okres_do = new TVDXDateTimePickerEdit(this);
    okres_do->SetName(QStringLiteral("okres_do"));
    naPasku(okres_do, 444, 120);
    okres_od->OnExit = [this](TObject *s) { okres_odExit(s); };
    okres_od->OnCloseUp = [this](TObject *s) { okres_odCloseUp(s); };
    okres_do->OnExit = [this](TObject *s) { okres_doExit(s); };
    okres_do->OnCloseUp = [this](TObject *s) { okres_doCloseUp(s); };
    // Both pickers share the key and change handlers, while leaving and closing up have a handler
    // per picker.
    for (TVDXDateTimePickerEdit *p : {okres_od, okres_do}) {
        p->OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { okres_odKeyDown(s, k, sh); };
        p->OnChange = [this](TObject *s) { okres_Change(s); };
    }

    tbOkres_zastosuj = NowyPasek(this, pPanelFiltry, QStringLiteral("tbOkres_zastosuj"));
    tbOkres_zastosuj->SetButtonWidth(26);
    tbOkres_zastosuj->SetButtonHeight(22);
    naPasku(tbOkres_zastosuj, 568, 28);
    bOkres_zastosuj
        = ramka::newToolButton(this, tbOkres_zastosuj, QStringLiteral("bOkres_zastosuj"));
    bOkres_zastosuj->SetImageIndex(1);
    // Starts disabled, and odswiezClick, which its click runs, disables it again after a refresh
    // that raised no exception.
    bOkres_zastosuj->SetEnabled(false);
    bOkres_zastosuj->OnClick = [this](TObject *s) { odswiezClick(s); };

    szukany_tekst = new TVDXEdit(this);
    szukany_tekst->SetName(QStringLiteral("szukany_tekst"));
    naPasku(szukany_tekst, 602, 160);

    tbWyszukiwanieFrazy = NowyPasek(this, pPanelFiltry, QStringLiteral("tbWyszukiwanieFrazy"));
    tbWyszukiwanieFrazy->SetButtonWidth(26);
    tbWyszukiwanieFrazy->SetButtonHeight(22);
    naPasku(tbWyszukiwanieFrazy, 764, 56);
    bWyszWgFrazyZastosuj
        = ramka::newToolButton(this, tbWyszukiwanieFrazy, QStringLiteral("bWyszWgFrazyZastosuj"));
    bWyszWgFrazyZastosuj->SetImageIndex(2);
    bWyszWgFrazyZastosuj->SetEnabled(false);
    bSzukany_tekst
        = ramka::newToolButton(this, tbWyszukiwanieFrazy, QStringLiteral("bSzukany_tekst"));
    bSzukany_tekst->SetImageIndex(3);
    // Left empty here; the first ListaAfterOpen with a visible filter strip fills it, since the
    // searchable columns come from the open list.
    pmWyszWgFrazy = new TPopupMenu(this);
    pmWyszWgFrazy->SetName(QStringLiteral("pmWyszWgFrazy"));
}

// The status bar and the summary row under the grid.
void Tramka_lista_vtree::budujPasekStanu()
{
    StatusBar = new TStatusBar(this);
    StatusBar->SetName(QStringLiteral("StatusBar"));
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    // Makes four panels, indexed 0 to 3. PokazTrybUprawnien writes the access mode into index 3,
    // the one 50 wide, so adding or reordering panels means changing that index too.
    for (int szerokosc : {110, 200, 100, 50})
        StatusBar->Panels()->Add()->SetWidth(szerokosc);
    StatusBar->OnDrawPanel = [this](TStatusBar *sb, TStatusPanel *p, const TRect &r) {
        StatusBarDrawPanel(sb, p, r);
    };

    pPanelDoRozPodsumowania = new TPanel(this);
    pPanelDoRozPodsumowania->SetName(QStringLiteral("pPanelDoRozPodsumowania"));
    pPanelDoRozPodsumowania->SetParent(this);
    pPanelDoRozPodsumowania->SetAlign(alBottom);
    pPanelDoRozPodsumowania->SetHeight(6);
    pPanelDoRozPodsumowania->SetBevelOuter(bvNone);
    pPanelDoRozPodsumowania->SetCaption(QString());
    pPanelDoRozPodsumowania->SetVisible(false);

    pmPodsumowanie = new TPopupMenu(this);
    pmPodsumowanie->SetName(QStringLiteral("pmPodsumowanie"));
    Kopiujdoschowka = newMenuItem(this, pmPodsumowanie, QStringLiteral("Kopiujdoschowka"),
        QStringLiteral("Kopiuj do schowka"));
}

// The list and its grid.
void Tramka_lista_vtree::budujSiatke()
{
    Lista = new TVDXADODataSet(this);
    Lista->SetName(QStringLiteral("Lista"));
    // A static cursor is a snapshot that can be scrolled both ways, and batch optimistic locking
    // holds edits locally until a batch update sends them.
    Lista->SetCursorType(ctStatic);
    Lista->SetLockType(ltBatchOptimistic);
    // These events carry the query text handling: dates go in before an open, and the text with
    // markers returns after a close.
    Lista->BeforeOpen = [this](TDataSet *d) { ListaBeforeOpen(d); };
    Lista->AfterOpen = [this](TDataSet *d) { ListaAfterOpen(d); };
    Lista->AfterClose = [this](TDataSet *d) { ListaAfterClose(d); };
    ListaDS = new TDataSource(this);
    ListaDS->SetName(QStringLiteral("ListaDS"));
    ListaDS->SetDataSet(Lista);

    ListaGrid = new TVDXVirtualDBGrid(this);
    ListaGrid->SetName(QStringLiteral("ListaGrid"));
    ListaGrid->SetParent(this);
    ListaGrid->SetAlign(alClient);
    ListaGrid->SetDataSource(ListaDS);
    ListaGrid->Header()->SetHeight(24);
    // hoOwnerDraw makes the header call OnHeaderDraw; without it ListaGridHeaderDraw would not
    // run.
    ListaGrid->Header()->SetOptions(TVTHeaderOptions{hoColumnResize, hoDrag, hoHotTrack,
                                                     hoOwnerDraw, hoShowHint, hoVisible});
    ListaGrid->SetMultiSelect(true);
    ListaGrid->SetFullRowSelect(true);
    // Rows are known by id and guid, which lets a selection be found again after a reload has
    // replaced the nodes.
    ListaGrid->SetKeyFieldName(QStringLiteral("id"));
    ListaGrid->SetGuidFieldName(QStringLiteral("guid"));
    ListaGrid->OnDrawTextNode = [this](TBaseVirtualTree *s, TCanvas *c, PVirtualNode n,
                                       TColumnIndex k, const QString &t, const TRect &r,
                                       bool &d) { ListaGridDrawTextNode(s, c, n, k, t, r, d); };
    ListaGrid->OnHeaderDraw = [this](TVTHeader *s, TCanvas *c, TVirtualTreeColumn *k,
                                     const TRect &r, bool h, bool p, TVTDropMarkMode m) {
        ListaGridHeaderDraw(s, c, k, r, h, p, m);
    };
    ListaGrid->OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) {
        ListaGridKeyDown(s, k, sh);
    };
    ListaGrid->OnKeyPress = [this](TObject *s, QChar &k) { ListaGridKeyPress(s, k); };
    ListaGrid->OnKeyUp = [this](TObject *s, uint16_t &k, TShiftState sh) {
        ListaGridKeyUp(s, k, sh);
    };
    ListaGrid->OnHeaderClick = [this](TVTHeader *s, const TVTHeaderHitInfo &h) {
        ListaGridHeaderClick(s, h);
    };
    ListaGrid->OnNodeDblClick = [this](TBaseVirtualTree *s, const THitInfo &h) {
        ListaGridNodeDblClick(s, h);
    };
    // A selection change needs only the status bar repainted, and that is what OdswiezSiatke does.
    ListaGrid->OnAddToSelection = [this](TBaseVirtualTree *, PVirtualNode) { OdswiezSiatke(); };
    ListaGrid->OnRemoveFromSelection = [this](TBaseVirtualTree *, PVirtualNode) {
        OdswiezSiatke();
    };
}

// The pop-up menu.
void Tramka_lista_vtree::budujMenuPodreczne()
{
    dostosuj_popup = new TPopupMenu(this);
    dostosuj_popup->SetName(QStringLiteral("dostosuj_popup"));
    pnowy = newMenuItem(
        this, dostosuj_popup, QStringLiteral("pnowy"), QStringLiteral("Dodaj nowy..."));
    pedycja
        = newMenuItem(this, dostosuj_popup, QStringLiteral("pedycja"), QStringLiteral("Edytuj..."));
    pCofnijZmiane = newMenuItem(
        this, dostosuj_popup, QStringLiteral("pCofnijZmiane"), QStringLiteral("Cofnij zmiany"));
    pusun = newMenuItem(this, dostosuj_popup, QStringLiteral("pusun"), QStringLiteral("Usuń"));
    pKopiowanie = newMenuItem(
        this, dostosuj_popup, QStringLiteral("pKopiowanie"), QStringLiteral("Kopiowanie"));
    // Hidden until UstawKopiowanie(true) shows it together with its tool button.
    pKopiowanie->SetVisible(false);
    newMenuItem(this, dostosuj_popup, QStringLiteral("N1"), QStringLiteral("-"));
    Odwiez1
        = newMenuItem(this, dostosuj_popup, QStringLiteral("Odwiez1"), QStringLiteral("Odśwież"));
    // Unlike N1 and N2 this separator is kept in a field, because UstawPrzyciski shows and hides
    // it with the two selection items.
    NZaznaczKreska
        = newMenuItem(this, dostosuj_popup, QStringLiteral("NZaznaczKreska"), QStringLiteral("-"));
    pZaznaczAll = newMenuItem(this, dostosuj_popup, QStringLiteral("pZaznaczAll"),
        QStringLiteral("Zaznacz wszystkie pozycje"));
    pOdznaczAll = newMenuItem(this, dostosuj_popup, QStringLiteral("pOdznaczAll"),
        QStringLiteral("Odznacz wszystkie pozycje"));
    newMenuItem(this, dostosuj_popup, QStringLiteral("N2"), QStringLiteral("-"));
    pzapisz = newMenuItem(this, dostosuj_popup, QStringLiteral("pzapisz"),
        QStringLiteral("Zapisz listę do pliku..."));
    ppodglad = newMenuItem(
        this, dostosuj_popup, QStringLiteral("ppodglad"), QStringLiteral("Podgląd wydruku"));
    pwidoczne = newMenuItem(this, dostosuj_popup, QStringLiteral("pwidoczne"),
        QStringLiteral("Dostosuj widoczne kolumny..."));
    // These are starting values. DopasujMenuDoPrzyciskow and UsunSkrotyNieaktywnych later adjust
    // them to the buttons and items that are shown.
    pnowy->SetShortCut(45);
    pusun->SetShortCut(46);
    pCofnijZmiane->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+Z")));
    Odwiez1->SetShortCut(116); // F5
    pZaznaczAll->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+A")));
    pzapisz->SetShortCut(16467);
    ppodglad->SetShortCut(16464);
    ramka::wireListMenu(*this, ListaGrid, obslugaCzesci());
}

// Components without a window.
void Tramka_lista_vtree::budujKomponentyBezOkna()
{
    ramka::buildNonVisualComponents(this, *this, obslugaCzesci());
    hint_delayT = new TTimer(this);
    hint_delayT->SetName(QStringLiteral("hint_delayT"));
    // Both hint timers start stopped, and BeforeDestruction stops them again if they are running.
    hint_delayT->SetEnabled(false);
    hint_timeoutT = new TTimer(this);
    hint_timeoutT->SetName(QStringLiteral("hint_timeoutT"));
    hint_timeoutT->SetEnabled(false);
}

// Packs the frame's click handlers into closures, so the ramka builders can wire buttons and menu
// items without knowing this class. The closures hold a bare this and may be called only while the
// frame lives.
ramka::ListFrameHandlers Tramka_lista_vtree::obslugaCzesci()
{
    const auto na = [this](void (Tramka_lista_vtree::*obsluga)(TObject *)) -> TNotifyEvent {
        // The method pointer is copied into the closure. Calling through it still dispatches
        // virtually, so a derived frame's override of a virtual handler is reached.
        return [this, obsluga](TObject *s) { (this->*obsluga)(s); };
    };
    ramka::ListFrameHandlers h;
    h.nowyClick = na(&Tramka_lista_vtree::nowyClick);
    h.edycjaClick = na(&Tramka_lista_vtree::edycjaClick);
    h.usunClick = na(&Tramka_lista_vtree::usunClick);
    h.nkopiowanieClick = na(&Tramka_lista_vtree::nkopiowanieClick);
    h.odswiezClick = na(&Tramka_lista_vtree::odswiezClick);
    h.usunfiltryClick = na(&Tramka_lista_vtree::usunfiltryClick);
    h.zapiszClick = na(&Tramka_lista_vtree::zapiszClick);
    h.podgladClick = na(&Tramka_lista_vtree::podgladClick);
    h.widoczneClick = na(&Tramka_lista_vtree::widoczneClick);
    h.resetClick = na(&Tramka_lista_vtree::resetClick);
    h.dostosuj_szerokoscClick = na(&Tramka_lista_vtree::dostosuj_szerokoscClick);
    h.tbImportZPlikuClick = na(&Tramka_lista_vtree::tbImportZPlikuClick);
    h.tbExportDoPlikuClick = na(&Tramka_lista_vtree::tbExportDoPlikuClick);
    h.pnowyClick = na(&Tramka_lista_vtree::pnowyClick);
    h.pedycjaClick = na(&Tramka_lista_vtree::pedycjaClick);
    h.pusunClick = na(&Tramka_lista_vtree::pusunClick);
    h.pKopiowanieClick = na(&Tramka_lista_vtree::pKopiowanieClick);
    h.pZaznaczAllClick = na(&Tramka_lista_vtree::pZaznaczAllClick);
    h.pOdznaczAllClick = na(&Tramka_lista_vtree::pOdznaczAllClick);
    h.pzapiszClick = na(&Tramka_lista_vtree::pzapiszClick);
    h.ppodgladClick = na(&Tramka_lista_vtree::ppodgladClick);
    h.pwidoczneClick = na(&Tramka_lista_vtree::pwidoczneClick);
    h.dostosuj_popupPopup = na(&Tramka_lista_vtree::dostosuj_popupPopup);
    h.Timer1Timer = na(&Tramka_lista_vtree::Timer1Timer);
    return h;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void Tramka_lista_vtree::BeforeDestruction()
{
    TFrame::BeforeDestruction();

    // A tick must not arrive while the frame is being taken apart.
    if (hint_delayT->Enabled())
        hint_delayT->SetEnabled(false);
    if (hint_timeoutT->Enabled())
        hint_timeoutT->SetEnabled(false);

    // The enclosing form may live on: its own close handler goes back in place. When another
    // hook went in front of ours since, ours stays in the chain and only passes calls on.
    m_zywy.reset();
    if (m_formaZamykania) {
        // target gives null unless the form's handler is this kind of hook. Say frame A hooks the
        // form, then frame B. If A goes first, OnClose holds B's hook, so A leaves it alone; B's
        // hook later calls A's, finds it expired and goes on to the original handler.
        const auto *hak = m_formaZamykania->OnClose.target<HakZamykania>();
        if (hak && hak->ramka == this)
            m_formaZamykania->OnClose = PoprzedniOnClose;
        m_formaZamykania = nullptr;
    }

    try {
        if (ramka::sessionRowsGoOnClose())
            ramka::deleteSessionRows(NazwaDll);
    } catch (...) {
        // Whatever happens to the session rows, the frame goes.
    }

    // NazwaFormy is filled by Inicjalizuj, so a frame that never got that far does not save list
    // settings.
    if (!NazwaFormy.isEmpty())
        ZapisUstawienListy(false);

    // Only the Hubstate handle, obtained with LoadLibrary here, is released; the datalib handle is
    // merely cleared. FunkcjaGetIdu points into Hubstate and must be cleared with it, after which
    // IdUzytkownika returns 0.
    if (UchwytHubstate)
        FreeLibrary(HMODULE(UchwytHubstate));
    UchwytHubstate = nullptr;
    UchwytDatalib = nullptr;
    FunkcjaGetIdu = nullptr;
    UsunZapamietaneKolumny();
    if (Filtry)
        Filtry->UsunFiltry();
}

Tramka_lista_vtree::~Tramka_lista_vtree() = default;

// ---------------------------------------------------------------------------------------------
// Set-up

void Tramka_lista_vtree::PokazTrybUprawnien()
{
    // A negative value means no access mode to show, and the panel keeps its text. Zero shows the
    // read-only text, and a positive value the read-write one.
    if (Uprawnienia < 0)
        return;
    StatusBar->Panels()->Items(3)->SetText(PobierzTekstZasobu(
            Uprawnienia == 0 ? QStringLiteral("Resstrings_IDS_Tryb_do_odczytu")
                             : QStringLiteral("Resstrings_IDS_Tryb_zapisodczyt")));
}

bool Tramka_lista_vtree::filtrWidoczny() const
{
    return pPanelFiltry->Visible();
}

// The first call does the full set-up. A later call on an open list outside object mode updates
// the access mode, reloads and returns early, so settings, snapshots and the close hook are not
// handled twice.
void Tramka_lista_vtree::Inicjalizuj(const QString &nazwaDll, bool osadzony, int uprawnienia,
                                     const QString &tytul, const QString &nazwaWlasciciela,
                                     bool obiektowy)
{
    Uprawnienia = uprawnienia;
    PokazTrybUprawnien();
    TrybObiektowy = obiektowy;

    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count(); ++i) {
        TColumn *k = kolumny->Items(i);
        // Stores the resource key in ImeName while the caption still holds it, so the key survives
        // a later change of the caption. An ImeName already given is kept.
        if (k->ImeName().isEmpty() && k->Title()->Caption().startsWith(QLatin1String("Resstrings_IDS_")))
            k->SetImeName(k->Title()->Caption());
    }

    // Must precede the tab check: PrzeniesZZakladki does nothing with EdycjaWZakladkach off, so an
    // embedded frame stays on its tab sheet.
    if (osadzony)
        EdycjaWZakladkach = false;
    if (qobject_cast<TTabSheet *>(Parent()))
        PrzeniesZZakladki();

    if (!TrybObiektowy && Lista->Active()) {
        // Messages already waiting are handled before the dataset is closed and opened again.
        Application->ProcessMessages();
        AnulujLadowanie(true);
        OtworzListe();
        return;
    }

    ZaladujBibliotekiHosta();
    NazwaDll = nazwaDll;
    TytulListy = tytul;
    NazwaFormy = UsunSufiksNumeru(nazwaWlasciciela);

    // A connection assigned beforehand is respected. One is needed by now, since OtworzListe
    // returns without opening when there is none.
    if (!TrybObiektowy && !Lista->Connection())
        UstawPolaczenieADO(this, nullptr);

    TrybOsadzony = osadzony;
    if (osadzony)
        for (TToolButton *b : {zapisz, podglad, widoczne, usunfiltry})
            b->SetVisible(false);

    // Comes after the embedded frame's buttons are hidden, because the menu copies their
    // visibility.
    DopasujMenuDoPrzyciskow();
    if (TrybObiektowy)
        pPanelFiltry->SetVisible(false);

    ListaGrid->SetFocusedColumn(0);
    bZapiszFiltryListy->SetVisible(pPanelFiltry->Visible() && zakres_dat->Visible()
                                   && okres_od->Visible() && okres_do->Visible());

    // The starting range is chosen by application kind: a fixed preset, a fixed start with an end
    // of 0, or the default range.
    if (pPanelFiltry->Visible() && zakres_dat->Visible()) {
        if (EdycjaQEV) {
            // The preset is found by its code, so its position in the list may change. The change
            // handler is called by hand because setting the index from code does not raise
            // OnChange.
            zakres_dat->SetItemIndex(zakres_dat->Items()->IndexOfObject(
                    reinterpret_cast<void *>(intptr_t(ramka::kPresetInspection))));
            zakres_datChange(nullptr);
        } else if (CzyAplikacjaDemo()) {
            okres_od->SetDate(EncodeDate(2004, 1, 1));
            okres_do->SetDate(0.0);
        } else {
            UstawDomyslnyZakresDat();
        }
    }

    // Taken once and before the stored settings are read, so it keeps the columns' initial order,
    // widths and visibility.
    if (UstawieniaKolumn.empty())
        for (int i = 0; i < kolumny->Count(); ++i) {
            TColumn *k = kolumny->Items(i);
            UstawieniaKolumn.push_back(TUstKolumna{i, k->FieldName(), k->Title()->Caption(),
                                                   k->Width(), k->Visible(), k->ImeName(),
                                                   k->Alignment()});
        }

    OdczytUstawienListyPoczatek();

    // A stored range that ended in the past, or starts in the future, starts today.
    if (pPanelFiltry->Visible()
        && std::abs(PobierzZmienna(QStringLiteral("sprawdz_date"), QStringLiteral("ALL")).toInt()) == 1
        && zakres_dat->Visible() && zakres_dat->ItemIndex() <= 0 && okres_od->Visible()
        && okres_do->Visible()) {
        // Whole days are compared. With today as 46000, a start of 46010 and an end of 45990 both
        // become 46000, while an end of 0 means no end and stays. The controlling variable counts
        // as on for both 1 and -1.
        const double dzis = std::floor(Date().Val);
        if (okres_od->Date().Val > dzis)
            okres_od->SetDate(dzis);
        const double koniec = std::floor(okres_do->Date().Val);
        if (koniec > 0 && koniec < dzis)
            okres_do->SetDate(dzis);
    }

    // Puts the chosen date column into the query before the first open, but only when the query
    // takes a range start parameter.
    if (pPanelFiltry->Visible() && ktora_data->Visible()
        && CzyJestParametr(Lista->Parameters(), QStringLiteral("okres_od")))
        ZamienKolumneDaty(KolumnaDaty);

    WybranaKolumnaDaty = KolumnaDaty;
    ZapamietajKolumny();
    UstawOpisyMenu();

    bOkres_zastosuj->SetVisible(okres_od->Visible() || okres_do->Visible());
    bSzukany_tekst->SetVisible(szukany_tekst->Visible());
    bWyszWgFrazyZastosuj->SetVisible(szukany_tekst->Visible());

    // Remembers button visibility by name, once. The filter-clearing button is set first so that
    // the snapshot includes its final state.
    if (!osadzony && WidocznoscPrzyciskow.empty()) {
        usunfiltry->SetVisible(FiltryKolumn);
        for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
            TToolButton *b = ToolBar->Buttons(i);
            WidocznoscPrzyciskow[b->Name()] = b->Visible();
        }
    }

    // The enclosing form's close event, hooked once per frame.
    if (!m_zamykanieZainstalowane) {
        // The old handler has to be saved before it is overwritten, and the hook gets its own
        // copy. The installed flag is set only when a form was found.
        if (TForm *f = FormaRamki()) {
            m_zamykanieZainstalowane = true;
            m_formaZamykania = f;
            PoprzedniOnClose = f->OnClose;
            f->OnClose = HakZamykania { m_zywy, this, PoprzedniOnClose };
        }
    }

    OtworzListe();
    UtworzFiltryKolumn();
    ListaGrid->Invalidate();

    // In object mode the frame does not open its dataset, so refreshing disappears from both the
    // tool bar and the menu.
    if (TrybObiektowy) {
        odswiez->SetVisible(false);
        dostosuj_popup->Items()->Remove(Odwiez1);
    }
    // The last step, empty here, where a derived frame can act on a list that is set up and has
    // been asked to open.
    PoInicjalizacji();
}

// The pop-up menu offers and shortcuts only what the tool bar shows.
void Tramka_lista_vtree::DopasujMenuDoPrzyciskow()
{
    pnowy->SetVisible(nowy->Visible());
    pedycja->SetVisible(edycja->Visible());
    pusun->SetVisible(usun->Visible());
    pzapisz->SetVisible(zapisz->Visible());
    ppodglad->SetVisible(podglad->Visible());
    pwidoczne->SetVisible(widoczne->Visible());
    pCofnijZmiane->SetVisible(false);

    // The insert shortcut is written either way, so a hidden button also takes it off the menu
    // item.
    pnowy->SetShortCut(nowy->Visible() ? 45 : 0);
    if (usun->Visible())
        pusun->SetShortCut(46);
    if (zapisz->Visible())
        pzapisz->SetShortCut(16467);
    if (podglad->Visible())
        ppodglad->SetShortCut(16464);
    // The item was hidden a few lines above, so this drops the Ctrl+Z given when the menu was
    // built.
    if (!pCofnijZmiane->Visible())
        pCofnijZmiane->SetShortCut(0);
}

// Passing false leaves the dataset open and only resets the cursor and Anulowanie. The form's
// earlier handler then runs with the same Action, so it can still change it.
void Tramka_lista_vtree::ZamykanieFormy(TObject *Sender, TCloseAction &Action)
{
    AnulujLadowanie(false);
    if (PoprzedniOnClose)
        PoprzedniOnClose(Sender, Action);
}

// With editing in tabs the frame moves from its sheet straight onto the form. Forms whose name
// contains gps_edycja_form, and lista_kom_frame1 on gps_lista_form, are left in place. The form is
// looked up before the parent changes.
void Tramka_lista_vtree::PrzeniesZZakladki()
{
    if (!qobject_cast<TTabSheet *>(Parent()) || !EdycjaWZakladkach)
        return;
    TForm *f = FormaRamki();
    if (!f || f->Name().contains(QLatin1String("gps_edycja_form")))
        return;
    if (f->Name() == QLatin1String("gps_lista_form") && Name() == QLatin1String("lista_kom_frame1"))
        return;
    SetParent(f);
}

// Replaces the fixed Polish captions from budujMenuPodreczne with resource texts and adds the
// hints.
void Tramka_lista_vtree::UstawOpisyMenu()
{
    const auto t = [](const char *klucz) {
        return PobierzTekstZasobu(QString::fromLatin1(klucz));
    };
    pnowy->SetCaption(t("Resstrings_IDS_Cfgmod__ust_schemat_unit__Dodajnowy1"));
    pedycja->SetCaption(t("Resstrings_IDS_Edytuj"));
    pCofnijZmiane->SetCaption(t("Resstrings_IDS_cofnij_zmiany"));
    pusun->SetCaption(t("Resstrings_IDS_Szablon_usun"));
    pKopiowanie->SetCaption(t("Resstrings_IDS_miasto__ramka_lista_fr__pKopiowanie"));
    Odwiez1->SetCaption(t("Resstrings_IDS_remindcall__lista_unit__odswiez"));
    pZaznaczAll->SetCaption(t("Resstrings_IDS_miasto__ramka_lista_fr__pZaznaczAll"));
    pOdznaczAll->SetCaption(t("Resstrings_IDS_miasto__ramka_lista_fr__pOdznaczAll"));
    pzapisz->SetCaption(t("Resstrings_IDS_ZapiszDoPliku"));
    ppodglad->SetCaption(t("Resstrings_IDS_PodgladWydruku"));
    pwidoczne->SetCaption(t("Resstrings_IDS_DostosujWidoczKol"));
    Kopiujdoschowka->SetCaption(t("Resstrings_IDS_KopiujDoSchowka"));
    ToolBar->SetCaption(t("Resstrings_IDS_firma__ramka_lista_fr__ToolBar"));
    bZapiszFiltryListy->SetHint(t("Resstrings_IDS_Zapisz_filtr_dat"));
    bOkres_zastosuj->SetHint(t("Resstrings_IDS_firma__ramka_filtr_unit__zastosuj"));
    bWyszWgFrazyZastosuj->SetHint(t("Resstrings_IDS_firma__ramka_filtr_unit__zastosuj"));
    usunfiltry->SetHint(t("Resstrings_IDS_wyl_filtry_kol"));
    bSzukany_tekst->SetHint(t("Resstrings_IDS_miasto__ramka_lista_fr__filtr"));
    dostosuj_szerokosc->SetHint(t("Resstrings_IDS_Dostosuj_szerokosz_kolumn"));
    edycja->SetHint(t("Resstrings_IDS_Edycja"));
    nowy->SetHint(t("Resstrings_IDS_firma__ramka_lista_fr__nowy"));
    odswiez->SetHint(t("Resstrings_IDS_firma__ramka_lista_fr__odswierz"));
    usun->SetHint(t("Resstrings_IDS_firma__ramka_lista_fr__usun"));
    widoczne->SetHint(t("Resstrings_IDS_firma__ramka_lista_fr__widoczne"));
    zapisz->SetHint(t("Resstrings_IDS_firma__ramka_lista_fr__zapisz"));
    ktora_data->SetHint(t("Resstrings_IDS_miasto__ramka_lista_fr__ktora_data"));
    nkopiowanie->SetHint(t("Resstrings_IDS_miasto__ramka_lista_fr__nkopiowanie"));
    reset->SetHint(t("Resstrings_IDS_miasto__ramka_lista_fr__reset"));
    szukany_tekst->SetHint(t("Resstrings_IDS_miasto__ramka_lista_fr__szukany_tekstl"));
    okres_od->SetHint(t("Resstrings_IDS_Quintor__drukuj_wykroczenia_all_unit__Label2"));
    okres_do->SetHint(t("Resstrings_IDS_Quintor__edycja_zatrud_unit__Label2"));
    zakres_dat->SetHint(t("Resstrings_IDS_Quintor__jakie_pliki_unit__GroupBox2"));
    podglad->SetHint(t("Resstrings_IDS_Quintor__podglad_unit__podglad_form"));
    tbImportZPliku->SetHint(t("Resstrings_IDS_Import_z_pliku"));
    tbExportDoPliku->SetHint(t("Resstrings_IDS_StartKM__wersje_dll_unit__mxFlatButton1"));
}

// ---------------------------------------------------------------------------------------------
// Closing

void Tramka_lista_vtree::MozeZamknac(bool &CanClose)
{
    // A running load refuses the close. CanClose is only ever set to false in this method, so a
    // refusal already made by the caller stands.
    if (Zajety) {
        CanClose = false;
        return;
    }
    if (EdycjaWZakladkach) {
        if (TForm *f = FormaRamki()) {
            std::vector<TForm *> okna;
            ZnajdzPodrzedneFormularze(f, okna);
            // Subordinate windows are asked in turn. The first to refuse is brought up and ends
            // the questioning, leaving the later ones unasked.
            for (TForm *okno : okna) {
                if (!okno->CloseQuery()) {
                    CanClose = false;
                    okno->Show();
                    return;
                }
            }
        }
    }
    if (auto *zakladka = qobject_cast<TTabSheet *>(Parent())) {
        TPageControl *strony = zakladka->PageControl();
        for (int i = 0; strony && i < strony->PageCount(); ++i) {
            TTabSheet *strona = strony->Pages(i);
            // A page takes part only if its first component is a form; empty pages and other
            // contents are skipped.
            if (strona->ComponentCount() == 0)
                continue;
            auto *forma = qobject_cast<TForm *>(strona->Components(0));
            if (!forma)
                continue;
            // The page is brought forward before its form is asked, so the user sees which form is
            // putting the question.
            strony->SetActivePage(strona);
            if (!forma->CloseQuery()) {
                CanClose = false;
                return;
            }
        }
    }
}

// Closing fires ListaAfterClose, which restores the query text with markers, so the next open can
// insert new dates. In object mode the dataset is left alone.
void Tramka_lista_vtree::AnulujLadowanie(bool zamknij)
{
    if (TrybObiektowy)
        return;
    if (zamknij)
        Lista->Close();
    Screen->SetCursor(crDefault);
    Anulowanie = false;
}

// Copying needs both adding and editing to be enabled at the moment of the call. With widoczne
// true but edycja disabled, the button and the menu item show greyed out.
void Tramka_lista_vtree::UstawKopiowanie(bool widoczne)
{
    KopiowanieWidoczne = widoczne;
    nkopiowanie->SetVisible(widoczne);
    pKopiowanie->SetVisible(widoczne);
    nkopiowanie->SetEnabled(widoczne && nowy->Enabled() && edycja->Enabled());
    pKopiowanie->SetEnabled(nkopiowanie->Enabled());
}

void Tramka_lista_vtree::ZamknijOknaFiltrow()
{
    for (TComboFiltr *f : Filtry->Filters())
        if (f && f->CzyPokazany()) {
            // The ticked values are stored before the window is hidden; null entries in the
            // collector are skipped.
            f->ZapamietajZaznaczenie();
            f->Pokaz(false);
        }
}

int Tramka_lista_vtree::UstawRekord(int id, const QString &pole)
{
    return UstawRekordWgId(Lista, id, pole);
}

int Tramka_lista_vtree::UstawRekordWgGuid(int id, const TGUID &guid, const QString &pole)
{
    return UstawRekordWgIdLubGuid(Lista, id, guid, pole);
}

// Starts at the parent and climbs to the nearest enclosing form. The result is null while the
// frame is not placed on one, so callers must test it.
TForm *Tramka_lista_vtree::FormaRamki() const
{
    for (TWinControl *r = Parent(); r; r = r->Parent())
        if (auto *f = qobject_cast<TForm *>(r))
            return f;
    return nullptr;
}

// Returns 0 when the library is loaded now or was before, and 1 when loading fails. After a
// failure FunkcjaGetIdu is not set here and the frame goes on without it.
int Tramka_lista_vtree::ZaladujBibliotekiHosta()
{
    if (UchwytHubstate)
        return 0;
    HMODULE hub = LoadLibrary(ExtractFilePath(Application->ExeName()) + QStringLiteral("Hubstate.dll"));
    if (!hub)
        return 1;
    UchwytHubstate = hub;
    UchwytDatalib = PobierzUchwytDLL(ExtractFilePath(Application->ExeName())
                                     + QStringLiteral("datalib.dll"));
    FunkcjaGetIdu = contract::Resolve(hub, contract::hubstate::GetIdu);
    return 0;
}

// Answers 0 when the host function could not be resolved, so 0 has to be read as no known user.
int Tramka_lista_vtree::IdUzytkownika() const
{
    return FunkcjaGetIdu ? FunkcjaGetIdu() : 0;
}

// ---------------------------------------------------------------------------------------------
// Configuration by derived frames

void Tramka_lista_vtree::DodajKolumneCheckBox(const QString &pole, bool pustyDlaNull)
{
    KolumnyCheckBox.Add(pole);
    // The flag belongs to the whole frame: one column asking for it switches it on, and a later
    // call with false does not switch it off.
    if (pustyDlaNull)
        PustyDlaNull = true;
}

void Tramka_lista_vtree::DodajKolumneBezFiltra(const QString &pole)
{
    KolumnyBezFiltru.Add(pole);
}

void Tramka_lista_vtree::DodajSortowanieZastepcze(const QString &kolumna, const QString &sortowanie)
{
    // Column and replacement sort are kept in one string split by a semicolon, so "nazwa" with
    // "nazwa, id" is stored as "nazwa;nazwa, id".
    SortowaniaZastepcze.Add(kolumna + QLatin1Char(';') + sortowanie);
}


// ---------------------------------------------------------------------------------------------
// IRamka

bool Tramka_lista_vtree::CzyWierszPrzechodzi(TDataSet *)
{
    // By default no row is held back; a derived frame can override this to filter rows itself.
    return true;
}

// Repaints the status bar alone and leaves the grid's rows as they are.
void Tramka_lista_vtree::OdswiezSiatke()
{
    StatusBar->Invalidate();
}

TWinControl *Tramka_lista_vtree::Kontrolka()
{
    return this;
}

TDBGridColumns *Tramka_lista_vtree::Kolumny()
{
    return ListaGrid->Columns();
}

QString Tramka_lista_vtree::Nazwa()
{
    return Name();
}

TFilterCollector *Tramka_lista_vtree::Get_FilterCollector()
{
    return Filtry.get();
}

bool Tramka_lista_vtree::CzyKolumnaPominieta(int)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Opening the list

void Tramka_lista_vtree::OtworzListe()
{
    if (TrybObiektowy || !Lista->Connection())
        return;
    // A successful open clears Zajety in ListaFetchComplete, so only the failed case is handled
    // here.
    const int wynik = OtworzDataSet(Lista, false);
    if (!Lista->Active())
        Zajety = false; // a failed open must not keep the list from refreshing and closing
    // Only a result of -3 with the filter strip visible leads to a second try with a shorter
    // range; other results end here.
    if (wynik != -3 || !pPanelFiltry->Visible())
        return;
    if (!ramka::shortenTimedOutRange(okres_od, okres_do))
        return;
    // The open may have been repaired with the long range meanwhile: the short one is asked for.
    if (Lista->Active())
        AnulujLadowanie(true);
    // Opening again runs ListaBeforeOpen once more, which writes the shortened dates into the
    // restored query text.
    OtworzDataSet(Lista, false);
    if (!Lista->Active())
        Zajety = false;
}

void Tramka_lista_vtree::ListaBeforeOpen(TDataSet *)
{
    // Open filter windows belong to the old rows: their ticks are stored and the windows hidden
    // before new rows arrive.
    for (TComboFiltr *f : Filtry->Filters()) {
        if (!f)
            continue;
        f->ZapamietajZaznaczenie();
        f->Pokaz(false);
        f->UstawStan(f->Aktywny() ? 3 : 1);
    }
    // Stays false until ListaAfterOpen, which lets odswiezClick recognise a load that did not
    // complete.
    Zaladowano = false;

    // The date kinds: the list's datetime columns that the grid shows. The columns are known
    // once the list has been open; the first open fills them when it completes.
    if (ktora_data->Items()->Count() == 0 && ktora_data->Visible() && !m_polaListy.empty())
        uzupelnijRodzajeDat();

    if (Lista->CommandType() == cmdText) {
        // An open that failed left its literal dates in the text (no close put the markers
        // back): the text with markers is the one to start from, or the range is lost for good.
        if (!m_tekstZDatami.isEmpty() && Lista->CommandText() == m_tekstZDatami)
            Lista->SetCommandText(TekstZapytania);
        // This copy, with its markers, is what ListaAfterClose puts back. The text with literal
        // dates serves a single open.
        TekstZapytania = Lista->CommandText();
        m_tekstZDatami.clear();
        // A template replaces the text for this open only; after the close the text saved above
        // returns.
        if (!SzablonZapytania.isEmpty())
            Lista->SetCommandText(SzablonZapytania);
        if (pPanelFiltry->Visible()) {
            // Runs before the markers are filled, because podstawZnacznikiDat reads the end moment
            // from the picker.
            if (okres_do->Visible())
                ustawKoniecOkresu();
            // PolaDat runs parallel to the combo's entries, so the index is checked against both
            // ends. The column is swapped while the markers are still in the text.
            if (ktora_data->Visible() && CzyJestParametr(Lista->Parameters(), QStringLiteral("okres_od"))
                && ktora_data->ItemIndex() >= 0 && ktora_data->ItemIndex() < PolaDat.Count())
                ZamienKolumneDaty(PolaDat[ktora_data->ItemIndex()]);
            podstawZnacznikiDat();
        }
    }
    // ListaAfterOpen or AnulujLadowanie puts the default cursor back.
    Screen->SetCursor(crHourGlass);
}

// Both callers come here only while the combo is empty, so a kind the user has picked is not
// overwritten by a reload.
void Tramka_lista_vtree::uzupelnijRodzajeDat()
{
    ramka::fillDateKinds(
        ktora_data, PolaDat, m_polaListy, ListaGrid->Columns(), KolumnaDaty, pPanelFiltry);
}

void Tramka_lista_vtree::ustawKoniecOkresu()
{
    // Date() never has a time of day: the end moment the user gave is the date-time.
    const double koniec = okres_do->DateTime().Val;
    // Only a whole-day end is moved to its end moment. A value of 46000.0 is midnight and gets
    // changed, 46000.5 is noon given by the user and stays, and 0 means no end. A month picker is
    // left for podstawZnacznikiDat to handle.
    if (okres_do->Kind() != dkMonth && std::floor(koniec) >= 1 && koniec == std::floor(koniec))
        okres_do->SetDateTime(ramka::rangeEndMoment(koniec, false));
}

void Tramka_lista_vtree::podstawZnacznikiDat()
{
    // The start is taken as a whole day, but the end as date and time, so an hour set by the user
    // reaches the query.
    ramka::applyDateMarkers(Lista, okres_od->Date(),
                            ramka::rangeEndMoment(okres_do->DateTime(), okres_do->Kind() == dkMonth));
    // Remembered so that the next ListaBeforeOpen can tell a text still holding literal dates from
    // one set afresh.
    m_tekstZDatami = Lista->CommandText();
}

void Tramka_lista_vtree::ListaAfterClose(TDataSet *)
{
    // Nothing is saved until an open with a text query has run; writing the empty string would
    // wipe the dataset's command.
    if (!TekstZapytania.isEmpty())
        Lista->SetCommandText(TekstZapytania);
    m_tekstZDatami.clear();
}

void Tramka_lista_vtree::ListaAfterOpen(TDataSet *)
{
    // Kept beyond the close, because ListaBeforeOpen needs the field names and types when the
    // dataset is not open.
    m_polaListy.clear();
    for (int i = 0; i < Lista->FieldCount(); ++i) {
        TField *pole = Lista->Fields()->Fields(i);
        // Calculated and lookup fields are left out, since they do not exist in the query that the
        // date range is applied to.
        if (pole->FieldKind() == fkData)
            m_polaListy.emplace_back(pole->FieldName(), pole->DataType());
    }
    if (ktora_data->Items()->Count() == 0 && ktora_data->Visible())
        uzupelnijRodzajeDat();

    for (int i = 0; i < Lista->FieldCount(); ++i) {
        TField *pole = Lista->Fields()->Fields(i);
        if (auto *data = qobject_cast<TDateTimeField *>(pole)) {
            // The short date format goes only to date-time fields without a format, so one set by
            // a derived frame is preserved.
            if (pole->DataType() == ftDateTime && data->DisplayFormat().isEmpty())
                data->SetDisplayFormat(FormatDaty);
            continue;
        }
        auto *liczba = qobject_cast<TNumericField *>(pole);
        if (!liczba)
            continue;
        // Field names and decimal places are matched by position. With three fields and two
        // entries the third gets an empty string. Names are compared with case, and a repeated
        // name takes its last entry.
        for (int j = 0; j < PolaLiczbowe.Count(); ++j) {
            if (AnsiCompareStr(PolaLiczbowe[j], pole->FieldName()) != 0)
                continue;
            liczba->SetDisplayFormat(ramka::numberDisplayFormat(
                j < MiejscaDziesietne.Count() ? MiejscaDziesietne[j] : QString()));
        }
        // Comes after the decimal places and overrides them for amount fields: 5 shows as 5.00 and
        // 1234.5 as 1234.50.
        if (PolaKwotowe.IndexOf(pole->FieldName()) >= 0)
            liczba->SetDisplayFormat(QStringLiteral("#0.00"));
    }
    // The kind chosen before the user picks one shows as its column does.
    if (ktora_data->ItemIndex() >= 0 && ktora_data->ItemIndex() < PolaDat.Count())
        ramka::showKindInPickers(Lista, PolaDat[ktora_data->ItemIndex()], okres_od, okres_do);
    Zaladowano = true;

    if (pPanelFiltry->Visible()) {
        // Once the menu exists, the searched columns follow its choice.
        KolumnyWyszukiwania.Clear();
        // The argument is false on the first open, when the menu is still empty, and true
        // afterwards. The menu is then built once, so the user's choice in it survives reloads.
        UzupelnijKolumnyWyszukiwania(pmWyszWgFrazy->Items()->Count() > 0);
        if (pmWyszWgFrazy->Items()->Count() == 0) {
            ramka::addAllColumnsPhraseItem(pmWyszWgFrazy);
            UtworzMenuWyszukiwania();
        }
    }

    // The filters are applied before the grid counts its rows, so the nodes are built from the
    // filtered set.
    Filtry->Filtruj();
    // Dropping to zero nodes discards those of the previous load before RefreshRows builds new
    // ones.
    ListaGrid->SetRootNodeCount(0);
    ListaGrid->RefreshRows();

    try {
        WlaczOdtwarzanieSesji();
    } catch (...) {
        // The reopening of edit windows is a convenience; the list opens without it.
    }
    // Called directly as the closing step. It clears Zajety, and without that refreshing and
    // closing would stay blocked.
    ListaFetchComplete(Lista);
    Screen->SetCursor(crDefault);
}

void Tramka_lista_vtree::ListaFetchComplete(TDataSet *)
{
    KonczenieLadowania = true;
    Zaladowano = true;
    // A recalculation put off during the load is done now; the flag is lowered first so that the
    // request is served once.
    if (PodsumowanieDoPrzeliczenia) {
        PodsumowanieDoPrzeliczenia = false;
        PrzeliczPodsumowanie();
    }
    if (CzyPodsumowanie())
        PrzeliczPodsumowanie();
    // Needs Zaladowano already true, because saving, resetting and width fitting are enabled by
    // it. Zajety is released only afterwards.
    UstawPrzyciski();
    Zajety = false;
    KonczenieLadowania = false;
}


void Tramka_lista_vtree::odswiezClick(TObject *)
{
    // A date still being typed is not used. Focus moves away from the picker to end the editing,
    // and this click does no refresh.
    if ((okres_od->Editing() && okres_od->HasPendingText())
        || (okres_do->Editing() && okres_do->HasPendingText())) {
        if (Showing() && CzyMoznaUstawicFokus(pPanelGlowny, false))
            pPanelGlowny->SetFocus();
        return;
    }
    if ((!TrybObiektowy && !Lista->Connection()) || Zajety)
        return;
    // Raised before the reload, so a second click arriving meanwhile is turned away by the check
    // above.
    Zajety = true;
    SetCursor(crHourGlass);
    try {
        if (Lista->Active())
            OdswiezZachowujacPozycje();
        else
            OtworzListe();
        // Skipped when the reload throws, which leaves the apply button available for another try.
        bOkres_zastosuj->SetEnabled(false);
    } catch (...) {
        // The exception is logged and goes no further, so the clean-up below still runs.
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::odswiezClick"), 2860,
                       QStringLiteral("CATCH"));
    }
    // A refresh that did not complete its load leaves the list usable.
    if (!Lista->Active() || !Zaladowano)
        Zajety = false;
    SetCursor(crDefault);
}

void Tramka_lista_vtree::OdswiezZachowujacPozycje()
{
    // Everything is noted before the close, as the nodes do not survive it. The top row is kept as
    // an index and the selection as id and guid pairs, not as node pointers.
    PVirtualNode gora = ListaGrid->TopNode();
    const int t = gora ? int(gora->Index) : -1;
    const std::vector<TVDXIdGuid> zaznaczone = ListaGrid->Get_Selected();
    const TColumnIndex kolumna = ListaGrid->FocusedColumn();

    AnulujLadowanie(true);
    OtworzListe();

    ListaGrid->Set_Selected(zaznaczone);
    ListaGrid->SetFocusedColumn(kolumna);
    if (t >= 0) {
        PVirtualNode w = ListaGrid->GetFirst();
        // Steps from the first row to the old top index. For t = 3 it moves three times to index
        // 3; if only two rows remain it stops at index 1, the last one.
        for (int i = 0; w && i < t; ++i) {
            PVirtualNode nastepny = ListaGrid->GetNext(w);
            if (!nastepny)
                break;
            w = nastepny;
        }
        if (w)
            ListaGrid->SetTopNode(w);
    }
    OdswiezSiatke();
}

// ---------------------------------------------------------------------------------------------
// Button state

void Tramka_lista_vtree::UstawPrzyciski()
{
    nowy->SetEnabled(true);
    // With ZarzadzajPrzyciskami off, this block is skipped and the states of its buttons are left
    // to the derived frame.
    if (ZarzadzajPrzyciskami) {
        const bool wiersze = !Lista->IsEmpty() && ListaGrid->Enabled();
        edycja->SetEnabled(wiersze && !EdycjaWylaczona);
        usun->SetEnabled(wiersze);
        zapisz->SetEnabled(wiersze && Zaladowano);
        podglad->SetEnabled(wiersze);
        reset->SetEnabled(Zaladowano);
        dostosuj_szerokosc->SetEnabled(Zaladowano);
        // Follows the row-based states so that it can override them: with rows present and access
        // 0, editing stays on while adding and deleting go off. A negative value is not treated as
        // read-only.
        if (Uprawnienia == 0) {
            nowy->SetEnabled(false);
            usun->SetEnabled(false);
        }
        tbImportZPliku->SetEnabled(Uprawnienia != 0 && Zaladowano && Lista->Active());
        tbExportDoPliku->SetEnabled(Zaladowano && Lista->Active());

        if (!TrybOsadzony) {
            TWinControl *rodzic = Parent();
            static const QStringList kListyHosta{
                    QStringLiteral("Tlista_tacho_form"), QStringLiteral("Tlista_tachografy_form"),
                    QStringLiteral("Tlista_terminy_form"), QStringLiteral("Tlista_firm_form")};
            // The delete permission is asked for when the frame has no parent, sits on a tab sheet
            // or lies directly in one of the listed forms. The answer can only take the button
            // away, never enable it.
            const bool pytaj = !rodzic || rodzic->ClassName() == QLatin1String("TTabSheet")
                    || kListyHosta.contains(rodzic->ClassName());
            if (pytaj && !PobierzZmienna(QStringLiteral("upr_usun_rekord"), QStringLiteral("ALL")).toBool())
                usun->SetEnabled(false);
        }

        // The menu is matched once the button states above are settled.
        ramka::menuFollowsButtons(*this, wiersze);
    }

    // Selection items make sense only when the selection column is still the first check-box
    // column and the grid allows several rows.
    const bool zaznaczanie = KolumnyCheckBox.Count() > 0
            && KolumnyCheckBox[0] == kKolumnaZaznaczenia && ListaGrid->MultiSelect();
    pZaznaczAll->SetVisible(zaznaczanie);
    pOdznaczAll->SetVisible(zaznaczanie);
    NZaznaczKreska->SetVisible(zaznaczanie);

    // Placed after the ordinary rules so that a disabled grid has the last word over them.
    if (!ListaGrid->Enabled())
        ramka::disableButtonsOfDisabledGrid(this);

    UsunSkrotyNieaktywnych();
    ChronWierszeSystemowe();
    DopasujSzerokosciRaz();
}

// Called from UstawPrzyciski after the menu states are set, because it reads the items' visibility
// and enabled state.
void Tramka_lista_vtree::UsunSkrotyNieaktywnych()
{
    if (!pzapisz->Visible() || !pzapisz->Enabled())
        pzapisz->SetShortCut(0);
    if (!ppodglad->Visible() || !ppodglad->Enabled())
        ppodglad->SetShortCut(0);
}

// ---------------------------------------------------------------------------------------------
// Default virtual steps

QString Tramka_lista_vtree::WartoscEksportu(const QString &, const QString &wartosc)
{
    return wartosc;
}

void Tramka_lista_vtree::ZapiszUstawieniaDodatkowe(TCustomADODataSet *) {}
void Tramka_lista_vtree::OdczytajUstawieniaDodatkowe(TDataSet *) {}

QString Tramka_lista_vtree::WarunekFrazyDodatkowy(const QString &)
{
    return QString();
}

void Tramka_lista_vtree::PodwojneKlikniecie()
{
    // The edit button is passed as sender, so a double click looks the same to the handler as a
    // click on that button.
    edycjaClick(edycja);
}

bool Tramka_lista_vtree::KlawiszListy(uint16_t &, TShiftState)
{
    return false;
}

bool Tramka_lista_vtree::CzySzybkaEdycja()
{
    return false;
}

QString Tramka_lista_vtree::TytulDodatkowyWydruku()
{
    return QString();
}

bool Tramka_lista_vtree::UstawNaglowkiKolumn()
{
    return false;
}

QString Tramka_lista_vtree::PytanieUsunZaznaczone()
{
    return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Czy_usunac_zaznaczone_pozycje"));
}

void Tramka_lista_vtree::CofnijZmianyBezPostepu() {}
void Tramka_lista_vtree::CofnijZmiany() {}

QString Tramka_lista_vtree::TekstPodsumowania(const QString &tekst, const QString &)
{
    return tekst;
}

void Tramka_lista_vtree::PoInicjalizacji() {}

bool Tramka_lista_vtree::CzyMoznaUsunac(int)
{
    return true;
}

bool Tramka_lista_vtree::PoUsunieciuRekordu(int)
{
    return true;
}

void Tramka_lista_vtree::PoUsunieciuZaznaczonych() {}

// Header defaults (the other tools have units of their own).

void Tramka_lista_vtree::SortowanieDomyslne()
{
    if (!SortujDomyslnie)
        return;
    TDBGridColumns *kolumny = ListaGrid->Columns();
    TColumn *kolumna = nullptr;
    // The loop stops at the first match, so with a repeated field name the leftmost column wins.
    for (int i = 0; i < kolumny->Count() && !kolumna; ++i) {
        TColumn *k = kolumny->Items(i);
        // Without a configured field the first visible column is taken. A configured field is
        // matched by name even if its column is hidden.
        if (DomyslneSortowanie.isEmpty() ? k->Visible() : k->FieldName() == DomyslneSortowanie)
            kolumna = k;
    }
    // With no matching column the header, the focus and the filter collector all stay as they
    // were.
    if (!kolumna)
        return;
    ListaGrid->Header()->SetSortDirection(sdAscending);
    ListaGrid->Header()->SetSortColumn(kolumna->Index());
    ListaGrid->SetFocusedColumn(kolumna->Index());
    // The header only displays the direction; the sort itself is handed to the filter collector,
    // so both have to name the same column.
    Filtry->SetSortText(KlauzulaSortowania(kolumna->FieldName()));
    Filtry->SetSortColumn(kolumna->FieldName());
}

// Looks at the first selected row only. With nothing selected, or a node without data, the caller
// gets a default SCheck.
SCheck Tramka_lista_vtree::ZaznaczonyWiersz()
{
    SCheck wiersz;
    if (PVirtualNode w = ListaGrid->GetFirstSelected())
        if (TVDXNodeData *d = ListaGrid->GetNodeData(w)) {
            wiersz.id = d->id;
            wiersz.guid = d->guid;
        }
    return wiersz;
}

// ---------------------------------------------------------------------------------------------

namespace ramka {

QString KodModulu()
{
    QString kod;
    // The host may not have supplied this function; the code is then an empty string, which
    // callers have to expect.
    if (_GetDllCode)
        _GetDllCode(&kod);
    return kod;
}

} // namespace ramka
