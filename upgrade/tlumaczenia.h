// The translation phase of an upgrade run: the languages and translations the library carries
// go into the database, with the version bookkeeping around them.
#pragma once

#include <QString>

class Ttlumaczenia_form;

// The hint that a run stopped because the database was held, and should simply be run again.
inline const QString wskazowkaWznowienia = QStringLiteral("Proszę wznowić aktualizację!");

// True when every language went in; then the new version and release are written.
bool AktualizujTlumaczenia(Ttlumaczenia_form *magazyn, bool wszystkieJezyki);

// Moves the run's connection between the main and the configuration database; true when the
// switch FAILED (the connection is then back on the database it came from).
bool PrzelaczBaze(bool doBazyGlownej);
