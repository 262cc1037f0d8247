/*
 * Joins the template edit window to an edit binder, m_baza, which holds the object being edited.
 * PoKonstrukcji makes the binder and registers the window's view on its object. Fill, check, save
 * and undo then go through the binder, and embedded lists follow the object's context in
 * UstawListy. A change notice travels from the object through m_widok to Zmiana, whose restarted
 * thread leads to OdswiezWidok, where the object's change flag sets the save buttons. Code that
 * swaps the edited object must hand its context to the lists and add the view to the new object,
 * as Przywroc and Zapisz_Nastepny do.
 */
#include "framework/szablon_edycja_core_VCL_unit.h"

#include "framework/ilistview.h"
#include "framework/odswiezthread.h"
#include "framework/szablon_edycja_base.h"
#include "funkcje/host_modules.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"
#include "ramka/ramka_lista_vt.h"

#include <algorithm>

namespace {

QString Tekst(const char *klucz)
{
    return PobierzTekstZasobu(QLatin1String(klucz));
}

// A text a host may not know yet keeps its Polish.
QString TekstLub(const char *klucz, const QString &polski)
{
    // Getting the key itself back is taken to mean that the host has no such text.
    const QString tekst = Tekst(klucz);
    return tekst == QLatin1String(klucz) ? polski : tekst;
}

// The first direct child of a control that is a list frame.
Tramka_lista_vtree *RamkaWsrodDzieci(const TWinControl *rodzic)
{
    if (!rodzic)
        return nullptr;
    for (int i = 0; i < rodzic->ControlCount(); ++i)
        if (auto *ramka = qobject_cast<Tramka_lista_vtree *>(rodzic->Controls(i)))
            return ramka;
    return nullptr;
}

} // namespace

// The object is only remembered here. NowaBaza is pure virtual and can't be called until the
// derived constructor has finished, so the binder waits for PoKonstrukcji.
Tszablon_edycja_core_VCL::Tszablon_edycja_core_VCL(
    KontekstVCL *kontekst, const QString &nazwaModulu, TRozObiekt *obiekt)
    : Tszablon_edycja_form(kontekst ? kontekst->Wlasciciel : nullptr, nazwaModulu,
        QStringLiteral("Resstrings_IDS_Nowy"), QStringLiteral("Resstrings_IDS_Edycja"))
    , m_widok(this)
    , m_obiektPoczatkowy(obiekt)
{
    if (kontekst)
        m_kontekst = *kontekst;
    // Set after the copy, so a viewer carried by the caller's context is replaced by this window's
    // own.
    m_kontekst.Viewer = &m_widok;

    OdswiezTB = new TToolButton(this);
    OdswiezTB->SetName(QStringLiteral("OdswiezTB"));
    OdswiezTB->SetParent(NewToolBarFrontAdditional);
    OdswiezTB->SetImageIndex(10);
    OdswiezTB->SetLeft(40);
    OdswiezTB->OnClick = [this](TObject *s) { OdswiezTBClick(s); };
    zapisz_zamknij->SetHint(QString());
    zapisz->SetHint(QString());
    zapisz_nast->SetHint(QString());
    // Replaces the key handler set by the template's constructor, so that F5 reaches this class's
    // FormKeyDown.
    OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

Tszablon_edycja_core_VCL::~Tszablon_edycja_core_VCL()
{
    // The flag goes up before the thread is stopped and the object released: a notice raised
    // during either step then returns at once in TWidok instead of refreshing a half-destroyed
    // window.
    m_niszczone = true;
    StopOdswiezThread(&m_watek);
    if (m_baza) {
        m_baza->ZwolnijRozObiekt();
        delete m_baza;
        m_baza = nullptr;
    }
}

void Tszablon_edycja_core_VCL::PoKonstrukcji()
{
    // The template's step translates the form first; the captions and hints set below would
    // otherwise be overwritten by it. The binder must exist before ZarejestrujVCL and before
    // ZapisDoBazy is read.
    Tszablon_edycja_form::PoKonstrukcji();
    Set_base(NowaBaza(m_obiektPoczatkowy, &m_kontekst));
    m_obiektPoczatkowy = nullptr;
    if (m_baza && m_baza->Get_RozObiekt())
        m_baza->Get_RozObiekt()->DodajView(&m_widok);
    ZarejestrujVCL();

    zapisz_zamknij->SetCaption(Tekst("Resstrings_IDS_firma__szablon_edycja_unit__zapisz_zamknij"));
    zapisz_zamknij->SetHint(
            Tekst("Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_zamknij_Hint"));
    zapisz->SetCaption(Tekst("Resstrings_IDS_Quintor__ChildWin__zap1"));
    zapisz->SetHint(Tekst("Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_Hint"));
    zapisz_nast->SetCaption(Tekst("Resstrings_IDS_Quintor__dodaj_unit__nastepny"));
    zapisz_nast->SetHint(Tekst("Resstrings_IDS_zarz_uz__szablon_edycja_unit__zapisz_nast_Hint"));
    OdswiezTB->SetHint(Tekst("Resstrings_IDS_cofnij_wszystkie_zmiany"));
    // Committed to the caller only, not saved: the buttons say so.
    if (m_baza && !m_baza->ZapisDoBazy) {
        zapisz_zamknij->SetCaption(TekstLub(
            "Resstrings_IDS_Faktura_zatwierdz_zamknij", QStringLiteral("Zatwierdź i zamknij")));
        zapisz->SetCaption(Tekst("Resstrings_IDS_Faktura_zatwierdz"));
        zapisz_nast->SetCaption(TekstLub(
            "Resstrings_IDS_Faktura_zatwierdz_nastepny", QStringLiteral("Zatwierdź i następny")));
    }
    // The template already fitted the buttons once, but to the earlier captions; the new ones may
    // need more room.
    DopasujPrzyciskiZapisu();
}

bool Tszablon_edycja_core_VCL::Set_base(Tszablon_edycja_base *baza)
{
    // Passing the current binder again must stop here, or it would be deleted and then kept as
    // m_baza.
    if (baza == m_baza)
        return false;
    if (m_baza) {
        try {
            delete m_baza;
        } catch (vcl::Exception &e) {
            PokazWyjatek(QStringLiteral(
                                 "Wystąpił błąd w funkcji (Tszablon_edycja_core_VCL::Set_base):\n"),
                         &e);
            return false;
        } catch (...) {
            PokazWyjatek(QStringLiteral(
                                 "Wystąpił błąd w funkcji (Tszablon_edycja_core_VCL::Set_base)"),
                         nullptr);
            return false;
        }
    }
    m_baza = baza;
    return true;
}

// ---- embedded lists ----

void Tszablon_edycja_core_VCL::DodajListView(IListView *lista)
{
    if (lista && std::find(m_listy.begin(), m_listy.end(), lista) == m_listy.end())
        m_listy.push_back(lista);
}

bool Tszablon_edycja_core_VCL::MoznaZamknacListy()
{
    // The call stands to the left of &&, so a refusal by one list does not keep the later ones
    // from being asked. With answers no, yes the result is false, yet both were asked.
    bool wynik = true;
    for (IListView *lista : m_listy)
        wynik = lista->MoznaZamknac() && wynik;
    return wynik;
}

void Tszablon_edycja_core_VCL::UstawListy()
{
    TRozObiekt *obiekt = m_baza ? m_baza->Get_RozObiekt() : nullptr;
    // Lists are given the context pointer as an integer key, and 0 when no object is bound.
    const intptr_t klucz = obiekt ? intptr_t(obiekt->Get_RozKontekst()) : 0;
    for (IListView *lista : m_listy)
        lista->Set_Kontekst(klucz);
    InicjalizujWszystkieVCL();
}

// ---- the template's steps ----

bool Tszablon_edycja_core_VCL::Wypelnij_Pola()
{
    try {
        m_id = m_baza && m_baza->Get_RozObiekt() ? m_baza->Get_RozObiekt()->Get_id() : 0;
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

bool Tszablon_edycja_core_VCL::Wyczysc_Pola()
{
    try {
        UstawListy();
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

void Tszablon_edycja_core_VCL::Wypelnij_Listy()
{
    try {
        InicjalizujWszystkieListyVCL();
        OdswiezWidok();
    } catch (const vcl::Exception &) {
        // The window shows what it could fill.
    }
}

bool Tszablon_edycja_core_VCL::Sprawdz_Pola()
{
    // The binder shows its findings over this window; an empty result is what lets zapiszClickFunk
    // go on to ZapiszZmiany.
    return m_baza && m_baza->Sprawdz(Handle(), QString()).empty();
}

bool Tszablon_edycja_core_VCL::ZapiszZmiany(int t)
{
    if (!m_baza)
        return false;
    // The id is read from the source object, not the edited one, since the commit goes into the
    // source. It is taken before the result is tested, so m_id follows the source after a failed
    // commit as well.
    const bool wynik = m_baza->Zatwierdz();
    if (m_baza->RozObiektZrodlowy)
        m_id = m_baza->RozObiektZrodlowy->Get_id();
    if (!wynik)
        return false;
    if (t == 0) {
        m_tryb = trEdycja;
        SetCaption(TytulEdycja);
    }
    if (KodOdswiezeniaFirm != 0)
        OdswiezListeFirm(KodOdswiezeniaFirm);
    Ustaw_Nawigacje();
    Wylacz_Zapis();
    return true;
}

void Tszablon_edycja_core_VCL::Przygotuj()
{
    // The template ends by disabling save. An object that arrived already changed needs it back
    // on, and EditChange does that with regard to whether the window is editable.
    Tszablon_edycja_form::Przygotuj();
    if (m_baza && m_baza->Get_RozObiekt() && m_baza->Get_RozObiekt()->Get_zmiana())
        EditChange(this);
}

void Tszablon_edycja_core_VCL::Przywroc()
{
    // When editing in place there is no separate source to return to, so nothing is restored.
    if (!m_baza || m_baza->EdycjaNaObiekcie)
        return;
    // Binding the source again discards the edited clone for a fresh one. The lists, the view and
    // the controls still refer to the discarded one, so they are renewed in turn afterwards.
    m_baza->Set_RozObiekt(m_baza->RozObiektZrodlowy);
    UstawListy();
    if (TRozObiekt *obiekt = m_baza->Get_RozObiekt())
        obiekt->DodajView(&m_widok);
    InicjalizujWszystkieListyVCL();
    OdswiezWidok();
}

void Tszablon_edycja_core_VCL::Zapisz_Nastepny()
{
    // Save still enabled afterwards means the save was refused, and the window stays on the
    // current object.
    zapiszClickFunk();
    if (zapisz->Enabled() || !m_baza)
        return;
    // The source, its list and its company are noted before Set_RozObiekt replaces them, because
    // the next object is created from the same list and company. The view is taken off both the
    // edited object and the source, so neither reports to this window again.
    TRozObiekt *poprzedni = m_baza->RozObiektZrodlowy;
    if (m_baza->Get_RozObiekt())
        m_baza->Get_RozObiekt()->UsunView(&m_widok);
    if (poprzedni)
        poprzedni->UsunView(&m_widok);
    TRozListaObiekt *lista = poprzedni ? poprzedni->Get_RozListaObiekt() : nullptr;
    TSysFirma *firma = poprzedni ? poprzedni->Get_SysFirma() : nullptr;
    m_baza->Set_RozObiekt(m_baza->NowyRozObiekt(lista, firma));
    UstawListy();
    if (TRozObiekt *obiekt = m_baza->Get_RozObiekt())
        obiekt->DodajView(&m_widok);
    InicjalizujWszystkieListyVCL();
    OdswiezWidok();
    // Without a list to join, the saved object has no other owner.
    if (poprzedni && poprzedni->Get_nowy_poza_lista())
        delete poprzedni;
    m_id = 0;
    SetCaption(TytulNowy);
    Ustaw_Tytul();
}

void Tszablon_edycja_core_VCL::FormCreateFunk()
{
    Tszablon_edycja_form::FormCreateFunk();
    if (!m_baza)
        return;
    // The order matters: handlers taken earlier are put back first, then OdswiezTB is exempted
    // because its click makes its own checks, and the remaining buttons are routed through
    // KlikniecieNaPasku last. The hook in between lets a derived window act before the routing.
    m_baza->NoFocused.PrzywrocZdarzenia();
    m_baza->NoFocused.Pomin(OdswiezTB);
    PoUstawieniuOdswiezTB();
    m_baza->NoFocused.PodmienZdarzenia(
        NewToolBarFrontAdditional, [this](TObject *s) { KlikniecieNaPasku(s); }, true);
    PoUstawieniuPaska();
}

void Tszablon_edycja_core_VCL::KlikniecieNaPasku(TObject *Sender)
{
    if (!MoznaZamknacListy() || !m_baza)
        return;
    // The guard keeps the button's original handler together with a flag. With the flag set, the
    // unsaved-data question comes first and a refusal drops the click; without it the handler runs
    // straight away.
    const auto zdarzenie = m_baza->NoFocused.ZnajdzZdarzenie(qobject_cast<TComponent *>(Sender));
    if (zdarzenie.flaga && !PytajODane(MB_OKCANCEL | MB_ICONQUESTION))
        return;
    if (zdarzenie.zdarzenie)
        zdarzenie.zdarzenie(Sender);
}

void Tszablon_edycja_core_VCL::Pytaj_O_Zapis(bool *canClose)
{
    // A change made just before (Esc right after typing) still waits for its debounced refresh,
    // and the save buttons would say there is nothing to save: refresh them now.
    if (m_watek && !m_watek->Finished())
        OdswiezWidok();
    Tszablon_edycja_form::Pytaj_O_Zapis(canClose);
}

bool Tszablon_edycja_core_VCL::PytajODane(unsigned przyciski)
{
    // A pending refresh first, so the save buttons tell the object's state.
    if (m_watek && m_watek->Started() && !m_watek->Finished())
        m_watek->WaitFor();
    // A disabled save button means there is nothing to lose, so the caller may go on unasked.
    if (!zapisz->Enabled())
        return true;
    const int odpowiedz = Komunikat(
            Handle(), PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dane_nie_zapisane")),
            przyciski);
    // OK and Yes save, and the caller goes on only if the save left the button disabled. Cancel
    // sets the buttons from the object again and stops the caller. No drops the edit by rebinding
    // the source and lets the caller go on.
    switch (odpowiedz) {
    case IDOK:
    case IDYES:
        zapiszClickFunk();
        return !zapisz->Enabled();
    case IDCANCEL:
        OdswiezWidok();
        return false;
    case IDNO:
        Wylacz_Zapis();
        Przywroc();
        return true;
    default:
        return true;
    }
}

void Tszablon_edycja_core_VCL::Pokaz_Na_Liscie()
{
    TRozObiekt *obiekt = m_baza ? m_baza->Get_RozObiekt() : nullptr;
    if (!RamkaListy || !obiekt)
        return;
    RamkaListy->ListaGrid->Set_Selected({TVDXIdGuid{obiekt->Get_id(), obiekt->Get_guid()}});
}

void Tszablon_edycja_core_VCL::Ustaw_Tytul()
{
    // Tag holds a pointer to the container with the list frame; 0 gives null, which
    // RamkaWsrodDzieci accepts.
    auto *kontener = reinterpret_cast<TWinControl *>(Tag());
    Tramka_lista_vtree *ramka = RamkaWsrodDzieci(kontener);
    if (!RodzicJestZakladka() && ramka) {
        auto *zbior = qobject_cast<TCustomADODataSet *>(m_lista);
        TField *pole = m_lista ? m_lista->FindField(QStringLiteral("id")) : nullptr;
        // The row's description is used only while the list stands on this record. For m_id 7 with
        // the list on 7 it is read and remembered; if the list then moves to 9, the remembered
        // text still serves for 7, while record 8 would get TytulEdycja.
        if (m_id > 0 && zbior && pole && pole->AsInteger() == m_id) {
            m_opisRekordu = ramka->ZwrocOpis(zbior);
            m_idOpisu = m_id;
            SetCaption(m_opisRekordu);
        } else if (m_id > 0 && m_id == m_idOpisu) {
            // The list moved on (a save reopens it): the record keeps the title that named it.
            SetCaption(m_opisRekordu);
        } else if (m_id < 1)
            SetCaption(TytulNowy);
        else if (!TytulEdycja.isEmpty())
            SetCaption(TytulEdycja);
        if (RodzicJestForma())
            Parent()->SetCaption(Caption());
    }
    WyslijTytul();
}

// ---- the binder's object in the window ----

void Tszablon_edycja_core_VCL::Ustaw_OdswiezTB()
{
    TRozObiekt *obiekt = m_baza ? m_baza->Get_RozObiekt() : nullptr;
    // Undo needs a stored state to reread, so it is hidden for a new object and when the binder
    // does not save to the database.
    OdswiezTB->SetVisible(obiekt && obiekt->Get_id() > 0 && m_baza->ZapisDoBazy);
}

void Tszablon_edycja_core_VCL::OdswiezWidok()
{
    TRozObiekt *obiekt = m_baza ? m_baza->Get_RozObiekt() : nullptr;
    // The object's change flag decides here, not the template's record of edits, so a change
    // undone in the object can disable save again.
    if (obiekt && obiekt->Get_zmiana())
        Wlacz_Zapis();
    else
        Wylacz_Zapis();
    Ustaw_OdswiezTB();
}

void Tszablon_edycja_core_VCL::Zmiana()
{
    // Restarting the thread on each notice folds a burst of changes into one later refresh.
    RestartOdswiezThread(&m_watek, &m_widok);
}

void Tszablon_edycja_core_VCL::Odswiez()
{
    OdswiezWidok();
}

HWND Tszablon_edycja_core_VCL::Get_Handle()
{
    return Handle();
}

void Tszablon_edycja_core_VCL::OdswiezTBClick(TObject *)
{
    if (!MoznaZamknacListy() || !m_baza)
        return;
    // Rejected combo box entries are emptied before anything else, as a refresh leaves a group
    // with a rejected entry alone.
    m_baza->CzyBledneVCL(true);
    if (zapisz->Enabled()
        && Komunikat(Handle(),
                     Tekst("Resstrings_IDS_Wszystkie_niezapisane_zmiany_zostana_utracone"),
                     MB_OKCANCEL | MB_ICONQUESTION)
                != IDOK)
        return;
    if (!m_baza->Get_RozObiekt() || !m_baza->RozObiektZrodlowy)
        return;
    // The source is refreshed before Przywroc, because the new clone is taken from it and would
    // otherwise carry the old values.
    m_baza->RozObiektZrodlowy->Odswiez(true);
    Przywroc();
    if (m_baza->EdycjaNaObiekcie)
        m_baza->RozObiektZrodlowy = m_baza->Get_RozObiekt();
    else if (m_baza->Get_RozObiekt())
        m_baza->RozObiektZrodlowy->Kopiuj(*m_baza->Get_RozObiekt());
}

void Tszablon_edycja_core_VCL::FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift)
{
    // The template handles its own keys first. F5 works only while the undo button is visible and
    // enabled, so the key can't undo where the button could not.
    Tszablon_edycja_form::FormKeyDown(Sender, Key, Shift);
    if (Key == VK_F5 && OdswiezTB->Enabled() && OdswiezTB->Visible())
        OdswiezTB->Click();
}
