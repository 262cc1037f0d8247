/*
 * Keeps the snapshots in a deque with the newest at the front and deletes the objects it owns.
 * Both adding methods end in Dodaj, which pushes and then trims from the back; Zdejmij moves a
 * snapshot out, so its objects are no longer the stack's to delete.
 */
#include "framework/stos_zmienionych.h"

#include "platform/ostoja/rozobiekt.h"

#include <algorithm>
#include <memory>

namespace {

void UsunObiekty(std::vector<TRozObiekt *> &obiekty)
{
    for (TRozObiekt *obiekt : obiekty)
        delete obiekt;
    obiekty.clear();
}

} // namespace

sStosZmienionych::sStosZmienionych(int glebokosc) : m_glebokosc(glebokosc) {}

sStosZmienionych::~sStosZmienionych()
{
    Wyczysc();
}

void sStosZmienionych::DodajObiekt(TRozObiekt *obiekt, bool kopiuj)
{
    if (!obiekt)
        return;
    DodajListe({obiekt}, kopiuj);
}

void sStosZmienionych::DodajListe(std::vector<TRozObiekt *> obiekty, bool kopiuj)
{
    // Nulls go first; a list of nothing but nulls pushes no snapshot.
    std::erase(obiekty, nullptr);
    if (obiekty.empty())
        return;
    if (kopiuj) {
        // Clone everything before the stack holds any of it, so a failing clone leaks nothing.
        std::vector<std::unique_ptr<TRozObiekt>> kopie;
        kopie.reserve(obiekty.size());
        for (TRozObiekt *obiekt : obiekty)
            kopie.emplace_back(obiekt->Clone());
        // The originals stay with the caller. clear() keeps the capacity, so the push_back calls
        // cannot reallocate and throw after a release.
        obiekty.clear();
        for (auto &kopia : kopie)
            obiekty.push_back(kopia.release());
    }
    Dodaj(std::move(obiekty));
}

void sStosZmienionych::Dodaj(std::vector<TRozObiekt *> migawka)
{
    m_migawki.push_front(std::move(migawka));
    // With depth 10 the eleventh push deletes the oldest snapshot.
    while (int(m_migawki.size()) > m_glebokosc) {
        UsunObiekty(m_migawki.back());
        m_migawki.pop_back();
    }
}

std::vector<TRozObiekt *> sStosZmienionych::Zdejmij()
{
    if (m_migawki.empty())
        return {};
    std::vector<TRozObiekt *> wynik = std::move(m_migawki.front());
    m_migawki.pop_front();
    return wynik;
}

int sStosZmienionych::IloscOstatnich() const
{
    return m_migawki.empty() ? 0 : int(m_migawki.front().size());
}

void sStosZmienionych::UsunObiekt(int id)
{
    for (auto it = m_migawki.begin(); it != m_migawki.end();) {
        // The predicate runs once for each pointer, so it can delete the object before the pointer
        // is removed.
        std::erase_if(*it, [id](TRozObiekt *obiekt) {
            if (obiekt->Get_id() != id)
                return false;
            delete obiekt;
            return true;
        });
        if (it->empty())
            it = m_migawki.erase(it);
        else
            ++it;
    }
}

void sStosZmienionych::Wyczysc()
{
    for (auto &migawka : m_migawki)
        UsunObiekty(migawka);
    m_migawki.clear();
}
