// The edit window of one business object: the template's window whose fill, check, save,
// caption and list-position steps go through an edit binder, which edits a clone of the object.
// The window views its object (IClassViewer): change notices restart a debounce thread whose
// single refresh sets the save buttons by the object's change flag. It adds the undo-all button
// OdswiezTB (F5), lists embedded in the window (IListView) and a guard in front of every button of
// the extra tool bar.
#pragma once

#include "framework/szablon_edycja_unit.h"
#include "funkcje/kontekstvcl.h"
#include "platform/ostoja/classviewer.h"

#include <vector>

class IListView;
class TOdswiezThread;
class TRozObiekt;
class Tszablon_edycja_base;

class Tszablon_edycja_core_VCL : public Tszablon_edycja_form
{
    Q_OBJECT
public:
    // The binder is made (NowaBaza) and the controls registered (ZarejestrujVCL) once every
    // constructor has run, before FormCreate: a derived window creates its controls in its
    // constructor, and puts steps that need the binder into its own PoKonstrukcji, after the
    // base's.
    Tszablon_edycja_core_VCL(KontekstVCL *kontekst, const QString &nazwaModulu,
                             TRozObiekt *obiekt);
    ~Tszablon_edycja_core_VCL() override;

    // Replaces the binder (the old one is deleted); false when it is the same one or the old one
    // could not be deleted.
    bool Set_base(Tszablon_edycja_base *baza);
    Tszablon_edycja_base *Get_base() const { return m_baza; }
    // Registers a list placed in the window, once.
    void DodajListView(IListView *lista);
    // Asks every embedded list; true when all may close.
    bool MoznaZamknacListy();
    // Every embedded list takes the edited object's business context; then InicjalizujWszystkieVCL.
    void UstawListy();
    // The unsaved-data question with the caller's buttons; true when the caller may go on.
    bool PytajODane(unsigned przyciski);
    // The window as the viewer of its object.
    IClassViewer *Widok() { return &m_widok; }
    KontekstVCL &Kontekst() { return m_kontekst; }

    TToolButton *OdswiezTB;

    // Undo all (also F5).
    void OdswiezTBClick(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    // Runs instead of the click handler of every routed extra-toolbar button.
    void KlikniecieNaPasku(TObject *Sender);

protected:
    void PoKonstrukcji() override;

    bool Wypelnij_Pola() override;
    bool Wyczysc_Pola() override;
    void Wypelnij_Listy() override;
    bool Sprawdz_Pola() override;
    bool Przed_Zapisem() override { return true; }
    bool ZapiszZmiany(int t) override;
    void Przygotuj() override;
    void Przywroc() override;
    void Pytaj_O_Zapis(bool *canClose) override;
    void Zapisz_Nastepny() override;
    void FormCreateFunk() override;
    void Pokaz_Na_Liscie() override;
    void Ustaw_Tytul() override;

    virtual void Ustaw_OdswiezTB();
    virtual void PoUstawieniuOdswiezTB() {}
    virtual void PoUstawieniuPaska() {}
    virtual bool CzyAktywny() { return true; }
    virtual Tszablon_edycja_base *NowaBaza(TRozObiekt *obiekt, KontekstVCL *kontekst) = 0;
    virtual void ZarejestrujVCL() = 0;
    virtual void InicjalizujWszystkieVCL() = 0;
    virtual void InicjalizujWszystkieListyVCL() = 0;
    // Save buttons by the object's change flag, and OdswiezTB; derived windows refresh their
    // controls from the object first.
    virtual void OdswiezWidok();
    virtual void Zmiana();
    virtual void Odswiez();
    virtual HWND Get_Handle();

    Tszablon_edycja_base *m_baza = nullptr;

private:
    class TWidok : public IClassViewer
    {
    public:
        explicit TWidok(Tszablon_edycja_core_VCL *okno)
            : m_okno(okno)
        { }
        void Zmiana() override
        {
            if (!m_okno->m_niszczone)
                m_okno->Zmiana();
        }
        void Odswiez() override
        {
            if (!m_okno->m_niszczone)
                m_okno->Odswiez();
        }
        HWND Get_Handle() override { return m_okno->Get_Handle(); }
        bool CzyAktywny() override { return m_okno->CzyAktywny(); }

    private:
        Tszablon_edycja_core_VCL *m_okno;
    };

    TWidok m_widok;
    std::vector<IListView *> m_listy;
    KontekstVCL m_kontekst;
    TRozObiekt *m_obiektPoczatkowy;
    TOdswiezThread *m_watek = nullptr;
    // Set as the window goes: a refresh still on its way finds nothing to refresh.
    bool m_niszczone = false;
    // The last title that named the record from its list row, and the record it named.
    QString m_opisRekordu;
    int m_idOpisu = 0;
};
