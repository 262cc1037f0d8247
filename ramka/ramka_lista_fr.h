// The older list frame of the modules: the rows of one dataset in a data grid, with its tool bar,
// filter strip, pop-up menu and status bar. A template like the list frame: it owns the
// controls, the state and the order of steps, and calls virtual steps that derived lists fill.
// Where its rules are the list frame's (column filters, phrase search, date presets, exports,
// printing, deletion), it calls the same collaborators.
//
// Where it deliberately departs from the older frame's habits:
// - The date kind's column exchange finds the bounded column also when more than one blank
//   stands before ">=" ("data  >= :okres_od"); the older rule then took an empty name, replaced
//   nothing, and the range stayed on the statement's own date column whatever kind was chosen.
#pragma once

#include "ramka/frame_parts.h"
#include "ramka/list_colours.h"
#include "ramka/list_print_run.h"
#include "ramka/print_column_chooser.h"
#include "ramka/ramka_types.h"

#include "funkcje/kontekstvcl.h"

#include "platform/rtl/classes.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/dbgrids.h"
#include "platform/win/wintypes.h"

#include <QBuffer>
#include <QMovie>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TADOConnection;
class TADOQuery;
class TADOStoredProc;
class TComboBox;
class TCustomADODataSet;
class TDataSource;
class THeaderControl;
class TMenuItem;
class TOpenDialog;
class TPanel;
class TPopupMenu;
class TRichEdit;
class TSaveDialog;
class TStatusBar;
class TStatusPanel;
class TTabSheet;
class TTimer;
class TToolBar;
class TToolButton;
class TVDXADODataSet;
class TVDXComboBox;
class TVDXDateTimePickerEdit;
class TVDXEdit;
class Tpustak_child_form;
class FlagsImages;
struct Postep;
namespace ramka {
struct LinkedFiles;
}

// The checked rows of a grid list, by row key, in the order the user touched them.
class TCheckLista
{
public:
    struct Pozycja
    {
        sIdGuid klucz;
        bool zaznaczony = false;
    };

    // The frame's copy of its own "every row is loaded" flag.
    bool wczytano = false;

    int Znajdz(sIdGuid klucz) const;
    Pozycja &Dodaj(sIdGuid klucz, bool zaznaczony);
    bool Przelacz(sIdGuid klucz);
    bool CzyZaznaczony(sIdGuid klucz) const;
    void Zapewnij(sIdGuid klucz, bool zaznaczony);
    void Zaznacz(sIdGuid klucz);
    void ZaznaczWszystkie();
    void OdznaczWszystkie();
    void Wyczysc();
    int LiczbaZaznaczonych() const;
    // The checked rows the dataset still shows; with none, the current row unless bezBiezacego.
    void PobierzZaznaczone(std::vector<sIdGuid> &wynik, TDataSet *dane, bool bezBiezacego);
    const std::vector<Pozycja> &Pozycje() const { return m_pozycje; }

private:
    std::vector<Pozycja> m_pozycje;
};

class Tramka_lista_frame : public TFrame, public IRamka, public ramka::ListFrameParts
{
    Q_OBJECT
public:
    explicit Tramka_lista_frame(TComponent *Owner);
    ~Tramka_lista_frame() override;
    void BeforeDestruction() override;

    // One row of the print column chooser.
    using sData = PrintColumn;

    // ---- designed components of its own; those both list frames hold are
    // ramka::ListFrameParts
    TVDXDBGrid *ListaGrid;
    TPanel *nh_sh_panel;
    TRichEdit *nh_re_hint;

    // ---- IRamka
    bool CzyWierszPrzechodzi(TDataSet *zbior) override;
    void OdswiezSiatke() override;
    TWinControl *Kontrolka() override;
    TDBGridColumns *Kolumny() override;
    QString Nazwa() override;
    TFilterCollector *Get_FilterCollector() override;
    bool CzyKolumnaPominieta(int kolumna) override;
    void DopasujSzerokosciRaz() override;

    // ---- structure, button state, opening
    void pusunClick(TObject *Sender);

    // ---- settings storage and layout reset
    void OdczytUstawienListyPoczatek();
    void resetClick(TObject *Sender);
    bool CzyZmienionoUklad() const;
    QString KluczDopasowania() const;

    // ---- appearance, width fit, asynchronous fetch
    void UstawTrybAsync(bool wlaczony);
    void AnulujWczytywanie(bool zamknij);

    // ---- refresh, status bar, scrolling
    void odswiezClick(TObject *Sender);
    void StatusBarDrawPanel(TStatusBar *StatusBar, TStatusPanel *Panel, const TRect &Rect);
    void bZapiszFiltryListyClick(TObject *Sender);

    // ---- grid painting and cell hints
    void PokazPodpowiedz(const QString &tekst, bool tytul);
    QString TekstUcietejKomorki(int X, int Y);
    // What a check-box cell of the current row shows: a text, or a glyph of the symbol font.
    QString checkCellSign(TColumn *kolumna);

    // ---- grid input
    void ListaGridKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void ListaGridKeyPress(TObject *Sender, QChar &Key);
    void ListaGridKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift);

    // ---- title click and sort
    void ListaGridTitleClick(TColumn *Column);
    QString TekstSortowania(const QString &pole);

    // ---- list query
    void UstawKolumneDaty(const QString &pole);
    int UstawRekordWgId(int id, const QString &pole);
    bool CzyWKontrolce(const QString &nazwa) const;

    // ---- column filters and phrase search
    void usunfiltryClick(TObject *Sender);
    void bSzukany_tekstClick(TObject *Sender);

    // ---- date kinds and presets
    void zakres_datChange(TObject *Sender);
    void okres_odExit(TObject *Sender);
    void okres_doExit(TObject *Sender);

    // ---- summary row
    void pPanelDoRozPodsumowaniaClick(TObject *Sender);
    void KopiujdoschowkaClick(TObject *Sender);

    // ---- saving to a file, printing
    void zapiszClick(TObject *Sender);
    bool ZapiszCSV(const QString &plik);
    void podgladClick(TObject *Sender);

    // ---- checked rows
    void WyczyscZaznaczone();
    void PobierzZaznaczone(std::vector<sIdGuid> &wynik);
    void pZaznaczAllClick(TObject *Sender);

    // ---- record actions
    void nowyClick(TObject *Sender);
    void edycjaClick(TObject *Sender);
    void nkopiowanieClick(TObject *Sender);
    QString ZwrocTekstOpis(const QString &szablon, TDataSet *dane);
    int ZnajdzZakladkeEdycji(TTabSheet *zakladka, int id, char tryb);
    TForm *ZnajdzOknoEdycji(TWinControl *wlasciciel, int id, char tryb);
    void UstawTytulZakladki(TControl *kontrolka);

    // ---- deletion
    void usunClick(TObject *Sender);

    // ---- the shared parts' state under this frame's names
    std::unique_ptr<TFilterCollector> &filtry = Filtry;
    QString &tekstTak = TekstTak;
    QString &tekstNie = TekstNie;
    TStringList &kolumnyCheckBox = KolumnyCheckBox;
    TStringList &kolumnyBezFiltra = KolumnyBezFiltru;
    TStringList &kolumnyFrazy = KolumnyWyszukiwania;
    std::unique_ptr<TStringList> &kolumnyPodsumowania = KolumnyPodsumowania;
    std::deque<sData> &kolumnyWydruku = WierszeWydruku;

    // ---- own state (initial values as the constructor sets them)
    bool wczytano = false;
    bool trybAsync = false;
    bool bezMalowania = false;
    int prawaZapisu = 0;
    bool bezEdycji = false;
    bool trybPomocniczy = true;
    bool trybWierszySystemowych = false;
    bool wielokrotneZaznaczanie = true;
    bool pusteJakoPuste = false;
    TStringList polaLiczbowe;
    TStringList miejscaPoPrzecinku;
    QString szablonOpisu;
    QString nazwaDll;
    QString kluczUstawien;
    HMODULE bibliotekaDanych = nullptr;
    int (*funkcjaIdu)() = nullptr;
    HMODULE bibliotekaWspolna = nullptr;
    TCheckLista zaznaczone;
    struct KoniecZakresu
    {
        int recNo = -1;
        sIdGuid klucz;
    };
    std::vector<int> listaDoOtwarcia;
    SKoloryListy kolorySiatki;
    // Asynchronous fetch.
    std::unique_ptr<TADOConnection> polaczenieAsync;
    // Layout reset.
    std::deque<TUstKolumna> ukladDomyslny;
    // Sorting and title marks.
    bool sortRosnaco = true;
    int kolumnaSortowana = -1;
    TStringList sortowaniaZastepcze;
    std::vector<bool> zaznaczoneKolumny;
    QString tytulListy;
    QString szukanyTekstSiatki;
    bool checkBoxTekstem = true;
    bool trybCheckBox = false;
    int mysX = 0;
    // Input.
    bool ctrlWcisniety = false;
    bool shiftWcisniety = false;
    TDateTime czasKlawisza;
    bool kolumnaPrzesunieta = false;
    // Summary row, saving, printing.
    bool zapisWToku = false;
    bool edycjaSamodzielna = false;
    bool dopiszIdDoOpisu = false;

protected:
    // The frame's own handlers, steps and state.

    // ---- designed components of its own; those both list frames hold are
    // ramka::ListFrameParts
    TMenuItem *N666, *N1, *N3, *N5;
    TPanel *nh_shape;
    TRichEdit *re_tmp;

    // ---- structure, button state, opening
    void UstawKopiowanie(bool widoczne);
    void DodajKolumneCheckBox(const QString &pole, bool pusteJakoPuste);
    void DodajKolumneBezFiltra(const QString &pole);
    void BlokujRekordySystemowe();
    void UsunNieaktywneSkroty();
    void ListaAfterOpen(TDataSet *DataSet);
    void ListaCalcFields(TDataSet *DataSet);
    void FrameResize(TObject *Sender);
    void pnowyClick(TObject *Sender);
    void pedycjaClick(TObject *Sender);
    void pzapiszClick(TObject *Sender);
    void ppodgladClick(TObject *Sender);
    void pwidoczneClick(TObject *Sender);
    bool pomocClick();

    // ---- settings storage and layout reset
    void ZapisUstawienListy(bool przycisk);
    void ResetUstawienListy();
    void ZapamietajUkladKolumn();
    void UsunZapamietanyUklad();
    void UstawSortowanieDomyslne();
    bool CzyDopasowac();
    void ZapiszDopasowanie();

    // ---- editor sessions
    void UruchomSesje();
    void Timer1Timer(TObject *Sender);
    // The destructor's step: the module's session rows, as the user's settings keep them.
    void UsunSesje();

    // ---- appearance, width fit, asynchronous fetch
    void UstawWygladListy();
    void WczytajKoloryListy();
    void WczytajKoloryIni();
    void ListaFetchComplete(TDataSet *DataSet);
    void ListaFetchProgress(TDataSet *DataSet);
    void UruchomAnimacje();
    void ZatrzymajAnimacje();
    void KlatkaAnimacji();

    // ---- refresh, status bar, scrolling
    void ListaBeforeScroll(TDataSet *DataSet);
    void ListaAfterScroll(TDataSet *DataSet);
    void ZamknijFiltryKolumn();
    void dostosuj_popupPopup(TObject *Sender);
    void okres_Change(TObject *Sender);
    void bWyszWgFrazyZastosujClick(TObject *Sender);
    void ktora_dataDropDown(TObject *Sender);

    // ---- grid painting and cell hints
    void ListaGridDrawColumnCell(
        TObject *Sender, const TRect &Rect, int DataCol, TColumn *Column, TGridDrawState State);
    void RysujTytulKolumny(int kolumna);
    void RysujStrzalkeSortowania(TRect rect, int kolumna);
    void RysujTekstKomorki(const QString &tekst, TRect rect, TAlignment wyrownanie, bool ikona);
    void RysujTrafienie(const QString &tekst, TRect rect, TCustomDBGrid *siatka);
    void RysujZnakCheckBoxa(TRect rect, TColumn *kolumna, const QString &znak);
    bool CzyFiltrKolumny(int kolumna);
    bool CzyNadLejkiem(int kolumna);
    int OtwartyFiltr();
    void ListaGridMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void ListaGridMouseLeave(TObject *Sender);

    // ---- grid input
    void ListaGridCellClick(TColumn *Column);
    void ListaGridMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ListaGridDblClick(TObject *Sender);
    void ListaGridColumnMoved(TObject *Sender, int FromIndex, int ToIndex);
    void ListaGridWindowProc(TMessage &Message);
    void widoczneClick(TObject *Sender);
    void dostosuj_szerokoscClick(TObject *Sender);
    void ToolBarResize(TObject *Sender);
    void tbImportZPlikuClick(TObject *Sender);
    void tbExportDoPlikuClick(TObject *Sender);
    void AnulujFiltryKolumn();
    bool DodajKoniecZakresu(int recNo, sIdGuid klucz);
    std::pair<sIdGuid, sIdGuid> UporzadkujZakres() const;

    // ---- print column chooser
    int WybierzKolumnyWydruku();

    // ---- list query
    void ListaBeforeOpen(TDataSet *DataSet);
    void ListaAfterClose(TDataSet *DataSet);
    int UstawRekordWgIdLubGuid(int id, const TGUID &guid, const QString &pole);

    // ---- column filters and phrase search
    void ComboFiltrMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ComboFiltrKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void ComboFiltrClick(TObject *Sender);
    void ComboFiltrExit(TObject *Sender);
    void szukany_tekstChange(TObject *Sender);
    void szukany_tekstEnter(TObject *Sender);
    void szukany_tekstKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void UstalKolumnyFrazy(bool zMenu);
    void UtworzMenuFrazy();
    void KolumnaFrazyClick(TMenuItem *pozycja);

    // ---- date kinds and presets
    void WypelnijZakresyDat(bool krotka);
    void ktora_dataChange(TObject *Sender);
    void ktora_dataClick(TObject *Sender);
    void okres_odCloseUp(TObject *Sender);
    void okres_doCloseUp(TObject *Sender);
    void okres_odKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);

    // ---- summary row
    void UkryjPodsumowanie();
    int IndeksKolumny(const QString &pole, bool takzeUkryte);
    int SekcjaPodsumowania(const QString &pole);
    void UzgodnijSekcjePodsumowania(int kolumna);
    void UkryjSekcjePodsumowania();
    QString TekstSumy(const QString &pole, int typ, double suma, const QString &poprzedni);
    QString TekstWartosciPodsumowania(const QString &pole, TField *dane, const QString &poprzedni);

    // ---- saving to a file, printing
    bool ZapiszHTML(const QString &plik);
    void DrukujListe(bool podglad);
    // wstrzymajListe: called once the print writes the list's rows.
    void DrukujRaport(
        bool podglad, int modalny, bool zWyboru, const std::function<void()> &wstrzymajListe = {});
    void ZapiszDaneXML(int maksKolumn, const QString &plik, bool zWyboru);

    // ---- checked rows
    void pOdznaczAllClick(TObject *Sender);

    // ---- record actions
    void pKopiowanieClick(TObject *Sender);
    TForm *ZnajdzOknoEdycjiListy(int id, char tryb);
    TForm *FormaRamki() const;

    // ---- deletion
    bool PobierzPlikiDoUsuniecia(const std::vector<sIdGuid> &klucze, ramka::LinkedFiles &pliki);
    void UsunPlikiPowiazane(const ramka::LinkedFiles &pliki, const std::vector<int> &usuniete);
    static void doSmth(Tramka_lista_frame *ramka, Postep postep);

    // ---- own state (initial values as the constructor sets them)
    bool filtryKolumn = true;
    bool bezOtwierania = false;
    bool przyciskiAutomatyczne = true;
    QObject *obiektDodatkowy = nullptr;
    bool kopiowanieWidoczne = false;
    TStringList kolumnyIkon;
    TStringList kolumnyKolorow;
    TStringList polaKwot;
    TStringList polaTekstowe;
    QString formatDaty;
    int szerokoscLejka = 21;
    sIdGuid kotwica { -1 };
    KoniecZakresu zakresZaznaczenia[2];
    int idSpozaListy = 0;
    bool otworzSpozaListy = false;
    bool sesjeOtwarte = false;
    bool otwieranieSesji = false;
    int dopasowanie = -1;
    TColor kolorWiersza = 0;
    std::unique_ptr<QBuffer> gifBufor;
    std::unique_ptr<QMovie> gifAnimacja;
    bool animacjaWToku = false;
    bool anulowanie = false;
    bool postepPobierania = false;
    int liczbaPobranych = 0;
    int16_t licznikKlatek = 0;
    bool obslugaPobrania = false;
    std::unique_ptr<std::vector<TUstKolumna>> ukladZapamietany;
    bool sortowanieDomyslne = true;
    QString kolumnaSortuDomyslna;
    // Phrase search and date range.
    TStringList kolumnyBezFrazy;
    int wybranyZakres = 0;
    TStringList polaDat;
    QString poleDaty;
    QString poleDatyWybrane;
    QString oryginalneZapytanie;
    bool edycjaZUVO = false;
    bool czyEdycjaKontroli = false;
    TWndMethod staraProceduraSiatki;
    // Painting.
    int pierwszaWidocznaKolumna = 0;
    int ostatniaWidocznaKolumna = 0;
    int ostatniWidocznyWiersz = 0;
    bool ostatniaKolumna = false;
    bool wierszZaznaczony = false;
    int gornaKrawedzWiersza = 0;
    int dolnaKrawedzWiersza = 0;
    bool wierszPogrubiony = false;
    int poczatekTrafienia = 1;
    int idDoPrzywrocenia = 0;
    bool zmianaSzerokosci = false;
    bool bezPodpowiedzi = false;
    bool przewijanie = false;
    FlagsImages *ikony = nullptr;
    int mysY = 0;
    bool zajety = false;
    bool klikTytulu = false;
    bool przeliczPodsumowanie = false;
    int wydrukModalny = 0;
    // Deletion.
    bool sprawdzajPowiazania = true;
    QString tabelaSlownie;
    int usunietoRekord = 0;
    sIdGuid rekordPoUsunieciu;
    int idFirmyDoOdswiezenia = 0;
    QString slownikFirmDoOdswiezenia;
    // Record actions.
    bool edycjaWZakladkach = true;
    std::function<bool(int id)> CzyRekordUsuniety;

protected:
    // The frame's virtual steps, in slot order.
    virtual QString WartoscEksportu(const QString &pole, const QString &wartosc);
    virtual void ZapiszUstawieniaDodatkowe(TADOStoredProc *procedura);
    virtual void OdczytajUstawieniaDodatkowe();
    virtual QString PytanieUsunZaznaczone();
    virtual void UtworzFiltryKolumn();
    virtual QString WarunekFrazyDodatkowy(const QString &fraza);
    virtual QString ZapytaniePodsumowania(
        const QString &sql, TStrings *kolumny, const QString &warunek);
    virtual void WypelnijPodsumowanie(TDataSet *zbior);
    virtual void SumujPodsumowanie(TDataSet *zbior);
    virtual void RysujCheckBox(const TRect &rect, TColumn *kolumna, TCustomDBGrid *siatka);
    virtual void KolorKomorki(const TRect &rect, TColumn *kolumna, TCustomDBGrid *siatka);
    virtual void PoFiltrowaniu();
    virtual void NowyRekord();
    virtual void NowyRekordWZakladce(TTabSheet *zakladka);
    virtual void NowyRekordWOknie(TForm *okno);
    virtual void EdytujRekord(bool kopia);
    virtual void EdytujRekordWZakladce(TTabSheet *zakladka, bool kopia);
    virtual void EdytujRekordWOknie(TForm *okno, bool kopia);
    virtual void Edytuj(bool kopia);
    virtual void PodwojneKlikniecie();
    virtual bool KlawiszListy(uint16_t &klawisz, TShiftState Shift);
    virtual bool CzySzybkaEdycja();
    virtual void WarunekWyszukiwania();
    virtual QString PodpowiedzKomorki(int kolumna, int wiersz);
    virtual Tpustak_child_form *UtworzOknoEdycji();
    virtual void PowiazOknoEdycji(TComponent *okno);
    virtual QString TytulDodatkowyWydruku();
    virtual bool UstawNaglowkiKolumn();

public:
    // Called from outside the derived list too (status, summary, buttons, opening).
    virtual void PokazLiczbeRekordow();
    virtual QString TekstPodsumowania(const QString &tekst, const QString &pole);
    virtual void PrzeliczPodsumowanie();
    virtual void UstawPrzyciski();
    virtual bool CzyPodsumowanie();

protected:
    virtual void UstawOpisyMenu();
    virtual bool Usuwanie_rekordu(sIdGuid klucz);
    virtual bool CzyMoznaUsunac(int id);
    virtual bool PoUsunieciuRekordu(int id);
    virtual void PoUsunieciuZaznaczonych();
    virtual void UstawOpisOkna(TControl *kontrolka);

public:
    virtual void OtworzListe();
    virtual void DopasujSzerokosci(const QString &pole);
    virtual int SzerokoscKolumny(TColumn *kolumna);
    virtual QString ZwrocOpis(TDataSet *dane);

private:
    void budujKontrolki();
    void budujPasekNarzedzi();
    void budujPasekFiltrow();
    void budujPasekStanu();
    void budujSiatke();
    void budujPodpowiedzKomorki();
    void budujMenu();
    // The handlers the parts both frames build are bound to.
    ramka::ListFrameHandlers obslugaCzesci();
    // The key of the current row from the fields "id" and "guid" (either may be missing).
    sIdGuid kluczBiezacego() const;
    // Finds the grid column at the right edge (and its row when y is given).
    void znajdzOstatniaKolumne(int y, bool zWierszem);
    void przesunZnacznikTytulu(bool wPrawo);
    // In asynchronous mode the rows arrive after the open: their completion follows it.
    void zakonczPobieranieAsync();
    // Counts the fetches, so a completion of one that was cancelled finds it gone.
    int m_pobranie = 0;
    // What the rights, the rows and the frame's settings allow, as the last button update
    // found it; the system-row protection only narrows it.
    bool m_edycjaDozwolona = false;
    bool m_usunDozwolony = false;
    // The measuring combo box of the hint texts, owned here, parented to the grid.
    QPointer<TComboBox> m_comboPomiaru;
    // The date kinds from the list's date-time columns, once the list has had its fields.
    void UzupelnijRodzajeDat();
    // The data fields of the last open: name and type (a closed list has no fields).
    std::vector<std::pair<QString, TFieldType>> m_polaListy;
    // The command text as the last open sent it, with the range in place of the markers.
    QString m_tekstZDatami;
    bool zapiszPlik(bool csv, const QString &plik);
    // Invoice prices sum with the row's precision.
    bool cenyFaktury() const;
    ramka::ListPrintRequest zadanieWydruku(bool zWyboru);
    void budujUsuwanie();
    void zapamietajWierszPowyzej(const sIdGuid &pierwszy, const char *funkcja, int linia);
    // The keys a deletion works on, taken when it starts.
    std::vector<sIdGuid> m_kluczeDoUsuniecia;
    // The ids of the rows the deletion at hand has deleted.
    std::vector<int> m_usuniete;
};
