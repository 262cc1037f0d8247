// Deleting the selected rows of a list: the relation check and the delete procedure for each
// record, files linked to the rows, and a worker behind the progress window for two or more rows.
#include "ramka/ramka_lista_vt.h"

#include "ramka/ramka_services.h"

#include "ramka/list_deletion.h"

#include "platform/vcl/thread.h"

namespace {

// Runs a deletion from the selection to the refreshed list. UsunZaznaczone collects the rows, asks
// its questions and deletes one row directly or hands several to a worker; both ways end in
// Usuwanie_rekordu for each row. Results come back through Usunieto and UsunieteWiersze, which are
// reset before the start and read afterwards to decide on linked files and the refresh.
// WierszeDoUsuniecia carries the rows to the worker and must be filled before it starts.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");

QString Tekst(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

} // namespace

void Tramka_lista_vtree::budujUsuwanie()
{
    ramka::prepareDeletionComponents(usuwanie, usun_rekord, UsunPowiazPliki, qListaPowiazPliki);
}

void Tramka_lista_vtree::usunClick(TObject *)
{
    UsunZaznaczone(true);
}

void Tramka_lista_vtree::pcofnijClick(TObject *)
{
    CofnijZmiany();
}

// Gathers the components, settings and callbacks for one record and returns whether it was
// deleted. It serves the direct path and doSmth alike. The user id is 0 when FunkcjaGetIdu is not
// set.
bool Tramka_lista_vtree::Usuwanie_rekordu(SCheck wiersz)
{
    ramka::RecordDeletion d;
    d.check = usuwanie;
    d.remove = usun_rekord;
    d.checkRelations = SprawdzajPowiazania;
    d.owner = HWND(Handle());
    d.userId = [this] { return FunkcjaGetIdu ? FunkcjaGetIdu() : 0; };
    d.canDelete = [this](int id) { return CzyMoznaUsunac(id); };
    d.afterDelete = [this](int id) { PoUsunieciuRekordu(id); };
    d.logSource = kZrodlo;
    d.logFunction = QStringLiteral("Tramka_lista_vtree::Usuwanie_rekordu");
    return ramka::deleteRecord(d, wiersz.id);
}

void Tramka_lista_vtree::UsunZaznaczone(bool pytaj)
{
    if (!UchwytHubstate)
        return;
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);

    // The linked files are asked about first, and go only with their rows once those are gone.
    ramka::LinkedFiles pliki;
    // The tests run left to right: without a file table nothing is collected, and without
    // collected files nothing is asked.
    const bool zPlikami = !NazwaTabeliPlikow.isEmpty() && ZbierzPowiazanePliki(wiersze, &pliki)
        && ramka::confirmLinkedFiles(pliki, HWND(Handle()));

    const size_t n = wiersze.size();
    // An empty selection raises no question; it falls through with nothing deleted and leaves at
    // the Usunieto test below.
    if (pytaj && n >= 1
        && Komunikat(HWND(Handle()), PytanieUsunZaznaczone(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    Usunieto = 0;
    UsunieteWiersze.clear();
    PVirtualNode pierwszy = ListaGrid->GetFirstSelected();
    // The position is kept as a number, -1 for no selection, and looked up again after the
    // deletion.
    const int indeks = pierwszy ? int(pierwszy->Index) : -1;
    {
        // However a step ends, the list is not left busy or hidden.
        struct Koniec
        {
            Tramka_lista_vtree *r;
            ~Koniec()
            {
                r->ListaGrid->SetVisible(true);
                r->WierszeDoUsuniecia.clear();
                r->Zajety = false;
            }
        } koniec{this};
        Zajety = true;
        if (n >= 2) {
            ListaGrid->SetVisible(false);
            // doSmth reads this copy, so it must be in place before Uruchom.
            WierszeDoUsuniecia = wiersze;
            progress_thread<Tramka_lista_vtree> watek(this, ProceduraUsuwania);
            watek.Uruchom(Tekst("Resstrings_IDS_Usuwanie"), QString(), true);
        } else {
            for (const SCheck &w : wiersze)
                if (Usuwanie_rekordu(w)) {
                    // A flag, not a count: it is 1 however many rows went. The ids are in
                    // UsunieteWiersze.
                    Usunieto = 1;
                    UsunieteWiersze.push_back(w.id);
                }
        }
        // Runs inside the block, so the list is still marked busy, and a hidden grid is still
        // hidden, until this returns.
        PoUsunieciuZaznaczonych();
    }
    // Passes the ids actually deleted, so files of a row that was refused can be told apart.
    if (zPlikami)
        UsunPowiazanePliki(pliki, UsunieteWiersze);

    if (!Usunieto)
        return;
    if (PVirtualNode w = indeks >= 0 ? ListaGrid->NodeAt(unsigned(indeks)) : nullptr) {
        // Picks the row to stand on next: for index 4 the sibling at 3, for index 0, which has
        // none before it, the one at 1. A list with a single row leaves the selection alone.
        PVirtualNode sasiad = ListaGrid->GetPreviousSibling(w);
        if (!sasiad)
            sasiad = ListaGrid->GetNextSibling(w);
        if (sasiad) {
            ListaGrid->ClearSelection();
            ListaGrid->SetSelected(sasiad, true);
            ListaGrid->SetFocusedNode(sasiad);
        }
    }
    // Comes after the neighbour is selected, so the position being kept is the neighbour's and not
    // the deleted row's.
    OdswiezZachowujacPozycje();
    if (ListaGrid->CanFocus())
        ListaGrid->SetFocus();
    if (KodOdswiezeniaFirm != 0)
        OdswiezListeFirm(KodOdswiezeniaFirm);
    if (!SlownikOdswiezeniaFirm.isEmpty())
        OdswiezSpisFirm(SlownikOdswiezeniaFirm);
}

// On the worker thread: the rows taken when the deletion started.
void Tramka_lista_vtree::doSmth(Tramka_lista_vtree *ramka, Postep postep)
{
    std::vector<SCheck> wiersze;
    // The copy is made on the main thread, which owns the frame's list; the worker then indexes
    // its own vector, whose size is also the row count it passes on.
    TThread::Synchronize(nullptr, [&] { wiersze = ramka->WierszeDoUsuniecia; });
    ramka::deleteRowsOnWorker(
        postep, ramka->usuwanie, ramka->usun_rekord, int(wiersze.size()), [&](int i) {
            if (ramka->Usuwanie_rekordu(wiersze[size_t(i)])) {
                ramka->Usunieto = 1;
                ramka->UsunieteWiersze.push_back(wiersze[size_t(i)].id);
            }
        });
}

bool Tramka_lista_vtree::ZbierzPowiazanePliki(
    const std::vector<SCheck> &wiersze, ramka::LinkedFiles *pliki)
{
    std::vector<int> id;
    for (const SCheck &w : wiersze)
        id.push_back(w.id);
    return ramka::collectLinkedFiles(qListaPowiazPliki, NazwaTabeliPlikow, id, *pliki);
}

void Tramka_lista_vtree::UsunPowiazanePliki(
    const ramka::LinkedFiles &pliki, const std::vector<int> &usuniete)
{
    ramka::deleteLinkedFiles(UsunPowiazPliki, pliki, usuniete);
}
