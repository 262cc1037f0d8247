// The queue's own job rows in run_crystal: the claim that gives a row to one queue only, and
// the deletes of finished and removed jobs, which never wait on the database on the UI thread.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TADOConnection;

namespace repqueue {

// The owner key a queue writes into a row it has taken: its `kto`, "#", the process id and a
// number of the queue within the process. The queue's reload (by `kto`) never sees such a row.
QString KluczZajecia(const QString &kto);
// The process id of a claim key of `kto`; 0 when the key is no claim of that owner.
int64_t ProcesZajecia(const QString &klucz, const QString &kto);

enum class WynikZajecia { Zajete, Przejete, Brak, Blad };

// Gives row id_rc to the queue whose owner key is `kto`, in one statement: only a row still
// queued under `kto` is taken. Zajete: taken now; Przejete: another queue has it; Brak: no such
// row; Blad: the database did not answer (after waiting while `czekaj` says so).
WynikZajecia ZajmijWiersz(TADOConnection *baza, int id_rc, const QString &kto,
    const QString &zajety, const std::function<bool()> &czekaj);

// Deletes job rows of one queue on a thread of its own, with a connection of its own. A delete
// that fails (the database is locked, the connection is gone) is kept and tried again; deletes
// still pending when the queue ends are dropped (the rows it had claimed are never run again).
class UsuwanieWierszy
{
public:
    UsuwanieWierszy(const QString &polaczenie, const QString &kto, const QString &zajety);
    ~UsuwanieWierszy();
    UsuwanieWierszy(const UsuwanieWierszy &) = delete;
    UsuwanieWierszy &operator=(const UsuwanieWierszy &) = delete;

    // The rows of these ids that are this queue's (still queued under its `kto`, or claimed
    // by it).
    void Usun(const std::vector<int> &id_rc);
    // Every row of this queue.
    void UsunWszystkie();
    // Rows claimed by queues of the same owner whose process has ended: their jobs ended or
    // were cut short, and neither is run again.
    void UsunPorzucone();
    // Nothing is waiting to be deleted.
    bool Bezczynne() const;

private:
    struct Zadanie
    {
        enum Rodzaj { Wiersze, Wszystkie, Porzucone } rodzaj = Wiersze;
        std::vector<int> id_rc;
    };
    void Dodaj(Zadanie z);
    void Praca();
    bool Wykonaj(TADOConnection *baza, const Zadanie &z);

    const QString m_polaczenie, m_kto, m_zajety;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Zadanie> m_zadania;
    bool m_wTrakcie = false;
    bool m_koniec = false;
    std::thread m_watek;
};

} // namespace repqueue
