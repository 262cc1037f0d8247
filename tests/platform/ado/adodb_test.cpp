/*
 * Checks that the ADO-style connection, query and stored procedure classes, which run on SQLite,
 * answer with the error numbers, SQL states and syntax a SQL Server client expects. Most tests
 * provoke a result through one connection and then read it back from the Errors list, or count
 * rows through the same or a second connection to see what was really committed. Lock waits and
 * command timeouts run on virtual time, so a test measures them by the tick count and does not
 * wait for them. Scalar functions, table functions and procedures are registered outside any
 * connection, and functions must be registered before the connection that uses them opens.
 */
#include "ado_fixture.h"

#include "platform/ado/procedures.h"
#include "platform/rtl/hooks.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Runs sql on the connection and returns the error it raised (native 0 and empty when none).
TADOError failureOf(TADOConnection &c, const QString &sql)
{
    // Checks on the way that the exception and the connection's Errors list tell the same story:
    // one error, with the same text in both.
    try {
        c.Execute(sql);
    } catch (const EOleException &e) {
        EXPECT_EQ(c.Errors()->Count(), 1);
        EXPECT_EQ(e.Message, c.Errors()->Item(0).Description);
        EXPECT_EQ(e.Errors.size(), 1u);
        return c.Errors()->Item(0);
    }
    // Native number 0 alone does not prove success, because a timeout also carries 0. A test that
    // must tell the two apart looks at SQLState, which is empty here and HYT00 for a timeout.
    return {};
}

// Adds the table licznik with the single row 1. The row counts expected in the tests start from
// that row, and n is a primary key, so a test must insert other numbers.
class ConnectionTest : public AdoFixture
{
protected:
    void SetUp() override
    {
        AdoFixture::SetUp();
        exec("create table licznik (n int primary key)");
        exec("insert into licznik values (1)");
    }

    // Returns the first column of the first row. The connection need not be open: opening the
    // query opens it, which is why tests can pass the result of newConnection directly.
    int count(TADOConnection &c, const QString &sql = "select count(*) from licznik")
    {
        TADOQuery q;
        q.SetConnection(&c);
        q.SQL()->SetText(sql);
        q.Open();
        return q.Fields()->Fields(0)->AsInteger();
    }
};

TEST_F(ConnectionTest, OpensTheCatalogInWalModeWithTheConfigurationDatabaseAttached)
{
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(count(*connection, "select count(*) from pragma_journal_mode where journal_mode = 'wal'"), 1);
    // The table is reached by an empty schema, by dbo and by bracketed or plain names. All the
    // spellings must lead to the same attached database, or the count of 1 below fails.
    exec("create table [KolmarKONFIG]..zmienne (nazwa nvarchar(50))");
    exec("insert into KolmarKONFIG.dbo.zmienne values ('x')");
    EXPECT_EQ(count(*connection, "select count(*) from [KolmarKONFIG].[dbo].zmienne"), 1);
    EXPECT_EQ(count(*connection, "select count(*) from [KolmarMDF]..licznik"), 1);
    connection->Close();
    EXPECT_FALSE(connection->Connected());

    // The same folder with the configuration database as the main one.
    TADOConnection konfig;
    konfig.SetConnectionString("Provider=SQLOLEDB.1;Data Source=" + folder()
                               + ";Initial Catalog=KolmarKONFIG");
    konfig.Open();
    EXPECT_EQ(count(konfig, "select count(*) from zmienne"), 1);
    EXPECT_EQ(count(konfig, "select count(*) from [KolmarMDF]..licznik"), 1);
}

TEST_F(ConnectionTest, NeverCreatesAMissingDatabase)
{
    TADOConnection c;
    // The folder exists and the catalog does not, which gives 4060. A missing configuration
    // database gives the same number, while a missing folder further down counts as a missing
    // server and gives 17. The file checks show that a failed open leaves no empty database
    // behind.
    c.SetConnectionString("Provider=SQLOLEDB.1;Data Source=" + folder() + ";Initial Catalog=Brak");
    EXPECT_THROW(c.Open(), EOleException);
    EXPECT_FALSE(c.Connected());
    ASSERT_EQ(c.Errors()->Count(), 1);
    EXPECT_EQ(c.Errors()->Item(0).NativeError, 4060);
    EXPECT_FALSE(QFile::exists(fileOf("Brak")));

    QFile::remove(fileOf("KolmarKONFIG"));
    auto missingConfig = newConnection();
    EXPECT_THROW(missingConfig->Open(), EOleException);
    EXPECT_EQ(missingConfig->Errors()->Item(0).NativeError, 4060);
    EXPECT_FALSE(QFile::exists(fileOf("KolmarKONFIG")));

    TADOConnection noServer;
    noServer.SetConnectionString("Provider=SQLOLEDB.1;Data Source=" + folder() + "/brak");
    EXPECT_THROW(noServer.Open(), EOleException);
    EXPECT_EQ(noServer.Errors()->Item(0).NativeError, 17);
    EXPECT_EQ(noServer.Errors()->Item(0).SQLState, "08001");
}

struct ErrorCase
{
    const char *sql;
    int native;
    const char *state;
};

// GoogleTest finds this by its name and uses it to print the parameter, so a failing case shows
// its SQL text instead of the raw bytes of the struct.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.sql;
}

class ErrorMapping : public ConnectionTest, public testing::WithParamInterface<ErrorCase>
{};

TEST_P(ErrorMapping, GivesTheServersNumber)
{
    // Each constraint serves a case in the list: the primary key and unique give 2627, check and
    // the foreign key give 547, and not null gives 1299. The row (1, 'a') is the one the
    // duplicates collide with, and it is also the valid parent in the not null case, so that only
    // the null fails there.
    exec("create table rodzic (id int primary key, kod nvarchar(5) unique check (kod <> 'zly'))");
    exec("create table dziecko (id int, id_r int references rodzic(id), opis nvarchar(5) not null)");
    exec("insert into rodzic values (1, 'a')");
    const TADOError e = failureOf(*connection, QString::fromUtf8(GetParam().sql));
    EXPECT_EQ(e.NativeError, GetParam().native) << e.Description.toStdString();
    EXPECT_EQ(e.SQLState, GetParam().state);
    EXPECT_FALSE(e.Description.isEmpty());
}

// Each failing insert breaks a single rule: (1, 'b') repeats the id but not the kod, and (2, 'a')
// the reverse. 1299 is SQLite's constraint code 19 plus 5 * 256, its not-null variant.
INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorMapping,
    testing::Values(ErrorCase{"selec * from rodzic", 102, "42000"},
                    ErrorCase{"select * from rodzic where", 102, "42000"},
                    ErrorCase{"select * from brak_tabeli", 208, "42S02"},
                    ErrorCase{"select brak_kolumny from rodzic", 208, "42S02"},
                    ErrorCase{"insert into rodzic values (1, 'b')", 2627, "23000"},
                    ErrorCase{"insert into rodzic values (2, 'a')", 2627, "23000"},
                    ErrorCase{"insert into dziecko values (1, 99, 'x')", 547, "23000"},
                    ErrorCase{"insert into rodzic values (3, 'zly')", 547, "23000"},
                    // Numbers the system does not test stay SQLite's extended code.
                    ErrorCase{"insert into dziecko values (1, 1, null)", 1299, "23000"}));

TEST_F(ConnectionTest, InjectedFaultsArriveAsErrorsOnEveryConnectionToTheFile)
{
    auto other = newConnection();
    other->Open();
    // The count of 2 belongs to the file and not to a connection: the first statement here uses
    // one fault, the other connection uses the second, and the third statement succeeds.
    ado::faults::failNext(mainFile(), 2, 1205, "40001", "Zakleszczenie (test)");
    TADOError e = failureOf(*connection, "select 1");
    EXPECT_EQ(e.NativeError, 1205);
    EXPECT_EQ(e.SQLState, "40001");
    EXPECT_EQ(e.Description, "Zakleszczenie (test)");
    EXPECT_EQ(failureOf(*other, "select 1").NativeError, 1205);
    EXPECT_EQ(failureOf(*connection, "select 1").NativeError, 0) << "only the next two fail";

    ado::faults::failNext(mainFile(), 1, 0, "HYT00", "Timeout expired");
    e = failureOf(*connection, "select 1");
    EXPECT_EQ(e.NativeError, 0);
    EXPECT_EQ(e.SQLState, "HYT00");

    // A deadlock rolls back the open transaction, as the server does to its victim.
    connection->BeginTrans();
    // Row 2 is written inside the transaction, then the fault stops row 3. The count of 1 at the
    // end shows that row 2 was undone as well, without a call to RollbackTrans.
    exec("insert into licznik values (2)");
    ado::faults::failNext(mainFile(), 1, 1205, "40001", "Zakleszczenie");
    EXPECT_EQ(failureOf(*connection, "insert into licznik values (3)").NativeError, 1205);
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(count(*connection), 1);
}

TEST_F(ConnectionTest, AnUnreachableServerFailsOpensAndStatements)
{
    // This works on the whole folder, not on one file. A connection that tries to open gets 17,
    // while one that was already open gets 11 with state 08S01, as for a link lost in the middle
    // of work.
    ado::faults::setUnreachable(folder(), true);
    auto fresh = newConnection();
    EXPECT_THROW(fresh->Open(), EOleException);
    EXPECT_EQ(fresh->Errors()->Item(0).NativeError, 17);
    const TADOError e = failureOf(*connection, "select 1");
    EXPECT_EQ(e.NativeError, 11);
    EXPECT_EQ(e.SQLState, "08S01");

    ado::faults::setUnreachable(folder(), false);
    // Both connections work again without being recreated, and the successful open also empties
    // the error list that the failed one had filled.
    fresh->Open();
    EXPECT_EQ(count(*connection), 1);
    EXPECT_EQ(fresh->Errors()->Count(), 0);
}

TEST_F(ConnectionTest, AConnectionWhoseFileWentAwayReportsTheServerLostUntilItIsBack)
{
    ASSERT_TRUE(QFile::rename(mainFile(), mainFile() + ".away"));
    TADOError e = failureOf(*connection, "select count(*) from licznik");
    EXPECT_EQ(e.NativeError, 11);
    EXPECT_EQ(e.SQLState, "08S01");
    EXPECT_THROW(newConnection()->Open(), EOleException);

    // Once the file is back under its name, the old connection answers again with no Close and
    // Open between.
    ASSERT_TRUE(QFile::rename(mainFile() + ".away", mainFile()));
    EXPECT_EQ(count(*connection), 1);
    auto again = newConnection();
    again->Open();
    EXPECT_EQ(count(*again), 1);
}

TEST_F(ConnectionTest, TwoProcessesContendingForAWriteGiveTheDeadlockNumber)
{
    rtl::VirtualTime time; // the busy wait sleeps on virtual time
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + "/ado_lock_holder", {mainFile()});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    // The helper process prints this line when it holds the write lock. Waiting for it puts the
    // two processes in order; without it the insert below could run before the lock is taken and
    // succeed.
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    const int64_t before = time.tickCount();
    TADOError e = failureOf(*connection, "insert into licznik values (2)");
    EXPECT_EQ(e.NativeError, 1205);
    EXPECT_EQ(e.SQLState, "40001");
    EXPECT_GE(time.tickCount() - before, connection->BusyTimeout()) << "it waited for the lock first";

    try {
        // BeginTrans asks for the write lock itself, so the conflict shows here and not at the
        // first write. After the failure the connection must not believe it is in a transaction.
        connection->BeginTrans();
        ADD_FAILURE() << "BeginTrans took the lock the other process holds";
    } catch (const EOleException &) {
        EXPECT_EQ(connection->Errors()->Item(0).NativeError, 1205);
    }
    EXPECT_FALSE(connection->InTransaction());

    holder.write("done\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    exec("insert into licznik values (2)");
    // Three rows: 1 from SetUp, 2 from the insert just made, and one the helper committed before
    // it ended. The earlier insert of 2 left nothing, or this one would have hit the primary key.
    EXPECT_EQ(count(*connection), 3);
}

// Hosts starting together, a worker opening its own connection while another writes and
// checkpoints: the busy database is waited for, never reported as a failed login.
TEST_F(ConnectionTest, ConcurrentOpensWaitForABusyDatabase)
{
    connection->Close(); // the last connection to close checkpoints under an exclusive lock
    std::atomic<bool> stop = false;
    std::atomic<int> failures = 0;
    std::atomic<int> opened = 0;
    QStringList errors;
    std::mutex errorsMutex;
    // Called from several threads at once, so the list of texts needs the mutex. The threads catch
    // their exceptions and report them here, because one that left a thread function would end the
    // process.
    auto failed = [&](const EOleException &e) {
        ++failures;
        std::lock_guard lock(errorsMutex);
        errors << e.Message;
    };
    std::thread writer([&] {
        // Starts at 2 because row 1 exists. Each round opens and closes its own connection, so
        // opening, writing, checkpointing and closing keep meeting the opens of the other threads.
        for (int i = 2; !stop; ++i) {
            try {
                auto c = newConnection();
                c->Execute(QString("insert into licznik values (%1)").arg(i));
                c->Execute("pragma wal_checkpoint(truncate)");
            } catch (const EOleException &e) {
                failed(e);
            }
        }
    });
    std::vector<std::thread> openers;
    for (int t = 0; t < 4; ++t)
        openers.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                try {
                    auto c = newConnection();
                    c->Open();
                    ++opened;
                    count(*c);
                } catch (const EOleException &e) {
                    failed(e);
                }
            }
        });
    // The openers are joined before the writer is told to stop, so that it keeps the database busy
    // for all of the 4 * 40 = 160 opens.
    for (std::thread &t : openers)
        t.join();
    stop = true;
    writer.join();
    EXPECT_EQ(failures, 0) << errors.mid(0, 3).join("\n").toStdString();
    EXPECT_EQ(opened, 160);
}

TEST_F(ConnectionTest, UsedOffTheThreadItLivesOnAConnectionOrDatasetStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "only debug builds check threads";
#else
    // The cases start threads, so the death test runs the test binary anew for its child process
    // instead of continuing from a plain fork. The statement that dies runs in that child, and the
    // connection here stays usable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TADOQuery closed, open;
    for (TADOQuery *q : { &closed, &open }) {
        q->SetConnection(connection.get());
        q->SQL()->SetText("select n from licznik");
    }
    open.Open();
    auto onAnotherThread = [](const std::function<void()> &use) { std::thread(use).join(); };
    const struct
    {
        const char *act;
        std::function<void()> use;
    } cases[] = {
        { "TADOConnection: a statement", [&] { exec("insert into licznik values (2)"); } },
        { "TADOConnection::BeginTrans", [&] { connection->BeginTrans(); } },
        { "TDataSet::Open", [&] { closed.Open(); } },
        { "TDataSet::MoveBy", [&] { open.Next(); } },
    };
    for (const auto &c : cases)
        EXPECT_DEATH(
            onAnotherThread(c.use), std::string(c.act) + ": .* used on a thread other than its own")
            << c.act;

    // A connection a worker made and handed over is the receiver's own.
    std::unique_ptr<TADOConnection> handed;
    // Taken on the test's own thread, since inside the worker the same call would give the
    // worker's. The worker must do the move itself: Qt lets an object be pushed away only from the
    // thread it lives on.
    QThread *here = QThread::currentThread();
    onAnotherThread([&] {
        handed = newConnection();
        handed->moveToThread(here);
    });
    EXPECT_EQ(count(*handed), 1);
#endif
}

TEST_F(ConnectionTest, ACommandPastItsTimeoutIsInterruptedWithHYT00)
{
    rtl::VirtualTime time;
    // Registered before the connection below is opened, because functions are put on a connection
    // as it opens. The sleep moves the virtual clock, so an hour costs no real time.
    ado::registerScalarFunction("czekaj_sekund", 1, [](const std::vector<Variant> &args) {
        rtl::hooks::sleep(unsigned(args[0].toInt() * 1000));
        return Variant(args[0].toInt());
    });
    auto c = newConnection();
    c->Open();
    // The time passes in the first row, and the recursion then counts on from the returned number
    // to 200000. Those further steps keep the statement running after the clock has moved, so that
    // it can be interrupted.
    const QString slow = "with recursive n(x) as (select czekaj_sekund(%1) union all "
                         "select x + 1 from n where x < 200000) select count(*) from n";
    c->SetCommandTimeout(30);
    const TADOError e = failureOf(*c, slow.arg(31));
    EXPECT_EQ(e.NativeError, 0);
    EXPECT_EQ(e.SQLState, "HYT00");

    // Within the limit, and without one, it runs to its end.
    EXPECT_EQ(failureOf(*c, slow.arg(29)).SQLState, "");
    c->SetCommandTimeout(0);
    EXPECT_EQ(failureOf(*c, slow.arg(3600)).SQLState, "");

    TADOQuery q;
    q.SetConnection(c.get());
    // The connection's own limit is 0 by now, so the interruption after 6 seconds can come only
    // from the query's limit of 5.
    q.SetCommandTimeout(5);
    q.SQL()->SetText(slow.arg(6));
    EXPECT_THROW(q.Open(), EOleException);
    EXPECT_EQ(c->Errors()->Item(0).SQLState, "HYT00");
}

TEST_F(ConnectionTest, TransactionsCommitAndRollBack)
{
    EXPECT_FALSE(connection->InTransaction());
    connection->BeginTrans();
    EXPECT_TRUE(connection->InTransaction());
    // The refused second BeginTrans must leave the first transaction open: the insert that follows
    // is still undone by the rollback, and the count stays 1.
    EXPECT_THROW(connection->BeginTrans(), EOleException);
    exec("insert into licznik values (2)");
    connection->RollbackTrans();
    EXPECT_EQ(count(*connection), 1);
    connection->BeginTrans();
    exec("insert into licznik values (2)");
    connection->CommitTrans();
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(count(*newConnection()), 2);
    EXPECT_THROW(connection->CommitTrans(), EOleException);
}

// A writer whose connection still reads from before another connection's commit: SQLite
// refuses such a write at once, with no busy wait. The write goes through, and a transaction
// that a savepoint opens holds the write lock from its start, as the other connection sees.
TEST_F(ConnectionTest, AWriteTransactionNeverStartsOnAReadFromBeforeAnotherCommit)
{
    rtl::VirtualTime time;
    auto other = newConnection();
    other->Open();

    // A read statement of this connection left stepping.
    sqlite3_stmt *read = nullptr;
    // Prepared on the raw SQLite handle and stepped once, so it stays unfinished and holds the
    // connection's view at the one row there is now. The commit of row 2 by the other connection
    // then makes that view out of date.
    ASSERT_EQ(sqlite3_prepare_v2(connection->Handle(), "select n from licznik", -1, &read, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    other->Execute("insert into licznik values (2)");
    EXPECT_NO_THROW({
        connection->BeginTrans();
        exec("insert into licznik values (3)");
        connection->CommitTrans();
    });
    sqlite3_finalize(read);
    EXPECT_EQ(count(*other), 3);

    // A savepoint outside a transaction, read before another connection's commit would be
    // written.
    struct Case
    {
        const char *name;
        const char *end; // how the savepoint ends
        int rows; // rows after it
    } cases[] = {
        { "released", "release zapis", 4 },
        { "rolled back", "rollback to zapis; release zapis", 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("savepoint zapis");
        EXPECT_EQ(count(*connection), 3);
        const int64_t before = time.tickCount();
        // The connection has only read since its savepoint, yet the other one cannot write: it
        // waits out its busy timeout and gets 1205. Row 10 therefore never counts in the expected
        // rows.
        EXPECT_EQ(failureOf(*other, "insert into licznik values (10)").NativeError, 1205);
        EXPECT_GE(time.tickCount() - before, other->BusyTimeout()) << "it waited for the lock";
        EXPECT_EQ(failureOf(*connection, "insert into licznik values (4)").NativeError, 0);
        // Rolling back to a savepoint undoes its work but keeps it open, so the second case also
        // needs the release to end the transaction. Starting from 3 rows, the released case keeps
        // row 4 and the other ends with 3 again.
        exec(c.end);
        EXPECT_FALSE(connection->InTransaction());
        EXPECT_EQ(count(*other), c.rows);
        if (c.rows == 4)
            exec("delete from licznik where n = 4");
    }
}

TEST_F(ConnectionTest, PositionalInsertIntoAMarkedTableFillsItsOtherColumns)
{
    exec("create table sesja (id_sesji integer primary key autoincrement, nazwa_dll nvarchar(50), "
         "id_ int, id_u int)");
    // Tells the connection layer which column a positional insert leaves out. SQLite itself
    // refuses three values for a table of four columns; with the mark they go to the other three
    // and id_sesji is numbered by the database, so the second row gets 2.
    ado::markIdentityColumn("sesja", "id_sesji");
    connection->SetStatementLogging(true);
    exec("insert into sesja values ('minrates.dll', 5, 3)");
    exec("insert into [dbo].[sesja] values ('impdefs.dll', 0, 3)");
    TADOQuery q;
    q.SetConnection(connection.get());
    // SetText goes through a list of lines, whose text ends with a line break. That is why this
    // entry of the log ends in \r\n and the two sent through Execute do not.
    q.SQL()->SetText("select top 1 id_sesji, id_, id_u from sesja where nazwa_dll = N'impdefs.dll' ");
    q.Open();
    EXPECT_EQ(q.FieldByName("id_sesji")->AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("id_")->AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("id_u")->AsInteger(), 3);
    // The log holds the texts as the caller sent them.
    EXPECT_EQ(connection->StatementLog(),
              (QStringList{"insert into sesja values ('minrates.dll', 5, 3)",
                           "insert into [dbo].[sesja] values ('impdefs.dll', 0, 3)",
                           "select top 1 id_sesji, id_, id_u from sesja where nazwa_dll = N'impdefs.dll' \r\n"}));
}

TEST_F(ConnectionTest, GetdateFollowsTheClockAsADayNumber)
{
    rtl::VirtualTime time(EncodeDateTime(2024, 3, 5, 12, 0, 0, 0));
    exec("create table t (d datetime)");
    exec("insert into t values (getdate())");
    TADOQuery q;
    q.SetConnection(connection.get());
    // The comparison yields 1 when both sides are equal, so the stored getdate() must have the
    // same day number as the converted text, not just look alike when shown.
    q.SQL()->SetText("select d, d = convert(datetime, '2024-03-05 12:00:00', 120) as rowne from t");
    q.Open();
    EXPECT_EQ(q.FieldByName("d")->AsDateTime(), EncodeDateTime(2024, 3, 5, 12, 0, 0, 0));
    EXPECT_EQ(q.FieldByName("rowne")->AsInteger(), 1);
}

class ProcedureTest : public ConnectionTest
{
protected:
    // Runs once, before the first SetUp of the suite opens a connection, so the table function is
    // registered in time to be put on it.
    static void SetUpTestSuite()
    {
        // Adds @ile to licznik, answers the new count in @razem and the rows as its result.
        ado::registerProcedure(
            "PTestDodaj",
            {{"@ile", ftInteger, pdInput, 4, 10}, {"@opis", ftWideString, pdInput, 5, 0},
             {"@razem", ftInteger, pdInputOutput, 4, 10}},
            [](ado::ProcedureCall &call) {
                if (call.Param("@ile").IsNull())
                    ado::raiseError("Brak @ile");
                // Adds max + 1 and then raises that new row by @ile. With @ile = 10 and the single
                // row 1, the first call adds 2 and makes it 12; the next adds 13 and makes it 23.
                call.Execute("insert into licznik select max(n) + 1 from licznik", {});
                call.Execute("update licznik set n = n + :ile where n = (select max(n) from licznik)",
                             {{"ile", call.Param("@ile")}});
                call.SetParam("@razem", call.Scalar("select count(*) from licznik"));
                call.SetResultSet("select n, :opis as opis from licznik order by n",
                                  {{"opis", call.Param("@opis")}});
                call.SetReturnValue(7);
            });
        ado::registerTableFunction("FKolejne", 1, {{"nr", "int"}, {"dzien", "datetime"}},
                                   [](const std::vector<Variant> &args) {
                                       ado::TableRows rows;
                                       for (int i = 1; i <= args[0].toInt(); ++i)
                                           rows.push_back({i, TDateTime(EncodeDate(2024, 1, i))});
                                       return rows;
                                   });
    }
};

TEST_F(ProcedureTest, ReturnsItsValueOutputsAndResultSet)
{
    auto c = newConnection();
    TADOStoredProc proc;
    proc.SetConnection(c.get());
    proc.SetProcedureName("PTestDodaj;1");
    auto *params = proc.Parameters();
    params->CreateParameter("@RETURN_VALUE", ftInteger, pdReturnValue, 0, Variant())->SetPrecision(10);
    params->CreateParameter("@ile", ftInteger, pdInput, 4, 10);
    params->CreateParameter("@opis", ftWideString, pdInput, 5, "za długi opis");
    params->CreateParameter("@razem", ftInteger, pdInputOutput, 4, Null());
    // Runs the procedure once, leaving the rows 1 and 12, so @razem is 2. The Open below runs it a
    // second time, which adds 23 and brings the count to 3.
    proc.ExecProc();
    EXPECT_EQ(params->ParamByName("@RETURN_VALUE")->Value().toInt(), 7);
    EXPECT_EQ(params->ParamByName("@razem")->Value().toInt(), 2);

    proc.Open();
    EXPECT_EQ(proc.RecordCount(), 3);
    proc.Last();
    EXPECT_EQ(proc.FieldByName("n")->AsInteger(), 23);
    EXPECT_EQ(proc.FieldByName("opis")->AsString(), "za dł") << "a text is cut to its declared size";
    EXPECT_EQ(params->ParamByName("@razem")->Value().toInt(), 3);
}

TEST_F(ProcedureTest, RefreshFillsTheDeclaredParameters)
{
    TADOStoredProc proc;
    proc.SetConnection(connection.get());
    proc.SetProcedureName("PTestDodaj;1");
    proc.Parameters()->Refresh();
    // The return value comes first, ahead of the three declared parameters, so @opis is item 2 and
    // @razem item 3.
    ASSERT_EQ(proc.Parameters()->Count(), 4);
    EXPECT_EQ(proc.Parameters()->Items(0)->Name(), "@RETURN_VALUE");
    EXPECT_EQ(proc.Parameters()->Items(0)->Direction(), pdReturnValue);
    EXPECT_EQ(proc.Parameters()->Items(2)->DataType(), ftWideString);
    EXPECT_EQ(proc.Parameters()->Items(2)->Size(), 5);
    EXPECT_EQ(proc.Parameters()->Items(3)->Direction(), pdInputOutput);
}

TEST_F(ProcedureTest, FailuresComeBackAsProviderErrors)
{
    TADOStoredProc proc;
    proc.SetConnection(connection.get());
    proc.SetProcedureName("PTestDodaj;1");
    // Refresh creates the parameters without values, so @ile is null and the procedure raises its
    // own error, which arrives as 50000.
    proc.Parameters()->Refresh();
    EXPECT_THROW(proc.ExecProc(), EOleException);
    EXPECT_EQ(connection->Errors()->Item(0).NativeError, 50000);
    EXPECT_EQ(connection->Errors()->Item(0).Description, "Brak @ile");

    // @ile is still null, yet the number is 8145 and not 50000: unknown parameter names are
    // refused before the procedure's body runs.
    proc.Parameters()->CreateParameter("@obcy", ftInteger, pdInput, 4, 1);
    EXPECT_THROW(proc.ExecProc(), EOleException);
    EXPECT_EQ(connection->Errors()->Item(0).NativeError, 8145);

    proc.SetProcedureName("PNieMa;1");
    EXPECT_THROW(proc.ExecProc(), EOleException);
    EXPECT_EQ(connection->Errors()->Item(0).NativeError, 2812);

    // @ile has no value here either, so 1205 shows that the armed fault strikes before the
    // procedure can raise its own error.
    ado::faults::failNext(mainFile(), 1, 1205, "40001", "Zakleszczenie");
    proc.SetProcedureName("PTestDodaj;1");
    EXPECT_THROW(proc.ExecProc(), EOleException);
    EXPECT_EQ(connection->Errors()->Item(0).NativeError, 1205);
}

TEST_F(ProcedureTest, TableFunctionsAnswerInQueries)
{
    auto c = newConnection(); // functions are put on a connection as it opens
    TADOQuery q;
    q.SetConnection(c.get());
    // The function yields the numbers 1 to 3 with the matching days of January 2024. The condition
    // drops the first, which leaves two rows and puts the query on 2 January.
    q.SQL()->SetText("select k.nr, k.dzien from dbo.FKolejne(:ile) as k where k.nr > 1");
    q.Parameters()->ParamByName("ile")->SetValue(3);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("dzien")->DataType(), ftDateTime);
    EXPECT_EQ(q.FieldByName("dzien")->AsDateTime(), EncodeDate(2024, 1, 2));
}

} // namespace
