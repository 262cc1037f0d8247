/*
 * Stages one order realisation in the table dummy under a key of computer name and user id, then
 * has the report engine render the CMR report to a file. The report gets the same key as its @kto
 * parameter, which ties the run to the row just staged, so the delete and the insert must come
 * before the engine call. A step that cannot go on returns without a message, and the path in the
 * caller's string is the only result.
 */
#include "report/repengine/cmr_print.h"

#include "funkcje/database.h"
#include "funkcje/host_library.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/library.h"
#include "contract/crystal_param.h"

#include <cstdlib>
#include <memory>

namespace {

// The staging statements take the key as a parameter: it holds text of the main form's hint.
void WykonajZKluczem(TADOConnection *baza, const QString &sql, const QString &klucz)
{
    TADOCommand polecenie(nullptr);
    polecenie.SetConnection(baza);
    polecenie.SetCommandText(sql);
    polecenie.Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(klucz);
    polecenie.Execute();
}

QString UstawienieBezZnaku(const char *nazwa)
{
    // The sign is dropped, so a stored -1 and a stored 1 both reach the report as "1".
    return QString::number(
        std::abs(PobierzZmienna(QString::fromLatin1(nazwa), QStringLiteral("SP")).toInt()));
}

} // namespace

QString KluczStanowiska()
{
    // Computer PC7 and user id 12 give "PC7.12", so two users of one computer do not delete each
    // other's rows.
    return PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu());
}

void DrukujCMR(int idRealizacji, QString &plik, int format)
{
    try {
        const QString klucz = KluczStanowiska();
        TADOConnection *baza = PobierzBaze();
        // Rows left under this key by an earlier run would otherwise be staged together with the
        // new one.
        WykonajZKluczem(baza, QStringLiteral("DELETE FROM dummy WHERE kto = :kto"), klucz);
        WykonajZKluczem(baza,
            QStringLiteral("insert into dummy (int1,int2, kto) Values (")
                + QString::number(idRealizacji) + QStringLiteral(", ")
                + QString::number(PobierzIdJezyka()) + QStringLiteral(", :kto)"),
            klucz);

        const QString raport = rtl::HostPath(QStringLiteral("dane\\Raporty\\SP_RCMR.rpt"));
        // The row is staged by now; leaving here or at the checks below keeps it until the next
        // delete under the same key.
        if (!FileExists(raport))
            return;
        HMODULE silnik
            = PobierzUchwytDLL(funkcje::programFolder() + QStringLiteral("repengine.dll"));
        if (!silnik)
            return;
        auto uruchom = contract::Resolve(silnik, contract::repengine::run_crystal_ext);
        if (!uruchom)
            return;

        crystal_param zadanie;
        // The engine gets the backslash path under the program folder; the HostPath form above
        // serves only the existence check.
        zadanie.ReportName
            = funkcje::programFolder() + QStringLiteral("dane\\Raporty\\SP_RCMR.rpt");
        auto dodaj = [&zadanie](const char *nazwa, const QString &wartosc) {
            parm p;
            p.name = QString::fromLatin1(nazwa);
            p.value = wartosc;
            zadanie.ParamsByName.push_back(p);
        };
        dodaj("@kto", klucz);
        dodaj("@cmr_bez_tla", UstawienieBezZnaku("cmr_bez_tla"));
        dodaj("@cmr_wydruk_nr_rej", UstawienieBezZnaku("cmr_wydruk_nr_rej"));
        dodaj("@IgnorujFirObWydrukiCMR", UstawienieBezZnaku("IgnorujFirObWydrukiCMR"));
        dodaj(
            "@cmr_wydruk_nr_rej_ukryj_slowo", UstawienieBezZnaku("cmr_wydruk_nr_rej_ukryj_slowo"));
        dodaj("@cmr_wydruk_nr_rej_pole18", UstawienieBezZnaku("cmr_wydruk_nr_rej_pole18"));
        dodaj("@cmr_znak_wodny",
            VarToStr(
                PobierzZmienna(QStringLiteral("sciezka_znak_wodny_cmr"), QStringLiteral("SP"))));
        dodaj("@nazwa_pliku",
            PobierzTekstZasobu(
                QStringLiteral("Resstrings_IDS_SP_rdsz__drukuj_zlec_unit__GroupBox1"))
                + QLatin1Char('_') + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_CMR"))
                + QLatin1Char('_'));
        // The id goes over as text with a closing comma: 15 becomes "15,".
        zadanie.IdRealizacji = QString::number(idRealizacji) + QLatin1Char(',');

        QString wynik;
        int odpowiedz = 6;
        uruchom(&wynik, 0, Application, 0, zadanie, 0, true, &plik, &odpowiedz, false, nullptr, 1,
            3, format, false);
    } catch (...) {
        // The mail goes without its note; the caller sees only that no file came back.
    }
}
