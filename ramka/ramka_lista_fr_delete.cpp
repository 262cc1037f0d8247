// Deleting the grid list's checked rows (or its current row): the relation check and the delete
// procedure for each record, the linked files of the rows deleted, and a worker behind the progress
// window for two or more rows. The list reopens on the row above the first deleted one.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_deletion.h"
#include "ramka/progress_thread.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/thread.h"

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");

sIdGuid KluczWiersza(TDataSet *dane)
{
    return sIdGuid(dane->FindField(QStringLiteral("id")), dane->FindField(QStringLiteral("guid")));
}

} // namespace

void Tramka_lista_frame::budujUsuwanie()
{
    ramka::prepareDeletionComponents(usuwanie, usun_rekord, UsunPowiazPliki, qListaPowiazPliki);
}

bool Tramka_lista_frame::Usuwanie_rekordu(sIdGuid klucz)
{
    ramka::RecordDeletion d;
    d.check = usuwanie;
    d.remove = usun_rekord;
    d.checkRelations = sprawdzajPowiazania;
    d.owner = HWND(Handle());
    d.userId = [this] {
        // Without the user there is no one to delete on behalf of: the deletion fails.
        if (!funkcjaIdu)
            throw vcl::Exception(QStringLiteral("No user id function"));
        return funkcjaIdu();
    };
    d.canDelete = [this](int id) { return CzyMoznaUsunac(id); };
    d.afterDelete = [this](int id) { PoUsunieciuRekordu(id); };
    d.logSource = kZrodlo;
    d.logFunction = QStringLiteral("Tramka_lista_frame::Usuwanie_rekordu");
    return ramka::deleteRecord(d, klucz.id);
}

// Moves to the first row to delete and remembers the row above it, to be selected after the
// reopen.
void Tramka_lista_frame::zapamietajWierszPowyzej(
    const sIdGuid &pierwszy, const char *funkcja, int linia)
{
    if (!UstawRekordWgIdLubGuid(pierwszy.id, pierwszy.guid, QStringLiteral("id")))
        return;
    try {
        Lista->Prior();
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QString::fromLatin1(funkcja), linia, QStringLiteral("CATCH"));
    }
    rekordPoUsunieciu = KluczWiersza(Lista);
}

void Tramka_lista_frame::usunClick(TObject *Sender)
{
    if (!bibliotekaWspolna)
        return;
    std::vector<sIdGuid> klucze;
    PobierzZaznaczone(klucze);
    const size_t n = klucze.size();

    // The linked files are asked about first, and go only with their rows once those are gone.
    ramka::LinkedFiles pliki;
    const bool zPlikami = !tabelaSlownie.isEmpty() && PobierzPlikiDoUsuniecia(klucze, pliki)
        && ramka::confirmLinkedFiles(pliki, HWND(Handle()));

    if (Sender && n >= 1
        && Komunikat(HWND(Handle()), PytanieUsunZaznaczone(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    bezMalowania = true;
    usunietoRekord = 0;
    m_usuniete.clear();
    rekordPoUsunieciu.Wyczysc();
    {
        // However a step ends, the list is not left hidden or busy.
        struct Koniec
        {
            Tramka_lista_frame *r;
            ~Koniec()
            {
                r->ListaGrid->SetVisible(true);
                r->m_kluczeDoUsuniecia.clear();
            }
        } koniec { this };
        if (n >= 2) {
            ListaGrid->SetVisible(false);
            m_kluczeDoUsuniecia = klucze;
            progress_thread<Tramka_lista_frame> watek(this, &Tramka_lista_frame::doSmth);
            watek.Uruchom(
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Usuwanie")), QString(), true);
        } else if (n == 1) {
            zapamietajWierszPowyzej(klucze[0], "Tramka_lista_frame::usunClick", 6251);
            if (Usuwanie_rekordu(klucze[0])) {
                usunietoRekord = 1;
                m_usuniete.push_back(klucze[0].id);
            }
        }
    }
    PoUsunieciuZaznaczonych();
    bezMalowania = false;
    if (zPlikami)
        UsunPlikiPowiazane(pliki, m_usuniete);

    if (usunietoRekord != 1)
        return;
    Application->ProcessMessages();
    AnulujWczytywanie(true);
    OtworzListe();
    if (!rekordPoUsunieciu.CzyPusty()) {
        UstawRekordWgIdLubGuid(rekordPoUsunieciu.id, rekordPoUsunieciu.guid, QStringLiteral("id"));
        zaznaczone.Wyczysc();
        zakresZaznaczenia[0] = KoniecZakresu();
        zakresZaznaczenia[1] = KoniecZakresu();
        DodajKoniecZakresu(Lista->RecNo(), rekordPoUsunieciu);
    }
    if (idFirmyDoOdswiezenia != 0)
        OdswiezListeFirm(idFirmyDoOdswiezenia);
    if (!slownikFirmDoOdswiezenia.isEmpty())
        OdswiezSpisFirm(slownikFirmDoOdswiezenia);
}

// On the worker thread: the keys taken when the deletion started. Every move of the list and
// every record's deletion, with its questions, runs on the UI thread between the worker's steps.
void Tramka_lista_frame::doSmth(Tramka_lista_frame *ramka, Postep postep)
{
    std::vector<sIdGuid> klucze;
    TThread::Synchronize(nullptr, [&] { klucze = ramka->m_kluczeDoUsuniecia; });
    ramka::deleteRowsOnWorker(
        postep, ramka->usuwanie, ramka->usun_rekord, int(klucze.size()), [&](int i) {
            if (i == 0)
                ramka->zapamietajWierszPowyzej(klucze[0], "doSmth", 6339);
            if (ramka->Usuwanie_rekordu(klucze[size_t(i)])) {
                ramka->usunietoRekord = 1;
                ramka->m_usuniete.push_back(klucze[size_t(i)].id);
            }
        });
}

bool Tramka_lista_frame::PobierzPlikiDoUsuniecia(
    const std::vector<sIdGuid> &klucze, ramka::LinkedFiles &pliki)
{
    std::vector<int> wiersze;
    for (const sIdGuid &k : klucze)
        wiersze.push_back(k.id);
    return ramka::collectLinkedFiles(qListaPowiazPliki, tabelaSlownie, wiersze, pliki);
}

void Tramka_lista_frame::UsunPlikiPowiazane(
    const ramka::LinkedFiles &pliki, const std::vector<int> &usuniete)
{
    ramka::deleteLinkedFiles(UsunPowiazPliki, pliki, usuniete);
}
