// The list frame of every module: the rows of one dataset in the virtual DB grid, with its tool
// bar, filter strip, pop-up menu and status bar. A template: it owns the controls, the state and
// the order of steps, and calls virtual steps that derived frames fill.
#pragma once

#include "ramka/frame_parts.h"
#include "ramka/kolorhintwindow.h"
#include "ramka/list_colours.h"
#include "ramka/list_export.h"
#include "ramka/list_print_run.h"
#include "ramka/print_column_chooser.h"
#include "ramka/progress_thread.h"
#include "ramka/ramka_types.h"
#include "ramka/text_widths.h"

#include "platform/rtl/classes.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/vdxdbgrid.h"

#include <QPointer>
#include <QSet>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TADOConnection;
class TADOQuery;
class TADOStoredProc;
class TCustomADODataSet;
class TDataSource;
class TVDXComboBox;
class TMenuItem;
class TOpenDialog;
class TPageControl;
class TPanel;
class TPopupMenu;
class TSaveDialog;
class TShape;
class TRichEdit;
class TStatusBar;
class TStatusPanel;
class TTabSheet;
class TTimer;
class TToolBar;
class TToolButton;
class TVDXDateTimePickerEdit;
class TVDXEdit;
class Tpustak_child_form;
class FlagsImages;
class TKolorHintWindow;
class THeaderControl;
namespace ramka {
struct LinkedFiles;
}

// What the cell-painting steps get: the canvas, the node, the header column, the cell and its
// one-line text.
struct SRysowanieKomorki
{
    TCanvas *canvas;
    PVirtualNode wezel;
    TColumnIndex kolumna;
    TRect rect;
    QString tekst;
};

class Tramka_lista_vtree : public TFrame, public IRamka, public ramka::ListFrameParts
{
    Q_OBJECT
public:
    explicit Tramka_lista_vtree(TComponent *Owner);
    ~Tramka_lista_vtree() override;
    void BeforeDestruction() override;

    // Designed controls of its own; those both list frames hold are ramka::ListFrameParts.
    TVDXVirtualDBGrid *ListaGrid;
    TMenuItem *pCofnijZmiane;

    // Set-up, once after construction; again on an open list it only reopens the list.
    void Inicjalizuj(const QString &nazwaDll, bool osadzony, int uprawnienia, const QString &tytul,
                     const QString &nazwaWlasciciela, bool obiektowy);
    void MozeZamknac(bool &CanClose);
    int UstawRekord(int id, const QString &pole);

    // IRamka.
    bool CzyWierszPrzechodzi(TDataSet *zbior) override;
    void OdswiezSiatke() override;
    TWinControl *Kontrolka() override;
    TDBGridColumns *Kolumny() override;
    QString Nazwa() override;
    TFilterCollector *Get_FilterCollector() override;
    bool CzyKolumnaPominieta(int kolumna) override;
    void DopasujSzerokosciRaz() override;

    // Opening, refresh, button state.
    void odswiezClick(TObject *Sender);

    // Layout storage.
    void OdczytUstawienListyPoczatek();
    void resetClick(TObject *Sender);

    // Record actions.
    void nowyClick(TObject *Sender);
    void edycjaClick(TObject *Sender);
    void nkopiowanieClick(TObject *Sender);
    QString ZwrocTekstOpis(const QString &szablon, TDataSet *zbior);
    int ZnajdzZakladkeEdycji(int id, bool kopia);
    TForm *ZnajdzOknoEdycji(int id, bool kopia);
    void PobierzZaznaczone(std::vector<SCheck> *wynik);
    void pusunClick(TObject *Sender);
    void pZaznaczAllClick(TObject *Sender);

    // Date ranges.
    void zakres_datChange(TObject *Sender);
    void okres_odExit(TObject *Sender);
    void okres_doExit(TObject *Sender);
    void bZapiszFiltryListyClick(TObject *Sender);

    // Header interactions, hints and grid events.
    TKolorHintWindow *Get_hint_listaKHW();
    void UkryjHint();
    void PlanujHint(const QString &tekst, const TRect &obszar);
    void ListaGridHeaderDragged(TVTHeader *Sender, TColumnIndex Column, int OldPosition);
    void ListaGridHeaderMouseMove(TVTHeader *Sender, TShiftState Shift, int X, int Y);
    void ListaGridClick(TObject *Sender);
    void ListaGridGetHintKind(
        TBaseVirtualTree *Sender, PVirtualNode Node, TColumnIndex Column, TVTHintKind &Kind);

    // Summary row.
    void pPanelDoRozPodsumowaniaClick(TObject *Sender);
    void KopiujdoschowkaClick(TObject *Sender);

    // Deletion of the selected rows.
    void usunClick(TObject *Sender);

    // Column-value filters.
    void usunfiltryClick(TObject *Sender);

    // Phrase search.
    void bSzukany_tekstClick(TObject *Sender);

    // Export.
    void zapiszClick(TObject *Sender);
    bool ZapiszCSV(const QString &sciezka);

    // Printing.
    void podgladClick(TObject *Sender);

    // Print column chooser and column visibility.
    using sData = PrintColumn;
    // The print width of a chooser row in pixels: its caption and widest value, at most 800.
    int ZmierzSzerokoscWydruku(const sData &wiersz);

    // Painting, keys and sorting.
    void StatusBarDrawPanel(TStatusBar *StatusBar, TStatusPanel *Panel, const TRect &Rect);
    void ListaGridKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void ListaGridKeyPress(TObject *Sender, QChar &Key);
    void ListaGridKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void ListaGridHeaderClick(TVTHeader *Sender, const TVTHeaderHitInfo &HitInfo);
    void ListaGridNodeDblClick(TBaseVirtualTree *Sender, const THitInfo &HitInfo);
    // Sorts the loaded rows by a column as a click on its header title does.
    void SortujWgKolumny(TColumnIndex kolumna);
    // What a check cell shows: a text, or a glyph of the symbol font (symbol set).
    QString TekstPolaZaznaczenia(PVirtualNode wezel, TColumn *kolumna, bool &symbol);
    // Status panel 1: the row count, with the selected count in front when several are.
    QString TekstLicznika();

    // Frame state, named as the system names it.
    QString TytulListy;
    QString NazwaFormy;
    bool TrybObiektowy = false;
    bool EdycjaWZakladkach = true;
    bool Modalna = false;
    QString KolumnaDaty;
    TStringList PolaDat;
    QString SzablonOpisu;
    QString PodpowiedzFiltru;
    std::map<QString, bool> WidocznoscPrzyciskow;
    bool Zaladowano = false;
    bool Zajety = false;
    SKoloryListy KoloryListy;
    bool TrybTakNie = true;
    bool PustyDlaNull = false;
    bool KwadratyZaznaczenia = false;
    QString WpisanyTekst;
    bool PostepEksportu = false;
    QSet<int> ObcieteNaglowki;
    // Hints over cut cells and header titles.
    QString TekstHintu;
    bool HintWidoczny = false;
    // Deletion.
    bool SprawdzajPowiazania = true;
    QString NazwaTabeliPlikow;

protected:
    // The frame's own handlers, steps and state.

    // Designed controls of its own; those both list frames hold are ramka::ListFrameParts.
    TTimer *hint_delayT, *hint_timeoutT;

    // Set-up, once after construction; again on an open list it only reopens the list.
    void AnulujLadowanie(bool zamknij);
    void UstawKopiowanie(bool widoczne);
    void ZamknijOknaFiltrow();
    int UstawRekordWgGuid(int id, const TGUID &guid, const QString &pole);
    TForm *FormaRamki() const;
    int ZaladujBibliotekiHosta();

    // Configuration by a derived frame, before Inicjalizuj.
    void DodajKolumneCheckBox(const QString &pole, bool pustyDlaNull);
    void DodajKolumneBezFiltra(const QString &pole);
    void DodajSortowanieZastepcze(const QString &kolumna, const QString &sortowanie);

    // Opening, refresh, button state.
    void ListaBeforeOpen(TDataSet *DataSet);
    void ListaAfterOpen(TDataSet *DataSet);
    void ListaAfterClose(TDataSet *DataSet);
    void ListaFetchComplete(TDataSet *DataSet);
    void OdswiezZachowujacPozycje();
    void WlaczOdtwarzanieSesji();
    void UsunSkrotyNieaktywnych();

    // Layout storage.
    void ZapisUstawienListy(bool tylkoOkres);
    void ResetUstawienListy();
    void ZapamietajKolumny();
    void UsunZapamietaneKolumny();
    bool CzyZmienionoKolumny() const;
    void ZastosujUstawieniaKolumn(TDataSet *wiersze);
    void UstawKolumne(int index, const QString &pole, const QString &napis, int szerokosc,
                      int widoczna, int wyrownanie);
    int ZnajdzZapamietanaKolumne(const QString &pole) const;
    void UsunZapamietanaKolumne(int index);

    // Colours, fonts and widths.
    void UstawKoloryListy();
    void PobierzKoloryListy(SKoloryListy *kolory);
    void WczytajKoloryZPliku(SKoloryListy *kolory);
    QString KluczSzerokosci() const;
    bool CzyDopasowacSzerokosci();
    void ZapiszFlageSzerokosci();
    void ZamknijFiltryKolumn();
    void dostosuj_szerokoscClick(TObject *Sender);
    void FrameResize(TObject *Sender);
    void ToolBarResize(TObject *Sender);
    void tbImportZPlikuClick(TObject *Sender);
    void tbExportDoPlikuClick(TObject *Sender);

    // Record actions.
    bool pomocClick();
    void dostosuj_popupPopup(TObject *Sender);
    void ChronWierszeSystemowe();
    void pnowyClick(TObject *Sender);
    void pedycjaClick(TObject *Sender);
    void pzapiszClick(TObject *Sender);
    void ppodgladClick(TObject *Sender);
    void pwidoczneClick(TObject *Sender);
    void pKopiowanieClick(TObject *Sender);
    void pOdznaczAllClick(TObject *Sender);

    // Reopening edit windows.
    void Timer1Timer(TObject *Sender);

    // Date ranges.
    void UzupelnijZakresyDat(bool krotka);
    void ZamienKolumneDaty(const QString &nowaKolumna);
    void ktora_dataChange(TObject *Sender);
    void ktora_dataClick(TObject *Sender);
    void ktora_dataDropDown(TObject *Sender);
    void okres_odCloseUp(TObject *Sender);
    void okres_doCloseUp(TObject *Sender);
    void okres_odKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void okres_Change(TObject *Sender);

    // Header interactions, hints and grid events.
    void SortowanieDomyslne();
    SCheck ZaznaczonyWiersz();
    // side 0 none, 1 left, 2 right of the column; drawn on the header's canvas while it paints.
    void RysujZnacznikUpuszczenia(int strona, TColumnIndex kolumna, const TRect &komorka,
                                  TCanvas *plotno = nullptr);
    int OtwartyFiltr();
    void ListaGridHeaderDblClick(TVTHeader *Sender, const TVTHeaderHitInfo &HitInfo);
    void ListaGridHeaderDraggedOut(
        TVTHeader *Sender, TColumnIndex Column, const TPoint &DropPosition);
    void ListaGridFocusChanging(TBaseVirtualTree *Sender, PVirtualNode OldNode, PVirtualNode NewNode,
                                TColumnIndex OldColumn, TColumnIndex NewColumn, bool &Allowed);
    void ListaGridNodeClick(TBaseVirtualTree *Sender, const THitInfo &HitInfo);
    void ListaGridMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void ListaGridMouseLeave(TObject *Sender);
    void ListaGridExit(TObject *Sender);
    void ListaGridGetHintSize(TBaseVirtualTree *Sender, PVirtualNode Node, TColumnIndex Column,
                              TRect &R);
    void hint_delayTTimer(TObject *Sender);
    void hint_timeoutTTimer(TObject *Sender);

    // Summary row.
    // The first grid column of the field, among the visible ones unless wszystkie; -1 when none.
    int ZnajdzKolumne(const QString &pole, bool wszystkie);
    QString FormatujPodsumowanie(const QString &pole, int typ, double suma, const QString &poczatek);
    int SekcjaPodsumowania(const QString &pole);
    void DopasujSekcjePodsumowania(int kolumna);
    void UkryjSekcjeNiewidocznych();
    // Places the summary row and its toggle under the grid while a cell is painted.
    void UlozPodsumowanie(TColumnIndex kolumna, const TRect &komorka);

    // Deletion of the selected rows.
    void pcofnijClick(TObject *Sender);
    bool ZbierzPowiazanePliki(const std::vector<SCheck> &wiersze, ramka::LinkedFiles *pliki);
    void UsunPowiazanePliki(const ramka::LinkedFiles &pliki, const std::vector<int> &usuniete);
    // The work of the delete worker: the rows taken when the deletion started, deleted on the
    // worker's own connection.
    static void doSmth(Tramka_lista_vtree *ramka, Postep postep);

    // Column-value filters.
    void ComboFiltrMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ComboFiltrClick(TObject *Sender);
    void ComboFiltrExit(TObject *Sender);
    void ComboFiltrKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);

    // Phrase search.
    void UzupelnijKolumnyWyszukiwania(bool zMenu);
    void UtworzMenuWyszukiwania();
    void KolumnaWyszukiwaniaClick(TObject *Sender);
    void szukany_tekstChange(TObject *Sender);
    void szukany_tekstKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void szukany_tekstEnter(TObject *Sender);
    void bWyszWgFrazyZastosujClick(TObject *Sender);

    // Export.
    bool ZapiszHTML(const QString &sciezka);
    void ZapiszXMLWydruku(int liczbaPol, const QString &sciezka, bool wgWyboru);

    // Printing.
    void DrukujListe(bool podglad);
    // wstrzymajListe: called once the print writes the list's rows.
    void UruchomWydruk(
        bool podglad, int modalny, bool wgWyboru, const std::function<void()> &wstrzymajListe = {});
    static bool CzyMaRodzica(TControl *kontrolka, const QString &nazwa);

    // Print column chooser and column visibility.
    // 1 print the chooser's rows, 2 the visible columns, 3 nothing.
    int WybierzKolumnyWydruku();
    // The chooser's rows: the stored choice of this window and user (true) or the grid's columns.
    bool WczytajWierszeWydruku(TADOConnection *polaczenie, const QString &warunek);
    void ZapiszWierszeWydruku(TADOConnection *polaczenie, const QString &forma,
        const QString &uzytkownik, const QString &warunek);
    void widoczneClick(TObject *Sender);

    // Painting, keys and sorting.
    void ListaGridDrawTextNode(TBaseVirtualTree *Sender, TCanvas *TargetCanvas, PVirtualNode Node,
                               TColumnIndex Column, const QString &Text, const TRect &CellRect,
                               bool &DefaultDraw);
    void ListaGridHeaderDraw(TVTHeader *Sender, TCanvas *HeaderCanvas, TVirtualTreeColumn *Column,
        const TRect &R, bool Hover, bool Pressed, TVTDropMarkMode DropMark);
    void RysujTekstKomorki(SRysowanieKomorki &info, const QString &tekst, TAlignment wyrownanie,
                           bool ikona);
    void RysujTrafienie(SRysowanieKomorki &info, const QString &tekst);
    void RysujTekstZaznaczenia(SRysowanieKomorki &info, TColumn *kolumna, const QString &tekst,
                               bool symbol);
    void RysujStrzalkeSortowania(TCanvas *plotno, const TRect &r, bool aktywna);
    bool CzyKolumnaMaFiltr(int kolumna);
    bool CzyNadLejkiem(int kolumna, int x);
    QString KlauzulaSortowania(const QString &pole);
    bool UstawSzerokoscPanelu(TStatusPanel *panel, int waska, int szeroka, int potrzebna);

    // Frame state, named as the system names it.
    QString NazwaDll;
    int Uprawnienia = 0;
    bool TrybOsadzony = true;
    QString WybranaKolumnaDaty;
    QString SzablonZapytania;
    QString TekstZapytania;
    TStringList SortowaniaZastepcze;
    QString DomyslneSortowanie;
    bool SortujDomyslnie = true;
    TStringList KolumnyKoloru;
    TStringList KolumnyZIkona;
    QString FormatDaty;
    TStringList PolaLiczbowe;
    TStringList MiejscaDziesietne;
    TStringList PolaKwotowe;
    std::deque<TUstKolumna> UstawieniaKolumn;
    bool FiltryKolumn = true;
    int KodZakresuDat = 0;
    bool KopiowanieWidoczne = false;
    bool KonczenieLadowania = false;
    bool Anulowanie = false;
    bool PodsumowanieDoPrzeliczenia = false;
    bool ZarzadzajPrzyciskami = true;
    bool EdycjaWylaczona = false;
    TCloseEvent PoprzedniOnClose;
    bool EdycjaQEV = false;
    bool EdycjaZUVO = false;
    int RodzajAplikacji = 0;
    void *UchwytHubstate = nullptr;
    void *UchwytDatalib = nullptr;
    int (*FunkcjaGetIdu)() = nullptr;
    FlagsImages *Ikony = nullptr;
    TColor KolorWiersza = 0;
    ramka::TextWidths SzerokosciTekstow;
    bool PogrubSystemowe = false;
    bool JestWierszSystemowy = false;
    int PozycjaTrafienia = 1;
    int SzerokoscLejka = 21;
    int PierwszaMalowanaKolumna = 0;
    bool PodwojneKlikniecieTrwa = false;
    TRect ObszarHintu;
    QString KliknietaKolumna;
    // The drop mark last drawn while a header is dragged: column (-2 none) and side.
    TColumnIndex KolumnaZnacznika = -2;
    int StronaZnacznika = 0;
    int Usunieto = 0;
    int KodOdswiezeniaFirm = 0;
    QString SlownikOdswiezeniaFirm;
    void (*ProceduraUsuwania)(Tramka_lista_vtree *, Postep) = &Tramka_lista_vtree::doSmth;
    // The rows a deletion works on, taken when it starts.
    std::vector<SCheck> WierszeDoUsuniecia;
    // The ids of the rows the deletion at hand has deleted.
    std::vector<int> UsunieteWiersze;
    bool SesjaOdtworzona = false;
    std::vector<int> OknaDoOtwarcia;
    std::function<bool(int id)> OnCzyRekordUsuniety;

protected:
    // The frame's own virtual steps, in slot order.
    virtual QString WartoscEksportu(const QString &pole, const QString &wartosc);
    virtual void ZapiszUstawieniaDodatkowe(TCustomADODataSet *procedura);
    virtual void OdczytajUstawieniaDodatkowe(TDataSet *wiersze);
    virtual void UtworzFiltryKolumn();
    virtual QString WarunekFrazyDodatkowy(const QString &fraza);
    virtual void RysujCheckBox(SRysowanieKomorki &info, TColumn *kolumna);
    virtual void KolorKomorki(SRysowanieKomorki &info, TColumn *kolumna);
    virtual void PoFiltrowaniu();
    virtual void UstawDomyslnyZakresDat();
    virtual void NowyRekord();
    virtual void NowyRekordWZakladce(TTabSheet *zakladka);
    virtual void NowyRekordWOknie(TForm *okno);
    virtual void EdytujRekord(bool kopia, int id, const TGUID &guid);
    virtual void EdytujRekordWZakladce(TTabSheet *zakladka, bool kopia, int id, const TGUID &guid);
    virtual void EdytujRekordWOknie(TForm *okno, bool kopia, int id, const TGUID &guid);
    virtual void Edytuj(bool kopia);
    virtual void PodwojneKlikniecie();
    virtual bool KlawiszListy(uint16_t &Key, TShiftState Shift);
    virtual bool CzySzybkaEdycja();
    virtual void WarunekWyszukiwania();
    virtual Tpustak_child_form *UtworzOknoEdycji();
    virtual void PowiazOknoEdycji(TComponent *okno);
    virtual QString TytulDodatkowyWydruku();
    virtual bool UstawNaglowkiKolumn();
    virtual void UsunZaznaczone(bool pytaj);
    virtual QString PytanieUsunZaznaczone();
    virtual void CofnijZmianyBezPostepu();
    virtual void CofnijZmiany();
    virtual QString TekstPodsumowania(const QString &tekst, const QString &pole);
    virtual void PrzeliczPodsumowanie();
    virtual void UstawPrzyciski();
    virtual bool CzyPodsumowanie();
    virtual void UstawOpisyMenu();
    virtual void PoInicjalizacji();
    virtual bool Usuwanie_rekordu(SCheck wiersz);
    virtual bool CzyMoznaUsunac(int id);
    virtual bool PoUsunieciuRekordu(int id);
    virtual void PoUsunieciuZaznaczonych();
    virtual void UstawOpisOkna(TControl *kontrolka);
    virtual void OtworzListe();

public:
    // Also called by the edit windows (captions) and the quick-add strip (widths).
    virtual void DopasujSzerokosci(const QString &pole);
    virtual int SzerokoscKolumny(TColumn *kolumna);
    virtual QString ZwrocOpis(TCustomADODataSet *zbior);

protected:

    int IdUzytkownika() const;
    void PokazTrybUprawnien();
    void PrzeniesZZakladki();
    void ZamykanieFormy(TObject *Sender, TCloseAction &Action);

private:
    enum class Miejsce;
    Miejsce MiejsceEdycji() const;
    void budujKontrolki();
    void DopasujMenuDoPrzyciskow();
    void OdczytajZakresDat(TADOStoredProc *procedura);
    void OdczytajSortowanie(TADOStoredProc *procedura, const QString &ramka);
    void budujPasekNarzedzi();
    void budujPasekFiltrow();
    void budujPasekStanu();
    void budujSiatke();
    void budujMenuPodreczne();
    void budujKomponentyBezOkna();
    // The handlers the parts both frames build are bound to.
    ramka::ListFrameHandlers obslugaCzesci();
    // The controls and events of the list tools.
    void budujNarzedzia();
    void budujUsuwanie();
    QPointer<TKolorHintWindow> m_hintOkno;
    // The grid's rows after the dataset was filtered or sorted, keeping the selected rows.
    void odswiezWiersze(bool zachowajZaznaczenie);
    std::vector<ramka::ExportColumn> kolumnyEksportu() const;
    ramka::ExportTexts tekstyEksportu() const;
    bool zapiszPlik(bool csv, const QString &sciezka);
    void ustawKoniecOkresu();
    void uzupelnijRodzajeDat();
    // The command text as the last open sent it, with the date range in place of the markers.
    QString m_tekstZDatami;
    // The data fields of the last open: name and type.
    std::vector<std::pair<QString, TFieldType>> m_polaListy;
    void podstawZnacznikiDat();
    bool filtrWidoczny() const;
    int m_stanDopasowania = -1;
    struct HakZamykania;
    bool m_zamykanieZainstalowane = false;
    QPointer<TForm> m_formaZamykania;
    // Alive while the frame is: a close hook left behind in a chain only passes the call on.
    std::shared_ptr<char> m_zywy = std::make_shared<char>();
    // Invoice prices sum with the row's precision.
    bool cenyFaktury();
    // Where the chooser's choice of this window and user is stored.
    ramka::PrintChoiceKey kluczWyboruWydruku() const;
    // The columns as restored (or reset): what the destructor compares the grid with.
    std::vector<TUstKolumna> m_zapamietaneKolumny;
    bool m_jestMigawka = false;
};
