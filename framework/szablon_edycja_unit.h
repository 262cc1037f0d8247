// The edit window every module derives its edit windows from: one record of a list, edited
// (0), new (1) or a copy (2), shown modally over the list or embedded in a tab or a host child
// window. It gives the button bar (save and close, save, save and next), the shortcuts,
// navigation along the list's dataset, the unsaved-data question, the list refresh after a save,
// captions, the linked-files button, wheel scrolling, the host's window messages and the `sesja`
// rows that let the list reopen the window. Derived windows fill the virtual steps.
#pragma once

#include "ramka/record_edit_window.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

#include <memory>

class TADOStoredProc;
class TDataSet;
class TPanel;
class Tramka_lista_vtree;

class Tszablon_edycja_form : public TForm, public RecordEditWindow
{
    Q_OBJECT
public:
    // Modes of the window.
    enum { trEdycja = 0, trNowy = 1, trKopia = 2 };

    // Made through vcl::Create: the steps derived windows override run once every constructor
    // has, and then OnCreate (FormCreate).
    Tszablon_edycja_form(TComponent *Owner, const QString &nazwaModulu,
                         const QString &kluczNowy, const QString &kluczEdycja);
    ~Tszablon_edycja_form() override;
    void AfterConstruction() override;

    // Shows the window for the owner dataset's current row: modally when its parent is neither
    // a form nor a tab sheet (the modal result; 2 without a dataset, and nothing shown), else
    // embedded (2).
    int Pokaz(TDataSet *lista, int tryb, bool edytowalne);
    // A new record, modally; the id it was saved under (0 when nothing was saved).
    int PokazModalnie();
    int Get_id() const override { return m_id; }
    int Get_Tryb() const override { return m_tryb; }
    QString NazwaModulu() const { return m_nazwaModulu; }
    TDataSet *ZbiorWlasciciela() const { return m_lista; }
    bool Edytowalne() const { return m_edytowalne > 0; }

    // Set by the opening list before Pokaz: its refresh, called after every successful save
    // with this window as sender, and the list frame itself.
    TNotifyEvent OdswiezListe;
    Tramka_lista_vtree *RamkaListy = nullptr;
    // The record's table in words (definicja_tabela); empty: no linked files.
    QString TabelaPowiazanychPlikow;
    // Handed to OdswiezListeFirm after every successful save; 0 = none.
    int KodOdswiezeniaFirm = 0;
    QString TytulNowy;
    QString TytulEdycja;

    // Designed components.
    TScrollBox *szablonEdycjaScrollBox;
    TPanel *szablonEdycjaPanelInsideScrollBx;
    TGroupBox *GroupBox1;
    TPanel *BlueButton_NewToolBarBack;
    TToolBar *NewToolBarFront;
    TButton *zapisz_zamknij;
    TButton *zapisz;
    TButton *zapisz_nast;
    TToolBar *NewToolBarFrontAdditional;
    TToolBar *ToolBarToDeleteInNewVer;
    TToolButton *poprzButton;
    TToolButton *nastButton;
    TToolButton *bPowiazPliki;
    TADOStoredProc *spZapisz;

    // Handlers bound by the design.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void FormMouseWheel(TObject *Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                        bool &Handled);
    void zapiszClick(TObject *Sender);
    void zapisz_zamknijClick(TObject *Sender);
    void zapisz_nastClick(TObject *Sender);
    void poprzButtonClick(TObject *Sender);
    void nastButtonClick(TObject *Sender);
    void bPowiazPlikiClick(TObject *Sender);
    // Save buttons on when the window is editable, else off.
    void EditChange(TObject *Sender);

    // Scrolls the scroll box around the focused control by 25 pixels against the wheel; whether
    // that box shows a vertical scroll bar.
    bool PrzewinKolkiem(int delta);
    // 4 when the record has linked files, else 3: the linked-files button's image.
    int IkonaPowiazPlikow();

    // Widens the save buttons to their captions (which the language and the saving mode set)
    // and the bar that holds them.
    void DopasujPrzyciskiZapisu();

protected:
    // Virtual steps, in the order derived windows know them.
    virtual bool Wypelnij_Pola();
    virtual bool Wypelnij_Inne() { return true; }
    virtual bool Wyczysc_Pola() { return true; }
    virtual void Wypelnij_Listy() {}
    virtual bool Wypelnij_Ramki() { return true; }
    virtual void Po_Wypelnieniu() {}
    virtual bool Sprawdz_Pola() { return true; }
    virtual bool Przed_Zapisem() { return true; }
    // t: 0 insert, 1 update.
    virtual bool ZapiszZmiany(int t);
    virtual void Wlacz_Zapis();
    virtual void Wylacz_Zapis();
    virtual void Ustaw_Nawigacje();
    virtual void Nastepny_Rekord();
    virtual void Poprzedni_Rekord();
    virtual void Przygotuj();
    virtual void Pytaj_O_Zapis(bool *canClose);
    virtual void zapiszClickFunk();
    virtual void Przywroc() {}
    virtual void Zapisz_Zamknij();
    virtual void Zapisz_Nastepny();
    virtual void Nastepny_Nowy();
    virtual void Zamknij();
    virtual void FormCreateFunk();
    virtual void Pokaz_Na_Liscie();
    virtual void OdswiezGlobListe();
    virtual void Ustaw_Tytul();
    virtual void Po_Utworzeniu() {}

    // The construction steps that call virtual steps (translation, images, Po_Utworzeniu);
    // derived layers add theirs after the template's.
    virtual void PoKonstrukcji();
    void WndProc(TMessage &message) override;

    // Shows the owner dataset's new current row, unless an edit window is already open for it.
    void PokazBiezacyRekord();
    // A focused date editor holding an entry that is no date: the focus goes to the window.
    bool CzyBlednaData();
    void ZamknijOknaPodrzedne();
    // Whether the parent is a form (a host child window) or a tab sheet.
    bool RodzicJestForma() const;
    bool RodzicJestZakladka() const;
    // The host's main window, where the window messages go.
    static HWND OknoGlowne();
    // WM_OKNO_TYTUL for the parent form.
    void WyslijTytul();

    int m_id = 0;
    TDataSet *m_lista = nullptr;
    int m_tryb = trEdycja;
    int m_edytowalne = 0;
    bool m_zamykanie = false; // while Zamknij runs
    bool m_pominPokaz = false; // an embedded window was closed: a later show prepares nothing
    bool m_zajety = false; // a save button's action or a navigation step runs

private:
    QString m_nazwaModulu;
    std::unique_ptr<QObject> m_filtrKolka;
};
