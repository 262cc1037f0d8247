// The queue's own job rows in run_crystal: who holds a row, the claim that gives a row to one
// queue only, and the writes of rows off the UI thread: holding the rows a queue took up,
// deleting those of finished and removed jobs. A delete holds across the end of the queue.
#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TADOConnection;
class TADOQuery;

namespace repqueue {

// A query of the queue's own on `baza`, with its text.
std::unique_ptr<TADOQuery> ZapytanieKolejki(TADOConnection *baza, const QString &sql);

// Rows queued for a computer's user carry its `kto`. A queue writes `kto@<queue>` into the rows
// it holds to run and `kto#<queue>` into the row it runs, <queue> being "<process>.<n>": its
// process's name (id, start time and boot, so a reused id or a reboot names another process) and
// n numbering the queues of one process. Rows that older queues marked "<pid>.<n>" are still
// read, their process judged by its id.
//
// The claim key of a new queue of `kto`; the queue counts as living until KolejkaZakonczona.
QString KluczZajecia(const QString &kto);
// The hold key of the queue whose claim key is `zajety`.
QString KluczTrzymania(const QString &zajety);
// The queue of claim key `zajety` has ended: the rows it holds or runs are nobody's now.
void KolejkaZakonczona(const QString &zajety);

enum class StanWiersza { Wolny, Trzymany, Uruchomiony, Obcy };
struct WlascicielWiersza
{
    StanWiersza stan = StanWiersza::Obcy;
    QString kolejka; // "<process>.<n>" of a holding or running queue
    bool zyje = false; // that queue still runs
};
// Who has a row whose `kto` is `klucz`, as the queues of `kto` see it: free, held or run by one
// of them, or not theirs. A key that names no process counts as living: it is left alone.
WlascicielWiersza CzytajKlucz(const QString &klucz, const QString &kto);

enum class WynikZajecia { Zajete, Przejete, Brak, Blad };

// Gives row id_rc to the queue whose claim key is `zajety`, in one statement: only a row still
// queued under `kto`, held by that queue, or still under `przejety` (the key of an ended queue
// the row had when this queue took it up, its hold maybe not written yet) is taken. Zajete:
// taken now; Przejete: another queue has it; Brak: no such row; Blad: the database did not
// answer (after waiting while `czekaj` says so).
WynikZajecia ZajmijWiersz(TADOConnection *baza, int id_rc, const QString &kto,
    const QString &zajety, const QString &przejety, const std::function<bool()> &czekaj);

// The deletes the queues of `kto` were asked for and have not done yet, by queue.
// They are kept outside the database, which may be locked for longer than the queue runs.
std::map<QString, std::vector<int>> UsunieteWDzienniku(const QString &kto);

// Writes job rows of one queue on a thread of its own, with a connection of its own. A write
// that fails (the database is locked, the connection is gone) is kept and tried again. Deletes
// are recorded before they are queued and hold when the queue ends first: the next queue of the
// same `kto` does them (UsunieteWDzienniku).
class UsuwanieWierszy
{
public:
    // `niezapisane` is called on the writer's thread when a delete that could not be recorded
    // failed its first try: it will not outlive the queue while the database refuses it.
    UsuwanieWierszy(const QString &polaczenie, const QString &kto, const QString &zajety,
        std::function<void()> niezapisane = {});
    ~UsuwanieWierszy();
    UsuwanieWierszy(const UsuwanieWierszy &) = delete;
    UsuwanieWierszy &operator=(const UsuwanieWierszy &) = delete;

    // The rows of these ids that are this queue's (queued under its `kto`, held or claimed by
    // it).
    void Usun(const std::vector<int> &id_rc);
    // The rows of jobs this queue ran to their end: recorded only once the delete has to wait or
    // the queue ends first. Should the host die before they go, the next queue shows each as
    // cut short, with the files its process recorded.
    void UsunZakonczone(const std::vector<int> &id_rc);
    // The rows of these ids left by the ended queue `kolejka`, recorded as its deletes.
    void UsunPozostawione(const QString &kolejka, const std::vector<int> &id_rc);
    // Every row of this queue.
    void UsunWszystkie();
    // Holds rows for this queue: each (id_rc, the key it has now) while it still has that key.
    void Trzymaj(const std::vector<std::pair<int, QString>> &wiersze);
    // Nothing is waiting to be written.
    bool Bezczynne() const;
    // The queue ends: the deletes that no record holds are waited for (at most `czas`) and
    // those still not done are recorded once more; the writes still waiting are then dropped
    // (the next queue of the user does the recorded deletes and takes up the held rows). The
    // ids of removed jobs whose delete was neither done nor recorded: they may run at the next
    // start.
    std::vector<int> Zakoncz(std::chrono::milliseconds czas);

private:
    struct Zadanie
    {
        enum Rodzaj { Wiersze, Wszystkie, Trzymanie } rodzaj = Wiersze;
        std::vector<std::pair<int, QString>> wiersze; // ids, with the key each has now
        QString kolejka; // whose rows a delete names
        bool niezapisane = false; // a delete that is not in the record
        bool bezZapisu = false; // nor meant to be
        bool zakonczone = false; // the rows of jobs run to their end
        bool odmowaZapisana = false; // a refused write of it is in the connection log
        int proby = 0;
    };
    void Dodaj(Zadanie z);
    void Praca();
    bool Wykonaj(TADOConnection *baza, const Zadanie &z);
    // Records a delete made without a record; false when the record could not be changed.
    bool Zapisz(const Zadanie &z);

    const QString m_polaczenie, m_kto, m_zajety, m_kolejka;
    const std::function<void()> m_niezapisane;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_postep; // a write was done or failed
    std::deque<Zadanie> m_zadania;
    bool m_wTrakcie = false;
    bool m_koniec = false;
    bool m_zakonczone = false;
    std::thread m_watek;
};

} // namespace repqueue
