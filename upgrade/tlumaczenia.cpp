/*
 * Imports the language files into the database and keeps the stored version in step with the
 * outcome. The old version and release are written first and the new ones only after every
 * required language went in, so an interrupted import leaves the database marked as old. A table
 * of languages drives the loop: each row's resource is extracted, imported through the translation
 * store and deleted again. For some releases the connection is switched to the configuration
 * database for the import and back afterwards. All of it works on the current run's frame, which
 * must exist.
 */
#include "upgrade/tlumaczenia.h"

#include "upgrade/pliki_jezykow.h"
#include "upgrade/reguly_krokow.h"
#include "upgrade/tlumaczenia_form.h"
#include "upgrade/ust_aktu_frame.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/hostpath.h"
#include "platform/win/wintypes.h"

#include <functional>

namespace {

Tust_aktu_frame &run()
{
    return *_ust_aktu_frame;
}

// Turns the dots into the stored notation: "4.5.001" becomes "4v5v001".
QString zV(const QByteArray &wersja)
{
    return QString::fromLatin1(wersja).replace(u'.', u'v');
}

void wykonaj(const QString &polecenie)
{
    run().polaczenie->Execute(polecenie);
}

QString wersjaNaBazie(const QByteArray &wersja)
{
    return QStringLiteral(" update [KolmarMDF]..ustawienia set wartosc = '") + zV(wersja)
        + QStringLiteral("' where co ='ver_instal'\n");
}

// The statement that brings the release row from one release text to the other.
QString releaseNaBazie(const QByteArray &z, const QByteArray &na, const QByteArray &wersja)
{
    // Four cases by which side is empty: from "" to "08" inserts the row, from "08" to "" deletes
    // it, from "07" to "08" updates it.
    if (z.isEmpty() && !na.isEmpty())
        return QStringLiteral("insert into [KolmarMDF]..ustawienia (co, wartosc, kod) values "
                              "('release','")
            + QString::fromLatin1(na) + QStringLiteral("','ALL')");
    if (!z.isEmpty() && na.isEmpty())
        return QStringLiteral("delete from [KolmarMDF]..ustawienia where co = 'release'");
    if (!z.isEmpty() && !na.isEmpty())
        return QStringLiteral("update [KolmarMDF]..ustawienia set wartosc = '")
            + QString::fromLatin1(na) + QStringLiteral("' where co = 'release'");
    // With no release on either side there is nothing to change, so the version statement is
    // returned again; the caller can execute the result without testing it.
    return wersjaNaBazie(wersja);
}

struct Jezyk
{
    const char *kod;
    const char *zasob;
    const char *nazwa; // rows 12 on take name, charset and active flag from their header
    int charset;
    int aktywny;
    int postepOd;
    int postepDo;
    // An empty function means the row applies to every release.
    std::function<bool()> warunek;
};

// The position matters as well as the content: the import loop treats row 1, row 10 and rows 1 to
// 11 specially, so a new language belongs at the end.
const Jezyk jezyki[] = {
    { "pl", "POLSKI", "polski", 238, 1, 66, 69, nullptr },
    { "en", "ANGIELSKI", "english", 0, 1, 69, 72, nullptr },
    { "de", "NIEMIECKI", "deutsch", 0, 1, 72, 75, nullptr },
    { "ro", "RUMUNSKI", "româna", 0, 1, 75, 78, nullptr },
    { "cs", "CZESKI", "český", 238, 1, 78, 81, nullptr },
    { "lv", "LOTEWSKI", "latviešu", 186, 1, 81, 84, nullptr },
    { "lt", "LITEWSKI", "lietuviu", 186, 1, 84, 87, nullptr },
    { "sk", "SLOWACKI", "slovenčina", 238, 0, 87, 88, nullptr },
    { "tr", "TURECKI", "türkçe", 162, 0, 88, 89, nullptr },
    { "et", "ESTONSKI", "eesti", 186, 1, 89, 90, nullptr },
    { "hu", "WEGIERSKI", "magyar", 238, 1, 90, 91, nullptr },
    { "ru", "ROSYJSKI", nullptr, 0, 0, 91, 92, CzyPowyzej_3_2_2 },
    { "sl", "SLOWENSKI", nullptr, 0, 0, 92, 93, CzyPowyzej_3_3_2 },
    { "rs", "SERBSKI", nullptr, 0, 0, 93, 94, CzyPowyzej_3_9_3_r0 },
    { "fi", "FINSKI", nullptr, 0, 0, 94, 95, CzyPowyzej_3_9_3_r0 },
    { "no", "NORWESKI", nullptr, 0, 0, 95, 96, CzyPowyzej_4_2_3_r0 },
    { "fr", "FRANCUSKI", nullptr, 0, 0, 96, 97, nullptr },
    { "es", "HISZPANSKI", nullptr, 0, 0, 97, 98, nullptr },
    { "pt", "PORTUGALSKI", nullptr, 0, 0, 98, 99, nullptr },
    { "it", "WLOSKI", nullptr, 0, 0, 99, 100, nullptr },
    { "nl", "HOLENDERSKI", nullptr, 0, 0, 99, 100, nullptr },
};

// Gives 0 when the connection recorded no error, so an exception from elsewhere is not taken for a
// database error worth a retry.
int ostatniBladNatywny()
{
    TADOErrors *bledy = run().polaczenie->Errors();
    return bledy->Count() == 0 ? 0 : bledy->Item(bledy->Count() - 1).NativeError;
}

// One attempt at the switch: close, point the connection at the target, open.
void przelacz(TADOConnection *polaczenie, const QString &zrodlo, const QString &cel)
{
    polaczenie->Close();
    polaczenie->SetDefaultDatabase(cel);
    QString tekst = polaczenie->ConnectionString();
    const QString stary = QStringLiteral("Initial Catalog=") + zrodlo;
    const qsizetype poz = tekst.indexOf(stary, 0, Qt::CaseSensitive);
    // The first "Initial Catalog=" naming the source is rewritten; a connection string without it
    // stays as it is, and only the default database carries the target.
    if (poz >= 0) {
        tekst.replace(poz, stary.size(), QStringLiteral("Initial Catalog=") + cel);
        polaczenie->SetConnectionString(tekst);
    }
    polaczenie->Open();
}

} // namespace

// The result is an error flag: false means switched, true means the switch failed and the old
// connection settings were put back. A failure of the second attempt is thrown instead of
// returned.
bool PrzelaczBaze(bool doBazyGlownej)
{
    Tust_aktu_frame &r = run();
    TADOConnection *polaczenie = r.polaczenie;
    const QString zrodlo
        = doBazyGlownej ? QStringLiteral("KolmarKONFIG") : QStringLiteral("KolmarMDF");
    const QString cel
        = doBazyGlownej ? QStringLiteral("KolmarMDF") : QStringLiteral("KolmarKONFIG");
    const QString staryTekst = polaczenie->ConnectionString();
    const QString staraBaza = polaczenie->DefaultDatabase();
    // Remembered so that putting things back reopens the connection only if it was open before.
    const bool byloPolaczone = polaczenie->Connected();

    // A failed switch puts the connection back where it was, so the host keeps a usable one.
    auto wroc = [&]() {
        try {
            polaczenie->Close();
            polaczenie->SetConnectionString(staryTekst);
            polaczenie->SetDefaultDatabase(staraBaza);
            if (byloPolaczone)
                polaczenie->Open();
        } catch (const vcl::Exception &) {
            // Nothing more to try; the caller reports the failed switch.
        }
    };

    try {
        przelacz(polaczenie, zrodlo, cel);
        return false;
    } catch (const vcl::Exception &) {
        // Read before wroc(), which closes and reopens the same connection.
        const int natywny = ostatniBladNatywny();
        if (natywny != 924 && natywny != 4060) {
            wroc();
            return true;
        }
    }
    // Only native errors 924 and 4060 get this far: a pause of one minute, then the last attempt.
    Sleep(60000);
    try {
        przelacz(polaczenie, zrodlo, cel);
    } catch (const vcl::Exception &) {
        wroc();
        // Rethrows the error of the switch itself; wroc() swallows its own exceptions.
        throw;
    }
    r.log.append(doBazyGlownej ? QStringLiteral("Ponowiło po Sleepie MDF")
                               : QStringLiteral("Ponowiło po Sleepie KONFIG"));
    return false;
}

// Returns true when every language that had to go in did. Exceptions derived from vcl::Exception
// end here as log and message text, and the result is then false. Without wszystkieJezyki only the
// first row, Polish, is imported.
bool AktualizujTlumaczenia(Ttlumaczenia_form *magazyn, bool wszystkieJezyki)
{
    Tust_aktu_frame &r = run();
    bool sukces = false;
    bool bladPrzelaczenia = false;
    QString kod;
    QString nazwa;
    int charset = 0;
    int aktywny = 0;
    const bool krokPo_3_1_003 = CzyKrokPo_3_1_003();
    const bool przelaczac = CzyKrokPo_3_1_004() && !CzyOd_4_1();

    try {
        wykonaj(wersjaNaBazie(r.staraWersja));
        // The release arguments are in reverse, from the new to the old, because this takes the
        // database back to its earlier state until the import has succeeded.
        wykonaj(releaseNaBazie(r.nowyRelease, r.staryRelease, r.staraWersja));
        r.log.append(QStringLiteral("Rozpoczęto aktualizacje tłumaczeń."));
        r.Postep(66);

        if (przelaczac)
            bladPrzelaczenia = PrzelaczBaze(false);

        // Refreshed after the switch, so that the parameters are read from the database the import
        // will write to. The values are then set to Null, so nothing from earlier use remains.
        for (TADOStoredProc *procedura : { magazyn->PZapJezyk.get(), magazyn->PZapTlumaczenie.get(),
                 magazyn->PZapElement.get(), magazyn->PZapPozycja.get() }) {
            procedura->Parameters()->Refresh();
            for (int i = 0; i < procedura->Parameters()->Count(); ++i)
                procedura->Parameters()->Items(i)->SetValue(Null());
        }

        sukces = true;
        int wiersz = 0;
        for (const Jezyk &j : jezyki) {
            ++wiersz;
            if (wiersz > 1 && !wszystkieJezyki)
                break;
            if (!sukces)
                break;
            // A language the release does not cover is skipped without touching sukces, but its
            // row still counts in wiersz.
            if (j.warunek && !j.warunek())
                continue;

            const bool starszyWiersz = wiersz <= 11;
            kod = QString::fromUtf8(j.kod);
            // Older steps know the language of row 10 by the code "es"; its file name is not
            // affected, as it comes from nazwa in that case.
            if (wiersz == 10 && !krokPo_3_1_003)
                kod = QStringLiteral("es");
            // Later rows leave these three to the file's header line, which the import writes back
            // into the same variables.
            if (starszyWiersz) {
                nazwa = QString::fromUtf8(j.nazwa);
                charset = j.charset;
                aktywny = j.aktywny;
            }
            // For row 1 this gives "polski.txt" in older steps and "pl.txt" in later ones; from
            // row 12 on the code is used in both.
            const QString plik
                = (starszyWiersz && !krokPo_3_1_003 ? nazwa : kod) + QStringLiteral(".txt");
            // When Polish is the only language, its progress range runs from 66 to 99 instead of
            // ending at 69.
            const double postepDo = wiersz == 1 && !wszystkieJezyki ? 99 : j.postepDo;

            sukces = PrzygotujPlikJezyka(magazyn, plik, QString::fromLatin1(j.zasob));
            if (sukces) {
                struct Usun
                {
                    Ttlumaczenia_form *magazyn;
                    const QString &plik;
                    // Deleting in the destructor removes the extracted file also when the import
                    // throws. plik is a reference and must be declared before this guard.
                    ~Usun() { UsunPlikJezeliIstnieje(magazyn, plik); }
                } usun { magazyn, plik };
                sukces = ImportujPlikJezyka(magazyn,
                    rtl::HostPath(QStringLiteral("aktualizacje\\") + plik), nazwa, charset, kod,
                    aktywny, j.postepOd, postepDo);
            } else {
                UsunPlikJezeliIstnieje(magazyn, plik);
            }
            // In older steps a failed import of one of the first eleven languages does not stop
            // the others or count as a failure.
            if (starszyWiersz && !krokPo_3_1_003)
                sukces = true;
        }

        if (sukces) {
            // Cleared so that an error in the closing statements is not logged under the last
            // language.
            kod.clear();
            nazwa.clear();
            r.Postep(100);
            r.log.append(QStringLiteral("Zakończono aktualizacje tłumaczeń.\n"));
            if (przelaczac)
                bladPrzelaczenia = PrzelaczBaze(true);
            wykonaj(wersjaNaBazie(r.nowaWersja));
            wykonaj(releaseNaBazie(r.staryRelease, r.nowyRelease, r.nowaWersja));
        }

        // Takes the default flag from every language except 'english'. This is done even when an
        // import failed.
        if (krokPo_3_1_003) {
            // From 4.1 on the language table is addressed in the current database, before that by
            // name in KolmarKONFIG.
            const bool od_4_1 = CzyOd_4_1();
            TADOQuery *q = magazyn->Zapytanie.get();
            q->Close();
            q->SQL()->Clear();
            q->SQL()->Add(od_4_1
                    ? QStringLiteral("select id_jezyka from jezyk where czy_domyslny=1 "
                                     "and jezyk not like 'english'")
                    : QStringLiteral("select id_jezyka from [KolmarKONFIG]..jezyk where "
                                     "czy_domyslny=1 and jezyk not like 'english'"));
            q->Open();
            for (q->First(); !q->Eof(); q->Next()) {
                wykonaj((od_4_1 ? QStringLiteral("update jezyk ")
                                : QStringLiteral("update [KolmarKONFIG]..jezyk "))
                    + QStringLiteral("set czy_domyslny=0 where id_jezyka=")
                    + QString::number(q->FieldByName(QStringLiteral("id_jezyka"))->AsInteger()));
            }
            q->Close();
        }
    } catch (const vcl::Exception &e) {
        // These two errors add only the hint about resuming, for the message as for the log,
        // instead of the error text and language.
        if (const int natywny = ostatniBladNatywny(); natywny == 924 || natywny == 4060) {
            r.log.append(wskazowkaWznowienia + QStringLiteral("\n"));
            r.komunikat += wskazowkaWznowienia + QStringLiteral("\n");
        } else {
            QString wpis = QStringLiteral("Błąd aktualizacji tłumaczeń!\n");
            if (!kod.isEmpty())
                wpis += QStringLiteral("Język: ") + kod + QStringLiteral("\n");
            wpis += QStringLiteral("Błąd:\n") + e.Message;
            r.log.append(wpis);
            r.komunikat
                += QStringLiteral("Błąd aktualizacji tłumaczeń!\nSzczegóły w logu aktualizacji.\n");
        }
        sukces = false;
    }

    // Covers the imports that returned false without an exception; kod then still names the
    // language that failed. After a failed switch this entry is left out.
    if (!sukces && !bladPrzelaczenia) {
        QString wpis = QStringLiteral("Błąd aktualizacji tłumaczeń!\n");
        if (!kod.isEmpty())
            wpis += QStringLiteral("Język: ") + kod + QStringLiteral("\n");
        r.log.append(wpis);
    }
    return sukces;
}
