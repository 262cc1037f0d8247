/*
 * Runs one edit at a time in a panel over a grid cell. Rozpocznij finds or makes the row's object,
 * gives it to the frame's binder and registers this editor as a view of it; PokazEdytor lays the
 * binder's controls for one property over the cell; Zakoncz validates, commits or cancels and
 * releases the object. The binder holds the edited object throughout, so these steps depend on
 * being called in that order. The row is remembered by index and key instead of by node pointer,
 * because message boxes during validation let other work run in between.
 */
#include "framework/szybka_edycja.h"

#include "framework/odswiezthread.h"
#include "framework/ramka_lista_core_vcl.h"
#include "funkcje/control_utils.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/win/messages.h"

Tszybka_edycja::Tszybka_edycja(Tramka_lista_core_VCL *ramka)
    : m_ramka(ramka)
{
    // Read once here because PokazEdytor switches multi-selection off for the edit; Zakoncz turns
    // it back on only if it was on at this moment.
    if (m_ramka)
        m_multiSelect = m_ramka->ListaGrid->MultiSelect();
}

Tszybka_edycja::~Tszybka_edycja()
{
    // The thread is given this editor in Zmiana, so it is stopped before the view and the object
    // are torn down.
    StopOdswiezThread(&m_odswiez);
    if (m_ramka && m_ramka->Get_base()) {
        if (m_ramka->Get_base()->Get_RozObiekt())
            m_ramka->Get_base()->Get_RozObiekt()->UsunView(this);
        // Freed in the middle of an edit (its list closing): the object made for the row goes.
        if (m_wlasny)
            ZwolnijObiekt();
    }
    m_grupa.Wyczysc();
}

TForm *Tszybka_edycja::FormaWlasciciela()
{
    // The nearest form above the frame is cached on the first success. While none is found the
    // pointer stays null and the next call searches again.
    if (!m_forma && m_ramka)
        for (TWinControl *r = m_ramka->Parent(); r && !m_forma; r = r->Parent())
            m_forma = qobject_cast<TForm *>(r);
    return m_forma;
}

bool Tszybka_edycja::UstawFokus(TControl *kontrolka)
{
    auto *w = qobject_cast<TWinControl *>(kontrolka);
    if (!w || !CzyMoznaUstawicFokus(w, false))
        return false;
    w->SetFocus();
    return true;
}

TColumnIndex Tszybka_edycja::KolumnaWlasciwosci(int propertyId)
{
    // Callers must already have a frame with a binder: neither pointer is tested here.
    Tszablon_edycja_base *baza = m_ramka->Get_base();
    TDBGridColumns *kolumny = m_ramka->ListaGrid->Columns();
    for (int k = 0; k < kolumny->Count(); ++k)
        if (baza->PropertyZPola(kolumny->Items(k)->FieldName()) == propertyId)
            return k;
    return -1;
}

bool Tszybka_edycja::Rozpocznij()
{
    if (!m_ramka || !m_ramka->Get_base())
        return false;
    Tszablon_edycja_base *baza = m_ramka->Get_base();
    TVDXVirtualDBGrid *siatka = m_ramka->ListaGrid;
    const TColumnIndex kolumna = siatka->FocusedColumn();
    TColumn *pole = siatka->Columns()->Items(kolumna);
    // The row comes from the selection but the property from the focused column; without a column
    // the property is 0.
    const int id = pole ? baza->PropertyZPola(pole->FieldName()) : 0;
    PVirtualNode wezel = siatka->GetFirstSelected();
    if (!wezel)
        return false;
    const TVDXNodeData *klucz = siatka->GetNodeData(wezel);
    if (!klucz)
        return false;
    TRozListaObiekt *lista = m_ramka->Get_RozListaObiekt();
    TRozObiekt *obiekt = nullptr;
    // A key with a non-zero first guid part names an object held by the list, which stays the
    // list's. Otherwise an object is made from the numeric id, and m_wlasny records it so that
    // ZwolnijObiekt can tell it from a borrowed one.
    if (klucz->guid.D1 != 0)
        obiekt = lista ? (*lista)[klucz->guid] : nullptr;
    else {
        if (lista)
            obiekt = baza->NowyObiekt(lista->Get_RozKontekst(), klucz->id);
        else if (TSysFirma *firma = m_ramka->Get_SysFirma()) // a list of the module's query
            obiekt = baza->NowyObiekt(firma->Get_Kontekst(), klucz->id);
        m_wlasny = obiekt;
    }
    baza->Set_RozObiekt(obiekt);
    if (!baza->Get_RozObiekt())
        return false;
    // Paired with the UsunView calls in Zakoncz and the destructor.
    baza->Get_RozObiekt()->DodajView(this);
    PokazEdytor(id, wezel, kolumna);
    return UstawFokus(m_pierwsza);
}

// Zakoncz calls this too, in order to move a running edit to a property that failed validation.
// The binder's object and the view registration then stay as they are.
void Tszybka_edycja::PokazEdytor(int propertyId, PVirtualNode wezel, TColumnIndex kolumna)
{
    Tszablon_edycja_base *baza = m_ramka ? m_ramka->Get_base() : nullptr;
    if (!baza || !baza->Get_RozObiekt())
        return;
    TVDXVirtualDBGrid *siatka = m_ramka->ListaGrid;

    m_propertyId = 0;
    for (auto &[id, g] : baza->MapaKomponentow)
        if (g.Panel())
            g.Panel()->SetVisible(false);
    baza->TrybWyswietlania = TrybEdycji;
    baza->TrybWyswietlania = TrybSzybkiejEdycji;
    baza->UtworzPanelVCL(propertyId, m_ramka, siatka->Parent());

    m_propertyId = propertyId;
    m_grupa = baza->MapaKomponentow[propertyId];
    if (m_grupa.Empty())
        return;
    m_pierwsza = m_grupa.Pierwsza();
    // For example, a property with no column gives -1 from the search as well, and the focused
    // column is then used.
    if (kolumna == -1)
        kolumna = KolumnaWlasciwosci(propertyId);
    // A property no column shows stays over the cell being edited.
    if (kolumna < 0)
        kolumna = siatka->FocusedColumn();

    baza->InicjalizujVCL(propertyId);
    // Each windowed control of the group gets the handlers, so leaving any one of them asks
    // Zakoncz to commit.
    for (TControl *k : m_grupa)
        if (auto *w = qobject_cast<TWinControl *>(k)) {
            w->OnExit = [this](TObject *s) { VCLExit(s); };
            w->OnKeyDown = [this](TObject *s, uint16_t &key, TShiftState sh) {
                VCLKeyDown(s, key, sh);
            };
        }
    baza->InicjalizujListyVCL(propertyId);
    baza->OdswiezVCL(propertyId);

    // With no visible control there is nothing to edit, so the focused column, the remembered row
    // and multi-selection stay untouched.
    if (!m_grupa.CzyWidoczny())
        return;
    siatka->SetFocusedColumn(kolumna);
    if (!wezel)
        return;
    // From here on Wezel() can answer. The key is copied out of the node because the node may be
    // freed before the edit ends.
    m_edytuje = true;
    m_indeks = wezel->Index;
    const TVDXNodeData *klucz = siatka->GetNodeData(wezel);
    m_klucz = klucz ? TVDXIdGuid { klucz->id, klucz->guid } : TVDXIdGuid();
    siatka->SetMultiSelect(false);

    TPanel *panel = m_grupa.Panel();
    // The panel is a child of the grid's parent, so the cell's rectangle is shifted by the grid's
    // position and header height. A cell at (120, 40) in a grid at (10, 50) with a 24-pixel header
    // puts the panel at (130, 114).
    TRect r = siatka->GetDisplayRect(wezel, kolumna, false);
    const int dx = siatka->Left(), dy = siatka->Top() + siatka->Header()->Height();
    panel->SetBounds(r.Left + dx, r.Top + dy, r.Width(), r.Height());
    baza->UlozVCL(propertyId);
    // With key preview on, the form would see Enter and Esc before the editor does. VCLKeyDown
    // passes the other keys on to the form's handler instead.
    if (TForm *f = FormaWlasciciela())
        f->SetKeyPreview(false);
    panel->SetVisible(true);
    panel->BringToFront();
}

bool Tszybka_edycja::CzyAktywna()
{
    // Being active is derived from the panel's visibility, so hiding the panel is what ends the
    // active state for Zakoncz and Odswiez.
    return m_grupa.Panel() && m_grupa.Panel()->Visible() && m_ramka && m_ramka->Get_base()
        && m_ramka->Get_base()->Get_RozObiekt();
}

void Tszybka_edycja::Zakoncz(bool zatwierdz)
{
    // Message boxes and focus moves inside take the focus from the editor; its exit must not
    // end the edit a second time meanwhile.
    if (m_konczy || !CzyAktywna())
        return;
    // A first control whose Wymagany value is 3 keeps the editor open whatever was asked, Esc
    // included.
    if (CzyWymagany(m_pierwsza) == 3)
        return;
    m_konczy = true;
    // The destructor clears the flag on each way out, including the early return that keeps the
    // editor open and an exception.
    struct Koniec
    {
        bool &flaga;
        ~Koniec() { flaga = false; }
    } koniec { m_konczy };
    Tszablon_edycja_base *baza = m_ramka->Get_base();
    TVDXVirtualDBGrid *siatka = m_ramka->ListaGrid;
    if (zatwierdz) {
        const std::deque<int> ids = baza->Sprawdz(m_ramka->Get_Handle(), QString());
        bool blad = false;
        // Only positive ids are faults. An empty result goes on to the commit, {-4} merely turns
        // the commit off below, and {4} reopens the editor on property 4.
        for (int id : ids)
            blad = blad || id > 0;
        if (blad) {
            const int id = ids.front();
            const TColumnIndex kolumna = KolumnaWlasciwosci(id);
            // A faulty property no column shows keeps the editor where it is.
            if (kolumna >= 0)
                siatka->Header()->SetMainColumn(kolumna);
            // The message box's loop may have run a reload that took the row away.
            if (PVirtualNode wezel = Wezel()) {
                PokazEdytor(id, wezel, kolumna >= 0 ? kolumna : siatka->FocusedColumn());
                PostMessage(siatka->Handle(), WM_LBUTTONUP, 0, 0);
                UstawFokus(m_pierwsza);
                return;
            }
        }
        if (!ids.empty())
            zatwierdz = false; // warnings the user did not accept, or the row is gone
    }

    for (auto &[id, g] : baza->MapaKomponentow)
        if (g.Panel())
            g.Panel()->SetVisible(false);
    baza->TrybWyswietlania = TrybEdycji;
    m_edytuje = false;
    if (TForm *f = FormaWlasciciela())
        f->SetKeyPreview(true);
    UstawFokus(siatka);
    // The view is removed before Zatwierdz, so this editor is no longer registered when the commit
    // works on the object.
    if (TRozObiekt *obiekt = baza->Get_RozObiekt())
        obiekt->UsunView(this);
    // A cancelled edit never reaches Zatwierdz, and the frame is told of a change only after a
    // successful commit.
    if (zatwierdz && baza->Zatwierdz())
        m_ramka->Zmiana();
    ZwolnijObiekt();
    if (m_multiSelect)
        siatka->SetMultiSelect(true);
    PostMessage(siatka->Handle(), WM_LBUTTONUP, 0, 0);
}

void Tszybka_edycja::ZwolnijObiekt()
{
    Tszablon_edycja_base *baza = m_ramka->Get_base();
    // The binder deletes its source only when it saves for a caller that did not pass it in;
    // otherwise the object made for a row without a list object is this editor's to delete,
    // unless the commit put it into a list.
    const bool usuwaBaza = baza->ZapisDoBazy && baza->Kontekst.ObiektWywolujacego != 1;
    // This must be decided before ZwolnijRozObiekt, which makes the binder let go of its source.
    // An object taken from the list does not equal m_wlasny and is never deleted here.
    TRozObiekt *wlasny = baza->RozObiektZrodlowy == m_wlasny ? m_wlasny : nullptr;
    m_wlasny = nullptr;
    baza->ZwolnijRozObiekt();
    if (!wlasny || usuwaBaza)
        return;
    TRozListaObiekt *lista = wlasny->Get_RozListaObiekt();
    if (!lista || lista->Indeks(wlasny) < 0)
        delete wlasny;
}

void Tszybka_edycja::Przesun(int dx, int dy)
{
    if (!m_ramka)
        return;
    // The edited row is brought into view first; the panel then moves by the same distance as the
    // grid's content.
    if (PVirtualNode wezel = Wezel())
        m_ramka->ListaGrid->ScrollIntoView(wezel, false, false);
    if (TPanel *panel = m_grupa.Panel()) {
        panel->SetTop(panel->Top() + dy);
        panel->SetLeft(panel->Left() + dx);
    }
}

PVirtualNode Tszybka_edycja::Wezel()
{
    if (!m_edytuje || !m_ramka)
        return nullptr;
    TVDXVirtualDBGrid *siatka = m_ramka->ListaGrid;
    // The remembered index is only a shortcut and counts only if the key there still matches. If a
    // reload puts a new row above row 4, index 4 holds another key, FindNode returns the node now
    // at 5, and m_indeks becomes 5.
    if (m_indeks < siatka->RootNodeCount()) {
        PVirtualNode wezel = siatka->NodeAt(m_indeks);
        const TVDXNodeData *klucz = siatka->GetNodeData(wezel);
        if (klucz && klucz->id == m_klucz.id && klucz->guid == m_klucz.guid)
            return wezel;
    }
    PVirtualNode wezel = siatka->FindNode(m_klucz);
    if (wezel)
        m_indeks = wezel->Index;
    return wezel;
}

void Tszybka_edycja::VCLKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift)
{
    if (Key == 13) {
        // The date typed is the one stored (an emptied one too); one that is no date stays to
        // be corrected.
        auto *data = qobject_cast<TVDXDateTimePickerEdit *>(Sender);
        // CommitText runs only when typed text is pending. If it fails, the key is swallowed and
        // the edit stays open.
        if (data && data->HasPendingText() && !data->CommitText()) {
            Key = 0;
            return;
        }
        Zakoncz(true);
    } else if (Key == 27)
        Zakoncz(false);
    else if (TForm *f = FormaWlasciciela(); f && f->OnKeyDown)
        f->OnKeyDown(Sender, Key, Shift);
}

void Tszybka_edycja::VCLExit(TObject *)
{
    Zakoncz(true);
}

void Tszybka_edycja::Zmiana()
{
    // The values are not re-read here; the restarted thread receives this editor, and Odswiez does
    // the refreshing.
    RestartOdswiezThread(&m_odswiez, this);
}

void Tszybka_edycja::Odswiez()
{
    // Does nothing once the edit has ended. The check also guarantees the frame and binder used on
    // the next line.
    if (CzyAktywna())
        m_ramka->Get_base()->OdswiezVCL(m_propertyId);
}

HWND Tszybka_edycja::Get_Handle()
{
    return m_ramka ? m_ramka->Get_Handle() : nullptr;
}
