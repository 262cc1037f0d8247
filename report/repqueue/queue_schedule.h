// The queue's schedule, without a widget: the entries and rows, which job runs next, the report
// process started ahead, the jobs taken up at the start, the end of a job, removal and clearing.
// Its operations say what there is to show; the panel draws that and forwards the user's
// commands. Used on the UI thread only.
#pragma once

#include "report/repqueue/queue_jobs.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <vector>

class TADOConnection;
class Trun_cr_form;

namespace repqueue {

class UsuwanieWierszy;
struct AtrybutyZadania;

// The files an entry's reports produced that a mail can carry.
QStringList PlikiDoWyslania(const TElementKolejki &e);

// What an operation of the schedule leaves for the panel to show.
struct Widok
{
    bool wiersze = false; // rows came or went: the list takes them again
    bool odswiez = false; // the rows' texts changed
    bool licznik = false; // the counter caption
    bool dopasuj = false; // the panel fits its rows
    bool przewin = false; // the list scrolls to its bottom
    bool pokazKolejke = false; // the panel opens (when the host shows its place)
    bool koniecKolejki = false; // no entry is left to run: the host's panel opens
    bool przerwane = false; // jobs cut short were taken up: the panel opens once placed
    // The result of an ended entry to show at once, as it was when it ended: the entry may be
    // gone by the time it shows.
    struct Wynik
    {
        UruchamianieZadan::Pokaz jak = UruchamianieZadan::Pokaz::Nic;
        int id = 0, pokolenie = 0; // the entry, which keeps the result window it gets
        bool autoPokaz = false;
        bool sukces = false;
        bool tylkoOdczyt = false; // the summary was shown before
        QStringList pliki; // what a mail carries
        QString status1, status2, Tytul, wynikTekst;
        int PrintOrExport = 0, pt_to_list = 0;
        win::ProcessName proces;
        HWND oknoProcesu = nullptr;
        // A preview's window made before (shown when it is hidden); none: the window is made.
        QPointer<Trun_cr_form> okno;
    };
    std::vector<Wynik> wyniki;
    // Result windows whose entries let go of them.
    std::vector<QPointer<Trun_cr_form>> doZamkniecia;
    // A removal that will not outlive the queue while the database refuses it: the user is told.
    QString ostrzezenie;

    void Dodaj(Widok &&inny);
};

// How the result of an ended entry shows, and what that makes of the entry's shown mark.
struct Pokazanie
{
    UruchamianieZadan::Pokaz jak = UruchamianieZadan::Pokaz::Nic;
    std::optional<bool> pokazany; // none: the mark stays as it is
};

class Harmonogram
{
public:
    // `kto`: the owner key of this computer's user; `baza`: the host's connection (the schedule
    // reads through it on the UI thread; the workers and the row writer open their own);
    // `odpowiedz`: the window the report processes answer to; `zmiana`: what to show after
    // something that happened off the user's commands (a worker handed its start over, a
    // removal could not be recorded).
    Harmonogram(const QString &kto, TADOConnection *baza, HWND odpowiedz,
        std::function<void(Widok)> zmiana);
    ~Harmonogram();
    Harmonogram(const Harmonogram &) = delete;
    Harmonogram &operator=(const Harmonogram &) = delete;

    // The queue's start: this user's jobs no living queue holds are taken up (held for this queue
    // before any of them starts), the ones cut short by an ended queue are listed as such, and the
    // first entry starts.
    Widok Wczytaj();
    // Message 1225: the job's row is read and the job joins the queue; it starts when the queue
    // is idle.
    Widok Nowy(int id_rc);
    // Adds a job; returns GroupStart when it is 0 or less, else 0.
    int DodajDoKolejki(int id_rc, const QString &xml, Widok &w);
    // Starts the entry at `index` of the run list or, when it is stopped or ended, the next one.
    Widok UruchomElement(int index);
    // Message 1231: a job ended (id_rc 0 ends the whole entry).
    Widok KoniecRaportu(bool sukces, int id_rc);
    // Removes the entry at `pozycja` of the run list; false (and nothing changes) while its job is
    // being started.
    bool UsunElement(int pozycja, bool pokaz, Widok &w);
    // Stops and forgets every entry; results shown with success keep their windows.
    Widok WyczyscKolejke();
    // The user clears the whole queue: the entries and every row of this queue go.
    Widok WyczyscWszystko();
    // The user clears the ended entries at the top of the list.
    Widok UsunZakonczone();
    // A data message of the running job; ignored while no entry is current.
    Widok Dane(WPARAM co, const COPYDATASTRUCT *blok);
    // Message 1226: the report-process window `okno` was closed; its entry stops.
    void OknoZamkniete(HWND okno);
    // Card data were shown for the running job.
    void DaneKarty();
    // How the result of the ended entry `e` is shown, by its current report's kind, the same at
    // the entry's end (`naKoncu`) and when the user asks, and whether the entry then counts as
    // shown. At the end a preview's window is made (shown with auto-show), the rest shows only
    // with auto-show, a summary only when it succeeded; when asked, an entry shows only with a
    // success, a preview only by its window. Card data count as shown at the end.
    Pokazanie JakPokazac(const TElementKolejki &e, bool naKoncu) const;
    // The user asks to see the result of the entry `id`: false when it has not ended. What shows
    // it goes into `w`; an entry something was shown of counts as shown.
    bool PokazWynik(int id, Widok &w);
    // The panel made the result window `okno` for the ended entry `id` of clearing `pokolenie`.
    void UstawOknoWyniku(int id, int pokolenie, QPointer<Trun_cr_form> okno);
    // The user saw the entry's results elsewhere (their files' folder).
    void OznaczPokazany(int id);
    void UstawAutoPokaz(bool wartosc) { m_autoPokaz = wartosc; }
    // One loop of the busy mark: true when the running job's process is gone and its end is due;
    // `zapisane` then says whether the process had recorded its files as finished (the job ends
    // with them).
    bool PetlaAnimacji(bool *zapisane = nullptr);
    // The queue closes (the host ends): live report processes are asked to close by posted
    // messages, the rows not written yet are left to the next queue of the user.
    Widok Zamknij();

    // The entry that runs or ran last, null when there is none.
    const TElementKolejki *BiezacyElement() const { return Wpis(m_biezacy); }
    const std::deque<TElementKolejki> &ListaUruchomien() const { return m_uruchomienia; }
    // The entries of the list's rows, in their order.
    auto ListaWierszy() const
    {
        return std::views::transform(m_wiersze, [](const TElementKolejki *e) { return e; });
    }
    // The first row whose entry has not ended; the last row when all have; -1 without rows.
    int WierszUruchomiony() const;
    int BiezacyIndeks() const { return m_biezacy; }
    bool Zajety() const { return m_zajety; }
    bool AutoPokaz() const { return m_autoPokaz; }
    // The busy mark runs (it stops when its row leaves the list).
    bool Animacja() const { return m_animacja; }
    // Counts the clearings: a result to show names its entry within one.
    int Pokolenie() const { return m_pokolenie; }
    QString Kto() const { return m_kto; }
    QString KluczZajecia() const { return m_kluczZajecia; }
    bool WierszeUsuniete() const;
    bool WatekPracuje() const;

private:
    // The entry of run-list position `id` (its id), null when there is none.
    const TElementKolejki *Wpis(int id) const;
    TElementKolejki *Wpis(int id);
    SElementKolejki &NowyRaport(TElementKolejki &e, int id_rc, const AtrybutyZadania &a);
    // A job whose queue ended while it ran; `pliki` and `wynik`: the results its report process
    // recorded as finished, if any.
    void DodajPrzerwane(int id_rc, const QString &xml, const QString &pliki, const QString &wynik);
    // The files a report process recorded as finished for its job (quoted as the queue takes
    // them) and its result text; empty when it recorded none.
    QString ZapisanePliki(int id_rc, QString *wynik);
    void UruchomWatek(SElementKolejki *raport);
    void UsunWierszeKolejki(TElementKolejki &e, bool poKoncu = false);
    void ZakonczElement(TElementKolejki &e, Widok &w);
    // The result of `e` to show, and its shown mark, as `p` says.
    void DodajWynik(TElementKolejki &e, const Pokazanie &p, Widok &w);
    // The entry lets go of the result window of `r`; the panel frees it.
    static void ZamknijOkno(SElementKolejki &r, Widok &w);
    void ZamknijProces(HWND okno);
    void StartAnimacji();
    void StopAnimacji();
    // Keeps a report process started ahead while a job runs and another waits, and none after.
    void DbajOZapas();

    QString m_kto;
    QString m_kluczZajecia;
    TADOConnection *m_baza;
    HWND m_odpowiedz;
    std::function<void(Widok)> m_zmiana;
    bool m_zajety = false;
    bool m_procesPoStarcie = false; // the running job's process has its results
    bool m_zamykanie = false;
    bool m_zamkniety = false;
    bool m_autoPokaz = false;
    bool m_animacja = false;
    int m_biezacy = -1;
    int m_licznikId = -1;
    int m_petle = 0;
    int m_pokolenie = 0;
    std::deque<TElementKolejki> m_uruchomienia;
    std::deque<TElementKolejki *> m_wiersze;
    std::unique_ptr<UsuwanieWierszy> m_usuwanie;
    std::unique_ptr<UruchamianieZadan> m_zadania;
    // The row writer's notices find the schedule through it while it lives.
    std::shared_ptr<Harmonogram *> m_ja;
};

} // namespace repqueue
