// Types shared by the list frames and their tools: the frame's interface for the filter classes
// and the column chooser, a selected row, a designed column, and the column-filter collector.
#pragma once

#include "platform/ado/db.h"
#include "platform/rtl/guid.h"
#include "platform/vcl/stdctrls.h"

#include <QString>
#include <vector>

class TDataSet;
class TWinControl;
class TToolButton;
class TCustomImageList;
class TDBGridColumns;
class TVDXADODataSet;
class TVDXVirtualDBGrid;
class TPanel;
class TButton;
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

// The value filter of one grid column with its pop-up panel.
class TComboFiltr
{
public:
    TComboFiltr(const QString &pole, TFieldType typ, TVDXVirtualDBGrid *siatka,
                const QString &tekstTak, const QString &tekstNie, bool zamianaNumeru,
                TFilterCollector *kolektor);
    ~TComboFiltr();
    TComboFiltr(const TComboFiltr &) = delete;
    TComboFiltr &operator=(const TComboFiltr &) = delete;

    QString Pole() const { return pole_; }
    bool Aktywny() const { return aktywny_; }
    void UstawAktywny(bool aktywny) { aktywny_ = aktywny; }
    // What the next loading of its values must do (1 load, 2 reshow, 3 reload and re-apply).
    int Stan() const { return stan_; }
    void UstawStan(int stan) { stan_ = stan; }
    bool Dostepny() const { return dostepny_; }
    void UstawDostepny(bool dostepny) { dostepny_ = dostepny; }

    // The pop-up panel and its Cancel button; none until the values are first loaded.
    TPanel *Panel() const { return panel_; }
    TButton *Anuluj() const { return anuluj_; }
    bool CzyPokazany() const;
    void Pokaz(bool pokaz);
    void ZapamietajZaznaczenie() {}

private:
    QString pole_;
    TFieldType typ_;
    TVDXVirtualDBGrid *siatka_;
    QString tekstTak_, tekstNie_;
    bool zamianaNumeru_;
    TFilterCollector *kolektor_;
    bool aktywny_ = false;
    int stan_ = 1;
    bool dostepny_ = true;
    TPanel *panel_ = nullptr;
    TButton *anuluj_ = nullptr;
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
    bool CzyWarunekFrazy() const { return !warunekFrazy_.isEmpty(); }
    void UstawWarunekFrazy(const QString &warunek) { warunekFrazy_ = warunek; }
    void UstawSzukanaFraze(const QString &fraza);
    int OstatniNumer() const;
    TComboFiltr *OstatniFiltr() const;
    // Applies the sort text, the phrase condition and the active filters to the dataset.
    void Filtruj();
    void WylaczFiltry();

    // The dataset's ADO sort text (empty: none) and the sorted column's field name; both are
    // kept with the list's layout.
    QString SortText() const { return sortText_; }
    void SetSortText(const QString &text) { sortText_ = text; }
    QString SortColumn() const { return sortColumn_; }
    void SetSortColumn(const QString &field) { sortColumn_ = field; }
    QString SearchPhrase() const { return searchPhrase_; }

    // One slot per grid column, in column order; a slot may be empty.
    std::vector<TComboFiltr *> &Filters() { return filtry_; }
    TVDXADODataSet *DataSet() const { return zbior_; }
    IRamka *Ramka() const { return ramka_; }
    TCustomImageList *Images() const { return obrazki_; }

private:
    TVDXADODataSet *zbior_;
    TToolButton *usunfiltry_;
    IRamka *ramka_;
    TCustomImageList *obrazki_;
    QString warunekFrazy_;
    QString searchPhrase_;
    std::vector<TComboFiltr *> filtry_;
    QString sortText_;
    QString sortColumn_;
    bool zajety_ = false;
};
