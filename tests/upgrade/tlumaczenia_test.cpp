/*
 * Checks the translation phase, which takes language files out of the upgrade library, writes them
 * to jezyk and records the version and release. The fixture starts at release 08; the phase puts
 * the old pair back first and writes the new one only after success, so a failed run ends at 07.
 * Faults are injected through a hook in the progress callback. The last test covers switching the
 * shared connection between the main and the configuration database.
 */
#include "aktu_fixture.h"

#include "upgrade/tlumaczenia.h"
#include "upgrade/tlumaczenia_form.h"
#include "upgrade/ust_aktu_frame.h"

#include <functional>
#include <vector>

class Tlumaczenia : public AktuFixture
{
protected:
    void SetUp() override
    {
        AktuFixture::SetUp();
        // Both are static because the callback captures nothing, so whatever the previous test
        // left has to be cleared.
        postepy.clear();
        naPostep = nullptr;
        run = std::make_unique<Tust_aktu_frame>();
        run->polaczenie = polaczenie.get();
        run->postep = [](int p) {
            postepy.push_back(p);
            if (naPostep)
                naPostep(p);
        };
        // The structure steps have already written the new pair.
        wykonaj(QStringLiteral("update ustawienia set wartosc = '08' where co = 'release'"));
    }

    bool aktualizuj(bool wszystkie)
    {
        Ttlumaczenia_form magazyn;
        return AktualizujTlumaczenia(&magazyn, wszystkie);
    }

    QString wersja()
    {
        return wartosc(QStringLiteral("select (select wartosc from ustawienia where co = "
                                      "'ver_instal') || ' ' || ifnull((select wartosc from "
                                      "ustawienia where co = 'release'), '-')"));
    }

    // QFile::link does not overwrite, so the library is removed first. A failed assertion leaves
    // only this helper, not the calling test.
    void podmienBiblioteke(const char *plik)
    {
        ASSERT_TRUE(QFile::remove(sciezkaBiblioteki()));
        ASSERT_TRUE(QFile::link(QString::fromUtf8(plik), sciezkaBiblioteki()));
    }

    inline static std::vector<int> postepy;
    inline static std::function<void(int)> naPostep;
    std::unique_ptr<Tust_aktu_frame> run;
};

TEST_F(Tlumaczenia, AllLanguagesGoInAndTheNewPairIsWritten)
{
    // Two languages are missing, and German has an outdated name and the default flag, so one run
    // has to insert, correct and clear the flag.
    wykonaj(QStringLiteral("delete from jezyk where kod_jezyka in ('fi', 'nl')"));
    wykonaj(QStringLiteral(
        "update jezyk set czy_domyslny = 1, jezyk = 'stary' where kod_jezyka = 'de'"));
    ASSERT_TRUE(aktualizuj(true));
    EXPECT_EQ(wersja(), QStringLiteral("4v5v001 08"));
    EXPECT_EQ(wartosc(QStringLiteral("select count(*) from jezyk")), QStringLiteral("21"));
    EXPECT_EQ(wiersze(QStringLiteral(
                  "select kod_jezyka, jezyk, charset, cast(czy_aktywny as int), system_id "
                  "from jezyk where kod_jezyka in ('de', 'es', 'nl') order by 1")),
        (QStringList { "de|deutsch|0|1|1031", "es|español (BETA)|0|1|1034", "nl|dutch|0|0|1043" }));
    // Only English stays a default language.
    EXPECT_EQ(wiersze(QStringLiteral("select kod_jezyka from jezyk where czy_domyslny = 1")),
        QStringList { "en" });
    // 66 is reported once the old pair is in place and before the first language, pl; 100 comes at
    // the end. The fault tests rely on this order.
    EXPECT_EQ(postepy, (std::vector<int> { 66, 100 }));
    EXPECT_EQ(run->log,
        (QStringList {
            "Rozpoczęto aktualizacje tłumaczeń.", "Zakończono aktualizacje tłumaczeń.\n" }));
    // The extracted files are gone again.
    EXPECT_EQ(QDir(folder() + QStringLiteral("/aktualizacje")).entryList(QDir::Files),
        QStringList { "aktualizacja_4_5_001_4_5_001_r08.so" });
}

TEST_F(Tlumaczenia, PolishOnlyLeavesTheOtherLanguagesAlone)
{
    wykonaj(QStringLiteral("update jezyk set jezyk = 'stary' where kod_jezyka in ('pl', 'en')"));
    polaczenie->SetStatementLogging(true);
    ASSERT_TRUE(aktualizuj(false));
    EXPECT_EQ(wiersze(QStringLiteral("select jezyk from jezyk where kod_jezyka in ('pl', 'en') "
                                     "order by id_jezyka")),
        (QStringList { "polski", "stary" }));
    // One PZapJezyk call means that one language was saved.
    EXPECT_EQ(polaczenie->StatementLog().filter(QStringLiteral("PZapJezyk")).size(), 1);
    EXPECT_EQ(wersja(), QStringLiteral("4v5v001 08"));
}

// hu comes before ru and sl after it. hu stays updated when ru is missing, since the languages
// already written are not rolled back, and sl is not reached. A missing resource is only logged,
// so komunikat stays empty.
TEST_F(Tlumaczenia, MissingResourceStopsAtItsLanguageAndKeepsTheOldPair)
{
    podmienBiblioteke(AKTU_BEZ_ROSYJSKIEGO);
    wykonaj(QStringLiteral("update jezyk set jezyk = 'stary' where kod_jezyka in ('hu', 'sl')"));
    EXPECT_FALSE(aktualizuj(true));
    EXPECT_EQ(wersja(), QStringLiteral("4v5v001 07"));
    EXPECT_EQ(wiersze(QStringLiteral("select jezyk from jezyk where kod_jezyka in ('hu', 'sl') "
                                     "order by id_jezyka")),
        (QStringList { "magyar", "stary" }));
    EXPECT_EQ(run->log.last(), QStringLiteral("Błąd aktualizacji tłumaczeń!\nJęzyk: ru\n"));
    EXPECT_TRUE(run->komunikat.isEmpty());
}

// The code in the message comes from the header already read, here fx, and not from the language
// that was asked for.
TEST_F(Tlumaczenia, FailureAfterAHeaderNamesTheHeadersCode)
{
    podmienBiblioteke(AKTU_ZLY_FRANCUSKI);
    EXPECT_FALSE(aktualizuj(true));
    EXPECT_EQ(run->log.last(), QStringLiteral("Błąd aktualizacji tłumaczeń!\nJęzyk: fx\n"));
    EXPECT_EQ(wersja(), QStringLiteral("4v5v001 07"));
}

TEST_F(Tlumaczenia, HeldDatabaseAsksToResume)
{
    naPostep = [this](int p) {
        if (p == 66)
            ado::faults::failNext(plikBazy(), 1, 4060, QStringLiteral("42000"),
                QStringLiteral("Cannot open database"));
    };
    // The earlier text shows that the prompt to resume is appended to komunikat, not written over
    // it.
    run->komunikat = QStringLiteral("wcześniej;");
    EXPECT_FALSE(aktualizuj(true));
    EXPECT_EQ(run->komunikat, QStringLiteral("wcześniej;Proszę wznowić aktualizację!\n"));
    EXPECT_EQ(run->log.mid(1),
        (QStringList {
            "Proszę wznowić aktualizację!\n", "Błąd aktualizacji tłumaczeń!\nJęzyk: pl\n" }));
    EXPECT_EQ(wersja(), QStringLiteral("4v5v001 07"));
}

TEST_F(Tlumaczenia, OtherDatabaseErrorIsLoggedWithItsMessage)
{
    naPostep = [this](int p) {
        if (p == 66)
            ado::faults::failNext(
                plikBazy(), 1, 547, QStringLiteral("23000"), QStringLiteral("naruszenie"));
    };
    EXPECT_FALSE(aktualizuj(true));
    EXPECT_EQ(run->komunikat,
        QStringLiteral("Błąd aktualizacji tłumaczeń!\nSzczegóły w logu aktualizacji.\n"));
    // The database's own text goes only to the log, as a first entry; the general entry naming the
    // language follows, as it does for the other failures.
    EXPECT_EQ(run->log.mid(1),
        (QStringList { "Błąd aktualizacji tłumaczeń!\nJęzyk: pl\nBłąd:\nnaruszenie",
            "Błąd aktualizacji tłumaczeń!\nJęzyk: pl\n" }));
}

// Without a release, the version statement is sent twice for the old pair and twice for the new
// one, which gives 4.
TEST_F(Tlumaczenia, VersionStatementStandsInForAnEmptyReleaseOnBothSides)
{
    run->staryRelease = "";
    run->nowyRelease = "";
    polaczenie->SetStatementLogging(true);
    ASSERT_TRUE(aktualizuj(false));
    EXPECT_EQ(
        polaczenie->StatementLog().filter(QStringLiteral("where co ='ver_instal'")).size(), 4);
    EXPECT_TRUE(polaczenie->StatementLog().filter(QStringLiteral("co = 'release'")).isEmpty());
}

TEST_F(Tlumaczenia, FailedSwitchLeavesTheConnectionWhereItWas)
{
    // Older generations kept their languages in the configuration database.
    const QString konfig = hostdb::FilesIn(folder()).config;
    // The query shows that the connection is usable on the main database, beyond its text and
    // state matching.
    const auto naGlownej = [this] {
        EXPECT_EQ(polaczenie->ConnectionString(), tekstPolaczenia());
        EXPECT_TRUE(polaczenie->Connected());
        EXPECT_EQ(wartosc(QStringLiteral("select wartosc from ustawienia where co = 'release'")),
            QStringLiteral("08"));
    };

    ado::faults::setUnreachable(konfig, true);
    // PrzelaczBaze returns true on failure. Its argument false asks for the configuration database
    // and true for the main one.
    EXPECT_TRUE(PrzelaczBaze(false));
    naGlownej();
    ado::faults::setUnreachable(konfig, false);

    EXPECT_FALSE(PrzelaczBaze(false));
    EXPECT_EQ(polaczenie->DefaultDatabase(), QStringLiteral("KolmarKONFIG"));
    EXPECT_FALSE(PrzelaczBaze(true));
    naGlownej();
}
