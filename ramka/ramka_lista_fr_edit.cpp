// The grid list's record actions: new, edit and copy in a tab of the list's page control, in a
// host child window or stand-alone; an editor already open for a record comes forward instead
// of a second one; editor captions from the template.
#include "ramka/ramka_lista_fr.h"

#include "ramka/edit_windows.h"
#include "ramka/ramka_services.h"

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");


// Shows a page of the control properly after it was made or chosen.
void PokazStrone(TPageControl *strony, int strona)
{
    // The index goes to the page, to 0 and back, so for page 3 the control passes through 3, 0, 3
    // and really changes pages even when 3 was already active.
    strony->SetActivePageIndex(strona);
    strony->SetActivePageIndex(0);
    strony->SetActivePageIndex(strona);
}

} // namespace

// The flags choose first: stand-alone editing, or tabs switched off, goes to NowyRekord. Otherwise
// the parent decides: a list on a tab sheet gets a new sheet in the same control, a list elsewhere
// gets a child window.
void Tramka_lista_frame::nowyClick(TObject *)
{
    if (!SprawdzLimitZakladek(0, true))
        return;
    if (edycjaSamodzielna || !edycjaWZakladkach) {
        NowyRekord();
        return;
    }
    if (auto *zakladka = qobject_cast<TTabSheet *>(Parent())) {
        TPageControl *strony = zakladka->PageControl();
        // The sheet joins the control before the editor fills it, and is made active before
        // PokazStrone reads ActivePageIndex, so that index is the new sheet's.
        auto *nowa = new TTabSheet(strony);
        nowa->SetPageControl(strony);
        NowyRekordWZakladce(nowa);
        strony->SetActivePage(nowa);
        nowa->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nowy")));
        PokazStrone(strony, strony->ActivePageIndex());
    } else if (Tpustak_child_form *okno = UtworzOknoEdycji()) {
        NowyRekordWOknie(okno);
        PowiazOknoEdycji(okno);
    }
    Application->ProcessMessages();
}

// The modifier flags go first: the editor can take the focus and with it the key-up that would
// clear them, and a stuck flag would turn the next cell click into a Ctrl or Shift click.
void Tramka_lista_frame::edycjaClick(TObject *)
{
    ctrlWcisniety = false;
    shiftWcisniety = false;
    ramka::editTellingHost([this] { Edytuj(false); });
}

void Tramka_lista_frame::nkopiowanieClick(TObject *)
{
    Edytuj(true);
}

void Tramka_lista_frame::pKopiowanieClick(TObject *)
{
    if (nkopiowanie->Enabled() && nkopiowanie->Visible())
        nkopiowanie->Click();
}

// Outside tab mode EdytujRekord takes over. Otherwise the loop moves Lista to one marked record
// after another, looks for an editor open with the same id and mode, and makes a tab or window
// when there is none.
void Tramka_lista_frame::Edytuj(bool kopia)
{
    if (edycjaSamodzielna || !edycjaWZakladkach) {
        EdytujRekord(kopia);
        return;
    }
    std::vector<sIdGuid> klucze;
    PobierzZaznaczone(klucze);
    int n = int(klucze.size());
    // In these two hosts a copy takes one record at a time: with five marked, the user is warned
    // and klucze[0] alone is copied.
    if (kopia && CzyWKontrolce(QStringLiteral("lista_fvs_form")) && n > 1) {
        KomunikatOstrzezenie(
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_tylko_raz_kopiowanie_fv")));
        n = 1;
    }
    if (kopia && CzyWKontrolce(QStringLiteral("lista_kd_form")) && n > 1) {
        KomunikatOstrzezenie(
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_tylko_raz_kopiowanie_kd")));
        n = 1;
    }
    // With nothing marked the loop still runs once: klucze is empty, so Lista is not moved and its
    // current record is used.
    if (n == 0)
        n = 1;

    // The member is a reference to the frame's flag, so leaving the loop by an exception also lets
    // the grid paint again.
    struct Maluj
    {
        bool &bez;
        ~Maluj() { bez = false; }
    } maluj { bezMalowania };
    bezMalowania = true;
    const int tryb = ramka::editorMode(kopia);
    for (int i = 0; i < n; ++i) {
        if (!SprawdzLimitZakladek(0, true))
            break;
        if (!klucze.empty())
            UstawRekordWgIdLubGuid(
                klucze[size_t(i)].id, klucze[size_t(i)].guid, QStringLiteral("id"));
        TField *poleId = Lista->FindField(QStringLiteral("id"));
        const int id = poleId ? poleId->AsInteger() : 0;
        // The hook is optional. A record it reports as deleted is skipped with a warning, and the
        // loop goes on with the next.
        if (CzyRekordUsuniety && CzyRekordUsuniety(id)) {
            Komunikat(HWND(Handle()),
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Rekord_usuniety")),
                MB_OK | MB_ICONWARNING);
            Application->ProcessMessages();
            continue;
        }
        if (auto *zakladka = qobject_cast<TTabSheet *>(Parent())) {
            TPageControl *strony = zakladka->PageControl();
            // An editor found on the first page is found too.
            const int t = ramka::editorTab(zakladka, id, tryb);
            if (t >= 0) {
                // Of several records whose editors are already open, just the last is brought
                // forward. The parent is tested again because ProcessMessages can run handlers
                // that move the frame.
                if (i >= n - 1) {
                    Application->ProcessMessages();
                    if (qobject_cast<TTabSheet *>(Parent()))
                        PokazStrone(strony, t);
                }
                continue;
            }
            auto *nowa = new TTabSheet(strony);
            nowa->SetPageControl(strony);
            // The caption is built while Lista still stands on this record, before the editor is
            // started.
            if (kopia)
                nowa->SetCaption(ramka::copyCaption());
            else
                UstawOpisOkna(nowa);
            EdytujRekordWZakladce(nowa, kopia);
            strony->SetActivePage(nowa);
            PokazStrone(strony, strony->ActivePageIndex());
            Application->ProcessMessages();
            continue;
        }
        const int rid = idSpozaListy >= 1 ? idSpozaListy : id;
        if (TForm *w = ramka::editorWindow(FormaRamki(), rid, tryb)) {
            Application->ProcessMessages();
            w->Show();
            continue;
        }
        Tpustak_child_form *okno = UtworzOknoEdycji();
        if (!okno)
            continue;
        EdytujRekordWOknie(okno, kopia);
        ramka::settleNewEditor(
            okno, kopia,
            [&]() -> std::optional<QString> {
                if (kopia)
                    return ramka::copyCaption();
                // The template reads Lista's current row, so it is not used when idSpozaListy
                // names the record instead.
                if (idSpozaListy == 0)
                    return ZwrocTekstOpis(szablonOpisu, Lista);
                return std::nullopt;
            },
            [this](TComponent *o) { PowiazOknoEdycji(o); });
        Application->ProcessMessages();
    }
}

Tpustak_child_form *Tramka_lista_frame::UtworzOknoEdycji()
{
    auto *okno = vcl::Create<Tpustak_child_form>(Application);
    PowiazOknoEdycji(okno);
    return okno;
}

void Tramka_lista_frame::PowiazOknoEdycji(TComponent *okno)
{
    ramka::tagEditor(okno, FormaRamki());
}

void Tramka_lista_frame::UstawOpisOkna(TControl *kontrolka)
{
    kontrolka->SetCaption(ZwrocTekstOpis(szablonOpisu, Lista));
}

QString Tramka_lista_frame::ZwrocOpis(TDataSet *dane)
{
    return ZwrocTekstOpis(szablonOpisu, dane);
}

// The suffix goes on a copy, because adding it to the stored template would lengthen that with
// each call. A template "X" becomes "X %id", or "X %nr_czesci" for partsreg.dll.
QString Tramka_lista_frame::ZwrocTekstOpis(const QString &szablon, TDataSet *dane)
{
    QString tekst = szablon;
    if (dopiszIdDoOpisu)
        tekst += nazwaDll == QLatin1String("partsreg.dll") ? QStringLiteral(" %nr_czesci")
                                                           : QStringLiteral(" %id");
    return ramka::editorCaption(tekst, dane, nazwaDll, [] {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::ZwrocTekstOpis"), 7853,
            QStringLiteral("CATCH"));
    });
}

// A negative result is raised to 0, so here 0 stands for the first page as well as for no editor;
// Edytuj calls editorTab itself, where the two differ.
int Tramka_lista_frame::ZnajdzZakladkeEdycji(TTabSheet *, int id, char tryb)
{
    return std::max(0, ramka::editorTab(qobject_cast<TTabSheet *>(Parent()), id, tryb));
}

TForm *Tramka_lista_frame::ZnajdzOknoEdycji(TWinControl *wlasciciel, int id, char tryb)
{
    return ramka::editorWindow(qobject_cast<TForm *>(wlasciciel), id, tryb);
}

TForm *Tramka_lista_frame::ZnajdzOknoEdycjiListy(int id, char tryb)
{
    return ZnajdzOknoEdycji(FormaRamki(), id, tryb);
}

// Climbs from the parent to the nearest enclosing form; null when the frame stands on none.
TForm *Tramka_lista_frame::FormaRamki() const
{
    for (TWinControl *k = Parent(); k; k = k->Parent())
        if (auto *forma = qobject_cast<TForm *>(k))
            return forma;
    return nullptr;
}

void Tramka_lista_frame::UstawTytulZakladki(TControl *kontrolka)
{
    UstawOpisOkna(kontrolka);
}
