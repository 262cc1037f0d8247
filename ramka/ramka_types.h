// Types shared by the list frames and their tools: the frame's interface for the filter classes
// and the column chooser, a selected row, a designed column, and the column-value filters with
// their collector.
#pragma once

#include "platform/ado/db.h"
#include "platform/rtl/guid.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class TDataSet;
class TWinControl;
class TToolButton;
class TCustomImageList;
class TDBGridColumns;
class TVDXADODataSet;
class TVDXVirtualDBGrid;
class TVDXEdit;
class TButton;
class TListView;
class TListItem;
class TFilterCollector;

// How the filter classes and the column chooser reach a list frame. No reference counting: the
// frame outlives every user of it.
class IRamka
{
public:
    // {4D7F1E49-75C3-412A-AB5E-9CA7AA72E7FE}
    static constexpr TGUID IID{0x4D7F1E49, 0x75C3, 0x412A,
                               {0xAB, 0x5E, 0x9C, 0xA7, 0xAA, 0x72, 0xE7, 0xFE}};

    virtual bool CzyWierszPrzechodzi(TDataSet *zbior) = 0;
    virtual void OdswiezSiatke() = 0;
    virtual TWinControl *Kontrolka() = 0;
    virtual TDBGridColumns *Kolumny() = 0;
    virtual QString Nazwa() = 0;
    virtual TFilterCollector *Get_FilterCollector() = 0;
    virtual bool CzyKolumnaPominieta(int kolumna) = 0;
    virtual void DopasujSzerokosciRaz() = 0;

protected:
    ~IRamka() = default;
};

// One selected row: its record id and GUID.
struct SCheck
{
    int id = 0;
    TGUID guid;
};

// One grid column as designed or as remembered.
struct TUstKolumna
{
    int index = 0;
    QString pole;
    QString napis;
    int szerokosc = 0;
    bool widoczna = true;
    QString klucz; // the caption's message key (the column's ImeName)
    TAlignment wyrownanie = taLeftJustify;
};

// The value filter of one grid column: the distinct display values of the loaded rows, each
// with a check mark, in a pop-up panel under the column's header. Unchecked values hide their
// rows. The collector owns the filters; the frame owns the pop-up controls.
class TComboFiltr
{
public:
    // One value as the pop-up shows it.
    struct item
    {
        bool checked = true;    // as shown and edited; the row test reads it
        bool accepted = true;   // as of the last OK
        bool remembered = true; // kept while the value is out of view
        QString text;
        bool partial = false;   // the all-values entry only: some values checked
        bool shown = true;
        bool inView = true;        // occurs in rows passing the more recent filters
        bool matchesPhrase = true; // occurs in rows matching the phrase search
        bool present = true;       // occurs in the loaded rows (else kept from before a reload)
        TDateTime date;
    };

    // One entry of the value index, keyed by display text.
    struct TComboFiltrPozycja
    {
        bool inView = false;
        std::vector<TBookmark> bookmarks;
        TDateTime date;
    };

    static constexpr int MaksWierszy = 20;

    // siatka: the grid whose header the pop-up hangs under (a virtual DB grid or a DB grid).
    TComboFiltr(const QString &pole, TFieldType typ, TWinControl *siatka,
                const QString &tekstTak, const QString &tekstNie, bool zamianaNumeru,
                TFilterCollector *kolektor);
    ~TComboFiltr();
    TComboFiltr(const TComboFiltr &) = delete;
    TComboFiltr &operator=(const TComboFiltr &) = delete;

    // Builds the pop-up on first use and reloads or reshows the values as the state asks.
    void WczytajWartosci(TVDXADODataSet *zbior, IRamka *ramka, TCustomImageList *obrazki);
    // Places the pop-up under the header at the column's right edge x; disables OK.
    void UstawPolozenie(int x);
    void Pokaz(bool pokaz);
    // false also drops the values.
    void UstawAktywny(bool aktywny);
    void UstawWidocznoscWartosci(bool widoczne);
    void UstawZgodnoscZFraza(bool zgodne);
    // OK: the shown marks become the accepted ones.
    void ZatwierdzZaznaczenie();
    // Cancel: the shown marks go back to the accepted ones.
    void ZapamietajZaznaczenie();
    void WyczyscWartosci();

    QString Pole() const { return m_pole; }
    TFieldType Typ() const { return m_typ; }
    bool Aktywny() const { return m_aktywny; }
    // What the next loading of its values must do: 1 read the dataset, 2 reshow from the flags,
    // 3 reopened while active (read and apply again at the next filtering), 0 nothing.
    int Stan() const { return m_stan; }
    void UstawStan(int stan) { m_stan = stan; }
    bool Dostepny() const { return m_dostepny; }
    void UstawDostepny(bool dostepny) { m_dostepny = dostepny; }
    bool KolumnaCheckBox() const { return m_kolumnaCheckBox; }
    void UstawKolumneCheckBox(bool v) { m_kolumnaCheckBox = v; }
    // 0 while inactive; the most recently applied active filter has the highest number.
    int Numer() const { return m_numer; }
    void UstawNumer(int numer) { m_numer = numer; }
    // The column's field, looked up anew at each filtering.
    TField *Field() const { return m_field; }

    // The pop-up controls; none until the values are first loaded.
    TPanel *Panel() const { return m_panel; }
    TListView *Lista() const { return m_panel ? m_lista : nullptr; }
    TButton *OK() const { return m_panel ? m_ok : nullptr; }
    TButton *Anuluj() const { return m_panel ? m_anuluj : nullptr; }
    TPanel *PanelSzukania() const { return m_panel ? m_panelSzukania : nullptr; }
    TVDXEdit *Szukaj() const { return m_panel ? m_szukaj : nullptr; }
    bool CzyPokazany() const;

    // The owner's OK handler (the frame's ComboFiltrMouseUp), called with the value list.
    TMouseEvent OnOK;
    // The height of the grid's title row, for a grid that is no virtual DB grid.
    std::function<int()> WysokoscNaglowka;

    // Every value, the shown list (the all-values entry first) and the search hits.
    const std::deque<item *> &Wszystkie() const { return m_wszystkie; }
    const std::deque<item *> &Pokazane() const { return m_pokazane; }
    const std::deque<item *> &Trafienia() const { return m_trafienia; }
    const std::map<QString, TComboFiltrPozycja> &Indeks() const { return m_indeks; }
    // How many values are checked (the all-values entry not counted).
    int LiczbaZaznaczonych() const;
    // The value of a row, by its bookmark; null for a row loaded after the values.
    item *PozycjaWiersza(const TBookmark &zakladka) const;
    // The empty-value, uncheck-all and check-all captions.
    QString NapisPusty() const { return m_napisPusty; }
    QString NapisOdznacz() const { return m_napisOdznacz; }
    QString NapisZaznacz() const { return m_napisZaznacz; }

    // A mouse up on a row of the value list, as the user clicks it.
    void KliknijWiersz(int wiersz);

private:
    friend class TFilterCollector;
    void budujPopup(IRamka *ramka, TCustomImageList *obrazki);
    // The index entry of a value's text (a check-box column's yes or no).
    TComboFiltrPozycja &wpis(const QString &tekst);
    QString tekstWiersza() const;
    void czytajZbior(TVDXADODataSet *zbior);
    void odswiezListeWartosci();
    void sortujPokazane();
    void ustawPozycjeWszystkie(int liczba);
    void poKliknieciuWartosci();
    void dopasujRozmiar();
    const std::deque<item *> &listaWUzyciu() const;
    bool wyszukiwanie() const;
    void szukajZmiana();
    void listaData(TListItem *pozycja);
    void listaRysuj(TListItem *pozycja, bool &domyslnie);
    void listaMouseUp(TMouseButton przycisk, TShiftState shift, int x, int y);
    void okMouseUp(TObject *Sender, TMouseButton przycisk, TShiftState shift, int x, int y);
    void anulujMouseUp();
    void usunWszystkieNaPozycji();

    QString m_pole;
    TFieldType m_typ;
    TWinControl *m_siatka;
    int wysokoscNaglowka() const;
    QString m_tekstTak, m_tekstNie;
    bool m_zamianaNumeru;
    TFilterCollector *m_kolektor;
    bool m_aktywny = false;
    int m_stan = 1;
    bool m_dostepny = true;
    bool m_kolumnaCheckBox = false;
    int m_numer = 0;
    TField *m_field = nullptr;

    // The panel holds the other controls; whoever frees it first, the others go with it.
    QPointer<TPanel> m_panel;
    TPanel *m_panelDolny = nullptr;
    TButton *m_ok = nullptr;
    TButton *m_anuluj = nullptr;
    TPanel *m_panelSzukania = nullptr;
    TVDXEdit *m_szukaj = nullptr;
    TListView *m_lista = nullptr;

    item *m_wszystkieWartosci = nullptr;
    // The value of each row, by the row's bookmark.
    std::vector<item *> m_wgZakladki;
    std::deque<item *> m_wszystkie;
    std::deque<item *> m_pokazane;
    std::deque<item *> m_trafienia;
    std::map<QString, bool> m_zapamietane;
    std::map<QString, TComboFiltrPozycja> m_indeks;
    QString m_napisPusty, m_napisOdznacz, m_napisZaznacz;
};

// The column-value filters of one frame, applied to its dataset together with the sort and
// the phrase condition.
class TFilterCollector
{
public:
    TFilterCollector(TVDXADODataSet *zbior, TToolButton *usunfiltry, IRamka *ramka,
                     TCustomImageList *obrazki);
    ~TFilterCollector();
    TFilterCollector(const TFilterCollector &) = delete;
    TFilterCollector &operator=(const TFilterCollector &) = delete;

    void UsunFiltry();
    bool CzyAktywny() const;
    bool CzyWarunekFrazy() const { return !m_warunekFrazy.isEmpty(); }
    void UstawWarunekFrazy(const QString &warunek) { m_warunekFrazy = warunek; }
    QString WarunekFrazy() const { return m_warunekFrazy; }
    void UstawSzukanaFraze(const QString &fraza);
    int OstatniNumer() const;
    TComboFiltr *OstatniFiltr() const;
    // Applies the sort text, the phrase condition and the active filters to the dataset. A
    // phrase condition the dataset rejects raises EDatabaseError; the sort and the filters
    // stay as they were applied up to there.
    void Filtruj();
    void WylaczFiltry();

    // What an OK in a pop-up does to the filters (the owner's OK handler calls it): a proper
    // subset of the values makes the filter the most recent active one, all or none switch it
    // off. The filter whose value list sent it; null when none.
    TComboFiltr *ZastosujFiltr(TObject *lista);

    // The dataset's ADO sort text (empty: none) and the sorted column's field name; both are
    // kept with the list's layout.
    QString SortText() const { return m_sortText; }
    void SetSortText(const QString &text) { m_sortText = text; }
    QString SortColumn() const { return m_sortColumn; }
    void SetSortColumn(const QString &field) { m_sortColumn = field; }
    QString SearchPhrase() const { return m_searchPhrase; }

    // One slot per grid column, in column order; a slot may be empty.
    std::vector<TComboFiltr *> &Filters() { return m_filtry; }
    // The active filters, most recently applied first, as of the last filtering.
    const std::vector<TComboFiltr *> &Aktywne() const { return m_aktywne; }
    TVDXADODataSet *DataSet() const { return m_zbior; }
    IRamka *Ramka() const { return m_ramka; }
    TCustomImageList *Images() const { return m_obrazki; }

private:
    void przeladujFiltry();
    bool czyWierszPasuje(const TBookmark &zakladka) const;

    TVDXADODataSet *m_zbior;
    TToolButton *m_usunfiltry;
    IRamka *m_ramka;
    TCustomImageList *m_obrazki;
    QString m_warunekFrazy;
    std::vector<TComboFiltr *> m_aktywne;
    QString m_searchPhrase;
    std::vector<TComboFiltr *> m_filtry;
    QString m_sortText;
    QString m_sortColumn;
    bool m_zajety = false;
};
