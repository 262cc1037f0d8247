/*
 * Keeps a table with one row per numbered step, so that an interrupted update can resume where it
 * stopped. Preparation creates and fills the table, or reads from it the first pending step; the
 * structure phase then offers every step in order to the step frame, which decides whether to skip
 * it or run it in a transaction. Two values passed by pointer steer this: istniala tells that the
 * table existed before, krok names the step to resume at. As soon as one step has really run,
 * istniala becomes 0 and the following steps no longer have to match krok. The mark and the batch
 * share one transaction, which is what makes a repeated run possible.
 */
#include "upgrade/tabela_stanow.h"

#include "upgrade/polecenia.h"
#include "upgrade/ust_aktu_frame.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/sysutils.h"
#include "platform/win/events.h"
#include "platform/win/wintypes.h"

#include <algorithm>
#include <memory>

namespace {

const QString bladStruktury
    = QStringLiteral("Błąd aktualizacji struktury bazy! \nSzczegóły w logu aktualizacji.\n");

Tust_aktu_frame &run()
{
    return *_ust_aktu_frame;
}

void otworz(TADOConnection *polaczenie)
{
    if (!polaczenie->Connected())
        polaczenie->Open();
}

// Opens a query on the run's connection; the caller reads and frees it.
std::unique_ptr<TADOQuery> zapytanie(TADOConnection *polaczenie, const QString &tekst)
{
    auto q = std::make_unique<TADOQuery>();
    q->SetConnection(polaczenie);
    // With ParamCheck on, a colon in the SQL text would be parsed as the start of a parameter.
    q->SetParamCheck(false);
    q->SQL()->Add(tekst);
    q->Open();
    return q;
}

// Takes effect only if the table already holds the step's 'baza' row; an update on a missing row
// changes nothing and the step would stay unmarked.
QString instrukcjaOznaczenia(int numer)
{
    return QStringLiteral(" update [KolmarMDF]..") + run().nazwaTabeliStanow
        + QStringLiteral(" set stan=1 where nr_pol=") + QString::number(numer)
        + QStringLiteral(" and nazwa like 'baza'\n");
}

QString instrukcjaSprawdzenia(int numer)
{
    return QStringLiteral(" select stan from ") + run().nazwaTabeliStanow
        + QStringLiteral(" where nr_pol=") + QString::number(numer)
        + QStringLiteral(" and nazwa like 'baza' and stan=1");
}

// Whether the state table marks the step as done.
bool krokOznaczony(TADOConnection *polaczenie, int numer)
{
    return !zapytanie(polaczenie, instrukcjaSprawdzenia(numer))->Eof();
}

// Takes the last entry of the connection's error collection. With no entry it throws
// EDatabaseError, which leaves WykonajKrok too, because it is called there from inside the
// exception handler.
int ostatniBladNatywny(TADOConnection *polaczenie)
{
    TADOErrors *bledy = polaczenie->Errors();
    if (bledy->Count() == 0)
        throw EDatabaseError(QStringLiteral("Brak błędów połączenia po nieudanym poleceniu."));
    return bledy->Item(bledy->Count() - 1).NativeError;
}

} // namespace

bool CzyBladDoPonowienia(int nativeError)
{
    return nativeError == 924 || nativeError == 5061 || nativeError == 5069;
}

void CzekajNaZdarzenie(const QString &nazwa, unsigned limitMs)
{
    // Polled in short sleeps so the wait runs on the runtime's clock; another process's signal
    // on an event of that name still ends it early.
    HANDLE zdarzenie = CreateEvent(nullptr, TRUE, FALSE, nazwa);
    const uint64_t start = GetTickCount64();
    // If the event could not be created the handle is null and the function returns at once,
    // without waiting.
    while (zdarzenie && WaitForSingleObject(zdarzenie, 0) == WAIT_TIMEOUT) {
        const uint64_t minelo = GetTickCount64() - start;
        if (minelo >= limitMs)
            break;
        // The last sleep is cut to the time left: a limit of 250 ms gives sleeps of about 100, 100
        // and 50 ms.
        Sleep(DWORD(std::min<uint64_t>(100, limitMs - minelo)));
    }
    if (zdarzenie)
        CloseHandle(zdarzenie);
}

// Leaves *istniala nonzero when the table was there before. *krok becomes the lowest pending step,
// or -1 when all rows are marked; for a table that is new or had no rows it keeps the caller's
// value. On false, komunikat and the log hold the reason and no step may run.
bool Tust_aktu_frame::PrzygotujTabeleStanow(int *istniala, int *krok)
{
    bool wynik = true;
    QString polecenie;
    try {
        otworz(polaczenie);
        *istniala = 0;

        polecenie = QStringLiteral("PJestTabela");
        TADOStoredProc jestTabela;
        jestTabela.SetConnection(polaczenie);
        jestTabela.SetProcedureName(QStringLiteral("PJestTabela"));
        jestTabela.Parameters()->Refresh();
        // Every parameter starts as Null so that only the table name set below carries a value
        // into the call.
        for (int i = 0; i < jestTabela.Parameters()->Count(); ++i)
            jestTabela.Parameters()->Items(i)->SetValue(Null());
        jestTabela.Parameters()
            ->ParamByName(QStringLiteral("@tabela"))
            ->SetValue(nazwaTabeliStanow);
        jestTabela.ExecProc();
        *istniala = jestTabela.Parameters()->ParamByName(QStringLiteral("@jest"))->Value().toInt();

        const QString sciezka = SciezkaBiblioteki(*this);
        log.append(ExtractFileName(sciezka) + QStringLiteral(" (") + WersjaPlikuBiblioteki(sciezka)
            + QStringLiteral("):"));

        if (*istniala == 0) {
            // Our database has no roles to grant the table to, and takes its primary key in
            // the create statement.
            polecenie = QStringLiteral(" create table [dbo].[") + nazwaTabeliStanow
                + QStringLiteral("] (\n"
                                 "    [id] integer NOT NULL CONSTRAINT [PK_")
                + nazwaTabeliStanow
                + QStringLiteral("] PRIMARY KEY AUTOINCREMENT,\n"
                                 "    [nazwa] [nvarchar] (20) NULL ,\n"
                                 "    [nr_pol] [int] NULL ,\n"
                                 "    [stan] [int] NULL \n"
                                 " )\n");
            polaczenie->BeginTrans();
            try {
                polaczenie->Execute(polecenie);
                polaczenie->CommitTrans();
                log.append(QStringLiteral("Utworzono tabele aktualizacji."));
            } catch (const EOleException &) {
                wynik = false;
                log.append(QStringLiteral("Nie utworzono tabeli aktualizacji."));
                ZapiszBledyADO(polaczenie, polecenie, 0, log);
                // Rolling back comes after the errors are logged, so the log shows those of the
                // failed create.
                if (polaczenie->InTransaction())
                    polaczenie->RollbackTrans();
                komunikat = bladStruktury;
            }
            // The table is already committed here and the filling has a transaction of its own. If
            // that fails, an empty table stays behind, which the row count further down recognises
            // on the next run.
            if (wynik)
                wynik = WypelnijTabeleStanow();
        } else {
            polecenie = QStringLiteral(" select top 1 nr_pol from ") + nazwaTabeliStanow
                + QStringLiteral(" where (stan=0 or stan is NULL) and nazwa like 'baza' order by "
                                 "nr_pol");
            // The lowest unmarked number is the resume point: with steps 1 and 2 marked and 3 to 5
            // pending, *krok becomes 3.
            auto oczekujacy = zapytanie(polaczenie, polecenie);
            if (!oczekujacy->Eof()) {
                TField *nrPol = oczekujacy->FieldByName(QStringLiteral("nr_pol"));
                if (!nrPol->IsNull() && nrPol->AsInteger() > 0)
                    *krok = nrPol->AsInteger();
            } else {
                polecenie = QStringLiteral(" select count(*) as ile from ") + nazwaTabeliStanow
                    + QStringLiteral(" where nazwa like 'baza'");
                auto ile = zapytanie(polaczenie, polecenie);
                // No pending row can mean two things: no rows at all, so the filling is made up
                // for now, or every step done, which is reported as -1.
                if (ile->FieldByName(QStringLiteral("ile"))->AsInteger() == 0) {
                    wynik = WypelnijTabeleStanow();
                } else {
                    *krok = -1;
                }
            }
        }
    } catch (const std::exception &e) {
        // Without a known state no step may run: a step done by an earlier run would run again.
        wynik = false;
        log.append(QStringLiteral("Nie przygotowano tabeli aktualizacji."));
        if (const auto *blad = dynamic_cast<const vcl::Exception *>(&e))
            log.append(QStringLiteral("Błąd:\n") + blad->Message);
        if (polaczenie) {
            ZapiszBledyADO(polaczenie, polecenie, 0, log);
            try {
                if (polaczenie->Connected() && polaczenie->InTransaction())
                    polaczenie->RollbackTrans();
            } catch (const std::exception &) {
                // The state stays unknown either way; the run stops here.
            }
        }
        komunikat = bladStruktury;
    }
    return wynik;
}

// Any exception gives false, so false means either that the table is missing or that the question
// could not be answered.
bool Tust_aktu_frame::TabelaStanowIstnieje()
{
    try {
        otworz(polaczenie);
        TADOStoredProc jestTabela;
        jestTabela.SetConnection(polaczenie);
        jestTabela.SetProcedureName(QStringLiteral("PJestTabela"));
        jestTabela.Parameters()->Refresh();
        jestTabela.Parameters()
            ->ParamByName(QStringLiteral("@tabela"))
            ->SetValue(nazwaTabeliStanow);
        jestTabela.ExecProc();
        return jestTabela.Parameters()->ParamByName(QStringLiteral("@jest"))->Value().toInt()
            != 0;
    } catch (const std::exception &) {
        return false;
    }
}

// Inserts rows 1 to liczbaPolecen for 'baza' and one 'tools' row, all in one transaction, so the
// table is filled completely or not at all. stan is left out and stays NULL, which is why the
// queries for pending steps accept NULL as well as 0.
bool WypelnijTabeleStanow()
{
    Tust_aktu_frame &r = run();
    bool wynik = true;
    otworz(r.polaczenie);
    r.polaczenie->BeginTrans();
    QString polecenie;
    try {
        for (int numer = 1; numer <= liczbaPolecen; ++numer) {
            polecenie = QStringLiteral(" insert into ") + r.nazwaTabeliStanow
                + QStringLiteral(" (nr_pol, nazwa)\n values(") + QString::number(numer)
                + QStringLiteral(", 'baza')\n");
            r.polaczenie->Execute(polecenie);
        }
        polecenie = QStringLiteral(" insert into ") + r.nazwaTabeliStanow
            + QStringLiteral(" (nr_pol, nazwa)\n values(1, 'tools')\n");
        r.polaczenie->Execute(polecenie);
        // Cleared so that a failing commit is not logged with the last insert as its cause.
        polecenie.clear();
        r.polaczenie->CommitTrans();
    } catch (const EOleException &) {
        wynik = false;
        r.komunikat
            = QStringLiteral("Błąd aktualizacji struktury bazy! \nSzczegóły w logu aktualizacji.");
        r.ZapiszBledyADO(r.polaczenie, polecenie, 1, r.log);
        if (r.polaczenie->InTransaction())
            r.polaczenie->RollbackTrans();
    }
    return wynik;
}

bool AktualizujStrukture(int *istniala, int *krok)
{
    using Krok = int (*)(TADOConnection *, int, int *, int *, QString &, bool);
    // The order of the rows is the order of execution, and postep is the progress shown before the
    // step starts.
    static const struct
    {
        Krok wykonaj;
        int postep;
    } kroki[] = { { WykonajPolecenie1, 1 }, { WykonajPolecenie2, 14 }, { WykonajPolecenie3, 27 },
        { WykonajPolecenie4, 40 }, { WykonajPolecenie5, 53 } };

    Tust_aktu_frame &r = run();
    QString polecenie;
    int kodBledu = 0;
    r.log.append(QStringLiteral("Rozpoczęto aktualizacje struktury bazy."));
    // Also turns the -1 of a finished table into 1; the frame then finds each step marked and
    // passes over it.
    if (*krok < 1)
        *krok = 1;
    for (const auto &k : kroki) {
        r.Postep(k.postep);
        // The code of a failed step is handed to the next ones, which return it untouched, so the
        // loop needs no exit of its own. polecenie likewise keeps the statement that failed for
        // the log below.
        kodBledu = k.wykonaj(r.polaczenie, kodBledu, istniala, krok, polecenie, true);
    }
    if (kodBledu == 0) {
        r.log.append(QStringLiteral("Zakończono aktualizacje struktury bazy."));
        return true;
    }
    r.komunikat = bladStruktury;
    r.ZapiszBledyADO(r.polaczenie, polecenie, kodBledu, r.log);
    return false;
}

int WykonajKrok(TADOConnection *polaczenie, int numer, const QString &batch, int kodBledu,
    int *istniala, int *krok, QString &polecenie, bool ponow)
{
    if (kodBledu != 0)
        return kodBledu;
    // On a table from an earlier run only the step krok points at may go on. With krok at 3, steps
    // 1 and 2 return 0 here; step 3 runs and sets *istniala to 0, so 4 and 5 pass this test
    // without matching krok.
    if (*istniala != 0 && *krok != numer)
        return 0;

    kodBledu = numer;
    // Follows the statement being executed; it reaches the caller's polecenie only from the
    // handler, so that one names the failing statement.
    QString wykonywane;
    try {
        otworz(polaczenie);
        // A step an earlier run marked never runs again, also one after the step it left
        // pending.
        wykonywane = instrukcjaSprawdzenia(numer);
        if (krokOznaczony(polaczenie, numer)) {
            // Moving krok on lets the next step pass the test above. Without it, a marked step at
            // the resume point would make all later ones be skipped as not matching.
            if (*istniala != 0)
                ++*krok;
            return 0;
        }
        polaczenie->BeginTrans();
        // The mark goes first, so it is committed with whatever the batch commits, even when
        // the batch ends the transaction itself.
        wykonywane = instrukcjaOznaczenia(numer);
        polaczenie->Execute(wykonywane);
        // The batch has to end with a line feed, because the step number is appended as an SQL
        // line comment and would otherwise join the last statement's line.
        wykonywane = batch + QStringLiteral("--aktu_nr_polecenia:") + QString::number(numer);
        polaczenie->Execute(wykonywane);
        // The batch closed the transaction itself. If the mark can be read, it was committed along
        // with the work and the step is done; if not, the mark was rolled back and the step is
        // tried once more after two seconds.
        if (!polaczenie->InTransaction()) {
            if (krokOznaczony(polaczenie, numer)) {
                *istniala = 0;
                return 0;
            }
            if (ponow) {
                Sleep(2000);
                // Passing false for ponow limits the step to a single retry, whichever of the two
                // places starts it.
                return WykonajKrok(polaczenie, numer, batch, 0, istniala, krok, polecenie, false);
            }
            run().log.append(QStringLiteral("!InTransaction"));
            return numer;
        }
        polaczenie->CommitTrans();
        *istniala = 0;
        return 0;
    } catch (const EOleException &) {
        polecenie = wykonywane;
        // Rolls back before any waiting, which also removes the mark, so the retry does not take
        // the step for done.
        if (polaczenie->Connected() && polaczenie->InTransaction())
            polaczenie->RollbackTrans();
        if (CzyBladDoPonowienia(ostatniBladNatywny(polaczenie)) && ponow) {
            // Waits up to two minutes unless the event is signalled earlier.
            CzekajNaZdarzenie(QStringLiteral("event sleep"), 120000);
            return WykonajKrok(polaczenie, numer, batch, 0, istniala, krok, polecenie, false);
        }
        return kodBledu;
    }
}

// Looks at the 'baza' rows only, so a pending 'tools' row does not count. Errors of the query
// reach the caller.
bool Tust_aktu_frame::CzyTabelaStanowKompletna()
{
    auto q = zapytanie(polaczenie,
        QStringLiteral(" select * from ") + nazwaTabeliStanow
            + QStringLiteral(" where (stan=0 or stan is NULL) and "
                             "nazwa like 'baza'"));
    if (!q->Eof()) {
        log.append(QStringLiteral("Tabela stanów posiada puste wpisy."));
        return false;
    }
    return true;
}
