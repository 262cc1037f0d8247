/*
 * Runs the numbered upgrade steps one at a time against the fixture's database and compares the
 * rows they leave with expected text. The fixture empties panstwo, creates the current run and
 * prepares the state table before a step is called, because a step is marked as done there. A
 * marked step does not execute again, so tests that need a second execution set stan back to NULL
 * first. The per diem tests add France and a neighbour and call step 2 on different rate
 * histories.
 */
#include "aktu_fixture.h"

#include "upgrade/polecenia.h"
#include "upgrade/ust_aktu_frame.h"

#include <functional>

class Polecenia : public AktuFixture
{
protected:
    void SetUp() override
    {
        AktuFixture::SetUp();
        // The steps see only the countries a test puts in, not the demo database's.
        wykonaj(QStringLiteral("delete from panstwo"));
        run = std::make_unique<Tust_aktu_frame>();
        run->polaczenie = polaczenie.get();
        int istniala = 0;
        int krok = 0;
        ASSERT_TRUE(run->PrzygotujTabeleStanow(&istniala, &krok));
    }

    using Krok = int (*)(TADOConnection *, int, int *, int *, QString &, bool);
    // Runs one step as if nothing had been done before it: 0 is the incoming error code and numer
    // starts at 1. The result is 0 on success.
    int uruchom(Krok krok)
    {
        int istniala = 0;
        int numer = 1;
        QString polecenie;
        return krok(polaczenie.get(), 0, &istniala, &numer, polecenie, true);
    }

    std::unique_ptr<Tust_aktu_frame> run;
};

class StawkaFrancji : public Polecenia
{
protected:
    void SetUp() override
    {
        Polecenia::SetUp();
        // The batch creates its tables where the database has none; France and a neighbour
        // whose id is the one the release once assumed for France.
        wykonaj(TekstPolecenia(2));
        wykonaj(QStringLiteral("insert into panstwo (id_p, identyfikator) values "
                               "(7, 'Resstrings_IDS_Francja'), (10, 'Resstrings_IDS_Niemcy')"));
    }

    // A null doDnia makes an open row. The 9.5 supplement and the 3.25 rate are the same in each
    // row added here, which tells a row copied from an existing one (9.50, 3.25) from a newly made
    // one (10.01, NULL).
    void stawka(int idP, const char *od, const char *doDnia, double dieta)
    {
        const auto dzien = [](const char *d) {
            // Dates are stored as day numbers counted from 1900-01-01, whose Julian day is
            // 2415020.5: 2017-08-01 becomes 2457966.5 - 2415020.5 = 42946. stawki() adds the same
            // offset back.
            return d ? QStringLiteral("julianday('%1') - 2415020.5").arg(QString::fromLatin1(d))
                     : QStringLiteral("NULL");
        };
        wykonaj(QStringLiteral("insert into RozUbezpieczenieZagr (id_p, data_od, data_do, "
                               "st_dieta_dzien, st_dodatek_nd_sw_do_3h_pr, waluta, "
                               "st_kurs_regularny) values (%1, %2, %3, %4, 9.5, 'EUR', 3.25)")
                    .arg(idP)
                    .arg(dzien(od), dzien(doDnia))
                    .arg(dieta));
    }

    // Ordering by id_uz lists rows as they were inserted, so a row the step adds comes last even
    // when an existing one starts later.
    QStringList stawki()
    {
        return wiersze(QStringLiteral("select id_p, strftime('%Y-%m-%d', data_od + 2415020.5), "
                                      "ifnull(strftime('%Y-%m-%d', data_do + 2415020.5), '-'), "
                                      "printf('%.2f', st_dieta_dzien), "
                                      "printf('%.2f', st_dodatek_nd_sw_do_3h_pr), waluta, "
                                      "case when st_kurs_regularny is null then 'NULL' else "
                                      "printf('%.2f', st_kurs_regularny) end "
                                      "from RozUbezpieczenieZagr order by id_uz"));
    }
};

// The rate of 56.26 applies from 2017-08-01. A row that spans this date is cut at 2017-07-31 and
// continued by a copy, a row starting later only has its rate replaced, and a completely new row
// appears when France has no row reaching that date.
TEST_F(StawkaFrancji, NewPerDiemRateFromAugust2017)
{
    struct Przypadek
    {
        const char *opis;
        std::function<void()> dane;
        QStringList oczekiwane;
    };
    const Przypadek przypadki[] = {
        { "rate already in force", [this] { stawka(7, "2017-01-01", nullptr, 56.26); },
            { "7|2017-01-01|-|56.26|9.50|EUR|3.25" } },
        { "open row from 2016 is closed and continued",
            [this] { stawka(7, "2016-01-01", nullptr, 50.00); },
            { "7|2016-01-01|2017-07-31|50.00|9.50|EUR|3.25",
                "7|2017-08-01|-|56.26|9.50|EUR|3.25" } },
        { "later row gets the rate", [this] { stawka(7, "2017-09-01", nullptr, 50.00); },
            { "7|2017-09-01|-|56.26|9.50|EUR|3.25" } },
        { "no relevant row: a new one for France",
            [this] {
                // France's row ends before August 2017 and the open one belongs to id 10, so
                // neither is changed or copied. The new row carries the release's own 10.01 and no
                // st_kurs_regularny.
                stawka(7, "2015-01-01", "2016-12-31", 40.00);
                stawka(10, "2016-01-01", nullptr, 50.00);
            },
            { "7|2015-01-01|2016-12-31|40.00|9.50|EUR|3.25", "10|2016-01-01|-|50.00|9.50|EUR|3.25",
                "7|2017-08-01|-|56.26|10.01|EUR|NULL" } },
        { "closed and later rows together",
            [this] {
                stawka(7, "2016-01-01", "2017-08-31", 50.00);
                stawka(7, "2017-09-01", nullptr, 52.00);
            },
            { "7|2016-01-01|2017-07-31|50.00|9.50|EUR|3.25", "7|2017-09-01|-|56.26|9.50|EUR|3.25",
                "7|2017-08-01|-|56.26|9.50|EUR|3.25" } },
    };
    for (const Przypadek &p : przypadki) {
        wykonaj(QStringLiteral("delete from RozUbezpieczenieZagr"));
        // Without this, the mark left by the previous case would make step 2 skip, and the rows
        // would stay as inserted.
        wykonaj(QStringLiteral("update a4_5_001_r08 set stan = NULL"));
        p.dane();
        ASSERT_EQ(uruchom(WykonajPolecenie2), 0) << p.opis;
        EXPECT_EQ(stawki(), p.oczekiwane) << p.opis;
        // After a resume the step may run again: nothing changes.
        wykonaj(QStringLiteral("update a4_5_001_r08 set stan = NULL"));
        ASSERT_EQ(uruchom(WykonajPolecenie2), 0) << p.opis;
        // Splitting the row from 2016 a second time would add a third row here.
        EXPECT_EQ(stawki(), p.oczekiwane) << p.opis << " (again)";
    }
}

// With no rate rows at all, the step builds France's row purely from its own values. The query has
// no where clause, so a row for Germany or a duplicate would fail the test too.
TEST_F(StawkaFrancji, NewRowKeepsTheReleasesRates)
{
    ASSERT_EQ(uruchom(WykonajPolecenie2), 0);
    EXPECT_EQ(
        wiersze(QStringLiteral(
            "select id_p, data_do, st_dieta_miesiac, st_ryczalt_dzien, st_ryczalt_miesiac, "
            "printf('%.2f|%.2f|%.2f|%.2f|%.2f', st_dodatek_nd_sw_do_3h_pr, "
            "st_dodatek_nd_sw_po_3h_pr, st_dodatek_nd_sw_do_3h_po, st_dodatek_nd_sw_po_3h_po, "
            "st_dodatek_noc), waluta, st_szkodliwe_opcja_1, st_szkodliwe_opcja_2, "
            "st_kurs_okazjonalny, st_kurs_regularny from RozUbezpieczenieZagr")),
        QStringList {
            "7|NULL|NULL|NULL|NULL|10.01|23.28|13.83|27.66|10.00|EUR|NULL|NULL|NULL|NULL" });
}

TEST_F(Polecenia, WithoutFranceTheRateStepChangesNothing)
{
    ASSERT_EQ(uruchom(WykonajPolecenie2), 0);
    EXPECT_EQ(
        wartosc(QStringLiteral("select count(*) from RozUbezpieczenieZagr")), QStringLiteral("0"));
}

// The new key is one above the highest existing number, not the first gap: with 2, 5 and 7 present
// it is ver_instal_old8. The value joins version, release and time, and the release part is left
// out when there is no release row.
TEST_F(Polecenia, HistoryRowTakesTheNextKeyAndTheVersionBefore)
{
    struct Przypadek
    {
        const char *opis;
        const char *przygotowanie;
        const char *klucz;
        const char *wartosc;
    };
    const Przypadek przypadki[] = {
        { "no history yet", "", "ver_instal_old1", "4v5v001 r07 * 2024-01-15 08:00:00" },
        { "history up to 7",
            "insert into ustawienia (co, wartosc, kod) values ('ver_instal_old2', 'a', 'ALL'), "
            "('ver_instal_old7', 'b', 'ALL'), ('ver_instal_old5', 'c', 'ALL')",
            "ver_instal_old8", "4v5v001 r07 * 2024-01-15 08:00:00" },
        { "no release row", "delete from ustawienia where co = 'release'", "ver_instal_old1",
            "4v5v001 * 2024-01-15 08:00:00" },
    };
    for (const Przypadek &p : przypadki) {
        // Each case starts with no history and release 07; przygotowanie runs last because it may
        // delete that release row again.
        wykonaj(QStringLiteral("delete from ustawienia where co like 'ver_instal_old%' or co = "
                               "'release'"));
        wykonaj(QStringLiteral("insert into ustawienia (co, wartosc, kod) values ('release', '07', "
                               "'ALL')"));
        wykonaj(QStringLiteral("update a4_5_001_r08 set stan = NULL"));
        if (*p.przygotowanie)
            wykonaj(QString::fromUtf8(p.przygotowanie));
        ASSERT_EQ(uruchom(WykonajPolecenie3), 0) << p.opis;
        EXPECT_EQ(
            wartosc(QStringLiteral("select wartosc || '|' || kod from ustawienia where co = '")
                + QString::fromUtf8(p.klucz) + QStringLiteral("'")),
            QString::fromUtf8(p.wartosc) + QStringLiteral("|ALL"))
            << p.opis;
    }
}

TEST_F(Polecenia, NewVersionAndReleaseAreWritten)
{
    // The database already holds 4v5v001, so an older value is put in to make the write visible.
    wykonaj(QStringLiteral("update ustawienia set wartosc = '4v4v000' where co = 'ver_instal'"));
    ASSERT_EQ(uruchom(WykonajPolecenie4), 0);
    ASSERT_EQ(uruchom(WykonajPolecenie5), 0);
    EXPECT_EQ(wiersze(QStringLiteral("select co, wartosc, kod from ustawienia where co in "
                                     "('ver_instal', 'release') order by co")),
        (QStringList { "release|08|ALL", "ver_instal|4v5v001|ALL" }));

    // Without a release row one is inserted; without a version row none appears.
    wykonaj(QStringLiteral("delete from ustawienia where co in ('ver_instal', 'release')"));
    wykonaj(QStringLiteral("update a4_5_001_r08 set stan = NULL")); // steps marked done never rerun
    ASSERT_EQ(uruchom(WykonajPolecenie4), 0);
    ASSERT_EQ(uruchom(WykonajPolecenie5), 0);
    EXPECT_EQ(wiersze(QStringLiteral("select co, wartosc, kod from ustawienia where co in "
                                     "('ver_instal', 'release')")),
        QStringList { "release|08|ALL" });
}

// The step text is compared exactly, including its leading space and line breaks. The two checks
// after it both answer true in this release.
TEST_F(Polecenia, DatabaseSwitchRunsAsItStands)
{
    ASSERT_EQ(uruchom(WykonajPolecenie1), 0);
    EXPECT_EQ(TekstPolecenia(1), QStringLiteral(" --s3\n use [KolmarMDF]\n"));
    EXPECT_TRUE(CzyAktualizowacNarzedzia());
    EXPECT_TRUE(KoncowaKontrola());
}
