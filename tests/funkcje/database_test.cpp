/*
 * Exercises the database calls under failure: which errors are tried again, how long the pauses
 * are, what reaches ConnErr.log and what the caller gets back. Errors are injected for the next
 * operations on the database file, and a lost server is played by renaming that file. Success is
 * 1, a deadlock 1205, a timeout the caller asked for -1205, and other failures are -2 or -3. The
 * fixture fixes the clock and the random number, so pauses and log lines can be compared exactly.
 * While the server is gone, the calls run into the connection window, which the responders repair,
 * close or leave by its button.
 */
#include "funkcje/database.h"

#include "funkcje/conn_err_unit.h"
#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

const QString kDeadlockMessage = u"Transaction (Process ID 53) was deadlocked on lock resources"_s;

// A host folder of the test's own with fresh databases, virtual time, and recorders for the
// pauses and for ending the program.
class Database : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousPath = rtl::ProgramPath();
        // The program path comes first, as the log and the databases are expected below this
        // folder.
        rtl::SetProgramPath(m_dir.path());
        hostdb::PrepareDatabases(m_dir.path());
        // A fixed clock makes each log entry begin with 05-03-2024 14:07.
        m_time.emplace(EncodeDateTime(2024, 3, 5, 14, 7, 0, 0));
        // Records the pause and passes it on to the previous hook, which is read from the member
        // when a pause happens and is set by then.
        m_oldSleep = rtl::hooks::setSleep([this](unsigned ms) {
            pauses.push_back(ms);
            m_oldSleep(ms);
        });
        // The random part of a pause is always 123, which leaves only the growing part to differ.
        m_oldRandom = rtl::hooks::setRandom([](int) { return 123; });
        m_oldEnd = rtl::hooks::setEndProcess([this](int code) { endedWith = code; });
        connection = std::make_unique<TADOConnection>(nullptr);
        connection->SetConnectionString(connectionString());
        connection->Open();
        lista = std::make_unique<TADOQuery>(nullptr);
        lista->SetName(u"Lista"_s);
        lista->SetConnection(connection.get());
        lista->SQL()->SetText(u"select id_f, nazwa from firma order by id_f"_s);
    }

    void TearDown() override
    {
        if (TForm *shared = PobierzOknoBleduPolaczenia()) {
            UstawOknoBleduPolaczenia(nullptr);
            vcl::Free(shared);
        }
        // Tests ask for up to 1000 failures and use few of them; the rest must not hit the closing
        // below or the next test.
        ado::faults::clearAll();
        // The query uses the connection, so it goes first.
        lista.reset();
        connection.reset();
        rtl::hooks::setEndProcess(m_oldEnd);
        rtl::hooks::setRandom(m_oldRandom);
        rtl::hooks::setSleep(m_oldSleep);
        m_time.reset();
        rtl::SetProgramPath(m_previousPath);
    }

    // The same file that the connection string names by its folder and catalog. Both faults and
    // renames have to hit exactly this one.
    QString mainFile() const { return m_dir.filePath(u"baza/KolmarMDF.db"_s); }
    QString connectionString() const
    {
        return u"Provider=SQLOLEDB.1;Data Source="_s + m_dir.filePath(u"baza"_s)
            + u";Initial Catalog=KolmarMDF"_s;
    }
    void failNext(int count, int native, const QString &state, const QString &message)
    {
        ado::faults::failNext(mainFile(), count, native, state, message);
    }
    // Gives an empty text when there is no log file, so comparing with an empty text means that
    // nothing was logged. The log is stored in CP1250.
    QString connErrLog() const
    {
        QFile f(m_dir.filePath(u"Logs/ConnErr.log"_s));
        return f.open(QIODevice::ReadOnly) ? rtl::FromCP1250(f.readAll()) : QString();
    }
    // The name and connection must be set before Refresh, which fetches the parameters, and only
    // then can @co be found by name.
    std::unique_ptr<TADOStoredProc> procedure(const QString &name)
    {
        auto p = std::make_unique<TADOStoredProc>(nullptr);
        p->SetName(u"Zapis"_s);
        p->SetConnection(connection.get());
        p->SetProcedureName(name);
        p->Parameters()->Refresh();
        p->Parameters()->ParamByName(u"@co"_s)->SetValue(u"test"_s);
        return p;
    }

    // Declared before the query so that it also outlives it if the members are destroyed without
    // TearDown.
    std::unique_ptr<TADOConnection> connection;
    std::unique_ptr<TADOQuery> lista;
    std::vector<unsigned> pauses;
    // Empty as long as nothing has asked for the end of the program.
    std::optional<int> endedWith;
    std::optional<rtl::VirtualTime> m_time;

private:
    QTemporaryDir m_dir { QDir::tempPath() + u"/host folder XXXXXX"_s };
    QString m_previousPath;
    rtl::hooks::SleepFn m_oldSleep;
    rtl::hooks::RandomFn m_oldRandom;
    rtl::hooks::EndProcessFn m_oldEnd;
};

TEST_F(Database, ADeadlockIsTriedAgainAfterAGrowingPauseWithoutALogEntry)
{
    // Each failed try and the reopen after it meet one deadlock: two tries fail, the third opens.
    failNext(4, 1205, u"40001"_s, kDeadlockMessage);
    EXPECT_EQ(OtworzDataSet(lista.get(), false), 1);
    EXPECT_TRUE(lista->Active());
    // The pause is the random part plus 500 ms for each failed try so far: 623 ms and then 1123
    // ms.
    EXPECT_EQ(pauses, (std::vector<unsigned> { 123 + 500, 123 + 1000 }));
    EXPECT_EQ(connErrLog(), QString());
}

TEST_F(Database, EightDeadlocksGiveOneDeadlockEntry)
{
    // More failures than eight tries and the reopens between them can use up, so no try succeeds.
    failNext(1000, 1205, u"40001"_s, kDeadlockMessage);
    EXPECT_EQ(OtworzDataSet(lista.get(), false), 1205);
    // There is no pause after the eighth and last try. The longest one is 123 + 3500 = 3623 ms.
    EXPECT_EQ(pauses.size(), 7u);
    EXPECT_EQ(pauses.back(), 123u + 7 * 500);
    EXPECT_EQ(connErrLog(), u"05-03-2024 14:07\tDEADLOCK\r\n"_s);
}

// The flag decides what a timeout is. Without it the call gives up at once with -3 and logs the
// provider's message with the dataset's name; with it the timeout is tried again like a deadlock.
TEST_F(Database, ATimeoutIsAProviderErrorUnlessTheCallerAsksForTimeouts)
{
    failNext(1, 0, u"HYT00"_s, u"Query timeout expired"_s);
    EXPECT_EQ(OtworzDataSet(lista.get(), false), -3);
    EXPECT_EQ(connErrLog(), u"05-03-2024 14:07\tQuery timeout expired (Lista)\r\n"_s);
    EXPECT_TRUE(pauses.empty());

    failNext(1000, 0, u"HYT00"_s, u"Query timeout expired"_s);
    // A single try: the counts checked after the next call are exactly those of that call, so this
    // one neither paused nor logged.
    EXPECT_EQ(OtworzDataSetProba(lista.get(), true), -1205);
    EXPECT_EQ(OtworzDataSet(lista.get(), true), -1205);
    EXPECT_EQ(pauses.size(), 7u);
    EXPECT_TRUE(connErrLog().endsWith(u"05-03-2024 14:07\tTIMEOUT\r\n"_s));
    // The count is case-sensitive, so the earlier provider message with its lower-case timeout is
    // not included.
    EXPECT_EQ(connErrLog().count(u"TIMEOUT"_s), 1);
}

TEST_F(Database, ASyntaxErrorReconnectsForADatasetButNotForAQuery)
{
    // A temporary table lives only as long as its connection, so it shows whether the connection
    // was made anew in between.
    connection->Execute(u"create temp table znacznik (x int)"_s);
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetName(u"Polecenie"_s);
    zapytanie->SetConnection(connection.get());
    zapytanie->SQL()->SetText(u"updat firma set nazwa = nazwa"_s);
    EXPECT_EQ(WykonajZapytanie(zapytanie.get(), false), -2);
    EXPECT_NO_THROW(connection->Execute(u"select * from znacznik"_s)) << "no reconnect for a query";

    lista->SQL()->SetText(u"selec id_f from firma"_s);
    EXPECT_EQ(OtworzDataSet(lista.get(), false), -2);
    EXPECT_THROW(connection->Execute(u"select * from znacznik"_s), EOleException)
        << "the dataset's connection was made anew";
    const QStringList entries = connErrLog().split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].startsWith(u"05-03-2024 14:07\t"_s));
    EXPECT_TRUE(entries[0].contains(u"syntax error"_s));
    // The entry for a failed query does not carry the component's name.
    EXPECT_FALSE(entries[0].contains(u"(Polecenie)"_s));
}

TEST_F(Database, AQueryDeadlockEntryCarriesItsWholeText)
{
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetName(u"Polecenie"_s);
    zapytanie->SetConnection(connection.get());
    // The line break is there to show how a statement of several lines is logged: it becomes CR
    // LF, and an empty line closes the entry.
    zapytanie->SQL()->SetText(u"update firma\nset nazwa = nazwa"_s);
    failNext(1000, 1205, u"40001"_s, kDeadlockMessage);
    EXPECT_EQ(WykonajZapytanie(zapytanie.get(), false), 1205);
    EXPECT_EQ(
        connErrLog(), u"05-03-2024 14:07\tDEADLOCK:update firma\r\nset nazwa = nazwa\r\n\r\n"_s);
}

// PZapUst goes through the eight tries with seven pauses. PJestTabela meets the same kind of
// lasting failure and gives up after the first one, with no pause and no box.
TEST_F(Database, OnlyTheSettingsProceduresAreTriedAgainAndTheirEntryIsShown)
{
    QStringList shown;
    ModalResponder answer(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        shown << w.Text;
        w.Close(1);
    });
    auto zapis = procedure(u"PZapUst;1"_s);
    failNext(1000, 0, u"HYT00"_s, u"Query timeout expired"_s);
    EXPECT_EQ(WykonajProcedure(zapis.get(), true), -1205);
    EXPECT_EQ(pauses.size(), 7u);
    EXPECT_EQ(connErrLog(), u"05-03-2024 14:07\tTIMEOUT:PZapUst;1\r\n"_s);
    // The box shows the log entry without its line ending.
    EXPECT_EQ(shown, QStringList { u"05-03-2024 14:07\tTIMEOUT:PZapUst;1"_s });

    // The failures left over would otherwise hit the Refresh of the next procedure.
    ado::faults::clearAll();
    pauses.clear();
    shown.clear();
    auto inna = std::make_unique<TADOStoredProc>(nullptr);
    inna->SetName(u"Inna"_s);
    inna->SetConnection(connection.get());
    inna->SetProcedureName(u"PJestTabela;1"_s);
    inna->Parameters()->Refresh();
    // Set only after Refresh, so that the execution is what fails.
    failNext(1000, 1205, u"40001"_s, kDeadlockMessage);
    EXPECT_EQ(WykonajProcedure(inna.get(), false), 1205);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Database, AProcedureShowsItsFailureBesidesTheEntry)
{
    QStringList shown;
    ModalResponder answer(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        shown << w.Text;
        w.Close(1);
    });
    auto zapis = procedure(u"PZapUst;1"_s);
    // A null where a value is required makes the procedure itself fail, which is not tried again
    // and gives -2.
    zapis->Parameters()->ParamByName(u"@co"_s)->SetValue(Null());
    EXPECT_EQ(WykonajProcedure(zapis.get(), false), -2);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(u"@co is required"_s));
    EXPECT_TRUE(connErrLog().contains(u"@co is required"_s));

    // The same object is used once more to show that a failed run does not spoil it.
    zapis->Parameters()->ParamByName(u"@co"_s)->SetValue(u"test"_s);
    EXPECT_EQ(WykonajProcedure(zapis.get(), false), 1);
    // An empty text means the read worked and found no value; a failed read would have given 0 as
    // text.
    EXPECT_EQ(PobierzTekstSQL(u"select wartosc from ustawienia where co = 'test'"_s, u"wartosc"_s,
                  connection.get()),
        QString());
}

// The one-shot calls do not throw. A number of 0 can mean a null, no row, a missing column or a
// failed statement, so the caller cannot tell these from a real zero. For texts, no row gives an
// empty text, while a missing column or a failure gives the text 0.
TEST_F(Database, OneShotsAnswerZeroOrTheirTextOnFailure)
{
    TADOConnection *c = connection.get();
    EXPECT_EQ(PobierzLiczbeSQL(u"select count(*) as n from firma"_s, u"n"_s, c), 1);
    EXPECT_EQ(PobierzLiczbeSQL(u"select null as n"_s, u"n"_s, c), 0);
    EXPECT_EQ(PobierzLiczbeSQL(u"select 5 as n where 1 = 0"_s, u"n"_s, c), 0);
    EXPECT_EQ(PobierzLiczbeSQL(u"select 5 as n"_s, u"brak"_s, c), 0);
    EXPECT_EQ(PobierzLiczbeSQL(u"select * from brak_tabeli"_s, u"n"_s, c), 0);
    EXPECT_EQ(
        PobierzTekstSQL(u"select skrot from firma where id_f = 1"_s, u"skrot"_s, c), u"PTW"_s);
    EXPECT_EQ(
        PobierzTekstSQL(u"select skrot from firma where id_f = -1"_s, u"skrot"_s, c), QString());
    EXPECT_EQ(PobierzTekstSQL(u"select skrot from firma"_s, u"brak"_s, c), u"0"_s);
    EXPECT_EQ(PobierzTekstSQL(u"select * from brak_tabeli"_s, u"x"_s, c), u"0"_s);
    EXPECT_EQ(WykonajSQL(u"update firma set skrot = 'PTW2' where id_f = 1"_s, c), 1);
    EXPECT_EQ(
        PobierzTekstSQL(u"select skrot from firma where id_f = 1"_s, u"skrot"_s, c), u"PTW2"_s);
    EXPECT_EQ(WykonajSQL(u"update brak_tabeli set x = 1"_s, c), -2);
    // Without a connection given, the call turns to the host's own, which this fixture does not
    // set up.
    EXPECT_EQ(WykonajSQL(u"select 1"_s, nullptr), -2) << "no host connection";
}

TEST_F(Database, DatesForSqlTextsAndRowsByKey)
{
    // The spaces at both ends let the text be joined into a statement as it is. Style 120 reads
    // year-month-day with a 24-hour clock, whatever the server's language.
    EXPECT_EQ(DataDoSQL(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)),
        u" convert(datetime,'2024-03-05 14:07:09',120) "_s);

    connection->Execute(
        u"create table obiekt (id int, guid uniqueidentifier);"
        "insert into obiekt values (3, '{11111111-2222-3333-4444-555555555555}');"
        "insert into obiekt values (7, '{66666666-2222-3333-4444-555555555555}')"_s);
    TADOQuery q(nullptr);
    q.SetConnection(connection.get());
    q.SQL()->SetText(u"select id, guid from obiekt order by id"_s);
    // True here does not mean that the row was found, as a closed dataset is not searched.
    EXPECT_TRUE(UstawRekordWgId(&q, 7, u"id"_s)) << "a closed dataset has nothing to do";
    q.Open();
    EXPECT_TRUE(UstawRekordWgId(&q, 7, u"id"_s));
    EXPECT_EQ(q.FieldByName(u"id"_s)->AsInteger(), 7);
    EXPECT_FALSE(UstawRekordWgId(&q, 9, u"id"_s));
    // Back to the row with id 3, so the following checks can tell whether the row moved.
    q.First();
    const TGUID second = StringToGUID(u"{66666666-2222-3333-4444-555555555555}"_s);
    EXPECT_TRUE(UstawRekordWgIdLubGuid(&q, 0, TGUID(), u"id"_s));
    EXPECT_EQ(q.FieldByName(u"id"_s)->AsInteger(), 3) << "the null key leaves the row";
    // With an id of 0 the GUID decides.
    EXPECT_TRUE(UstawRekordWgIdLubGuid(&q, 0, second, u"id"_s));
    EXPECT_EQ(q.FieldByName(u"id"_s)->AsInteger(), 7);
    // The id belongs to the first row and the GUID to the second; the first is chosen, so a given
    // id goes before the GUID.
    EXPECT_TRUE(UstawRekordWgIdLubGuid(&q, 3, second, u"id"_s));
    EXPECT_EQ(q.FieldByName(u"id"_s)->AsInteger(), 3);
    EXPECT_FALSE(UstawRekordWgIdLubGuid(
        &q, 0, StringToGUID(u"{00000000-2222-3333-4444-555555555555}"_s), u"id"_s));
}

TEST_F(Database, ProceduresAndFormatsAreCopiedFromThePreparedOnes)
{
    TADOStoredProc source(nullptr);
    source.SetConnection(connection.get());
    source.SetProcedureName(u"PCanDel;1"_s);
    source.Parameters()->Refresh();
    source.SetCursorType(ctStatic);
    TADOStoredProc copy(nullptr);
    EXPECT_EQ(KopiujADODataSet(&copy, &source), 0);
    EXPECT_EQ(copy.Connection(), connection.get());
    EXPECT_EQ(copy.CursorType(), ctStatic);
    EXPECT_EQ(copy.ProcedureName(), u"PCanDel;1"_s);
    // Stops the test on a difference, because the loop uses the same index on both lists.
    ASSERT_EQ(copy.Parameters()->Count(), source.Parameters()->Count());
    for (int i = 0; i < source.Parameters()->Count(); ++i) {
        EXPECT_EQ(copy.Parameters()->Items(i)->Name(), source.Parameters()->Items(i)->Name());
        EXPECT_EQ(
            copy.Parameters()->Items(i)->Direction(), source.Parameters()->Items(i)->Direction());
        EXPECT_EQ(copy.Parameters()->Items(i)->Size(), source.Parameters()->Items(i)->Size());
    }
    EXPECT_TRUE(CzyJestParametr(copy.Parameters(), u"@odp"_s));
    // Parameter names are compared with case, unlike a search that would accept either spelling.
    EXPECT_FALSE(CzyJestParametr(copy.Parameters(), u"@ODP"_s));

    TADOQuery from(nullptr), to(nullptr);
    from.SetConnection(connection.get());
    to.SetConnection(connection.get());
    from.SQL()->SetText(u"select 1.5 as kwota, 2 as ile, 'x' as nazwa"_s);
    // kwota matches in name and type, ile only in name, and Ile2 has no partner in the source.
    to.SQL()->SetText(u"select 3.5 as kwota, 'y' as ile, 4 as Ile2"_s);
    from.Open();
    to.Open();
    qobject_cast<TNumericField *>(from.FieldByName(u"kwota"_s))->SetDisplayFormat(u"0.00"_s);
    qobject_cast<TNumericField *>(from.FieldByName(u"ile"_s))->SetDisplayFormat(u"0"_s);
    EXPECT_EQ(KopiujFormatyPol(&to, &from), 0);
    EXPECT_EQ(
        qobject_cast<TNumericField *>(to.FieldByName(u"kwota"_s))->DisplayFormat(), u"0.00"_s);
    // The copied format gives two decimals, and the decimal sign is a comma.
    EXPECT_EQ(to.FieldByName(u"kwota"_s)->DisplayText(), u"3,50"_s);
    EXPECT_EQ(qobject_cast<TNumericField *>(to.FieldByName(u"ile"_s)), nullptr)
        << "a text field of the same name takes no number format";

    HMODULE none = nullptr;
    // Starts as a pointer that is not null and is never followed, so the null afterwards must have
    // been written by the call.
    TADOStoredProc *made = reinterpret_cast<TADOStoredProc *>(1);
    EXPECT_EQ(PobierzProcedure(&none, u"PCanDel"_s, nullptr, &made), 1);
    EXPECT_EQ(made, nullptr);
}

// The window probes by timer. After the first 5 s the file is still away and Tag stays 1; after
// the next 5 s the file is back, Tag turns 0 and the restart button is enabled. The window does
// not close by itself.
TEST_F(Database, TheConnectionLostWindowProbesUntilTheServerIsBack)
{
    // The log of statements lets the test see what the probe sends.
    connection->SetStatementLogging(true);
    lista->Open();
    ASSERT_TRUE(QFile::rename(mainFile(), mainFile() + u".away"_s));
    int calls = 0;
    ModalResponder window(u"conn_err_form"_s, [&](vcl::modal::Window &w) {
        auto *form = static_cast<Tconn_err_form *>(w.Form);
        // The first call plays the outage and returns without closing the window, so the responder
        // is called again and then leaves through the button.
        if (calls++ == 0) {
            EXPECT_EQ(form->Tag(), 1);
            EXPECT_FALSE(form->uruchom->Enabled());
            m_time->advance(5000);
            EXPECT_EQ(form->Tag(), 1) << "the server is still gone";
            EXPECT_FALSE(form->uruchom->Enabled());
            ASSERT_TRUE(QFile::rename(mainFile() + u".away"_s, mainFile()));
            m_time->advance(5000);
            EXPECT_EQ(form->Tag(), 0);
            EXPECT_TRUE(form->uruchom->Enabled());
            return;
        }
        EXPECT_TRUE(form->Showing()) << "the user leaves by a button";
        form->mxFlatButton1->Click();
    });
    EXPECT_THROW(OtworzDataSet(lista.get(), false), rtl::hooks::EndProcessRequested);
    EXPECT_EQ(endedWith, std::optional<int>(0));
    EXPECT_TRUE(connection->StatementLog().contains(u"use [KolmarMDF]"_s));
    EXPECT_EQ(connErrLog(), u"05-03-2024 14:07\tBrak połączenia na kwerendzie: Lista\r\n"_s);
    EXPECT_NE(PobierzOknoBleduPolaczenia(), nullptr) << "kept for the next outage";
    EXPECT_TRUE(CzySerwerDostepny(connection.get()));
}

// The second open is started from inside the window of the first. It pauses until the connection
// is repaired and opens no window of its own; after that both opens succeed and the program goes
// on.
TEST_F(Database, AnOpenWhileTheWindowShowsWaitsForTheRepairInsteadOfLooping)
{
    lista->Open();
    ASSERT_TRUE(QFile::rename(mainFile(), mainFile() + u".away"_s));
    // The server comes back after 12 s of waiting.
    unsigned waited = 0;
    // Setting a hook returns the one in place, which is how the fixture's recorder is obtained.
    // The next line installs a hook that passes each pause on to it.
    rtl::hooks::SleepFn forward = rtl::hooks::setSleep(nullptr);
    rtl::hooks::setSleep([&](unsigned ms) {
        forward(ms);
        waited += ms;
        // The check for the file keeps later pauses from renaming a second time.
        if (waited >= 12000 && !QFile::exists(mainFile()))
            QFile::rename(mainFile() + u".away"_s, mainFile());
    });
    auto druga = std::make_unique<TADOQuery>(nullptr);
    druga->SetName(u"Druga"_s);
    druga->SetConnection(connection.get());
    druga->SQL()->SetText(u"select count(*) as n from firma"_s);
    int nested = 0;
    ModalResponder window(u"conn_err_form"_s, [&](vcl::modal::Window &w) {
        // The responder may be called more than once for a window, and the nested open must run
        // just once.
        if (nested == 0)
            nested = OtworzDataSet(druga.get(), false);
        EXPECT_EQ(w.Form->Tag(), 0);
        w.Close(mrOk);
    });
    EXPECT_EQ(OtworzDataSet(lista.get(), false), 1);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(druga->Active());
    EXPECT_FALSE(endedWith.has_value());
    // The hook refers to local variables of this test, so it has to be replaced before they go out
    // of scope.
    rtl::hooks::setSleep(forward);
}

// The first window is closed with the file still away, so the next try fails and opens another.
// The file comes back before the second one closes, and the third try succeeds. Each failure
// leaves its own log entry.
TEST_F(Database, AQueryOnALostServerHasAWindowOfItsOwnEachTime)
{
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetName(u"Polecenie"_s);
    zapytanie->SetConnection(connection.get());
    zapytanie->SQL()->SetText(u"update firma set nazwa = nazwa"_s);
    ASSERT_TRUE(QFile::rename(mainFile(), mainFile() + u".away"_s));
    std::vector<TForm *> windows;
    ModalResponder window(u"conn_err_form"_s, [&](vcl::modal::Window &w) {
        // The pointers are only counted and not followed, as a window may be gone once its call
        // goes on.
        windows.push_back(w.Form);
        if (windows.size() == 2)
            QFile::rename(mainFile() + u".away"_s, mainFile());
        w.Close(mrOk);
    });
    EXPECT_EQ(WykonajZapytanie(zapytanie.get(), false), 1);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(PobierzOknoBleduPolaczenia(), nullptr) << "a query's window is not shared";
    EXPECT_EQ(connErrLog().count(u"Brak połączenia na kwerendzie: Polecenie"_s), 2);
}

} // namespace
