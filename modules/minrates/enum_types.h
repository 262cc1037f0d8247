// The fixed value lists of the rates module: the property ids of a rate and of its value rows, in
// the order the edit windows initialise and refresh their controls, the kinds of rates each
// country allows, and the property ids of the list columns.
#pragma once

#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"

#include <QString>
#include <deque>
#include <functional>

class TSysListaPanstwo;
class TSysPanstwo;
class TSysToolsWartosc;

namespace Enum_types {

// 1..7: country, valid from, valid to, amount, currency, kind, company.
std::deque<RozStawkaMinimalna::Propert> PropertyStawki();
// 1..4: type, value, amount, currency.
std::deque<RozStawkaMinimalnaWartosc::Propert> PropertyWartosci();

// The kinds each country allows, in list order.
std::deque<RozStawkaMinimalna::Rodzaj> RodzajeFrancja();
std::deque<RozStawkaMinimalna::Rodzaj> RodzajeAustria();
std::deque<RozStawkaMinimalna::Rodzaj> RodzajeWlochy();

// The test the kind list applies to each dictionary entry for a rate of this country: France,
// Austria and Italy (as the business context's country list names them) accept their kinds,
// every other country, and a rate without one, only the minimum rate (1).
using TestRodzaju = std::function<bool(const TSysToolsWartosc *wartosc)>;
TestRodzaju FiltrRodzaju(const TSysPanstwo *panstwo, const TSysListaPanstwo *panstwa);

// The property a list column shows, by its field name (case-sensitive); 0 for any other name.
int PropertyZPolaStawki(const QString &pole);
int PropertyZPolaWartosci(const QString &pole);

} // namespace Enum_types
