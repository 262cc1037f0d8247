// The list frame's record actions: new, edit and copy placed stand-alone, in a tab or in a host
// child window; editor captions; the pop-up menu; reopening the edit windows of the last session.
#include "ramka/ramka_lista_vt.h"

#include "ramka/edit_windows.h"
#include "ramka/editor_sessions.h"
#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"

namespace {

// Turns the list's record actions into editors. MiejsceEdycji picks the placement, nowyClick and
// Edytuj prepare the tab or window, and the NowyRekord and EdytujRekord steps fill it. Outside the
// stand-alone placement, edit and copy walk the rows selected in the grid, move Lista to each one
// and reuse an editor already open for it. Several pop-up handlers act only while the matching
// button is enabled. The timer reopens stored and waiting editors by selecting each id and calling
// the ordinary edit action.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");

} // namespace

// Where an edit window goes: stand-alone, a new tab of the page control that holds the list, or
// a host child window.
enum class Tramka_lista_vtree::Miejsce { Osobno, Zakladka, Okno };

// A modal list goes stand-alone even when editing in tabs is switched on. Zakladka is returned
// only when Parent() is a TTabSheet, and the callers rely on that: they dereference the cast of
// Parent() without testing it.
Tramka_lista_vtree::Miejsce Tramka_lista_vtree::MiejsceEdycji() const
{
    if (Modalna || !EdycjaWZakladkach)
        return Miejsce::Osobno;
    return qobject_cast<TTabSheet *>(Parent()) ? Miejsce::Zakladka : Miejsce::Okno;
}

// ---------------------------------------------------------------------------------------------
// New, edit, copy

void Tramka_lista_vtree::nowyClick(TObject *)
{
    // Asked before anything is created, so a refusal leaves no empty tab or window behind.
    if (!SprawdzLimitZakladek(0, true))
        return;
    switch (MiejsceEdycji()) {
    case Miejsce::Osobno:
        NowyRekord();
        break;
    case Miejsce::Zakladka: {
        TPageControl *strony = qobject_cast<TTabSheet *>(Parent())->PageControl();
        auto *zakladka = new TTabSheet(strony);
        zakladka->SetPageControl(strony);
        // The editor is put in before the tab is activated. The later step to page 0 and back
        // leaves the new tab active.
        NowyRekordWZakladce(zakladka);
        strony->SetActivePage(zakladka);
        zakladka->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nowy")));
        const int aktywna = strony->ActivePageIndex();
        strony->SetActivePageIndex(0);
        strony->SetActivePageIndex(aktywna);
        break;
    }
    case Miejsce::Okno:
        if (Tpustak_child_form *okno = UtworzOknoEdycji()) {
            NowyRekordWOknie(okno);
            // UtworzOknoEdycji has tagged the window already; it is tagged again once
            // NowyRekordWOknie has run.
            PowiazOknoEdycji(okno);
        }
        break;
    }
    Application->ProcessMessages();
}

void Tramka_lista_vtree::edycjaClick(TObject *)
{
    // Editing runs inside editTellingHost, while copying calls Edytuj directly. Editors reopened
    // by the timer come through here too.
    ramka::editTellingHost([this] { Edytuj(false); });
}

void Tramka_lista_vtree::nkopiowanieClick(TObject *)
{
    Edytuj(true);
}

// The stand-alone placement takes the single row of ZaznaczonyWiersz and returns before the tab
// limit and the deleted-record check. The other placements work through the selection in order;
// with nothing selected, nothing opens.
void Tramka_lista_vtree::Edytuj(bool kopia)
{
    const Miejsce miejsce = MiejsceEdycji();
    if (miejsce == Miejsce::Osobno) {
        const SCheck wiersz = ZaznaczonyWiersz();
        EdytujRekord(kopia, wiersz.id, wiersz.guid);
        return;
    }
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);
    // Counts the rows that may still be handled. The copy rules below cut it to 1, so of three
    // selected rows only the first is copied.
    int n = int(wiersze.size());

    if (kopia && n > 1) {
        // Climbs the whole parent chain, because the list may sit several containers deep inside
        // the named form.
        const auto maRodzica = [this](const char *nazwa) {
            for (TWinControl *r = Parent(); r; r = r->Parent())
                if (r->Name() == QLatin1String(nazwa))
                    return true;
            return false;
        };
        if (maRodzica("lista_fvs_form")) {
            KomunikatOstrzezenie(
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_tylko_raz_kopiowanie_fv")));
            n = 1;
        }
        if (maRodzica("lista_kd_form")) {
            KomunikatOstrzezenie(
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_tylko_raz_kopiowanie_kd")));
            n = 1;
        }
    }

    // Whatever a module's step throws, the busy mark must not outlive the loop.
    struct Zajetosc
    {
        bool &flaga;
        explicit Zajetosc(bool &f)
            : flaga(f)
        {
            flaga = true;
        }
        ~Zajetosc() { flaga = false; }
    } zajetosc(Zajety);

    for (const SCheck &wiersz : wiersze) {
        if (n <= 0)
            break;
        // Lowered before the checks, so n is 0 while the last permitted row is handled: with three
        // rows it reads 2, 1, 0. A row skipped as deleted uses up its turn as well.
        --n;
        // Each row may need an editor of its own, so the limit is asked again every time. Editors
        // opened before a refusal stay open, and the return still clears the busy mark.
        if (!SprawdzLimitZakladek(0, true))
            return;
        // Captions are built from the current record of Lista, so it has to stand on this row
        // before a caption is made.
        UstawRekordWgId(Lista, wiersz.id, QStringLiteral("id"));
        // The check is optional: with no handler assigned, the row goes straight on to its editor.
        if (OnCzyRekordUsuniety && OnCzyRekordUsuniety(wiersz.id)) {
            PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Rekord_usuniety")),
                MB_ICONWARNING, HWND(Handle()));
            Application->ProcessMessages();
            continue;
        }
        if (miejsce == Miejsce::Zakladka) {
            // An editor found on the first page is found too.
            const int p = ramka::editorTab(qobject_cast<TTabSheet *>(Parent()), wiersz.id,
                                           ramka::editorMode(kopia));
            TPageControl *strony = qobject_cast<TTabSheet *>(Parent())->PageControl();
            if (p < 0) {
                auto *zakladka = new TTabSheet(strony);
                zakladka->SetPageControl(strony);
                if (kopia)
                    zakladka->SetCaption(ramka::copyCaption());
                else
                    UstawOpisOkna(zakladka);
                EdytujRekordWZakladce(zakladka, kopia, wiersz.id, wiersz.guid);
                strony->SetActivePage(zakladka);
                strony->SetActivePageIndex(strony->ActivePageIndex());
                Application->ProcessMessages();
            } else if (n == 0) {
                // A tab that is already open comes to the front only on the last turn, so a
                // selection of several does not flip through the pages. If rows 5, 6 and 7 are all
                // open, just 7 is activated.
                Application->ProcessMessages();
                strony->SetActivePageIndex(p);
            }
        } else {
            // The mode belongs to the lookup, so edit and copy are searched for separately. Unlike
            // a tab, a window found here is shown on whichever turn it comes up.
            if (TForm *okno = ZnajdzOknoEdycji(wiersz.id, kopia)) {
                Application->ProcessMessages();
                okno->Show();
            } else if (Tpustak_child_form *kontener = UtworzOknoEdycji()) {
                EdytujRekordWOknie(kontener, kopia, wiersz.id, wiersz.guid);
                ramka::settleNewEditor(
                    kontener, kopia,
                    [&]() -> std::optional<QString> {
                        return kopia ? ramka::copyCaption() : ZwrocTekstOpis(SzablonOpisu, Lista);
                    },
                    [this](TComponent *o) { PowiazOknoEdycji(o); });
            }
            Application->ProcessMessages();
        }
    }
}

// Application is passed as the owner, so the frame does not own the window. It is tagged at once
// with FormaRamki(), the same form ZnajdzOknoEdycji searches by.
Tpustak_child_form *Tramka_lista_vtree::UtworzOknoEdycji()
{
    auto *okno = vcl::Create<Tpustak_child_form>(Application);
    PowiazOknoEdycji(okno);
    return okno;
}

void Tramka_lista_vtree::PowiazOknoEdycji(TComponent *okno)
{
    ramka::tagEditor(okno, FormaRamki());
}

void Tramka_lista_vtree::UstawOpisOkna(TControl *kontrolka)
{
    kontrolka->SetCaption(ZwrocTekstOpis(SzablonOpisu, Lista));
}

QString Tramka_lista_vtree::ZwrocOpis(TCustomADODataSet *zbior)
{
    return ZwrocTekstOpis(SzablonOpisu, zbior);
}

QString Tramka_lista_vtree::ZwrocTekstOpis(const QString &szablon, TDataSet *zbior)
{
    return ramka::editorCaption(szablon, zbior, NazwaDll, [] {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::ZwrocTekstOpis"), __LINE__,
                       QStringLiteral("CATCH"));
    });
}

// Clamps "not found" to 0, so 0 can mean either no editor or one on the first page. Edytuj calls
// editorTab itself because it must tell the two apart.
int Tramka_lista_vtree::ZnajdzZakladkeEdycji(int id, bool kopia)
{
    return std::max(0, ramka::editorTab(qobject_cast<TTabSheet *>(Parent()), id,
                                        ramka::editorMode(kopia)));
}

TForm *Tramka_lista_vtree::ZnajdzOknoEdycji(int id, bool kopia)
{
    return ramka::editorWindow(FormaRamki(), id, ramka::editorMode(kopia));
}

// Appends without clearing, so the caller passes an empty vector if it wants the selection alone.
void Tramka_lista_vtree::PobierzZaznaczone(std::vector<SCheck> *wynik)
{
    for (const TVDXIdGuid &k : ListaGrid->Get_Selected())
        wynik->push_back(SCheck { k.id, k.guid });
}

bool Tramka_lista_vtree::pomocClick()
{
    OtworzPomocGlowna(Parent());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pop-up menu

void Tramka_lista_vtree::dostosuj_popupPopup(TObject *)
{
    if (!Lista->Active())
        return;
    TMenuItem *multi = nullptr;
    for (int i = 0; i < dostosuj_popup->Items()->Count(); ++i) {
        TMenuItem *m = dostosuj_popup->Items()->Items(i);
        if (m->Name() == QLatin1String("miMultiakcje") && m->Visible())
            multi = m;
    }
    if (!multi)
        return;
    const bool wolno = Uprawnienia != 0 && ListaGrid->SelectedCount() > 0;
    // With sub-items only these are switched and the parent item keeps its state; without them the
    // item itself is switched.
    if (multi->Count() > 0)
        for (int i = 0; i < multi->Count(); ++i)
            multi->Items(i)->SetEnabled(wolno);
    else
        multi->SetEnabled(wolno);
}

// With PogrubSystemowe off or an empty list, both controls keep the state they had. Otherwise a
// row whose "system" field reads "1" blocks deletion whatever the rights are; a data set without
// that field counts as having ordinary rows.
void Tramka_lista_vtree::ChronWierszeSystemowe()
{
    if (!PogrubSystemowe || Lista->IsEmpty())
        return;
    TField *system = Lista->FindField(QStringLiteral("system"));
    const bool systemowy = system && system->AsString() == QLatin1String("1");
    const bool wolno = !systemowy && Uprawnienia != 0;
    usun->SetEnabled(wolno);
    pusun->SetEnabled(wolno);
}

void Tramka_lista_vtree::pnowyClick(TObject *)
{
    if (nowy->Enabled() && nowy->Visible())
        nowy->Click();
}

void Tramka_lista_vtree::pedycjaClick(TObject *)
{
    if (edycja->Enabled())
        edycja->Click();
}

// Testing the button makes the block set by ChronWierszeSystemowe hold here too. Deletion is
// called directly, not through the button's click.
void Tramka_lista_vtree::pusunClick(TObject *)
{
    if (usun->Enabled())
        UsunZaznaczone(true);
}

void Tramka_lista_vtree::pzapiszClick(TObject *)
{
    if (zapisz->Enabled())
        zapisz->Click();
}

void Tramka_lista_vtree::ppodgladClick(TObject *)
{
    if (podglad->Enabled())
        podglad->Click();
}

void Tramka_lista_vtree::pwidoczneClick(TObject *)
{
    if (widoczne->Enabled() && pwidoczne->Visible())
        widoczne->Click();
}

void Tramka_lista_vtree::pKopiowanieClick(TObject *)
{
    if (nkopiowanie->Enabled() && nkopiowanie->Visible())
        nkopiowanie->Click();
}

void Tramka_lista_vtree::pZaznaczAllClick(TObject *)
{
    if (pZaznaczAll->Visible())
        ListaGrid->SelectAll(true);
}

void Tramka_lista_vtree::pOdznaczAllClick(TObject *)
{
    ListaGrid->ClearSelection();
}

// ---------------------------------------------------------------------------------------------
// Reopening the edit windows of the last session

void Tramka_lista_vtree::WlaczOdtwarzanieSesji()
{
    // Both branches only start the timer; Timer1Timer tests the same conditions again and does the
    // opening.
    if (PobierzZmienna(QStringLiteral("cb_run_session"), QStringLiteral("ALL")).toBool()
        && !SesjaOdtworzona)
        Timer1->SetEnabled(true);
    else if (!OknaDoOtwarcia.empty())
        Timer1->SetEnabled(true);
}

void Tramka_lista_vtree::Timer1Timer(TObject *)
{
    // Switched off first, since the message pumping below could otherwise let the timer fire again
    // in the middle of the work.
    Timer1->SetEnabled(false);
    // Edytuj works from the grid's selection, so the id must be selected before the edit action is
    // called. An id that cannot be selected is passed over.
    const auto otworz = [this](int id) {
        if (ListaGrid->SelectById(id) && ListaGrid->SelectedCount() > 0) {
            Application->ProcessMessages();
            edycjaClick(edycja);
            Application->ProcessMessages();
        }
    };
    if (PobierzZmienna(QStringLiteral("cb_run_session"), QStringLiteral("ALL")).toBool()
        && !SesjaOdtworzona) {
        // Set before the loop, so a call that arrives while messages are pumped does not reopen
        // the session a second time.
        SesjaOdtworzona = true;
        for (int id : ramka::storedEditorIds(NazwaDll))
            otworz(id);
        ramka::ensureListMarker(NazwaDll);
    }
    // The waiting ids are taken out before the loop, because opening an editor pumps messages and
    // an id queued meanwhile must not disturb the vector being walked.
    const std::vector<int> czekajace = std::move(OknaDoOtwarcia);
    OknaDoOtwarcia.clear();
    for (int id : czekajace) {
        if (id <= 0)
            continue;
        // A waiting record may already have its editor, perhaps from the session just restored;
        // that window is then shown and the selection is left alone.
        if (TForm *okno = ZnajdzOknoEdycji(id, false)) {
            Application->ProcessMessages();
            okno->Show();
            Application->ProcessMessages();
        } else {
            otworz(id);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Default steps of the placements: the frame itself opens no window.

void Tramka_lista_vtree::NowyRekord() { }
// The tab handed in already belongs to the page control, and nowyClick activates it after this
// step returns.
void Tramka_lista_vtree::NowyRekordWZakladce(TTabSheet *) { }
void Tramka_lista_vtree::NowyRekordWOknie(TForm *) { }
void Tramka_lista_vtree::EdytujRekord(bool, int, const TGUID &) { }
void Tramka_lista_vtree::EdytujRekordWZakladce(TTabSheet *, bool, int, const TGUID &) { }
void Tramka_lista_vtree::EdytujRekordWOknie(TForm *, bool, int, const TGUID &) { }
