/*
 * Runs datasets, queries and stored procedures so that a database failure comes back as a result
 * code. A retrying function hands a single attempt to guardedTry, which first asks whether the
 * server still answers. If it does not, the connection-lost window decides between another attempt
 * and the end of the program; if it does, classify turns the exception and the connection's error
 * list into a code. Dataset openings share one such window, so an opening nested in another waits
 * on it, while queries and procedures create their own. The rest reads single values, positions
 * datasets and copies settings between them.
 */
#include "funkcje/database.h"

#include "funkcje/conn_err_unit.h"
#include "funkcje/host_library.h"
#include "funkcje/hostless_services.h"
#include "funkcje/logs.h"
#include "funkcje/messages.h"
#include "platform/ado/adodb.h"
#include "platform/ado/refusal.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The server's number for a deadlock victim. Its negative is the code for a timeout, so one test
// on the absolute value covers both retryable results.
constexpr int kDeadlock = 1205;
// Counts the attempts after the first one, so an operation runs at most eight times.
constexpr int kRetries = 7;
const QString kTimeoutState = QStringLiteral("HYT00");

// Decides how a failure is handled: DataSet uses the shared window and gets a repair of the
// connection, Procedure adds message boxes, and Query is by default only logged.
enum class Kind { DataSet, Query, Procedure };

void log(const QString &tekst)
{
    ZapiszConnErrLog(funkcje::connErrEntry(tekst));
}

// False as well when there is no application object, which keeps message boxes away from code
// running without one.
bool onUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString lostText(Kind kind, const QString &name)
{
    return (kind == Kind::Procedure ? QStringLiteral("Brak połączenia na procedurze: ")
                                    : QStringLiteral("Brak połączenia na kwerendzie: "))
        + name;
}

// A failure of a server that still answers, by the provider's errors walked from the last:
// 1205, -1205, -3 or -2, with its log entry (and, for procedures, its message box).
int classify(const vcl::Exception &e, TADOConnection *connection, const QString &name, Kind kind,
    bool czyTimeout)
{
    // A database that may not be written: logged every time, shown until the user has seen it
    // whatever the call, or the user would never hear of it. A thread without windows leaves the
    // telling to the next refusal met where the user sees it.
    if (LogRefusedWrite(e)) {
        // Only the first of the two refusal types opens a box; EDatabaseNotWritableAgain has been
        // logged by now and stays silent.
        if (dynamic_cast<const EDatabaseNotWritable *>(&e) && onUiThread())
            PokazKomunikat(e.Message, MB_ICONERROR, nullptr);
        return -2;
    }
    // Stays 0 without a connection or with an empty error list, which leads to the general code -2
    // at the end.
    int native = 0;
    if (connection) {
        const TADOErrors *errors = connection->Errors();
        // Non-zero numbers are passed over, so a walk that meets no zero ends with the number of
        // item 0. With the numbers 1205, 3621 it reads 3621, then 1205, and reports a deadlock. An
        // entry with number 0 ends the walk at once, and the items before it are not read.
        for (int i = errors->Count() - 1; i >= 0; --i) {
            const TADOError &error = errors->Item(i);
            native = error.NativeError;
            if (native != 0)
                continue;
            // Not logged here, because the attempt may be repeated; withRetries writes the entry
            // once the retries are used up. With czyTimeout false the same state falls through to
            // -3.
            if (czyTimeout && error.SQLState == kTimeoutState)
                return -1205;
            const QString tekst = e.Message + QStringLiteral(" (") + name + QLatin1Char(')');
            if (kind == Kind::Procedure)
                PokazKomunikat(tekst, MB_ICONERROR, nullptr);
            log(tekst);
            return -3;
        }
    }
    // Returned without log or box for the same reason: a later attempt may still succeed.
    if (native == kDeadlock)
        return kDeadlock;
    log(e.Message);
    if (kind == Kind::Procedure)
        PokazKomunikat(e.Message, MB_ICONERROR, nullptr);
    return -2;
}

// After a failed open on a reachable server: a fresh connection and the dataset open again.
void repairDataSet(TDataSet *zbior, TADOConnection *connection)
{
    try {
        // classify reads this same list, so entries of the failed open must not linger into the
        // next failure.
        connection->Errors()->Clear();
        connection->Close();
        connection->SetConnected(true);
        if (connection->Connected()) {
            // The dataset is closed first so that Open really runs again on the new connection.
            // Even if it succeeds, the caller still gets the code of the original failure.
            zbior->Close();
            zbior->Open();
            TForm *okno = PobierzOknoBleduPolaczenia();
            // Only a shared window whose Tag is 1 has its probe restarted; the repaint and the
            // message pump then let it show the new state before this call returns.
            if (okno && okno->Tag() == 1) {
                funkcje::restartConnectionProbe(okno);
                okno->Repaint();
                Application->ProcessMessages();
            }
        }
    } catch (...) {
        // The repair is a courtesy: the result code already says what happened.
    }
}

// The shared window is up for an outer call: wait until it has repaired the connection (try
// again: 0) or the user leaves the program through it (-1).
int waitOnSharedWindow(TForm *okno)
{
    constexpr unsigned kStepMs = 100;
    for (;;) {
        // A window that was closed with a modal result means the user left, giving -1; one that is
        // merely hidden, with no result, means try again.
        if (!okno->Showing() || okno->ModalResult() != mrNone)
            return okno->ModalResult() != mrNone ? -1 : 0;
        if (okno->Tag() == 0)
            return 0;
        // This loop blocks its caller, so it has to pump messages and fire due timers itself.
        // Otherwise the window could neither react to the user nor notice a restored connection.
        Application->ProcessMessages();
        rtl::timers::fireDueTimers();
        rtl::hooks::sleep(kStepMs);
    }
}

// The server is gone: the connection-lost window. 0 to try again, -1 once the user ended.
int serverLost(TADOConnection *connection, Kind kind)
{
    if (kind == Kind::DataSet) {
        // The shared window is created on first need and kept for later losses, so it is not freed
        // here.
        TForm *okno = PobierzOknoBleduPolaczenia();
        if (!okno) {
            okno = vcl::Create<Tconn_err_form>(nullptr, connection);
            UstawOknoBleduPolaczenia(okno);
        }
        // A window already on screen belongs to an outer call, reached again through the message
        // pump. A visible form cannot be shown modally a second time, so the nested call waits
        // instead.
        if (okno->Tag() != 0 && okno->Showing())
            return waitOnSharedWindow(okno);
        // Any result other than mrCancel counts as a wish to try again.
        if (okno->ShowModal() == mrCancel) {
            ZakonczProgramGlowny();
            return -1;
        }
        return 0;
    }
    // Queries and procedures get a window of their own for this one loss, freed on both the normal
    // and the throwing path.
    auto *okno = vcl::Create<Tconn_err_form>(nullptr, connection);
    int wynik = mrNone;
    try {
        wynik = okno->ShowModal();
    } catch (...) {
        vcl::Free(okno);
        throw;
    }
    vcl::Free(okno);
    if (wynik == mrCancel) {
        ZakonczProgramGlowny();
        return -1;
    }
    return 0;
}

// Returns 1 on success. Only vcl::Exception is turned into a code; other exceptions pass through
// to the caller. The loop repeats solely after a lost server, with no limit, since the user ends
// it through the window.
int guardedTry(Kind kind, TComponent *component, TADOConnection *connection, bool czyTimeout,
    const std::function<void()> &run, TDataSet *dataSet)
{
    const QString name = component->Name();
    for (;;) {
        try {
            run();
            return 1;
        } catch (const vcl::Exception &e) {
            // Asked before classify, whose codes describe a server that still answers. A component
            // without a connection skips this and goes straight to classification.
            if (connection && !CzySerwerDostepny(connection)) {
                log(lostText(kind, name));
                const int wynik = serverLost(connection, kind);
                if (wynik != 0)
                    return wynik;
                continue;
            }
            const int wynik = classify(e, connection, name, kind, czyTimeout);
            // A timeout leaves the connection as it is, whereas a deadlock or another failure of a
            // dataset goes on to the repair below.
            if (wynik == -1205)
                return wynik;
            if (kind == Kind::DataSet && connection)
                repairDataSet(dataSet, connection);
            return wynik;
        }
    }
}

// Repeats tryOnce while the result is 1205 or -1205; other results, success included, return at
// once. The suffix is appended to the final log entry to tell which command gave up.
int withRetries(const std::function<int()> &tryOnce, const QString &suffix, bool showEntry)
{
    int r = tryOnce();
    int i = 0;
    while (std::abs(r) == kDeadlock && i < kRetries) {
        ++i;
        // The pause grows by 500 ms per round plus a random part: 500 to 999 ms before the first
        // retry, 3500 to 3999 ms before the seventh. The random part keeps clients that blocked
        // each other from colliding again in step.
        rtl::hooks::sleep(unsigned(Random(500) + i * 500));
        r = tryOnce();
    }
    if (std::abs(r) == kDeadlock) {
        const QString entry = funkcje::connErrEntry(
            (r == kDeadlock ? QStringLiteral("DEADLOCK") : QStringLiteral("TIMEOUT")) + suffix);
        // Reached only when the last attempt also failed, so a deadlock cured by a retry leaves no
        // trace in the log.
        ZapiszConnErrLog(entry);
        if (showEntry)
            PokazKomunikat(entry, MB_ICONWARNING, nullptr);
    }
    return r;
}

int fieldAsInt(TField *field)
{
    return field->IsNull() ? 0 : field->AsInteger();
}

} // namespace

bool LogRefusedWrite(const std::exception &e)
{
    if (!dynamic_cast<const EDatabaseNotWritable *>(&e)
        && !dynamic_cast<const EDatabaseNotWritableAgain *>(&e))
        return false;
    // The cast is sound because one of the two dynamic casts above has succeeded.
    log(static_cast<const vcl::Exception &>(e).Message);
    return true;
}

std::unique_ptr<TADOQuery> hostQuery(const QString &sql, TADOConnection *polaczenie)
{
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    // Must come before the text is set, because the text is parsed for parameters on assignment; a
    // colon inside a literal, as in a time of day, would otherwise become a parameter.
    zapytanie->SetParamCheck(false);
    zapytanie->SetConnection(polaczenie ? polaczenie : PobierzBaze());
    zapytanie->SQL()->SetText(sql);
    return zapytanie;
}

TADOConnection *PobierzBaze()
{
    // Services of a program running without the host take precedence, and the host's library is
    // then not consulted.
    if (auto *program = funkcje::hostlessServices())
        return program->database();
    funkcje::HostLibrary datalib(QStringLiteral("datalib.dll"));
    auto baza = datalib.get(contract::datalib::Baza);
    return baza ? baza() : nullptr;
}

int OtworzDataSetProba(TDataSet *zbior, bool czyTimeout)
{
    // A dataset that is not an ADO one yields a null connection, so it gets neither the server
    // check nor the repair, and its failures become -2.
    auto *ado = qobject_cast<TCustomADODataSet *>(zbior);
    return guardedTry(
        Kind::DataSet, zbior, ado ? ado->Connection() : nullptr, czyTimeout,
        [zbior] {
            // A retry may find the dataset open, for instance after repairDataSet reopened it, and
            // Open on an active dataset would do nothing.
            if (zbior->Active())
                zbior->Close();
            zbior->Open();
        },
        zbior);
}

int WykonajZapytanieProba(TADOQuery *zapytanie, bool czyTimeout)
{
    return guardedTry(
        Kind::Query, zapytanie, zapytanie->Connection(), czyTimeout,
        [zapytanie] { zapytanie->ExecSQL(); }, zapytanie);
}

int WykonajProcedureProba(TADOStoredProc *procedura, bool czyTimeout)
{
    return guardedTry(
        Kind::Procedure, procedura, procedura->Connection(), czyTimeout,
        [procedura] { procedura->ExecProc(); }, procedura);
}

int OtworzDataSet(TDataSet *zbior, bool czyTimeout)
{
    return withRetries([&] { return OtworzDataSetProba(zbior, czyTimeout); }, QString(), false);
}

int WykonajZapytanie(TADOQuery *zapytanie, bool czyTimeout)
{
    // The SQL text follows the colon in the final entry, as in "DEADLOCK:UPDATE ...".
    return withRetries([&] { return WykonajZapytanieProba(zapytanie, czyTimeout); },
        QLatin1Char(':') + zapytanie->SQL()->Text(), false);
}

int WykonajProcedure(TADOStoredProc *procedura, bool czyTimeout)
{
    const QString command = procedura->ProcedureName();
    const int separator = command.indexOf(QLatin1Char(';'));
    // The name is what stands before the semicolon: "PZapUst;1" gives "PZapUst". A command without
    // a semicolon gives an empty name and so runs just once.
    const QString name = separator < 0 ? QString() : command.left(separator);
    if (name != QLatin1String("PZapUst") && name != QLatin1String("PZapDgtIw"))
        return WykonajProcedureProba(procedura, czyTimeout);
    // The final entry is also shown to the user, since classify opens no box for deadlocks and
    // timeouts.
    return withRetries([&] { return WykonajProcedureProba(procedura, czyTimeout); },
        QLatin1Char(':') + command, true);
}

int WykonajSQL(const QString &sql, TADOConnection *polaczenie, bool czyTimeout)
{
    try {
        auto zapytanie = hostQuery(sql, polaczenie);
        return WykonajZapytanie(zapytanie.get(), czyTimeout);
    } catch (...) {
        // Fire and forget: whatever went wrong is reported as a failure code.
        return -2;
    }
}

int PobierzLiczbeSQL(const QString &sql, const QString &pole, TADOConnection *polaczenie)
{
    try {
        auto zapytanie = hostQuery(sql, polaczenie);
        int wynik = 0;
        // A null field, an empty result and a failed open all give 0, so the caller cannot tell
        // them apart.
        if (OtworzDataSet(zapytanie.get(), false) == 1 && !zapytanie->IsEmpty())
            wynik = fieldAsInt(zapytanie->FieldByName(pole));
        zapytanie->Close();
        return wynik;
    } catch (...) {
        // Callers read 0 as "nothing there".
        return 0;
    }
}

QString PobierzTekstSQL(const QString &sql, const QString &pole, TADOConnection *polaczenie)
{
    try {
        auto zapytanie = hostQuery(sql, polaczenie);
        if (OtworzDataSet(zapytanie.get(), false) != 1)
            return QStringLiteral("0");
        // Looked up before the test for rows, so an unknown field name raises and gives "0" even
        // when the result is empty. A query that worked but found no row gives an empty string
        // instead.
        TField *field = zapytanie->FieldByName(pole);
        const QString wynik = zapytanie->IsEmpty() ? QString() : field->AsString();
        zapytanie->Close();
        return wynik;
    } catch (...) {
        // Callers read "0" as "failed".
        return QStringLiteral("0");
    }
}

QString DataDoSQL(TDateTime data)
{
    // In this format mm is the month and nn the minutes; style 120 makes the server read the text
    // the same way under any language setting. Fractions of a second are dropped.
    return QStringLiteral(" convert(datetime,'")
        + FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), data) + QStringLiteral("',120) ");
}

bool UstawRekordWgId(TDataSet *zbior, int id, const QString &poleId)
{
    if (!zbior->Active())
        return true;
    // An empty dataset or a null field counts as id 0, so asking for 0 there succeeds without a
    // search.
    const int current = zbior->IsEmpty() ? 0 : fieldAsInt(zbior->FieldByName(poleId));
    if (current == id)
        return true;
    if (zbior->IsEmpty())
        return false;
    return zbior->Locate(poleId, Variant(id));
}

bool UstawRekordWgIdLubGuid(TDataSet *zbior, int id, const TGUID &guid, const QString &poleId)
{
    if (!zbior->Active())
        return true;
    // A non-zero id decides alone and the guid is ignored; the guid is used only when id is 0.
    // With neither given there is nothing to find, and the answer is true.
    if (id != 0) {
        if (!zbior->IsEmpty() && fieldAsInt(zbior->FieldByName(poleId)) == id)
            return true;
        return !zbior->IsEmpty() && zbior->Locate(poleId, Variant(id));
    }
    if (guid.IsEmpty())
        return true;
    if (!zbior->IsEmpty()) {
        const QString current = zbior->FieldByName(QStringLiteral("guid"))->AsString();
        // Compared as GUID values, so differences in letter case do not matter. The empty text is
        // excluded first because StringToGUID cannot convert it.
        if (!current.isEmpty() && StringToGUID(current) == guid)
            return true;
    }
    return !zbior->IsEmpty() && zbior->Locate(QStringLiteral("guid"), Variant(GUIDToString(guid)));
}

int KopiujFormatyPol(TDataSet *cel, TDataSet *zrodlo)
{
    for (int i = 0; i < zrodlo->FieldCount(); ++i) {
        auto *source = qobject_cast<TNumericField *>(zrodlo->Fields()->Fields(i));
        if (!source || source->DisplayFormat().isEmpty())
            continue;
        for (int j = 0; j < cel->FieldCount(); ++j) {
            TField *target = cel->Fields()->Fields(j);
            // Names are compared with case. The search stops at the first match, even when that
            // field is not numeric and takes no format.
            if (target->FieldName() != source->FieldName())
                continue;
            if (auto *numeric = qobject_cast<TNumericField *>(target))
                numeric->SetDisplayFormat(source->DisplayFormat());
            break;
        }
    }
    return 0;
}

int KopiujADODataSet(TCustomADODataSet *cel, TCustomADODataSet *zrodlo)
{
    cel->SetConnection(zrodlo->Connection());
    cel->SetCursorType(zrodlo->CursorType());
    cel->SetLockType(zrodlo->LockType());
    cel->SetCommandText(zrodlo->CommandText());
    TParameters *from = zrodlo->Parameters();
    TParameters *to = cel->Parameters();
    for (int i = 0; i < from->Count(); ++i) {
        // Items(i) is the parameter just added only if cel starts with an empty list. Definitions
        // are copied, but values are not.
        to->AddParameter();
        TParameter *source = from->Items(i);
        TParameter *target = to->Items(i);
        target->SetName(source->Name());
        target->SetDataType(source->DataType());
        target->SetDirection(source->Direction());
        target->SetPrecision(source->Precision());
        target->SetSize(source->Size());
    }
    return 0;
}

int PobierzProcedure(
    HMODULE *biblioteka, const QString &nazwa, TComponent *wlasciciel, TADOStoredProc **wynik)
{
    *wynik = nullptr;
    // Without a loaded library the result is 1. An absent export gives 0, the same as success, so
    // callers must look at *wynik to know whether they received a procedure.
    if (!*biblioteka)
        return 1;
    try {
        auto procedura = funkcje::exportOf(*biblioteka, contract::datalib::Procedura);
        if (!procedura)
            return 0;
        TCustomADODataSet *prepared = procedura(nazwa);
        if (!prepared)
            return int(GetLastError());
        *wynik = new TADOStoredProc(wlasciciel); // owned by wlasciciel
        // The copy carries the connection, command and parameter definitions, so the caller can
        // fill in values without touching the host's prepared object.
        KopiujADODataSet(*wynik, prepared);
        return 0;
    } catch (...) {
        return int(GetLastError());
    }
}

bool CzyJestParametr(TParameters *parametry, const QString &nazwa)
{
    for (int i = 0; i < parametry->Count(); ++i) {
        if (parametry->Items(i)->Name() == nazwa)
            return true;
    }
    return false;
}
