// Editing business objects from the list: the module's edit window for new, edit and copy, the
// quick-add strip over the grid's columns, and the in-grid editor over the focused cell with the
// keys that start and move it.
#include "framework/ramka_lista_core_vcl.h"

#include "framework/prosty_nowy_unit.h"
#include "framework/szablon_edycja_base.h"
#include "framework/szablon_edycja_unit.h"
#include "framework/szybka_edycja.h"

#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"

#include <map>

namespace {

// The keys the standard letters-and-digits test accepts by their codes.
bool LiteraLubCyfra(uint16_t kod)
{
    // These are virtual-key codes, so 0x61 to 0x69 are the numpad digits 1 to 9, not lowercase
    // letters. VK_NUMPAD0 is 0x60 and falls just outside, which is why KlawiszListy tests it
    // separately.
    return (kod >= 0x30 && kod <= 0x39) || (kod >= 0x41 && kod <= 0x5A) || (kod >= 0x61 && kod <= 0x7A);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Record actions

TRozObiekt *Tramka_lista_core_VCL::ObiektDoEdycji(int id, const TGUID &guid, bool nowy, bool kopia)
{
    // A new object needs no row, so id and guid are ignored here and callers may pass 0 and an
    // empty TGUID.
    if (nowy && !kopia)
        return NowyObiekt();
    TRozObiekt *obiekt = ObiektWiersza(id, guid);
    // The list is asked to drop the waiting object by its guid, and from then on obiekt must not
    // be used; the caller gets a new object in its place.
    if (obiekt && obiekt->Get_do_usuniecia()) {
        if (obiekt->CzyNaLiscie())
            obiekt->Get_RozListaObiekt()->EraseGuid(obiekt->Get_guid(), true);
        return NowyObiekt();
    }
    return kopia ? KopiaObiektu(obiekt) : obiekt;
}

void Tramka_lista_core_VCL::PokazOknoEdycji(TRozObiekt *obiekt, TComponent *wlasciciel,
                                            TForm *okno, int tryb)
{
    // The owner is changed in a copy, so m_kontekst keeps its own Wlasciciel for later windows.
    KontekstVCL lokalny = m_kontekst;
    lokalny.Wlasciciel = wlasciciel;
    Tszablon_edycja_form *w = UtworzOknoEdycjiObiektu(obiekt, &lokalny);
    if (!w) {
        // Nobody took it: a new object made for the window goes.
        if (obiekt && obiekt->Get_nowy_poza_lista())
            delete obiekt;
        return;
    }
    struct Zwolnij
    {
        Tszablon_edycja_form *w;
        ~Zwolnij() { vcl::Free(w); }
    };
    // Only a stand-alone window is freed here, also when Pokaz throws. With okno the guard stays
    // empty and the embedded window lives on after this method returns.
    std::unique_ptr<Zwolnij> zwolnij(okno ? nullptr : new Zwolnij{w});
    if (okno)
        w->SetParent(okno);
    // The window keeps a pointer to this frame and a callback into it. Both are set before Pokaz,
    // because a modal window does not return from it until the user has finished.
    w->RamkaListy = this;
    w->OdswiezListe = [this](TObject *s) { odswiezClick(s); };
    w->Pokaz(Lista, tryb, Uprawnienia != 0);
}

void Tramka_lista_core_VCL::NowyRekord()
{
    try {
        PokazOknoEdycji(ObiektDoEdycji(0, TGUID(), true, false), this, nullptr, Tszablon_edycja_form::trNowy);
    } catch (...) {
        // The list stays as it was.
    }
}

void Tramka_lista_core_VCL::NowyRekordWOknie(TForm *okno)
{
    try {
        PokazOknoEdycji(ObiektDoEdycji(0, TGUID(), true, false), okno, okno, Tszablon_edycja_form::trNowy);
    } catch (...) {
    }
}

void Tramka_lista_core_VCL::EdytujRekord(bool kopia, int id, const TGUID &guid)
{
    try {
        // A copy gets the row's own object: the edit window makes the copy.
        PokazOknoEdycji(ObiektDoEdycji(id, guid, false, false), this, nullptr,
                        kopia ? Tszablon_edycja_form::trKopia : Tszablon_edycja_form::trEdycja);
    } catch (...) {
    }
}

void Tramka_lista_core_VCL::EdytujRekordWOknie(TForm *okno, bool kopia, int id, const TGUID &guid)
{
    try {
        // A row whose object waits for its deletion opens nothing here.
        TRozObiekt *wiersza = ObiektWiersza(id, guid);
        // Checked before ObiektDoEdycji, which would answer such a row with a new object and so
        // open an edit window for it.
        if (wiersza && wiersza->Get_do_usuniecia()) {
            if (wiersza->CzyNaLiscie())
                wiersza->Get_RozListaObiekt()->EraseGuid(wiersza->Get_guid(), true);
            return;
        }
        // Unlike EdytujRekord, the copy is made here, through KopiaObiektu, and the window still
        // opens in trKopia mode.
        TRozObiekt *obiekt = ObiektDoEdycji(id, guid, false, kopia);
        if (!obiekt)
            return;
        PokazOknoEdycji(obiekt, okno, okno,
                        kopia ? Tszablon_edycja_form::trKopia : Tszablon_edycja_form::trEdycja);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Quick add

void Tramka_lista_core_VCL::nowyClick(TObject *Sender)
{
    if (m_szybkieDodawanie)
        OtworzSzybkieDodawanie();
    else
        Tramka_lista_vtree::nowyClick(Sender);
}

void Tramka_lista_core_VCL::OtworzSzybkieDodawanie()
{
    // Declared first so that it is destroyed last: on leaving, the strip built on this binder is
    // freed, then the column widths return, then the binder goes.
    std::unique_ptr<Tszablon_edycja_base> baza(UtworzBazeEdycji(&m_kontekst));
    if (!baza)
        return;

    // A grid narrower than its columns shows wide columns at their designed widths meanwhile.
    TDBGridColumns *kolumny = ListaGrid->Columns();
    int suma = 0;
    for (int i = 0; i < kolumny->Count(); ++i)
        if (kolumny->Items(i)->Visible())
            suma += kolumny->Items(i)->Width();
    std::map<QString, int> szerokosci;
    // The 50 pixels are a margin on top of the visible columns: with columns adding up to 600, a
    // grid 640 wide is still too narrow, one 650 wide is not.
    if (ListaGrid->Width() < suma + 50) {
        // Widths are remembered by field name and for hidden columns too, so they can be put back
        // without relying on column positions.
        for (int i = 0; i < kolumny->Count(); ++i)
            szerokosci[kolumny->Items(i)->FieldName()] = kolumny->Items(i)->Width();
        for (int i = 0; i < kolumny->Count(); ++i) {
            TColumn *k = kolumny->Items(i);
            for (const TUstKolumna &u : UstawieniaKolumn) {
                if (u.pole != k->FieldName())
                    continue;
                // Columns are only narrowed: at a designed width of 120, a column of 200 becomes
                // 120 and one of 80 stays as it is.
                if (k->Width() > u.szerokosc)
                    k->SetWidth(u.szerokosc);
                break;
            }
        }
    }
    struct Przywroc
    {
        TDBGridColumns *kolumny;
        const std::map<QString, int> &szerokosci;
        ~Przywroc()
        {
            // An empty map means no width was touched, so the loop ends at once.
            for (int i = 0; i < kolumny->Count() && !szerokosci.empty(); ++i) {
                const auto s = szerokosci.find(kolumny->Items(i)->FieldName());
                if (s != szerokosci.end())
                    kolumny->Items(i)->SetWidth(s->second);
            }
        }
    } przywroc{kolumny, szerokosci};

    Tprosty_nowy_form *pasek = vcl::Create<Tprosty_nowy_form>(this, baza.get());
    struct Zwolnij
    {
        Tprosty_nowy_form *p;
        ~Zwolnij() { vcl::Free(p); }
    } zwolnij{pasek};
    pasek->ShowModal();
    // Runs while the strip and its binder still exist; the binder is gone once this method
    // returns.
    PoSzybkimDodaniu(baza.get());
}

// ---------------------------------------------------------------------------------------------
// In-grid editing

// An in-grid edit stores at once: it never reaches a row the user may not change, where a double
// click opens the edit window instead.
bool Tramka_lista_core_VCL::CzySzybkaEdycja()
{
    // The row check comes last, so a module's MoznaZmienicWiersz is asked only when the dataset is
    // open and has a row.
    return m_szybkaEdycja && m_lista && Lista->Active() && !Lista->IsEmpty()
        && MoznaZmienicWiersz();
}

bool Tramka_lista_core_VCL::MoznaZmienicWiersz()
{
    return Uprawnienia > 0;
}

void Tramka_lista_core_VCL::PodwojneKlikniecie()
{
    if (CzySzybkaEdycja())
        RozpocznijSzybkaEdycje();
    else
        Tramka_lista_vtree::PodwojneKlikniecie();
}

int Tramka_lista_core_VCL::RozpocznijSzybkaEdycje()
{
    // The editor is made on first use and then reused. An edit still running in another cell is
    // committed, not dropped, before the next one starts.
    if (!m_edytor)
        m_edytor = std::make_unique<Tszybka_edycja>(this);
    else if (m_edytor->CzyAktywna())
        m_edytor->Zakoncz(true);
    // A queued refresh is served first, so that it does not run under the editor about to open.
    PoczekajNaOdswiezenie();
    return m_edytor->Rozpocznij() ? 1 : 0;
}

bool Tramka_lista_core_VCL::KlawiszListy(uint16_t &Key, TShiftState Shift)
{
    // While the editor is open its keys are not handled here; Tab is then picked up on release by
    // ListaGridKeyUp.
    if (!CzySzybkaEdycja() || (m_edytor && m_edytor->CzyAktywna()))
        return false;
    if (Key == VK_TAB) {
        const TColumnIndex kolumna = ListaGrid->FocusedColumn();
        if (Shift.Contains(ssShift)) {
            // SendMessage returns after the grid has handled the arrow key, so the focused column
            // can be compared right away. An unchanged column means the edge was reached and focus
            // wraps: with 5 columns, Shift+Tab on column 0 goes to column 4.
            SendMessage(ListaGrid->Handle(), WM_KEYDOWN, VK_LEFT, 0);
            if (ListaGrid->FocusedColumn() == kolumna)
                ListaGrid->SetFocusedColumn(ListaGrid->Columns()->Count() - 1);
        } else {
            SendMessage(ListaGrid->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
            if (ListaGrid->FocusedColumn() == kolumna)
                ListaGrid->SetFocusedColumn(0);
        }
        // Tells ListaGridKeyUp that this Tab has already moved the focus; otherwise its release
        // would move it again and open the editor.
        m_tabObsluzony = true;
        return true;
    }
    if (!LiteraLubCyfra(Key) && Key != VK_NUMPAD0 && Key != VK_SPACE)
        return false;
    RozpocznijSzybkaEdycje();
    // The typed key reaches the editor.
    if (m_edytor->CzyAktywna())
        if (auto *kontrolka = qobject_cast<TWinControl *>(m_edytor->PierwszaKontrolka()))
            PostMessage(kontrolka->Handle(), WM_KEYDOWN, Key, 0);
    // The key counts as handled even when the editor did not open.
    return true;
}

void Tramka_lista_core_VCL::ListaGridKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift)
{
    Tramka_lista_vtree::ListaGridKeyUp(Sender, Key, Shift);
    if (Key != VK_TAB)
        return;
    if (m_tabObsluzony) {
        m_tabObsluzony = false;
        return;
    }
    // Tab went down in the editor: the editor moves on to the next editable column.
    if (!m_szybkaEdycja || !TrybObiektowy || !Lista->Active() || Lista->IsEmpty())
        return;
    const int kolumn = ListaGrid->Columns()->Count();
    // Steps over columns where the editor does not open: from column 1 of 4, with column 2 not
    // editable, it tries 2 and then opens on 3. It stops at either edge instead of wrapping as
    // KlawiszListy does.
    do {
        const TColumnIndex kolumna = ListaGrid->FocusedColumn();
        const TColumnIndex nastepna = Shift.Contains(ssShift) ? kolumna - 1 : kolumna + 1;
        if (nastepna < 0 || nastepna >= kolumn)
            break;
        ListaGrid->SetFocusedColumn(nastepna);
        // The grid refused to move the focus; without this exit the loop would try the same column
        // forever.
        if (ListaGrid->FocusedColumn() == kolumna)
            break;
        RozpocznijSzybkaEdycje();
    } while (m_edytor && !m_edytor->CzyAktywna());
}

void Tramka_lista_core_VCL::ListaGridScroll(TBaseVirtualTree *, int DeltaX, int DeltaY)
{
    // The editor lies over a cell, so it has to shift by the same distance as the grid.
    if (m_edytor && m_edytor->CzyAktywna())
        m_edytor->Przesun(DeltaX, DeltaY);
}

bool Tramka_lista_core_VCL::MoznaZamknac()
{
    if (!m_edytor || !m_edytor->CzyAktywna())
        return true;
    m_edytor->Zakoncz(true);
    PoczekajNaOdswiezenie();
    // An editor still active after the commit attempt means the edit was not finished, and closing
    // is refused.
    return !m_edytor->CzyAktywna();
}

// Does nothing by default; a module overrides it to use what the strip left in its binder.
void Tramka_lista_core_VCL::PoSzybkimDodaniu(Tszablon_edycja_base *) {}
