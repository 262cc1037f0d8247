// The list frame of every module list that shows business objects: the dataset frame with a
// business list bound to its grid (rows filled into an in-memory dataset, or the module's query
// with the row's object made on demand), the edit binder that knows the objects' properties,
// the active company, the observer role towards the objects and the role of a list embedded in
// an edit window.
#pragma once

#include "framework/ilistview.h"
#include "ramka/ramka_lista_vt.h"

#include "funkcje/kontekstvcl.h"
#include "platform/ostoja/classviewer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class TLabel;
class TMenuItem;
class TPanel;
class TProgressBar;
class TOdswiezThread;
class TRozListaObiekt;
class TRozObiekt;
class TSysFirma;
class Tszablon_edycja_base;
class Tszablon_edycja_form;
class Tszybka_edycja;

class Tramka_lista_core_VCL : public Tramka_lista_vtree
{
    Q_OBJECT
public:
    // Made through vcl::Create: the module's steps (Konfiguruj, UtworzBazeEdycji, the list)
    // run once every constructor has run.
    explicit Tramka_lista_core_VCL(KontekstVCL *ctx);
    ~Tramka_lista_core_VCL() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Designed controls added to the dataset frame's.
    TPanel *pZakresDat;
    TLabel *lZakresDat;
    TProgressBar *multiakcjePB;

    // The frame as the package's viewer, and as a list embedded in an edit window.
    IClassViewer *Widok() { return &m_widok; }
    IListView *WidokListy() { return &m_widokListy; }
    // The frame's copy of its caller's context; its viewer is the frame's own unless the caller
    // named one.
    const KontekstVCL &KontekstRamki() const { return m_kontekst; }

    // ---- binding ----
    // The business context whose list the frame shows (a TRozKontekst* as a key); 0 = none.
    intptr_t Get_Kontekst() const { return m_kontekstKlucz; }
    bool Set_base(Tszablon_edycja_base *baza);
    Tszablon_edycja_base *Get_base() const { return m_baza; }
    // Stores the company when it is another one (false when the same); ownership stays.
    bool Set_SysFirma(TSysFirma *firma);
    // The company; without one, the active company of the settings, made and registered with
    // the host. Null when it cannot be made (the failure is shown).
    TSysFirma *Get_SysFirma();
    // Binds a list: the frame leaves the list it showed (and deletes it when it made it) and
    // becomes a viewer of the new list and its objects.
    bool Set_RozListaObiekt(TRozListaObiekt *lista);
    // Null once the bound list was destroyed by its owner.
    TRozListaObiekt *Get_RozListaObiekt() const
    {
        return m_listaZyje.expired() ? nullptr : m_lista;
    }
    bool CzyListaWlasna() const { return m_listaWlasna; }

    // ---- objects of rows ----
    // A new object for the bound list (or the company without one), made by the binder and
    // watched by the frame.
    TRozObiekt *NowyObiekt();
    // The row's object: from the bound list by GUID and id in business-list mode, otherwise
    // from the module by id.
    TRozObiekt *ObiektWiersza(int id, const TGUID &guid);

    void UstawZakresDat(const sZakresDat &zakres);
    const sZakresDat &ZakresDat() const { return m_zakres; }
    void ZarejestrujWidokObiektow();
    void WyrejestrujWidokObiektow();
    // Puts the frame's guard in front of the click handlers of the tool and filter strip
    // buttons, so that a running in-grid edit is committed before any of them acts.
    void ZabezpieczPrzyciski();
    void ChronionyClick(TObject *Sender);
    QString PodpowiedzWiersza(int kolumna, const sIdGuid &klucz);
    // Fills the in-memory dataset from the bound list through OnFillDataset.
    void WypelnijDataset();

    // Rows the next Odswiez selects, then forgets.
    std::vector<TVDXIdGuid> ZaznaczPoOdswiezeniu;

    // ---- handlers in place of the dataset frame's ----
    void ListaBeforeOpen(TDataSet *DataSet);
    void ListaGridDrawTextNode(TBaseVirtualTree *Sender, TCanvas *TargetCanvas, PVirtualNode Node,
                               TColumnIndex Column, const QString &Text, const TRect &CellRect,
                               bool &DefaultDraw);
    void ListaGridBeforeColumnWidthTracking(TVTHeader *Sender, TColumnIndex Column,
                                            TShiftState Shift);
    void ListaGridWindowProc(TMessage &Message);
    void ListaGridGetHintKind(TBaseVirtualTree *Sender, PVirtualNode Node, TColumnIndex Column,
                              TVTHintKind &Kind);
    void ListaGridGetHintSize(TBaseVirtualTree *Sender, PVirtualNode Node, TColumnIndex Column,
                              TRect &R);
    void tbImportZPlikuClick(TObject *Sender);

    // ---- editing from the list ----
    // The object new, edit and copy work on: a new object of the list, the row's object, or
    // the module's copy of it; a row whose object waits for its deletion gives a new object.
    TRozObiekt *ObiektDoEdycji(int id, const TGUID &guid, bool nowy, bool kopia);
    void nowyClick(TObject *Sender);
    // The quick-add strip over the grid's columns, with a binder of its own.
    void OtworzSzybkieDodawanie();
    // Opens the in-grid editor over the focused cell; non-zero when it opened.
    int RozpocznijSzybkaEdycje();
    Tszybka_edycja *SzybkaEdycja() const { return m_edytor.get(); }
    void ListaGridKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void ListaGridScroll(TBaseVirtualTree *Sender, int DeltaX, int DeltaY);

    // ---- undo ----
    void UstawPozycjeCofnij();
    void dostosuj_popupPopup(TObject *Sender);
    // Restores one copy into the list and, when the binder saves, the database; the copy is
    // taken (deleted, or handed to the list) and the reference cleared. A copy whose restore is
    // refused stays for a later undo.
    void PrzywrocObiekt(TRozObiekt *&kopia);
    static void CofnijZmianyWatek(Tramka_lista_core_VCL *ramka, Postep postep);

    // ---- bulk actions on the selected rows ----
    // One run over the rows: their objects, copies of the changed ones as they were before
    // (the undo snapshot), and what validation found.
    struct SMultiakcja
    {
        std::deque<TRozObiekt *> obiekty;
        std::vector<TRozObiekt *> kopie; // owned
        QString bledy, ostrzezenia;
        bool jestBlad = false, jestOstrzezenie = false;
        SMultiakcja() = default;
        SMultiakcja(const SMultiakcja &) = delete;
        SMultiakcja &operator=(const SMultiakcja &) = delete;
        ~SMultiakcja();
    };
    // The menu of the binder's bulk actions, built once, under the grid's pop-up menu.
    void UtworzMenuMultiakcji();
    TMenuItem *MultiakcjeMenu() const { return m_multiakcjeMI; }
    // A property of the first group: its value entered once in the dialog, for every row.
    void MultiakcjaZmianaClick(TObject *Sender);
    // An action of the second group, applied by the binder to each row.
    void MultiakcjaGrupa2Click(TObject *Sender);
    // An action of the third group, carried out by the binder over all rows together.
    void MultiakcjaWlasnaClick(TObject *Sender);
    void PokazPostepMultiakcji(int n);
    // Validates and commits the object bound to the binder, then releases it.
    void ZatwierdzObiektMultiakcji(const QString &opis, SMultiakcja &run);
    // Reports what validation found once and saves the objects when nothing is wrong (when the
    // context saves). An object whose values do not reach the database gets its state before
    // the action back, and a failed save is told.
    void ZakonczMultiakcje(SMultiakcja &run);
    // The copies become one undo snapshot when everything was saved.
    void ZapamietajMultiakcje(SMultiakcja &run);

    // ---- deletion ----
    // Marks the object for deletion (it may refuse, and says why) and, when the frame's context
    // saves to the database, deletes its record, takes it out of its list and deletes it. A
    // deletion the database refuses leaves the object as it was and says so.
    bool UsunObiekt(TRozObiekt *&obiekt);
    // One undo snapshot with copies of the rows' objects (of the selected rows without rows).
    void ZapamietajDoCofniecia(std::vector<SCheck> wiersze);
    // The work of the deletion's progress run.
    static void UsunZaznaczoneWatek(Tramka_lista_vtree *ramka, Postep postep);

    // ---- the frame's own virtual operations ----
    virtual void Set_Parent(TWinControl *rodzic);
    virtual void Set_Align(TAlign wyrownanie);
    virtual bool CzyAktywny();
    virtual int OdswiezListe();
    // The file chosen by the import button is OD's FileName while this runs.
    virtual void ImportZPliku(TSysFirma *firma);
    virtual void UstawRamke(const QString &nazwaDll, bool osadzony, int uprawnienia,
                            const QString &tytul, const QString &nazwaWlasciciela, bool obiektowy);
    virtual void PoUstawieniuOpisowMenu();
    // Run before the binder and the list exist: caption template, date column, check-box
    // columns, sort substitutions, hidden buttons, the dataset's query or field definitions.
    virtual void Konfiguruj() = 0;
    // A list the frame then owns, when no business context is given.
    virtual TRozListaObiekt *NowaListaObiektow();
    // The list of the business context; it stays the context's.
    virtual TRozListaObiekt *ListaObiektowKontekstu() = 0;
    // The object of a stored row, taken from the module's list or made and added to it.
    virtual TRozObiekt *Obiekt(int id) = 0;
    virtual Tszablon_edycja_base *UtworzBazeEdycji(KontekstVCL *kontekst) = 0;
    virtual Tszablon_edycja_form *UtworzOknoEdycjiObiektu(TRozObiekt *obiekt,
                                                          KontekstVCL *kontekst) = 0;
    virtual QString TytulKolumny(TColumn *kolumna);
    virtual QString NazwaWlasciwosci(int propertyId) = 0;
    // Appends one record per object of the bound list; "id" and "guid" hold its key.
    virtual void OnFillDataset();
    virtual QString TekstPodpowiedzi(int kolumna, const sIdGuid &klucz);
    virtual TRozObiekt *KopiaObiektu(TRozObiekt *obiekt);
    virtual void PoUstawieniuBazy();
    virtual void PoZabezpieczeniuPrzyciskow();
    virtual void UstawPrzyciskiDodatkowe();
    virtual void PoUstawieniuDanych();
    // After the quick-add strip closed, with the strip's binder.
    virtual void PoSzybkimDodaniu(Tszablon_edycja_base *baza);
    // After an undo and its refresh.
    virtual void PoCofnieciuZmian();
    virtual bool Set_Kontekst(intptr_t kontekst);
    virtual void UstawDane(intptr_t kontekst, Tszablon_edycja_base *baza, sZakresDat zakres);
    // A change notice: the list refreshes once, 200 ms after the last of a burst.
    virtual void Zmiana();
    // Reopens the list keeping its place, then selects the pending rows.
    virtual int Odswiez();
    // Commits a running in-grid edit first; false while it stays open.
    virtual bool MoznaZamknac();
    // The host windows holding edit windows this list opened: they edit its objects and call
    // back into it, so they cannot outlive it.
    std::vector<TForm *> OknaEdycji() const;
    // Asks each of them as its own close would; false when one refuses (it is brought forward).
    bool MoznaZamknacOknaEdycji();
    virtual HWND Get_Handle();
    virtual void Zwolnij();

protected:
    // Replaced steps of the dataset frame.
    bool UstawNaglowkiKolumn() override;
    void UstawPrzyciski() override;
    void UstawOpisyMenu() override;
    void OtworzListe() override;
    void UsunZaznaczone(bool pytaj) override;
    bool Usuwanie_rekordu(SCheck wiersz) override;
    void NowyRekord() override;
    void NowyRekordWOknie(TForm *okno) override;
    void EdytujRekord(bool kopia, int id, const TGUID &guid) override;
    void EdytujRekordWOknie(TForm *okno, bool kopia, int id, const TGUID &guid) override;
    void PodwojneKlikniecie() override;
    bool KlawiszListy(uint16_t &Key, TShiftState Shift) override;
    bool CzySzybkaEdycja() override;
    // Whether the user may change the current row in the grid: with write access. A module
    // narrows it for rows that are not the user's to change.
    virtual bool MoznaZmienicWiersz();
    void CofnijZmiany() override;
    void CofnijZmianyBezPostepu() override;

    // Waits for a queued refresh, serving it.
    void PoczekajNaOdswiezenie();

private:
    class TWidok : public IClassViewer
    {
    public:
        explicit TWidok(Tramka_lista_core_VCL *r)
            : m_r(r)
        { }
        void Zmiana() override { m_r->Zmiana(); }
        void Odswiez() override { m_r->Odswiez(); }
        HWND Get_Handle() override { return m_r->Get_Handle(); }
        bool CzyAktywny() override { return m_r->CzyAktywny(); }

    private:
        Tramka_lista_core_VCL *m_r;
    };
    class TWidokListy : public IListView
    {
    public:
        explicit TWidokListy(Tramka_lista_core_VCL *r)
            : m_r(r)
        { }
        void Set_Parent(TWinControl *rodzic) override { m_r->Set_Parent(rodzic); }
        void Set_Align(TAlign wyrownanie) override { m_r->Set_Align(wyrownanie); }
        bool Set_Kontekst(intptr_t kontekst) override { return m_r->Set_Kontekst(kontekst); }
        void UstawDane(intptr_t kontekst, Tszablon_edycja_base *baza, sZakresDat zakres) override
        {
            m_r->UstawDane(kontekst, baza, zakres);
        }
        int OdswiezListe() override { return m_r->OdswiezListe(); }
        void UstawRamke(const QString &nazwaDll, bool osadzony, int uprawnienia,
                        const QString &tytul, const QString &nazwaWlasciciela,
                        bool obiektowy) override
        {
            m_r->UstawRamke(nazwaDll, osadzony, uprawnienia, tytul, nazwaWlasciciela, obiektowy);
        }
        bool MoznaZamknac() override { return m_r->MoznaZamknac(); }
        void Zwolnij() override { m_r->Zwolnij(); }

    private:
        Tramka_lista_core_VCL *m_r;
    };

    struct TTrybMultiakcji;
    void budujKontrolkiObiektowe();
    void rysujZnacznikPodpowiedzi(TCanvas *plotno, PVirtualNode wezel, TColumnIndex kolumna,
                                  const TRect &komorka);
    // Shows the module's edit window for the object: stand-alone (modal, deleted afterwards)
    // without okno, embedded in okno otherwise.
    void PokazOknoEdycji(TRozObiekt *obiekt, TComponent *wlasciciel, TForm *okno, int tryb);
    // Copies an undo could not restore go back on the stack, and the user hears why.
    void ZglosNieprzywrocone();
    void zwolnijListe();
    void zwolnijFirme();
    void sprzatnij();

    TWidok m_widok;
    TWidokListy m_widokListy;
    intptr_t m_kontekstKlucz = 0;
    Tszablon_edycja_base *m_baza = nullptr;
    TSysFirma *m_firma = nullptr;
    bool m_firmaWlasna = false;
    bool m_tabObsluzony = false;
    sZakresDat m_zakres;
    TWndMethod m_poprzedniaProceduraSiatki;
    bool m_menuZbudowane = false;
    TMenuItem *m_multiakcjeMI = nullptr;
    bool m_listaWlasna = false;
    TRozListaObiekt *m_lista = nullptr;
    std::weak_ptr<const void> m_listaZyje;
    KontekstVCL m_kontekst;
    bool m_szybkieDodawanie = false;
    bool m_szybkaEdycja = true;
    std::unique_ptr<Tszybka_edycja> m_edytor;
    TOdswiezThread *m_watekOdswiezania = nullptr;
    std::vector<TRozObiekt *> m_nieprzywrocone;
    QString m_bledyCofniecia;
    bool m_cofanie = false;
    bool m_sprzatniete = false;
};
