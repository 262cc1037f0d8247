// The edit binder: one business object and the controls that show its properties. Each property
// (an id of the business class, 1 upwards) has a group of controls, TListaComponent; a module
// derives a binder per business class and says which controls a property has and how values
// pass between them and the object. The binder edits a clone of the object unless its context
// asks to edit in place; a commit copies the edit back and lets the object save itself.
#pragma once

#include "framework/stos_zmienionych.h"
#include "funkcje/kontekstvcl.h"
#include "funkcje/control_utils.h"
#include "platform/win/wintypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class IClassViewer;
class TControl;
class TPanel;
class TRozKontekst;
class TRozListaObiekt;
class TRozObiekt;
class TSysFirma;
class TWinControl;
using TObject = QObject;

// The controls of one property, the first being its main editor. A value type: copies refer to
// the same controls.
class TListaComponent
{
public:
    class TComponentIterator
    {
    public:
        TComponentIterator(const TListaComponent *lista, int indeks)
            : m_lista(lista), m_indeks(indeks)
        {}
        TComponentIterator &operator++()
        {
            ++m_indeks;
            return *this;
        }
        bool operator!=(const TComponentIterator &o) const { return m_indeks != o.m_indeks; }
        bool operator==(const TComponentIterator &o) const { return m_indeks == o.m_indeks; }
        TControl *operator*() const { return m_lista->Kontrolka(m_indeks); }

    private:
        const TListaComponent *m_lista;
        int m_indeks;
    };

    TListaComponent() = default;
    // The controls up to the first null one.
    TListaComponent(std::initializer_list<TControl *> kontrolki);

    // Names the control when nazwa is not empty, then appends it.
    void Dodaj(TControl *kontrolka, const QString &nazwa = QString());
    // The control whose Name is nazwa; null when none.
    TControl *ZnajdzPoNazwie(const QString &nazwa) const;
    // Some enabled, visible control has this "Wymagany" value; for 3 (an entry the control
    // rejects) that control is remembered as NiepoprawnaKontrolka.
    bool MaStan(int wymagany);
    // Some control is enabled and visible.
    bool CzyWidoczny() const;
    // Deletes every control, then the panel, and empties the group.
    void Zwolnij();
    // Empties the group without deleting anything.
    void Wyczysc();

    int Size() const { return int(m_kontrolki.size()); }
    bool Empty() const { return m_kontrolki.empty(); }
    // Null outside the group, and for a control that was deleted meanwhile.
    TControl *Kontrolka(int indeks) const;
    TControl *Pierwsza() const { return Kontrolka(0); }
    TComponentIterator begin() const { return {this, 0}; }
    TComponentIterator end() const { return {this, Size()}; }

    TPanel *Panel() const;
    void Set_Panel(TPanel *panel);
    TControl *NiepoprawnaKontrolka() const { return m_niepoprawna; }

private:
    std::vector<QPointer<TControl>> m_kontrolki;
    QPointer<TPanel> m_panel;
    QPointer<TControl> m_niepoprawna;
};

// The display modes a binder serves; its users set one and put TrybEdycji back.
enum TTrybWyswietlania {
    TrybEdycji = 1,      // the edit window
    TrybMultiakcji = 2,  // bulk change of marked rows
    TrybSzybkiejEdycji = 3, // in-grid quick edit
    TrybSzybkiegoDodania = 4, // quick-add strip
};

class Tszablon_edycja_base
{
public:
    // Copies the context and binds the object. Made through vcl::Create, so that a derived
    // binder's PoUstawieniu runs for the first object too.
    Tszablon_edycja_base(TRozObiekt *obiekt, KontekstVCL *kontekst);
    // Deletes the edited object (the clone, or the object itself when editing in place: an owner
    // that keeps it calls ZwolnijRozObiekt first), puts back the click handlers the guard took
    // and drops the groups without deleting their controls (UsunVCL does that).
    virtual ~Tszablon_edycja_base();
    Tszablon_edycja_base(const Tszablon_edycja_base &) = delete;
    Tszablon_edycja_base &operator=(const Tszablon_edycja_base &) = delete;

    virtual void AfterConstruction();

    // ---- the object ----
    // Binds an object (null unbinds); always true. Errors are shown, not raised.
    bool Set_RozObiekt(TRozObiekt *obiekt);
    // The edited object: the clone, or the source itself when editing in place; null when none.
    TRozObiekt *Get_RozObiekt() const { return RozObiekt; }
    // A new object for the list's business context, or for the company without a list; marked
    // as not yet in its list, and not bound.
    TRozObiekt *NowyRozObiekt(TRozListaObiekt *lista, TSysFirma *firma);
    // Releases the bound object when an editor closes: an untouched new object goes, and with
    // saving the source leaves its list unless the caller passed it in. False when nothing was
    // bound.
    bool ZwolnijRozObiekt();

    // ---- controls ----
    // Binds the controls of one property: Tag, caption, hint, read-only state, change event.
    // Modules call it first in InicjalizujVCL, with label mode 3.
    void PodlaczVCL(int propertyId, int trybEtykiety);
    // A hidden panel on parent with the property's controls, when the property has no group.
    void UtworzPanelVCL(int propertyId, TComponent *wlasciciel, TWinControl *rodzic);
    // The object's value into the group, unless it shows an entry the control rejected.
    bool OdswiezVCL(int propertyId);
    // The change handler the bound controls call.
    void VCLChange(TObject *sender);
    // The control's value into the object, unless it holds a rejected entry or the viewer is
    // not accepting values.
    void ZmianaVCL(TObject *sender);
    bool CzyTylkoDoOdczytu(int propertyId) const;
    // Deletes the controls and panels of every group and empties the groups.
    void UsunVCL();

    // ---- steps a module provides or may change ----
    virtual bool InitVCLOfRozObiekt(int propertyId) = 0;
    virtual void InitRozObiektOfVCL(TObject *sender) = 0;
    virtual void PoUstawieniu() {}
    virtual void PrzedZapisem() {}
    virtual void PoZapisie() {}
    virtual void PrzedZatwierdzeniem() {}
    virtual void PoZatwierdzeniu() {}
    virtual TListaComponent NEW_VCL(int propertyId, TWinControl *rodzic);
    virtual void UlozVCL(int propertyId);
    virtual void InicjalizujVCL(int propertyId) = 0;
    virtual void InicjalizujListyVCL(int propertyId) = 0;
    virtual void WykonajMultiakcje(int akcja);
    virtual bool WykonajMultiakcjeWlasna(int akcja, std::deque<TRozObiekt *> *obiekty);
    virtual TRozObiekt *NowyObiekt(TRozKontekst *kontekst, int id) = 0;
    virtual TRozObiekt *NowyObiektDla(TSysFirma *firma) = 0;
    virtual int PropertyZPola(const QString &nazwaPola);
    virtual std::deque<int> MultiakcjeZmiana();
    virtual std::deque<int> MultiakcjeGrupa2();
    virtual std::deque<int> MultiakcjeWlasne();
    virtual std::deque<int> MultiakcjePowiazane(int propertyId);
    // Validates the edited object and shows what it found over wlasciciel: errors, or warnings
    // with the question whether to save anyway. Empty: the object may be committed.
    virtual std::deque<int> Sprawdz(HWND wlasciciel, QString tekst);
    // Commits the edit into the source object and, with saving, lets it save itself; false when
    // the save failed (the source then keeps its stored values).
    virtual bool Zatwierdz();
    // Takes the source object out of its list and deletes it.
    virtual void UsunZListy();
    // Whether some group holds an entry its control rejected; with wyczysc such combo boxes are
    // emptied.
    virtual bool CzyBledneVCL(bool wyczysc);

    // ---- state, read and set by the edit window and the list frame ----
    TRozObiekt *RozObiektZrodlowy = nullptr; // as the caller owns it
    TRozObiekt *RozObiekt = nullptr;         // being edited
    bool ZapisDoBazy = true;                 // the object saves itself on commit
    IClassViewer *Viewer = nullptr;
    std::map<int, TListaComponent> MapaKomponentow;
    sNoFocused NoFocused;
    int TrybWyswietlania = TrybEdycji;
    std::vector<int> TylkoDoOdczytu;
    sStosZmienionych StosZmienionych;
    KontekstVCL Kontekst;
    bool EdycjaNaObiekcie = false;
    int KodOdswiezeniaFirm = 0; // handed to OdswiezListeFirm after a save; 0 = none

private:
    void Powiaz(TRozObiekt *obiekt);
    // Where a save's failure is shown.
    HWND Wlasciciel() const;

    // The change handlers of the controls hold this, so a control that outlives the binder
    // calls nothing.
    std::shared_ptr<Tszablon_edycja_base *> m_ja;
};
