/*
 * Holds the fixed tables behind the rate windows: the property ids they walk through, the kinds
 * allowed in a country, and the property that belongs to a field name. FiltrRodzaju turns a
 * country into a test built on the kind lists. Nothing here changes after start, so the functions
 * can be called in any order.
 */
#include "modules/minrates/enum_types.h"

#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"

#include <algorithm>

namespace Enum_types {

using namespace RozStawkaMinimalna;

std::deque<RozStawkaMinimalna::Propert> PropertyStawki()
{
    // stawka_sys is left out, so the windows' loops do not visit it, though PropertyZPolaStawki
    // knows its field.
    return { panstwo, data_od, data_do, kwota, waluta, rodzaj, firma };
}

std::deque<RozStawkaMinimalnaWartosc::Propert> PropertyWartosci()
{
    namespace W = RozStawkaMinimalnaWartosc;
    return { W::typ, W::wartosc, W::kwota, W::waluta };
}

namespace {

std::deque<Rodzaj> Kolejne(std::initializer_list<int> pojedyncze, int od, int doKodu)
{
    // Single codes come first, then the range with both ends: {1}, 5, 7 gives 1, 5, 6, 7. A range
    // whose start exceeds its end adds nothing. Every number in between is taken, so a new code
    // placed inside a range joins that list.
    std::deque<Rodzaj> wynik;
    for (int kod : pojedyncze)
        wynik.push_back(Rodzaj(kod));
    for (int kod = od; kod <= doKodu; ++kod)
        wynik.push_back(Rodzaj(kod));
    return wynik;
}

template <class Lista> bool Zawiera(const Lista &lista, int kod)
{
    return std::find(lista.begin(), lista.end(), kod) != lista.end();
}

} // namespace

std::deque<Rodzaj> RodzajeFrancja()
{
    // The general kind is the start of the range here; for Austria and Italy it is added on its
    // own.
    return Kolejne({}, rdOgolna, rdFrancja9);
}

std::deque<Rodzaj> RodzajeAustria()
{
    return Kolejne({ rdOgolna }, rdAustria1, rdAustria16);
}

std::deque<Rodzaj> RodzajeWlochy()
{
    return Kolejne({ rdOgolna }, rdWlochy1, rdWlochy3);
}

TestRodzaju FiltrRodzaju(const TSysPanstwo *panstwo, const TSysListaPanstwo *panstwa)
{
    // Countries are compared by address, so panstwo must come from the same list as panstwa; an
    // equal object from elsewhere gets the last test. The returned tests capture nothing and may
    // outlive both arguments.
    if (panstwo && panstwa) {
        if (panstwo == panstwa->Francja())
            return
                [](const TSysToolsWartosc *w) { return Zawiera(RodzajeFrancja(), w->Get_kod()); };
        if (panstwo == panstwa->Austria())
            return
                [](const TSysToolsWartosc *w) { return Zawiera(RodzajeAustria(), w->Get_kod()); };
        if (panstwo == panstwa->Wlochy())
            return [](const TSysToolsWartosc *w) { return Zawiera(RodzajeWlochy(), w->Get_kod()); };
    }
    // Any other country, or a null argument, leaves rdMinimalna as the only kind.
    return [](const TSysToolsWartosc *w) { return w->Get_kod() == rdMinimalna; };
}

int PropertyZPolaStawki(const QString &pole)
{
    static const std::pair<const char *, int> mapa[] = {
        { "panstwo", panstwo },
        { "data_od", data_od },
        { "data_do", data_do },
        { "kwota", kwota },
        { "waluta", waluta },
        { "opis", rodzaj },
        { "id_f", firma },
        { "stawka_sys", stawka_sys },
    };
    // The match is exact and case-sensitive: "opis" gives rodzaj, "Opis" gives 0, the answer for
    // an unknown field.
    for (const auto &[nazwa, id] : mapa)
        if (pole == QLatin1String(nazwa))
            return id;
    return 0;
}

int PropertyZPolaWartosci(const QString &pole)
{
    namespace W = RozStawkaMinimalnaWartosc;
    // Here "opis" leads to the row's own opis, unlike in the rate's table, so the two lookups are
    // not interchangeable.
    static const std::pair<const char *, int> mapa[] = {
        { "typ", W::typ },
        { "wartosc", W::wartosc },
        { "kwota", W::kwota },
        { "waluta", W::waluta },
        { "opis", W::opis },
    };
    for (const auto &[nazwa, id] : mapa)
        if (pole == QLatin1String(nazwa))
            return id;
    return 0;
}

} // namespace Enum_types
