/*
 * Splits an ADO connection string into four logon values and gives them to the report component
 * one by one. ZalogujRaport does the parsing through RozbierzConnectionString and sets the
 * database name first, then the server, user and password.
 */
#include "report/repengine/report_logon.h"

#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/vcl/forms.h"

void RozbierzConnectionString(TADOConnection *polaczenie, QString &baza, QString &serwer,
                              QString &uzytkownik, QString &haslo)
{
    // The caller's strings may hold older values, so they are emptied before any key is looked
    // for.
    baza.clear();
    serwer.clear();
    uzytkownik.clear();
    haslo.clear();
    // Keys are taken exactly as written and values as they stand, quotes and all.
    const QStringList pary = (polaczenie->ConnectionString() + QLatin1Char(';'))
                                 .split(QLatin1Char(';'));
    // The semicolon added above makes the last piece always empty, so the loop leaves it out:
    // "A=1;B=2" gives "A=1", "B=2" and "".
    for (qsizetype i = 0; i + 1 < pary.size(); ++i) {
        const QString &para = pary[i];
        const qsizetype rowne = para.indexOf(QLatin1Char('='));
        if (rowne < 0)
            continue;
        const QString klucz = para.left(rowne);
        // Only the first equals sign separates, so "Password=a=b" gives "a=b"; a repeated key
        // keeps its last value.
        const QString wartosc = para.mid(rowne + 1);
        if (klucz == QLatin1String("Initial Catalog"))
            baza = wartosc;
        else if (klucz == QLatin1String("Data Source"))
            serwer = wartosc;
        else if (klucz == QLatin1String("User ID"))
            uzytkownik = wartosc;
        else if (klucz == QLatin1String("Password"))
            haslo = wartosc;
    }
}

void ZalogujRaport(TCrpe *raport, TADOConnection *polaczenie)
{
    QString baza, serwer, uzytkownik, haslo;
    RozbierzConnectionString(polaczenie, baza, serwer, uzytkownik, haslo);
    TCrpeConnect *logowanie = raport->Connect();
    logowanie->SetDatabaseName(baza);
    Application->ProcessMessages();
    logowanie->SetServerName(serwer);
    Application->ProcessMessages();
    logowanie->SetUserID(uzytkownik);
    Application->ProcessMessages();
    logowanie->SetPassword(haslo);
}
