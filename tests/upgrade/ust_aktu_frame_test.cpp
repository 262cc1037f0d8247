// The upgrade library as the host uses it: loaded from the host folder's aktualizacje/, called
// with the host's connection, a progress callback and the languages flag.
#include "aktu_fixture.h"

#include "upgrade/ust_aktu_frame.h"

#include "platform/rtl/textfile.h"
#include "platform/win/library.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {


// Percentages in the order the library reported them. It sits at file level because the callback
// is a plain function pointer, which can carry no captured state. Runs add to it without emptying
// it, so a test that checks a second run clears it in between.
std::vector<int> postepy;
// Optional hook that zapiszPostep calls on each report. Through it a test acts at an exact point
// inside a run, for example arming a fault or killing the process.
std::function<void(int)> naPostep;

void zapiszPostep(int procent)
{
    postepy.push_back(procent);
    // The value is recorded before the hook runs. The check is needed because calling an empty
    // std::function throws.
    if (naPostep)
        naPostep(procent);
}

} // namespace

// Fixture that drives one loaded copy of the library through its resolved entry points. Tests
// start a run with aktualizuj(), read its outcome through run(), and compare databases with
// stanBazy(). Those that repeat the upgrade go back to the start with przywrocBaze(), which relies
// on the copies SetUp makes.
class Aktualizacja : public AktuFixture
{
protected:
    void SetUp() override
    {
        AktuFixture::SetUp();
        // Both globals outlive a test, and a hook left by an earlier one could hold references to
        // locals that are gone.
        postepy.clear();
        naPostep = nullptr;
        // As the host loads it: by its file name under the host folder.
        biblioteka
            = LoadLibrary(QStringLiteral("aktualizacje\\aktualizacja_4_5_001_4_5_001_r08.dll"));
        ASSERT_NE(biblioteka, nullptr);
        wykonajFn = contract::Resolve(biblioteka, contract::upgrade::AktuExecuteDll);
        przebieg = contract::Resolve(biblioteka, contract::upgrade::ust_aktu_frame);
        magazyn = contract::Resolve(biblioteka, contract::upgrade::tlumaczenia_form);
        ASSERT_TRUE(wykonajFn && przebieg && magazyn);
        // A pristine copy of the databases, to compare an interrupted run with a whole one.
        for (const QString &plik : { plikBazy(), hostdb::FilesIn(folder()).config })
            ASSERT_TRUE(QFile::copy(plik, plik + QStringLiteral(".pierwotna")));
    }

    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, so the handle may still be null.
        if (biblioteka)
            FreeLibrary(biblioteka);
        AktuFixture::TearDown();
    }

    // Makes one whole upgrade call on the current connection and returns the library's code: 0
    // when it went through, 1 when it was refused or failed.
    int aktualizuj(bool wszystkieJezyki = true, void (*postep)(int) = zapiszPostep)
    {
        return wykonajFn(0, polaczenie.get(), postep, wszystkieJezyki, 0);
    }
    // Goes through the library's own pointer on every call, because each run puts a new object
    // there. Don't keep the reference across a call to aktualizuj().
    Tust_aktu_frame &run() { return **przebieg; }

    QString sciezkaLogu() const
    {
        return folder() + QStringLiteral("/aktualizacje/aktu_4.5.001_r08.log");
    }
    // The raw bytes, so that the encoding can be checked too. The marker text tells a log that
    // cannot be opened from an empty one.
    QByteArray plikLogu() const
    {
        QFile f(sciezkaLogu());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak>");
    }

    void przywrocBaze()
    {
        // The connection has to be closed before its files are replaced underneath it.
        polaczenie.reset();
        for (const QString &plik : { plikBazy(), hostdb::FilesIn(folder()).config }) {
            // SQLite keeps recent changes in these side files. Left behind, they would be taken as
            // belonging to the restored database.
            for (const char *dodatek : { "-wal", "-shm" })
                QFile::remove(plik + QString::fromLatin1(dodatek));
            // QFile::copy does not overwrite, so the old file has to go first.
            QFile::remove(plik);
            ASSERT_TRUE(QFile::copy(plik + QStringLiteral(".pierwotna"), plik));
        }
        polaczenie = nowePolaczenie();
        polaczenie->Open();
    }

    // What an upgrade leaves in the database.
    QStringList stanBazy()
    {
        // Every query has a fixed order, so two states can be compared as plain lists. The pattern
        // takes in the version and its history rows, and the list of tables below would show a
        // state table left behind.
        QStringList stan = wiersze(QStringLiteral(
            "select co, kod, wartosc from ustawienia where co like 'ver%' or co = 'release' "
            "order by co"));
        stan += wiersze(QStringLiteral("select type, name from sqlite_master where name not like "
                                       "'sqlite%' order by name"));
        stan += wiersze(QStringLiteral("select * from jezyk order by id_jezyka"));
        stan += wiersze(QStringLiteral("select * from RozUbezpieczenieZagr order by id_uz"));
        return stan;
    }

    // Replaces a setting, or only removes it when the value is null, which gives a database
    // without that row. The texts go into the SQL as they are, so pass none with an apostrophe.
    void ustaw(const char *co, const char *wartosc)
    {
        wykonaj(QStringLiteral("delete from ustawienia where co = '%1'").arg(QLatin1String(co)));
        if (wartosc)
            wykonaj(QStringLiteral("insert into ustawienia (co, wartosc, kod) values ('%1', '%2', "
                                   "'ALL')")
                        .arg(QLatin1String(co), QLatin1String(wartosc)));
    }

    HMODULE biblioteka = nullptr;
    decltype(contract::upgrade::AktuExecuteDll)::Type *wykonajFn = nullptr;
    // Address of the library's variable, not of a run object. It stays valid while the objects
    // behind it change.
    Tust_aktu_frame **przebieg = nullptr;
    Ttlumaczenia_form **magazyn = nullptr;
};

TEST_F(Aktualizacja, VersionTextsOfTheStep)
{
    for (const auto &[nazwa, tekst] :
        { std::pair { contract::upgrade::AktuGetOldVersionW, "4.5.001" },
            { contract::upgrade::AktuGetOldReleaseW, "07" },
            { contract::upgrade::AktuGetNewVersionW, "4.5.001" },
            { contract::upgrade::AktuGetNewReleaseW, "08" } }) {
        const auto fn = contract::Resolve(biblioteka, nazwa);
        ASSERT_NE(fn, nullptr) << nazwa.name;
        EXPECT_EQ(fn(), QString::fromLatin1(tekst)) << nazwa.name;
    }
}

TEST_F(Aktualizacja, ReleaseRunsOnTheDemoDatabaseAndASecondRunIsRefused)
{
    ASSERT_EQ(aktualizuj(), 0) << run().komunikat.toStdString();
    EXPECT_EQ(run().komunikat, QString());
    EXPECT_FALSE(run().wersjaOdrzucona);
    // The first 1 opens the run, then 1, 14, 27, 40 and 53 come before steps 1 to 5, each 13
    // further on. 66 follows the last step, before the translations.
    EXPECT_EQ(postepy, (std::vector<int> { 1, 1, 14, 27, 40, 53, 66, 100, 100 }));
    const QStringList log { "aktualizacja_4_5_001_4_5_001_r08.so (1.0.0.3):",
        "Utworzono tabele aktualizacji.", "Rozpoczęto aktualizacje struktury bazy.",
        "Zakończono aktualizacje struktury bazy.", "Rozpoczęto aktualizacje tłumaczeń.",
        "Zakończono aktualizacje tłumaczeń.\n", "Czas aktualizacji: 00:00:00" };
    EXPECT_EQ(run().log, log);
    // The file holds the same lines in code page 1250, each ended with CR LF. The line feed inside
    // the sixth entry is kept as it is.
    EXPECT_EQ(plikLogu(), rtl::ToCP1250(log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    EXPECT_EQ(wiersze(QStringLiteral("select co, wartosc from ustawienia where co like 'ver%' or "
                                     "co = 'release' order by co")),
        (QStringList { "release|08", "ver_instal|4v5v001",
            "ver_instal_old1|4v5v001 r07 * 2024-01-15 08:00:00 * 1.0.0.3" }));
    // The table that marks finished steps exists only while an upgrade is under way, so a whole
    // run has to leave none.
    EXPECT_EQ(wartosc(QStringLiteral("select count(*) from sqlite_master where name = "
                                     "'a4_5_001_r08'")),
        QStringLiteral("0"));
    EXPECT_EQ(wartosc(QStringLiteral("select count(*) from jezyk")), QStringLiteral("21"));
    EXPECT_EQ(*magazyn, nullptr);

    // The second run has a run object of its own: a mark left on the first one is gone. (Its
    // address says nothing: the new object may take the freed one's place.)
    run().bazaZajeta = true;
    postepy.clear();
    // The first run moved the database to r08, so the gate that asks for r07 now turns it away.
    EXPECT_EQ(aktualizuj(), 1);
    EXPECT_FALSE(run().bazaZajeta);
    const QString odmowa = QStringLiteral("Zła wersja aktualizacji. Aktualizacja dla wersji bazy: "
                                          "4.5.001 r07\nAktualna wersja: 4.5.001 r08");
    EXPECT_EQ(run().komunikat, odmowa);
    EXPECT_TRUE(run().wersjaOdrzucona);
    EXPECT_EQ(run().log, QStringList { odmowa });
    // The refusal is the whole content of the file: a run replaces the previous log and does not
    // add to it.
    EXPECT_EQ(plikLogu(), rtl::ToCP1250(odmowa + QStringLiteral("\r\n")));
    // The refusal comes before the first progress report.
    EXPECT_TRUE(postepy.empty());
}

TEST_F(Aktualizacja, VersionGateRefusesEveryOtherPair)
{
    struct Przypadek
    {
        // A null here or in the release means that the setting's row is missing altogether.
        const char *wersja;
        const char *release;
        const char *aktualna;
    };
    // Without a release the " r" part is dropped, and without a version the text starts with the
    // space before it. The last case shows that releases are compared as text: "7" is not "07".
    const Przypadek przypadki[] = {
        { "4v5v001", "08", "4.5.001 r08" },
        { "4v5v001", nullptr, "4.5.001" },
        { "4v4v009", "07", "4.4.009 r07" },
        { nullptr, "07", " r07" },
        { "4v5v001", "7", "4.5.001 r7" },
    };
    for (const Przypadek &p : przypadki) {
        ustaw("ver_instal", p.wersja);
        ustaw("release", p.release);
        EXPECT_EQ(aktualizuj(), 1) << p.aktualna;
        EXPECT_EQ(run().komunikat,
            QStringLiteral("Zła wersja aktualizacji. Aktualizacja dla wersji bazy: 4.5.001 "
                           "r07\nAktualna wersja: ")
                + QString::fromLatin1(p.aktualna))
            << p.aktualna;
        EXPECT_TRUE(run().wersjaOdrzucona) << p.aktualna;
    }
    // A refused run must not leave a state table, which a later run could take for an upgrade
    // already begun.
    EXPECT_EQ(wartosc(QStringLiteral("select count(*) from sqlite_master where name = "
                                     "'a4_5_001_r08'")),
        QStringLiteral("0"));
}

TEST_F(Aktualizacja, VersionWithCapitalsPassesTheGate)
{
    // The separator is accepted in either case, and the version is still read as 4.5.001.
    ustaw("ver_instal", "4V5V001");
    EXPECT_EQ(aktualizuj(), 0);
    EXPECT_EQ(run().wersjaBazy, QStringLiteral("4.5.001"));
}

TEST_F(Aktualizacja, RunStoppedAfterAnyStepEndsLikeAWholeRun)
{
    ASSERT_EQ(aktualizuj(), 0);
    // The result of an uninterrupted run is the reference for every interrupted one below.
    const QStringList calosc = stanBazy();

    for (int krok = 1; krok <= 5; ++krok) {
        przywrocBaze();
        int wywolanie = 0;
        // With krok 3 the fault is armed on the fourth call, the one reporting 27, so the first
        // statement of step 3 fails.
        naPostep = [&](int) {
            // The first call starts the run; the next ones come before steps 1 to 5.
            if (++wywolanie == krok + 1)
                ado::faults::failNext(
                    plikBazy(), 1, 547, QStringLiteral("23000"), QStringLiteral("naruszenie"));
        };
        EXPECT_EQ(aktualizuj(), 1) << krok;
        EXPECT_EQ(run().komunikat,
            QStringLiteral("Błąd aktualizacji struktury bazy\nSzczegóły w logu aktualizacji."))
            << krok;
        // The number in the log is that of the step that failed, passed to ZapiszBledyADO as its
        // code.
        EXPECT_TRUE(run().log.contains(QStringLiteral("Error Number: ;%1;").arg(krok))) << krok;

        // The hook refers to locals of this pass, so it is dropped before they go out of scope.
        naPostep = nullptr;
        postepy.clear();
        EXPECT_EQ(aktualizuj(), 0) << krok;
        // The resumed run reports all nine values, whichever step the first one stopped at.
        EXPECT_EQ(postepy.size(), size_t(9)) << krok;
        EXPECT_EQ(stanBazy(), calosc) << krok;
    }
}

TEST_F(Aktualizacja, ADatabaseAnotherProgramHoldsIsSaidSoInTheUsersWords)
{
    // Another program writes to the database for as long as the run tries.
    auto inny = nowePolaczenie();
    inny->Open();
    // The open transaction keeps the database locked for the whole run below.
    inny->BeginTrans();
    EXPECT_EQ(aktualizuj(), 1);
    EXPECT_TRUE(run().bazaZajeta);
    EXPECT_TRUE(
        run().komunikat.startsWith(QStringLiteral("Baza danych jest używana przez inny program.")))
        << run().komunikat.toStdString();
    // Native error 1205 is what ZapiszBledyADO looks for when it sets bazaZajeta, and the
    // friendlier message goes with that flag.
    EXPECT_TRUE(run().log.join(u'\n').contains(QStringLiteral("Native: ;1205;")));

    // Once it lets go, the run goes through.
    inny->RollbackTrans();
    EXPECT_EQ(aktualizuj(), 0);
    // The flag belongs to the run object, so the new run starts with it clear.
    EXPECT_FALSE(run().bazaZajeta);
    EXPECT_TRUE(run().komunikat.isEmpty()) << run().komunikat.toStdString();
}

TEST_F(Aktualizacja, KilledProcessResumesAtTheFirstUnmarkedStep)
{
    ASSERT_EQ(aktualizuj(), 0);
    const QStringList calosc = stanBazy();

    for (int krok = 1; krok <= 5; ++krok) {
        przywrocBaze();
        // An open SQLite connection must not be carried over a fork, so it is closed first and
        // each process opens its own.
        polaczenie.reset();
        const pid_t dziecko = fork();
        if (dziecko == 0) {
            int wywolanie = 0;
            naPostep = [&](int) {
                // SIGKILL cannot be caught: no destructor, rollback or error handling runs in the
                // child, just as in a power cut.
                if (++wywolanie == krok + 1)
                    kill(getpid(), SIGKILL);
            };
            polaczenie = nowePolaczenie();
            aktualizuj();
            // Reached only if the kill did not happen. _exit keeps the child from running the test
            // program's own exit handling, and the parent then sees a normal exit and fails the
            // check below.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFSIGNALED(status)) << krok;

        polaczenie = nowePolaczenie();
        polaczenie->Open();
        // Killed before step krok, the run has marked just the steps before it: with krok 3 two
        // rows have stan 1.
        EXPECT_EQ(wartosc(QStringLiteral("select count(*) from a4_5_001_r08 where stan = 1")),
            QString::number(krok - 1));
        EXPECT_EQ(aktualizuj(), 0) << krok;
        EXPECT_EQ(stanBazy(), calosc) << krok;
    }
}

// The statements of a run are shared among this many tests, so that they run side by side.
constexpr int KillShares = 4;

class KilledRun : public Aktualizacja, public ::testing::WithParamInterface<int>
{
};

// The process is killed before each statement of a whole run in turn (steps 4 and 5 write the
// new pair before the translations, the state table goes last); the next run always finishes.
// Each test takes every KillShares-th statement.
TEST_P(KilledRun, RunKilledAtAnyStatementFinishesOnTheNextRun)
{
    // The number of statements isn't fixed in the test: one whole run counts them, and that count
    // bounds the loop below.
    int wszystkie = 0;
    ado::faults::setStatementHook(plikBazy(), [&] { ++wszystkie; });
    ASSERT_EQ(aktualizuj(), 0);
    // The counting hook must go, or the resumed runs would raise wszystkie and move the end of the
    // loop.
    ado::faults::clearAll();
    // The history row of a resumed run may carry the file version twice.
    const auto bezHistorii = [](QStringList stan) {
        // The list search matches the pattern against whole entries, hence the trailing ".*".
        const qsizetype wiersz
            = stan.indexOf(QRegularExpression(QStringLiteral("ver_instal_old.*")));
        EXPECT_GE(wiersz, 0);
        if (wiersz >= 0) {
            EXPECT_TRUE(stan[wiersz].startsWith(
                QStringLiteral("ver_instal_old1|ALL|4v5v001 r07 * 2024-01-15 08:00:00 * 1.0.0.3")))
                << stan[wiersz].toStdString();
            // The row has been checked by its beginning. It is taken out so that the rest can be
            // compared exactly.
            stan.removeAt(wiersz);
        }
        return stan;
    };
    const QStringList calosc = bezHistorii(stanBazy());
    // Guards against a hook that sees too little: with a count of 0 the loop would pass without
    // testing anything.
    ASSERT_GT(wszystkie, 20);

    // Share 0 takes statements 1, 5, 9 and so on, share 3 takes 4, 8, 12. Together the shares
    // cover each statement once.
    for (int przed = 1 + GetParam(); przed <= wszystkie; przed += KillShares) {
        przywrocBaze();
        polaczenie.reset();
        const pid_t dziecko = fork();
        if (dziecko == 0) {
            int polecenie = 0;
            ado::faults::setStatementHook(plikBazy(), [&] {
                if (++polecenie == przed)
                    kill(getpid(), SIGKILL);
            });
            polaczenie = nowePolaczenie();
            aktualizuj();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFSIGNALED(status)) << przed;

        polaczenie = nowePolaczenie();
        polaczenie->Open();
        // An assertion, since the state of an upgrade that did not finish is not worth comparing.
        ASSERT_EQ(aktualizuj(), 0) << "killed before statement " << przed << " of " << wszystkie
                                   << ": " << run().komunikat.toStdString();
        EXPECT_EQ(bezHistorii(stanBazy()), calosc) << przed;
    }
}

// Range leaves out its end, so the shares are 0 to 3.
INSTANTIATE_TEST_SUITE_P(Aktualizacja, KilledRun, ::testing::Range(0, KillShares));

TEST_F(Aktualizacja, TranslationFailureLeavesTheOldPairAndTheNextRunFinishes)
{
    // 66 is reported once the five steps are done, so the fault hits the translation part.
    naPostep = [this](int p) {
        if (p == 66)
            ado::faults::failNext(plikBazy(), 1, 4060, QStringLiteral("42000"),
                QStringLiteral("Cannot open database"));
    };
    EXPECT_EQ(aktualizuj(), 1);
    // The hint to resume reaches the host beside the failure.
    EXPECT_EQ(run().komunikat,
        QStringLiteral("Błąd aktualizacji struktury bazy\nSzczegóły w logu "
                       "aktualizacji.\nProszę wznowić aktualizację!"));
    EXPECT_FALSE(run().wersjaOdrzucona);
    // Sorted by co, the release comes before the version.
    EXPECT_EQ(wiersze(QStringLiteral("select wartosc from ustawienia where co in ('ver_instal', "
                                     "'release') order by co")),
        (QStringList { "07", "4v5v001" }));
    EXPECT_EQ(run().log.last(), QStringLiteral("Czas aktualizacji: 00:00:00"));

    naPostep = nullptr;
    postepy.clear();
    EXPECT_EQ(aktualizuj(), 0);
    // The values that precede steps 1 to 5 are missing: the resumed run goes straight to the
    // translations.
    EXPECT_EQ(postepy, (std::vector<int> { 1, 66, 100, 100 }));
    // The version history gets the file version once more on the resumed run.
    EXPECT_EQ(
        wartosc(QStringLiteral("select wartosc from ustawienia where co = 'ver_instal_old1'")),
        QStringLiteral("4v5v001 r07 * 2024-01-15 08:00:00 * 1.0.0.3 * 1.0.0.3"));
    EXPECT_EQ(wartosc(QStringLiteral("select count(*) from sqlite_master where name = "
                                     "'a4_5_001_r08'")),
        QStringLiteral("0"));
}

TEST_F(Aktualizacja, HostWithoutCallbackOrWritableLogStillGetsItsResult)
{
    // A folder in the log's place cannot be opened as a file, whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(sciezkaLogu()));
    EXPECT_EQ(aktualizuj(true, nullptr), 0);
    EXPECT_EQ(run().komunikat,
        QStringLiteral("Nie zapisano pliku %1: to nie jest zwykły plik (to dowiązanie, folder albo "
                       "plik specjalny). Administrator powinien go usunąć.")
            .arg(sciezkaLogu()));
    // As many lines as after an ordinary successful run: the log in memory does not depend on the
    // file.
    EXPECT_EQ(run().log.size(), 7);
    EXPECT_EQ(aktualizuj(true, nullptr), 1);
    EXPECT_TRUE(run().komunikat.startsWith(QStringLiteral("Zła wersja aktualizacji.")));
}

// The upgrade's log and the language files it extracts lie where others may write: a link or a
// fifo planted there is neither written through nor waited on, and the file is named.
TEST_F(Aktualizacja, ALinkOrFifoAsItsLogOrALanguageFileIsNotWrittenThroughAndIsNamed)
{
    // A folder outside the host's, holding what the planted links point to.
    QTemporaryDir prywatny;
    ASSERT_TRUE(prywatny.isValid());
    const QString sekret = prywatny.filePath(QStringLiteral("sekret.txt"));
    const QString nowy = prywatny.filePath(QStringLiteral("nowy.txt"));
    {
        QFile f(sekret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("prywatne\n");
    }
    // Owner-only rights, so that a change of mode made through the link would show as well as a
    // change of content.
    ASSERT_TRUE(QFile::setPermissions(sekret, QFile::ReadOwner | QFile::WriteOwner));
    const QString jezyk = folder() + QStringLiteral("/aktualizacje/en.txt");
    const struct
    {
        const char *co;
        QString gdzie;
        // Plants the obstacle at the given path and tells whether that worked.
        std::function<bool(const QString &)> podloz;
        bool wKomunikacie; // named in the result's words; else in its log
    } przypadki[] = {
        { "the log as a link to a private file", sciezkaLogu(),
            [&](const QString &p) { return QFile::link(sekret, p); }, true },
        { "the log as a fifo", sciezkaLogu(),
            [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0666) == 0; },
            true },
        { "a language file as a link to a file not made yet", jezyk,
            [&](const QString &p) { return QFile::link(nowy, p); }, false },
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.co);
        // Each case needs the old version back, or the gate would refuse the run before it
        // extracted any language file.
        przywrocBaze();
        ASSERT_TRUE(p.podloz(p.gdzie));
        aktualizuj(true, nullptr);
        const QString slowa = QStringLiteral("Nie zapisano pliku %1: to nie jest zwykły plik")
                                  .arg(QDir::toNativeSeparators(p.gdzie));
        if (p.wKomunikacie)
            EXPECT_TRUE(run().komunikat.contains(slowa)) << run().komunikat.toStdString();
        else
            EXPECT_TRUE(run().log.join(u'\n').contains(slowa))
                << run().log.join(u'\n').toStdString();
        QFile f(sekret);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("prywatne\n"));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(sekret).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // Opening the dangling link for writing with creation allowed would have made this file.
        EXPECT_FALSE(QFile::exists(nowy));
        // Removes the link or fifo itself, not its target, and frees the path for the next case.
        ASSERT_TRUE(QFile::remove(p.gdzie));
    }
}

TEST_F(Aktualizacja, PolishOnlyReportsProgressUpToTheEnd)
{
    EXPECT_EQ(aktualizuj(false), 0);
    // The same nine values as with all languages, so the host's progress display needs no second
    // case.
    EXPECT_EQ(postepy, (std::vector<int> { 1, 1, 14, 27, 40, 53, 66, 100, 100 }));
}
