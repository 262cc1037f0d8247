// sStosZmienionych: the undo stack of a list's edit binder. Each snapshot holds business
// objects as they were before a commit (one object) or a bulk action (several), newest first;
// the stack owns them until they are popped.
#pragma once

#include <deque>
#include <vector>

class TRozObiekt;

class sStosZmienionych
{
public:
    explicit sStosZmienionych(int glebokosc = 10);
    ~sStosZmienionych();
    sStosZmienionych(const sStosZmienionych &) = delete;
    sStosZmienionych &operator=(const sStosZmienionych &) = delete;

    // Pushes a snapshot of one object: a clone of it with `kopiuj`, else the object itself,
    // which the stack then owns. The oldest snapshot goes when the depth is exceeded.
    void DodajObiekt(TRozObiekt *obiekt, bool kopiuj);
    // One snapshot of several objects, cloned or taken over as above.
    void DodajListe(std::vector<TRozObiekt *> obiekty, bool kopiuj);
    // Pops the newest snapshot; its objects belong to the caller. Empty when the stack is.
    std::vector<TRozObiekt *> Zdejmij();
    // Objects in the newest snapshot; 0 for an empty stack.
    int IloscOstatnich() const;
    // Deletes every held object with this id; snapshots left empty are dropped.
    void UsunObiekt(int id);
    // Deletes every snapshot and its objects.
    void Wyczysc();

    int Ilosc() const { return int(m_migawki.size()); }
    int Glebokosc() const { return m_glebokosc; }

private:
    void Dodaj(std::vector<TRozObiekt *> migawka);

    std::deque<std::vector<TRozObiekt *>> m_migawki; // newest first
    int m_glebokosc;
};
