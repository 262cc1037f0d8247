// Reports the component cannot generate, one for each kind of its errors, over the rows staged
// in dummy under the job's @kto: what a job of each then says to a person, whether the report
// process or the batch renderer generated it, and what debug.log keeps of the component's words.
#pragma once

#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ado/procedures.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace repengine::test {

struct EngineErrorCase
{
    const char *what;
    const char *file; // under dane/Raporty
    QByteArray definition;
    int rows; // staged under the job's @kto
    bool slow; // the clock runs while the query runs: it passes its time limit
    int queryRuns; // how often the report's query starts: a failed run is not run again
    QString said; // the job's failure in the report process
    QString saidByRenderer; // the same job through the batch renderer, whose answer is a number
    const char *logged; // the component's own words, in one line of debug.log
};

// How many times the component's words of a case stand in debug.log: each failure is logged once.
inline qsizetype loggedTimes(const QString &debugLog, const EngineErrorCase &c)
{
    return debugLog.count(QLatin1String(c.logged));
}

inline QByteArray engineErrorReport(const QByteArray &sql, const QByteArray &extra = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Blad silnika"><parameters><parameter name="@kto" type="string"/>
<parameter name="@brak" type="string"/></parameters>
<formulas><formula name="iloraz" type="number">1 / 0</formula></formulas>
<data table="dummy"><sql>)"
        + sql + R"(</sql></data>)" + extra + R"(
<section name="D" height="240"><field number="0" name="{dummy.str1}" left="0" top="0" width="9000" height="240"/></section></report>)";
}

inline std::vector<EngineErrorCase> engineErrorCases()
{
    const QString generowanie
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_blad_generowania"));
    const QString czas = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_czas_zapytania"));
    const QString zapytanie
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_blad_zapytania"));
    const QString brakPola
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_brak_pola_raportu"));
    return {
        { "a query past its time limit", "ERR_WOLNY.rpt",
            engineErrorReport("select str1 from dummy where kto = {?@kto} order by str1 desc"),
            20000, true, 1, czas, czas, "The report's query failed: Query timeout expired" },
        { "a formula dividing by zero", "ERR_FORMULA.rpt",
            engineErrorReport("select str1 from dummy where kto = {?@kto}",
                R"(<section name="RH" height="240"><formula name="iloraz" left="0" top="0" width="2000" height="240"/></section>)"),
            2, false, 1,
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_blad_formuly"),
                QStringLiteral("iloraz"), nullptr),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_blad_formuly_raportu")),
            "Error in formula {@iloraz}: division by zero" },
        { "a field naming a field its data lack", "ERR_POLE.rpt",
            engineErrorReport("select str1 from dummy where kto = {?@kto}",
                R"(<section name="RH" height="240"><field number="1" name="{dummy.nie_ma}" left="0" top="0" width="2000" height="240"/></section>)"),
            2, false, 1,
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_brak_pola"),
                QStringLiteral("dummy.nie_ma"), nullptr),
            brakPola, "Error in field {dummy.nie_ma}: no field {dummy.nie_ma} in the data" },
        { "a field naming a table its data lack", "ERR_TABELA.rpt",
            engineErrorReport("select str1 from dummy where kto = {?@kto}",
                R"(<section name="RH" height="240"><field number="1" name="{c.str1}" left="0" top="0" width="2000" height="240"/></section>)"),
            2, false, 1,
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_brak_tabeli"),
                QStringLiteral("c"), QStringLiteral("c.str1"), nullptr),
            brakPola, "no table c in the data for the field {c.str1}" },
        { "a formula reading a field its data lack", "ERR_POLE_FORMULY.rpt",
            engineErrorReport("select str1 from dummy where kto = {?@kto}",
                R"(<section name="RH" height="240"><formula name="pole" left="0" top="0" width="2000" height="240"/></section>)")
                .replace("<formulas>",
                    R"(<formulas><formula name="pole" type="string">{dummy.nie_ma} + "!"</formula>)"),
            2, false, 1,
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_brak_pola"),
                QStringLiteral("dummy.nie_ma"), nullptr),
            brakPola, "Error in formula {@pole}: no field {dummy.nie_ma} in the data" },
        { "a formula failing on a value that reads like the component's words", "ERR_WARTOSC.rpt",
            engineErrorReport(
                "select 'no field {pensja} in the data' as str1 from dummy where kto = {?@kto}",
                R"(<section name="RH" height="240"><formula name="iloczyn" left="0" top="0" width="2000" height="240"/></section>)")
                .replace("<formulas>",
                    R"(<formulas><formula name="iloczyn" type="number">{dummy.str1} * 2</formula>)"),
            2, false, 1,
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_blad_formuly"),
                QStringLiteral("iloczyn"), nullptr),
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_raport_blad_formuly_raportu")),
            R"("no field {pensja} in the data" is not a number)" },
        { "a query that fails", "ERR_ZAPYTANIE.rpt",
            engineErrorReport("select str1 from brak_tabeli where kto = {?@kto}"), 2, false, 0,
            zapytanie, zapytanie, "no such table: brak_tabeli" },
        { "a parameter without its value", "ERR_PARAMETR.rpt",
            engineErrorReport(
                "select str1 from dummy where kto = {?@kto} and str1 &lt;&gt; {?@brak}"),
            2, false, 0, generowanie, generowanie, "The parameter @brak has no value" },
        { "a data file from beyond the reports' folder", "ERR_DANE.rpt",
            R"(<?xml version="1.0" encoding="UTF-8"?><report title="Obce dane"><data table="dummy"><xml file="/etc/passwd" row="r"/></data>
<section name="D" height="240"><field number="0" name="{dummy.str1}" left="0" top="0" width="9000" height="240"/></section></report>)",
            2, false, 0,
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_plik_poza_folderem"),
                QStringLiteral("ERR_DANE.rpt"), QStringLiteral("/etc/passwd"), nullptr),
            generowanie, "names the file \"/etc/passwd\" outside its folder" },
        { "a definition that does not load", "ERR_DEFINICJA.rpt",
            R"(<?xml version="1.0" encoding="UTF-8"?><report title="Urwany"><section)", 2, false, 0,
            generowanie, generowanie, "Error:504" },
    };
}

// How often a definition given by countingRuns started its query.
inline int &queryRuns()
{
    static int runs = 0;
    return runs;
}

// The definition with a query that counts its runs (a one-off subquery runs once a run).
inline QByteArray countingRuns(QByteArray definition)
{
    ado::registerScalarFunction(QStringLiteral("przebieg"), 0, [](const std::vector<Variant> &) {
        ++queryRuns();
        return Variant(1);
    });
    return definition.replace(
        "where kto = {?@kto}", "where (select przebieg()) = 1 and kto = {?@kto}");
}

inline void stageEngineErrorRows(TADOConnection *db, const QString &kto, int rows)
{
    TADOQuery q(nullptr);
    q.SetConnection(db);
    q.SQL()->SetText(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < :ile) "
        "insert into dummy (kto, str1) select :kto, printf('wiersz %05d', i) from n"));
    q.Parameters()->ParamByName(QStringLiteral("ile"))->SetValue(Variant(rows));
    q.Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(kto));
    q.ExecSQL();
}

} // namespace repengine::test
