// Database access on the host's connection: guarded tries that turn every failure into a
// result code, retries of deadlocks and timeouts, the connection log, and small helpers.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/guid.h"
#include "platform/win/library.h"

#include <QString>
#include <exception>
#include <memory>

class TADOConnection;
class TADOQuery;
class TADOStoredProc;
class TComponent;
class TCustomADODataSet;
class TDataSet;
class TParameters;

// Result codes of the guarded operations.
enum WynikOperacjiBazy : int {
    wobGotowe = 1,
    wobZakleszczenie = 1205,
    wobLimitCzasu = -1205,
    wobBrakSerwera = -1, // the server was gone and the user ended the program
    wobInnyBlad = -2,
    wobBladDostawcy = -3, // a provider error without a server error number
};

// The host's open connection; borrowed, null without the host's data library.
TADOConnection *PobierzBaze();

// A one-off query on `polaczenie` (the host's connection when null), its text taken as it
// stands (no parameter parsing).
std::unique_ptr<TADOQuery> hostQuery(const QString &sql, TADOConnection *polaczenie = nullptr);

// One attempt each.
int OtworzDataSetProba(TDataSet *zbior, bool czyTimeout);
int WykonajZapytanieProba(TADOQuery *zapytanie, bool czyTimeout);
int WykonajProcedureProba(TADOStoredProc *procedura, bool czyTimeout);

// Deadlocks (and timeouts when czyTimeout) are tried again up to 7 times with a growing pause;
// a final one is written to the connection log.
int OtworzDataSet(TDataSet *zbior, bool czyTimeout);
int WykonajZapytanie(TADOQuery *zapytanie, bool czyTimeout);
// Retried only for "PZapUst" and "PZapDgtIw".
int WykonajProcedure(TADOStoredProc *procedura, bool czyTimeout);

// One statement on the connection (null: the host's); never throws.
int WykonajSQL(const QString &sql, TADOConnection *polaczenie = nullptr, bool czyTimeout = false);

// Whether a failure is a write the database's files refused; if so it is written to the
// connection log in the user's words. Where it is not shown (a thread of its own), the telling
// stays for the next refusal met where the user sees it.
bool LogRefusedWrite(const std::exception &e);

// The first row's field: 0 (or "0") when anything fails, which callers rely on.
int PobierzLiczbeSQL(const QString &sql, const QString &pole, TADOConnection *polaczenie = nullptr);
QString PobierzTekstSQL(
    const QString &sql, const QString &pole, TADOConnection *polaczenie = nullptr);

// " convert(datetime,'yyyy-mm-dd hh:nn:ss',120) "
QString DataDoSQL(TDateTime data);
bool UstawRekordWgId(TDataSet *zbior, int id, const QString &poleId);
bool UstawRekordWgIdLubGuid(TDataSet *zbior, int id, const TGUID &guid, const QString &poleId);
int KopiujFormatyPol(TDataSet *cel, TDataSet *zrodlo);
int KopiujADODataSet(TCustomADODataSet *cel, TCustomADODataSet *zrodlo);
// A private copy of one of the host's prepared stored procedures.
int PobierzProcedure(
    HMODULE *biblioteka, const QString &nazwa, TComponent *wlasciciel, TADOStoredProc **wynik);
bool CzyJestParametr(TParameters *parametry, const QString &nazwa);
