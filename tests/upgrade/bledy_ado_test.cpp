/*
 * Checks how the upgrade frame reports database errors and how it stamps its library's file
 * version on the version history. The error tests put made-up errors on a connection, let
 * ZapiszBledyADO turn them into log lines and compare these by position. The history tests seed
 * two rows in ustawienia, run AktualizujInstalVerOld and read the rows back. They swap the file at
 * the library's path beforehand when they need another version result. Both groups work through
 * one frame that borrows the fixture's open connection.
 */
#include "aktu_fixture.h"

#include "upgrade/ust_aktu_frame.h"

#include <QFile>

class BledyAdo : public AktuFixture
{
protected:
    void SetUp() override
    {
        AktuFixture::SetUp();
        run = std::make_unique<Tust_aktu_frame>();
        run->polaczenie = polaczenie.get();
    }

    static TADOError blad(int natywny, const char *opis)
    {
        return { natywny, QStringLiteral("42000"), QString::fromUtf8(opis) };
    }

    // The log lines of the error block for one statement and the errors given.
    QStringList blok(const QString &polecenie, int kod, std::initializer_list<TADOError> bledy)
    {
        // The error list belongs to the connection and outlasts a call, so a test that calls blok
        // repeatedly would otherwise see earlier errors again.
        polaczenie->Errors()->Clear();
        for (const TADOError &b : bledy)
            polaczenie->Errors()->Add(b);
        QStringList log;
        run->ZapiszBledyADO(polaczenie.get(), polecenie, kod, log);
        return log;
    }

    static QStringList polecenia(const QStringList &log)
    {
        return log.filter(QStringLiteral(";Command: ;"));
    }

    std::unique_ptr<Tust_aktu_frame> run;
};

TEST_F(BledyAdo, BlockDescribesTheConnectionAndEveryErrorLastFirst)
{
    const QStringList log
        = blok(QStringLiteral("select 1"), 3, { blad(102, "pierwszy"), blad(208, "drugi") });
    // One line for the step number, five for the connection and nine for each of the two errors
    // make 24. The check is fatal because the lines are then read by index.
    ASSERT_EQ(log.size(), 1 + 5 + 2 * 9);
    EXPECT_EQ(log[0], QStringLiteral("Error Number: ;3;"));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Version ;3.")));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("Workstation ;")));
    EXPECT_EQ(log[3], QStringLiteral("Server: ;") + folder() + QStringLiteral("/baza;"));
    EXPECT_EQ(log[4], QStringLiteral("User Name: ;;"));
    EXPECT_TRUE(log[5].startsWith(QStringLiteral("Aplication Name: ;")));
    // The block at 6 to 14 belongs to error 208, which was added last. Its date is the fixture's
    // virtual time, so it can be compared exactly.
    EXPECT_EQ(log.mid(6, 9),
        (QStringList { QStringLiteral(";Command: ;select 1;"),
            QStringLiteral(";Date and Time: ;15-01-2024 08:00;"),
            QStringLiteral(";Description: ;drugi;"), QStringLiteral(";Number: ;-2147217900;"),
            QStringLiteral(";Native: ;208;"), QStringLiteral(";Source: ;SQLite;"),
            QStringLiteral(";State: ;42000;"), QStringLiteral(";HelpFile: ;;"),
            QStringLiteral(";HelpContext: ;0;") }));
    // The second block starts at 6 + 9 = 15 and its description is the third line, hence 17.
    EXPECT_EQ(log[17], QStringLiteral(";Description: ;pierwszy;"));
    EXPECT_EQ(polecenia(log).size(), 2);
}

TEST_F(BledyAdo, StatementIsCutAndPasswordsNeverShown)
{
    const QString dlugie = QString(300, u'x');
    // Of 300 characters the first 255 stay, and " ..." marks the cut.
    EXPECT_EQ(polecenia(blok(dlugie, 0, { blad(102, "b") })),
        QStringList {
            QStringLiteral(";Command: ;") + QString(255, u'x') + QStringLiteral(" ...;") });
    // The procedure name is recognised in capitals too, and the whole statement gives way to the
    // notice, not just its arguments. The sp_addlogin call below carries no password and is hidden
    // all the same.
    EXPECT_EQ(
        polecenia(blok(QStringLiteral("exec SP_PASSWORD 'stare', 'nowe'"), 0, { blad(102, "b") })),
        QStringList { QStringLiteral(";Command: ;Zmienione ze względów bezpieczeństwa;") });
    EXPECT_EQ(polecenia(blok(QStringLiteral("exec sp_addlogin 'kto'"), 0, { blad(102, "b") })),
        QStringList { QStringLiteral(";Command: ;Zmienione ze względów bezpieczeństwa;") });
}

TEST_F(BledyAdo, NoErrorsNoBlockAndNoStepNumberWithoutAStep)
{
    EXPECT_TRUE(blok(QStringLiteral("select 1"), 3, {}).isEmpty());
    // Step 0 means no step: the "Error Number" line is left out, so the connection lines start at
    // index 0 and the size is 5 + 9 = 14.
    const QStringList log = blok(QStringLiteral("select 1"), 0, { blad(102, "b") });
    EXPECT_TRUE(log.filter(QStringLiteral("Error Number")).isEmpty());
    EXPECT_EQ(log.size(), 5 + 9);
}

TEST_F(BledyAdo, ConnectionNamedInTheConnectionStringIsDescribedOnce)
{
    // This connection is never opened; the application and workstation come from its connection
    // string, and each must give a single line rather than a second one with a default.
    TADOConnection nazwane;
    nazwane.SetConnectionString(tekstPolaczenia()
        + QStringLiteral(";Application Name=StartKM;Workstation ID=KASA-2"));
    nazwane.Errors()->Add(blad(102, "b"));
    QStringList log;
    run->ZapiszBledyADO(&nazwane, QStringLiteral("select 1"), 0, log);
    EXPECT_EQ(log.mid(0, 5).filter(QStringLiteral("Aplication Name")),
        QStringList { QStringLiteral("Aplication Name: ;StartKM;") });
    EXPECT_EQ(log.mid(0, 5).filter(QStringLiteral("Workstation")),
        QStringList { QStringLiteral("Workstation ;KASA-2;") });
    EXPECT_EQ(log.size(), 5 + 9);
}

TEST_F(BledyAdo, OwnFileVersionIsReadFromTheLibrary)
{
    EXPECT_EQ(SciezkaBiblioteki(*run), sciezkaBiblioteki());
    EXPECT_EQ(WersjaPlikuBiblioteki(sciezkaBiblioteki()), QStringLiteral("1.0.0.3"));
    EXPECT_EQ(WersjaPlikuBiblioteki(folder() + QStringLiteral("/brak.so")), QString());
    EXPECT_EQ(WersjaPlikuBiblioteki(QStringLiteral(AKTU_BEZ_FILEVERSION)), QString());
    EXPECT_EQ(WersjaPlikuBiblioteki(hostdb::FilesIn(folder()).main), QStringLiteral("-1"));
}

class HistoriaWersji : public BledyAdo
{
protected:
    void SetUp() override
    {
        BledyAdo::SetUp();
        // The row with the highest number, ver_instal_old2, is the newest and the one the update
        // is expected to extend.
        wykonaj(QStringLiteral("insert into ustawienia (co, wartosc, kod) values "
                               "('ver_instal_old1', '4v4v000 r02 * 2016-01-01 10:00:00', 'ALL'), "
                               "('ver_instal_old2', '4v5v001 r07 * 2017-09-01 10:00:00', 'ALL')"));
    }

    // Puts another file where the library's own file is looked for.
    void podmienBiblioteke(const QString &plik)
    {
        // QFile::link does not replace an existing file, so the old one has to go first. The link
        // leaves the file it points to as it is.
        ASSERT_TRUE(QFile::remove(sciezkaBiblioteki()));
        ASSERT_TRUE(QFile::link(plik, sciezkaBiblioteki()));
    }

    QStringList historia()
    {
        return wiersze(QStringLiteral(
            "select co, wartosc from ustawienia where co like 'ver_instal_old%' order by co"));
    }
};

TEST_F(HistoriaWersji, NewestRowGetsTheLibrarysFileVersion)
{
    EXPECT_TRUE(run->AktualizujInstalVerOld());
    EXPECT_EQ(historia(),
        (QStringList {
            QStringLiteral("ver_instal_old1|4v4v000 r02 * 2016-01-01 10:00:00"),
            QStringLiteral("ver_instal_old2|4v5v001 r07 * 2017-09-01 10:00:00 * 1.0.0.3"),
        }));
    EXPECT_TRUE(run->log.isEmpty());
}

TEST_F(HistoriaWersji, WithoutVersionDataTheVersionIsMinusOne)
{
    // A database file carries no version data, so "-1" is appended like a real version; only an
    // empty version leaves the row alone.
    podmienBiblioteke(hostdb::FilesIn(folder()).config);
    EXPECT_TRUE(run->AktualizujInstalVerOld());
    EXPECT_TRUE(historia().last().endsWith(QStringLiteral("10:00:00 * -1")));
}

TEST_F(HistoriaWersji, WithoutFileVersionTheHistoryStaysAndTheLogSaysSo)
{
    const QStringList przed = historia();
    podmienBiblioteke(QStringLiteral(AKTU_BEZ_FILEVERSION));
    EXPECT_TRUE(run->AktualizujInstalVerOld());
    EXPECT_EQ(historia(), przed);
    EXPECT_EQ(run->log,
        QStringList { QStringLiteral(
            "AktualizujInstalVerOld problem - Można jednak kontynuować aktualizację.") });
}

TEST_F(HistoriaWersji, AFailingUpdateDoesNotStopTheRun)
{
    // Armed after SetUp's inserts so that the update meets the failure. The row stays without a
    // version, the call still returns true, and the later read of the history succeeds because the
    // fault is used up.
    ado::faults::failNext(plikBazy(), 1, 1205, QStringLiteral("40001"), QStringLiteral("zajęta"));
    EXPECT_TRUE(run->AktualizujInstalVerOld());
    EXPECT_TRUE(historia().last().endsWith(QStringLiteral("10:00:00")));
}
