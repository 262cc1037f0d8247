/*
 * Runs the preparation and structure phase against a real state table and checks what is marked,
 * logged and repeated. PrzygotujTabeleStanow finds the first pending step, AktualizujStrukture
 * runs the steps from there, and each success is stored as stan 1 in a4_5_001_r08. A hook in the
 * progress callback, which fires just before a step, lets a test choose the step that fails. Step
 * 3 adds a version-history row, so historia() reveals a step executed twice. RamaKroku bypasses
 * the phase and gives single batches to WykonajKrok.
 */
#include "aktu_fixture.h"

#include "upgrade/polecenia.h"
#include "upgrade/tabela_stanow.h"
#include "upgrade/ust_aktu_frame.h"

#include "platform/win/wintypes.h"

#include <functional>
#include <vector>

class TabelaStanow : public AktuFixture
{
protected:
    void SetUp() override
    {
        AktuFixture::SetUp();
        postepy.clear();
        // The hook may hold the this pointer of an earlier test's fixture, which no longer exists,
        // so it is cleared before a new run can report progress.
        naPostep = nullptr;
        nowyPrzebieg();
    }

    // postepy is kept, so a test that checks a second run's progress clears it itself.
    void nowyPrzebieg()
    {
        // The old frame is destroyed before the new one is built, so the two never exist at once:
        // the upgrade functions read a current run and do not receive it as a parameter.
        run.reset();
        run = std::make_unique<Tust_aktu_frame>();
        run->polaczenie = polaczenie.get();
        run->postep = [](int p) {
            postepy.push_back(p);
            if (naPostep)
                naPostep(p);
        };
    }

    // Preparation and structure phase as a run does them.
    bool struktura()
    {
        int istniala = 0;
        krok = 0;
        if (!run->PrzygotujTabeleStanow(&istniala, &krok))
            return false;
        // krok is -1 when no step is pending, and the phase then counts as done without being
        // called.
        return krok == -1 || AktualizujStrukture(&istniala, &krok);
    }

    // The next ile statements on the database file fail. The native code decides how a step
    // reacts: 924 and 5061 count as a held database and lead to a wait, while 547 fails the step
    // at once.
    void niepowodzenieNastepnych(int ile, int natywny)
    {
        ado::faults::failNext(
            plikBazy(), ile, natywny, QStringLiteral("42000"), QStringLiteral("wstrzyknięty błąd"));
    }

    QStringList stany()
    {
        return wiersze(QStringLiteral("select nazwa, nr_pol, stan from a4_5_001_r08 order by id"));
    }
    int historia()
    {
        return wartosc(QStringLiteral("select count(*) from ustawienia where co like "
                                      "'ver_instal_old%'"))
            .toInt();
    }

    // The progress callback captures nothing, so it can reach these only as static members.
    inline static std::vector<int> postepy;
    inline static std::function<void(int)> naPostep;
    std::unique_ptr<Tust_aktu_frame> run;
    int krok = 0;
};

TEST_F(TabelaStanow, FirstRunCreatesTheTableAndMarksEveryStep)
{
    ASSERT_TRUE(struktura());
    EXPECT_EQ(stany(),
        (QStringList {
            "baza|1|1", "baza|2|1", "baza|3|1", "baza|4|1", "baza|5|1", "tools|1|NULL" }));
    // Progress before step n is 1 + 13 * (n - 1), so step 3 reports 27.
    EXPECT_EQ(postepy, (std::vector<int> { 1, 14, 27, 40, 53 }));
    EXPECT_EQ(run->log,
        (QStringList { "aktualizacja_4_5_001_4_5_001_r08.so (1.0.0.3):",
            "Utworzono tabele aktualizacji.", "Rozpoczęto aktualizacje struktury bazy.",
            "Zakończono aktualizacje struktury bazy." }));
    // The tools row is still pending here, so it does not count against completeness.
    EXPECT_TRUE(run->CzyTabelaStanowKompletna());
}

TEST_F(TabelaStanow, FailedStepStopsTheRestAndTheNextRunResumesThere)
{
    naPostep = [this](int p) {
        if (p == 27)
            niepowodzenieNastepnych(1, 547);
    };
    EXPECT_FALSE(struktura());
    EXPECT_EQ(stany(),
        (QStringList {
            "baza|1|1", "baza|2|1", "baza|3|NULL", "baza|4|NULL", "baza|5|NULL", "tools|1|NULL" }));
    const qsizetype blok = run->log.indexOf(QStringLiteral("Error Number: ;3;"));
    ASSERT_GE(blok, 0);
    // The error block follows the start message directly, so the successful steps 1 and 2 left no
    // log lines.
    EXPECT_EQ(run->log[blok - 1], QStringLiteral("Rozpoczęto aktualizacje struktury bazy."));
    EXPECT_TRUE(run->log.contains(QStringLiteral(";Native: ;547;")));
    EXPECT_EQ(run->komunikat,
        QStringLiteral("Błąd aktualizacji struktury bazy! \nSzczegóły w logu aktualizacji.\n"));
    EXPECT_EQ(historia(), 0);
    EXPECT_EQ(wartosc(QStringLiteral("select wartosc from ustawienia where co = 'ver_instal'")),
        QStringLiteral("4v5v001"));

    // Left in place, the hook would inject the same error at 27 again.
    naPostep = nullptr;
    nowyPrzebieg();
    ASSERT_TRUE(struktura());
    EXPECT_EQ(stany(),
        (QStringList {
            "baza|1|1", "baza|2|1", "baza|3|1", "baza|4|1", "baza|5|1", "tools|1|NULL" }));
    EXPECT_EQ(historia(), 1);
    EXPECT_EQ(run->log.mid(0, 1), QStringList { "aktualizacja_4_5_001_4_5_001_r08.so (1.0.0.3):" });
}

TEST_F(TabelaStanow, HeldDatabaseIsWaitedForOnceThenTheStepRunsAgain)
{
    const int64_t start = czas->tickCount();
    naPostep = [this](int p) {
        if (p == 14)
            niepowodzenieNastepnych(1, 924);
    };
    ASSERT_TRUE(struktura());
    EXPECT_EQ(czas->tickCount() - start, 120000);
    EXPECT_EQ(stany(),
        (QStringList {
            "baza|1|1", "baza|2|1", "baza|3|1", "baza|4|1", "baza|5|1", "tools|1|NULL" }));
    EXPECT_EQ(historia(), 1);
}

// Two faults are queued, so the repeat after the wait fails as well. A third attempt would
// succeed, which makes this test pin the limit of one repeat.
TEST_F(TabelaStanow, HeldDatabaseTwiceFailsTheStep)
{
    naPostep = [this](int p) {
        if (p == 14)
            niepowodzenieNastepnych(2, 5061);
    };
    EXPECT_FALSE(struktura());
    EXPECT_TRUE(run->log.contains(QStringLiteral("Error Number: ;2;")));
    EXPECT_EQ(stany().mid(0, 3), (QStringList { "baza|1|1", "baza|2|NULL", "baza|3|NULL" }));
}

// A lone tools row is not taken for a prepared table: the full set is added after it, which leaves
// a second tools row at the end.
TEST_F(TabelaStanow, TableWithoutStepRowsIsFilledAgain)
{
    wykonaj(QStringLiteral("create table a4_5_001_r08 (id integer primary key autoincrement, "
                           "nazwa nvarchar(20), nr_pol int, stan int)"));
    wykonaj(QStringLiteral("insert into a4_5_001_r08 (nr_pol, nazwa) values (1, 'tools')"));
    ASSERT_TRUE(struktura());
    EXPECT_EQ(stany(),
        (QStringList { "tools|1|NULL", "baza|1|1", "baza|2|1", "baza|3|1", "baza|4|1", "baza|5|1",
            "tools|1|NULL" }));
    EXPECT_EQ(historia(), 1);
}

TEST_F(TabelaStanow, EveryStepDoneSkipsTheStructurePhase)
{
    ASSERT_TRUE(struktura());
    nowyPrzebieg();
    postepy.clear();
    ASSERT_TRUE(struktura());
    EXPECT_EQ(krok, -1);
    EXPECT_TRUE(postepy.empty());
    EXPECT_EQ(historia(), 1);
}

TEST_F(TabelaStanow, UnknownStateStopsTheRunInsteadOfRepeatingDoneSteps)
{
    // Steps 1 and 2 were done by an earlier run; the state cannot be read now.
    ASSERT_TRUE(struktura());
    wykonaj(QStringLiteral("update a4_5_001_r08 set stan = NULL where nr_pol > 2"));
    const int przed = historia();

    struct Przypadek
    {
        const char *opis;
        std::function<void()> zepsuj;
    };
    // The rename is not undone, so that case has to come last; clearAll() removes only injected
    // faults.
    const Przypadek przypadki[] = {
        { "table lookup fails", [this] { niepowodzenieNastepnych(1, 1205); } },
        { "resume query fails",
            [this] {
                wykonaj(QStringLiteral("alter table a4_5_001_r08 rename column nr_pol to numer"));
            } },
    };
    for (const Przypadek &p : przypadki) {
        nowyPrzebieg();
        postepy.clear();
        p.zepsuj();
        EXPECT_FALSE(struktura()) << p.opis;
        EXPECT_TRUE(postepy.empty()) << p.opis;
        EXPECT_EQ(historia(), przed) << p.opis;
        EXPECT_EQ(run->komunikat,
            QStringLiteral("Błąd aktualizacji struktury bazy! \nSzczegóły w logu aktualizacji.\n"))
            << p.opis;
        EXPECT_TRUE(run->log.contains(QStringLiteral("Nie przygotowano tabeli aktualizacji.")))
            << p.opis;
        ado::faults::clearAll();
    }
}

// Resuming starts at step 2, but each step's own mark is checked too, so step 3 is passed over and
// the history keeps its one row.
TEST_F(TabelaStanow, MarkedStepAfterThePendingOneIsNotRunAgain)
{
    ASSERT_TRUE(struktura());
    // Step 3 (the version-history row) is done, steps 2, 4 and 5 are pending.
    wykonaj(QStringLiteral("update a4_5_001_r08 set stan = NULL where nr_pol in (2, 4, 5)"));
    nowyPrzebieg();
    ASSERT_TRUE(struktura());
    EXPECT_EQ(historia(), 1);
    EXPECT_EQ(stany(),
        (QStringList {
            "baza|1|1", "baza|2|1", "baza|3|1", "baza|4|1", "baza|5|1", "tools|1|NULL" }));
}

TEST_F(TabelaStanow, MarkedStepNeverRunsAgainWhateverTheFirstPendingRowSays)
{
    ASSERT_TRUE(struktura());
    // The extra row puts the first pending number at 0, below every real step, so all five come up
    // for execution and only their marks stop them. No step marks row 0, hence the table stays
    // incomplete although the phase succeeds.
    wykonaj(QStringLiteral("insert into a4_5_001_r08 (nr_pol, nazwa) values (0, 'baza')"));
    nowyPrzebieg();
    ASSERT_TRUE(struktura());
    EXPECT_EQ(historia(), 1);
    EXPECT_FALSE(run->CzyTabelaStanowKompletna());
    EXPECT_EQ(run->log.last(), QStringLiteral("Tabela stanów posiada puste wpisy."));
}

class RamaKroku : public TabelaStanow
{
protected:
    void SetUp() override
    {
        TabelaStanow::SetUp();
        int istniala = 0;
        ASSERT_TRUE(run->PrzygotujTabeleStanow(&istniala, &krok));
    }

    int uruchom(const char *batch)
    {
        int istniala = 0;
        int k = 1;
        QString polecenie;
        return WykonajKrok(
            polaczenie.get(), 1, QString::fromUtf8(batch), 0, &istniala, &k, polecenie, true);
    }

    int wstawione()
    {
        return wartosc(QStringLiteral("select count(*) from ustawienia where co = 'proba'"))
            .toInt();
    }
};

// The batch's own commit ends the transaction early. The step must still be marked, and the
// unchanged clock shows that no retry took place.
TEST_F(RamaKroku, BatchThatCommitsItselfIsMarkedAndNotRunAgain)
{
    const int64_t start = czas->tickCount();
    EXPECT_EQ(uruchom(" insert into ustawienia (co, wartosc, kod) values ('proba', '1', 'ALL');\n"
                      " commit;\n"),
        0);
    EXPECT_EQ(wstawione(), 1);
    EXPECT_EQ(stany().first(), QStringLiteral("baza|1|1"));
    EXPECT_EQ(czas->tickCount(), start);
    EXPECT_FALSE(polaczenie->InTransaction());
}

// The rollback undoes the insert and leaves no transaction for the frame to commit. It waits,
// tries once more, meets the same result and reports 1.
TEST_F(RamaKroku, BatchThatRollsBackIsTriedOnceMore)
{
    const int64_t start = czas->tickCount();
    EXPECT_EQ(uruchom(" insert into ustawienia (co, wartosc, kod) values ('proba', '1', 'ALL');\n"
                      " rollback;\n"),
        1);
    EXPECT_EQ(czas->tickCount() - start, 2000);
    EXPECT_EQ(run->log.last(), QStringLiteral("!InTransaction"));
    EXPECT_EQ(wstawione(), 0);
    EXPECT_EQ(stany().first(), QStringLiteral("baza|1|NULL"));
}

TEST_F(RamaKroku, FailedBatchIsRolledBackWithItsMark)
{
    QString polecenie;
    int istniala = 0, k = 1;
    // The insert succeeds before the select fails, so a count of 0 proves the rollback.
    // WykonajKrok is called directly because the test needs polecenie, which returns the command
    // text ending in the step number.
    EXPECT_EQ(WykonajKrok(polaczenie.get(), 1,
                  QStringLiteral(" insert into ustawienia (co, wartosc, kod) values "
                                 "('proba', '1', 'ALL');\n select * from brak_tabeli;\n"),
                  0, &istniala, &k, polecenie, true),
        1);
    EXPECT_EQ(wstawione(), 0);
    EXPECT_EQ(stany().first(), QStringLiteral("baza|1|NULL"));
    EXPECT_TRUE(polecenie.endsWith(QStringLiteral("--aktu_nr_polecenia:1")));
    EXPECT_FALSE(polaczenie->InTransaction());
    // An error code passed in is handed on without running anything.
    EXPECT_EQ(WykonajKrok(polaczenie.get(), 2, QStringLiteral(" select 1;\n"), 1, &istniala, &k,
                  polecenie, true),
        1);
}
