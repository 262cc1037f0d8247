// Settings, identity, language and rights, as the host's libraries give them. Each call loads
// the host library it needs and frees it again; nothing is kept between calls.
#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <map>

class TDataSet;
class TFont;

// The host's main settings map: ordered, keys compare case-sensitively.
using UstawieniaMain = std::map<QString, Variant>;

// Setting `nazwa` of module `modul` ("ALL" holds the shared flags); Unassigned without the
// host's settings library.
Variant PobierzZmienna(const QString &nazwa, const QString &modul);
QString PobierzKrotkiFormatDaty();
// The logged-in user's id; 0 without the host.
int PobierzIdu();
QString PobierzLoginUzytkownika();
// "" for the standard user.
QString PobierzNazwiskoImieLogin();
// 2 when the host cannot tell.
int PobierzIdJezyka();
QString PobierzKluczJezyka();
// Below 0 no access, 0 read only, above 0 read and write; -1 also when no rights were found.
// uprawnienia: the caller's own active dataset of rights rows, or null.
int PobierzFlageUprawnien(const QString &nazwaDll, TDataSet *uprawnienia = nullptr);
void UstawCzcionkeListy(TFont *czcionka);
// Converts the value in place to the Variant type; a number written with a foreign decimal
// separator is read with the locale's.
bool DopasujTypWariantu(Variant &wartosc, int typ);
// A stored setting (per user when idU >= 1) in the type of domyslna; domyslna when it is Null
// or does not convert. Unassigned (also without the host) stays Unassigned.
Variant CzytajUstawienie(
    const QString &nazwa, const QString &modul, int idU, const Variant &domyslna);
// Null unless the host holds its shared-data library.
UstawieniaMain *PobierzWskUstawieniaMain();
// Reading a missing key inserts it, Unassigned, into the host's map.
Variant PobierzUstawienieMain(UstawieniaMain *mapa, const QString &nazwa);
// The computer's name (at most 15 characters); in the report program
// "rc_<name>.<main form's hint after its first '_'>".
QString PobierzNazweKomputera();
