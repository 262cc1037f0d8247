/*
 * Turns one failure of a report run into the forms it is needed in: a cause with its values, a
 * JSON result text, a numeric answer of the batch renderer and a sentence for the user. All of
 * them are looked up in the table kKody, where the first fitting row wins, so the order of its
 * rows is part of the logic. The JSON form brings back the code, number, values and text; the
 * numeric answer brings back only a code, so sentences made from it are more general.
 */
#include "report/repengine/failure_cause.h"

#include "funkcje/translation.h"
#include "platform/ado/errors.h"
#include "platform/crpe/crpe.h"
#include "report/repengine/batch_handoff.h"
#include "report/repengine/report_run.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>
#include <vector>

namespace {

// Several rows may share one code, as BrakPamieci does for two error numbers. A lookup by code
// sees only the first of them, so their other fields have to agree.
struct Kod
{
    KodPrzyczyny kod;
    int numer; // the component's error it stands for (0: none)
    bool poCzasie; // the error is the query's time limit running out
    TCrpeErrorCause::Kind rodzaj; // what a formula error is about (None: whatever it is about)
    const char *nazwa; // as the engine's result carries it
    intptr_t odpowiedz; // the batch renderer's answer
    const char *klucz; // the text, with the values below as %1, %2 (none: the cause's own words)
    // In the order of %1 and %2; a null entry ends the list.
    std::array<const char *, 2> wartosci;
    const char *bezNazw; // the text when a value is not known
};

// A field the data lack is named as a field, whether placed or read by a formula. The first row
// that fits an error gives its cause; an error no row fits is Blad.
// clang-format off
const Kod kKody[] = {
    { KodPrzyczyny::Blad, 0, false, TCrpeErrorCause::None, "blad", OdpowiedzBlad,
      "Resstrings_IDS_raport_blad_generowania", {}, "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::BrakTabeli, crpeFormulaError, false, TCrpeErrorCause::MissingTable,
      "brak_tabeli", OdpowiedzBrakPola, "Resstrings_IDS_raport_brak_tabeli", { "tabela", "pole" },
      "Resstrings_IDS_raport_brak_pola_raportu" },
    { KodPrzyczyny::BrakPola, crpeFormulaError, false, TCrpeErrorCause::MissingField, "brak_pola",
      OdpowiedzBrakPola, "Resstrings_IDS_raport_brak_pola", { "pole" },
      "Resstrings_IDS_raport_brak_pola_raportu" },
    { KodPrzyczyny::BladFormuly, crpeFormulaError, false, TCrpeErrorCause::None, "blad_formuly",
      OdpowiedzBladFormuly, "Resstrings_IDS_raport_blad_formuly", { "formula" },
      "Resstrings_IDS_raport_blad_formuly_raportu" },
    { KodPrzyczyny::CzasZapytania, crpeDatabaseError, true, TCrpeErrorCause::None,
      "czas_zapytania", OdpowiedzCzasZapytania, "Resstrings_IDS_raport_czas_zapytania", {},
      "Resstrings_IDS_raport_czas_zapytania" },
    { KodPrzyczyny::BladZapytania, crpeDatabaseError, false, TCrpeErrorCause::None,
      "blad_zapytania", OdpowiedzBladZapytania, "Resstrings_IDS_raport_blad_zapytania", {},
      "Resstrings_IDS_raport_blad_zapytania" },
    // Only the renderer's answer carries no name: the one who tells it knows the file.
    { KodPrzyczyny::NieZapisano, crpeCannotWriteFile, false, TCrpeErrorCause::None,
      "nie_zapisano", OdpowiedzNieZapisano, "Resstrings_IDS_raport_nie_zapisano_pliku", { "plik" },
      "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::BrakDanych, 0, false, TCrpeErrorCause::None, "brak_danych",
      OdpowiedzBrakDanych, "Resstrings_IDS_raport_bez_danych", {},
      "Resstrings_IDS_raport_bez_danych" },
    { KodPrzyczyny::BrakRaportu, 0, false, TCrpeErrorCause::None, "brak_raportu",
      OdpowiedzBrakRaportu, "Resstrings_IDS_raport_brak_pliku_raportu", { "raport" },
      "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::BrakPamieci, crpeNotEnoughMemory, false, TCrpeErrorCause::None,
      "brak_pamieci", OdpowiedzBlad, "Resstrings_IDS_raport_blad_generowania", {},
      "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::BrakPamieci, crpeOutOfResources, false, TCrpeErrorCause::None,
      "brak_pamieci", OdpowiedzBlad, "Resstrings_IDS_raport_blad_generowania", {},
      "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::BazaZablokowana, 0, false, TCrpeErrorCause::None, "baza_zablokowana",
      OdpowiedzBlad, "Resstrings_IDS_raport_baza_zablokowana", {},
      "Resstrings_IDS_raport_baza_zablokowana" },
    { KodPrzyczyny::KatalogTymczasowy, 0, false, TCrpeErrorCause::None, "katalog_tymczasowy",
      OdpowiedzBlad, "Resstrings_IDS_raport_katalog_tymczasowy", { "katalog", "powod" },
      "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::PlikPozaRaportem, crpeBadDefinition, false, TCrpeErrorCause::OutsideFolder,
      "plik_poza_raportem", OdpowiedzBlad, "Resstrings_IDS_raport_plik_poza_folderem",
      { "raport", "plik" }, "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::Wyjatek, 0, false, TCrpeErrorCause::None, "wyjatek", OdpowiedzBlad, nullptr,
      {}, "Resstrings_IDS_raport_blad_generowania" },
};
// clang-format on

const Kod &opis(KodPrzyczyny kod)
{
    for (const Kod &k : kKody)
        if (k.kod == kod)
            return k;
    // A code without a row is described as Blad, so Blad has to stay the first row.
    return kKody[0];
}

// The component's own words for its error, without the number its message begins with.
QString slowaBledu(const ECrpeError &blad)
{
    // With ErrNo 20, "Error:20 Text" gives "Text". The blank belongs to the prefix, so error 2
    // does not cut into "Error:20"; a message without the prefix is kept whole.
    const QString przedrostek = QStringLiteral("Error:%1 ").arg(blad.ErrNo);
    return blad.Message.startsWith(przedrostek) ? blad.Message.mid(przedrostek.size())
                                                : blad.Message;
}

} // namespace

PrzyczynaBledu PrzyczynaZBledu(
    int numer, const QString &tekst, const TCrpeErrorCause &przyczyna, bool czasZapytania)
{
    PrzyczynaBledu p;
    p.numer = numer;
    p.tekst = tekst;
    // Rows with number 0 are passed over, as no component error leads to them. A formula error
    // about a missing field fails the BrakTabeli row on its kind and stops at BrakPola.
    // BladFormuly accepts whatever kind is left, so it must stay below those two, or it would take
    // their errors.
    for (const Kod &k : kKody) {
        if (k.numer != 0 && k.numer == numer && k.poCzasie == czasZapytania
            && (k.rodzaj == TCrpeErrorCause::None || k.rodzaj == przyczyna.kind)) {
            p.kod = k.kod;
            break;
        }
    }
    // Names that are not known are left out, which makes OpisPrzyczyny choose the text without
    // names. The table is kept only for a missing table, the one case whose text uses it.
    if (numer == crpeFormulaError) {
        if (przyczyna.kind == TCrpeErrorCause::MissingTable)
            p.wartosci[QStringLiteral("tabela")] = przyczyna.table;
        if (!przyczyna.field.isEmpty())
            p.wartosci[QStringLiteral("pole")] = przyczyna.field;
        if (!przyczyna.formula.isEmpty())
            p.wartosci[QStringLiteral("formula")] = przyczyna.formula;
    }
    if (przyczyna.kind == TCrpeErrorCause::OutsideFolder) {
        p.wartosci[QStringLiteral("raport")] = przyczyna.report;
        p.wartosci[QStringLiteral("plik")] = przyczyna.file;
    }
    return p;
}

PrzyczynaBledu PrzyczynaZBledu(const ECrpeError &blad)
{
    // A timeout needs both the database error number and the timeout SQL state; other database
    // errors become BladZapytania. The words go in without their number, which is kept apart in
    // numer.
    return PrzyczynaZBledu(blad.ErrNo, slowaBledu(blad), blad.Cause,
        blad.ErrNo == crpeDatabaseError && blad.SQLState == ado::TimeoutState);
}

PrzyczynaBledu Przyczyna(KodPrzyczyny kod, const QString &tekst)
{
    PrzyczynaBledu p;
    p.kod = kod;
    p.tekst = tekst;
    return p;
}

QString ZapiszPrzyczyne(const PrzyczynaBledu &przyczyna)
{
    QJsonObject wartosci;
    for (const auto &[nazwa, wartosc] : przyczyna.wartosci)
        wartosci.insert(nazwa, wartosc);
    // The code is written by its name from the table, so renaming a row breaks the reading of
    // results written under the old name. The text begins with a brace, by which OdczytajPrzyczyne
    // recognises it.
    const QJsonObject o { { QStringLiteral("kod"), QLatin1String(opis(przyczyna.kod).nazwa) },
        { QStringLiteral("numer"), przyczyna.numer }, { QStringLiteral("wartosci"), wartosci },
        { QStringLiteral("tekst"), przyczyna.tekst } };
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<PrzyczynaBledu> OdczytajPrzyczyne(const QString &wynik)
{
    // Plain results of the engine do not begin with a brace and are turned away without parsing.
    if (!wynik.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const QJsonDocument d = QJsonDocument::fromJson(wynik.toUtf8());
    // Text that is not valid JSON gives an empty object, whose empty code name matches no row, so
    // the function ends with no cause instead of a wrong one.
    const QJsonObject o = d.object();
    const QString nazwa = o.value(QStringLiteral("kod")).toString();
    for (const Kod &k : kKody) {
        if (nazwa != QLatin1String(k.nazwa))
            continue;
        PrzyczynaBledu p;
        p.kod = k.kod;
        p.numer = o.value(QStringLiteral("numer")).toInt();
        p.tekst = o.value(QStringLiteral("tekst")).toString();
        const QJsonObject wartosci = o.value(QStringLiteral("wartosci")).toObject();
        // A value that is not a string becomes empty, which OpisPrzyczyny treats as not known.
        for (auto it = wartosci.begin(); it != wartosci.end(); ++it)
            p.wartosci[it.key()] = it.value().toString();
        return p;
    }
    return std::nullopt;
}

PrzyczynaBledu PrzyczynaWyniku(const QString &wynik)
{
    // The JSON form goes first because it carries values; the fixed results below give only a
    // code.
    if (std::optional<PrzyczynaBledu> p = OdczytajPrzyczyne(wynik))
        return *p;
    // The engine's own results of a run outside the report process.
    const std::pair<const QString &, KodPrzyczyny> wyniki[] = {
        { WynikBrakDanych, KodPrzyczyny::BrakDanych },
        { WynikBrakPamieci, KodPrzyczyny::BrakPamieci },
        { WynikBladEksportu, KodPrzyczyny::NieZapisano },
        { WynikCzasZapytania, KodPrzyczyny::CzasZapytania },
    };
    // WynikBladEksportu becomes NieZapisano without a file name, so unless the caller adds "plik"
    // the user reads the general failure text.
    for (const auto &[tekst, kod] : wyniki)
        if (wynik == tekst)
            return Przyczyna(kod, wynik);
    // An unknown result is taken for the words of an exception, and OpisPrzyczyny shows it as it
    // stands.
    return Przyczyna(KodPrzyczyny::Wyjatek, wynik);
}

QString OpisPrzyczyny(const PrzyczynaBledu &przyczyna)
{
    const Kod &k = opis(przyczyna.kod);
    // Only Wyjatek has no text of its own; its message is shown, or the general sentence when the
    // message is empty.
    if (!k.klucz)
        return przyczyna.tekst.isEmpty() ? PobierzTekstZasobu(QLatin1String(k.bezNazw))
                                         : przyczyna.tekst;
    std::vector<std::optional<QString>> argumenty;
    for (const char *nazwa : k.wartosci) {
        if (!nazwa)
            break;
        const auto it = przyczyna.wartosci.find(QLatin1String(nazwa));
        // One missing value is enough to give up the whole sentence: a BrakTabeli with its table
        // known but no field gets the text without names, not one with a gap.
        if (it == przyczyna.wartosci.end() || it->second.isEmpty())
            return PobierzTekstZasobu(QLatin1String(k.bezNazw));
        argumenty.push_back(it->second);
    }
    // Added also for a text that takes no values, so the list passed on is never empty.
    argumenty.push_back(std::nullopt);
    return funkcje::textWithParameters(QLatin1String(k.klucz), argumenty);
}

intptr_t OdpowiedzDlaPrzyczyny(KodPrzyczyny kod)
{
    // Causes without an answer of their own, such as BrakPamieci or Wyjatek, share OdpowiedzBlad,
    // so the other side cannot tell them apart.
    return opis(kod).odpowiedz;
}

PrzyczynaBledu PrzyczynaOdpowiedzi(intptr_t odpowiedz)
{
    PrzyczynaBledu p;
    // The first row with the answer wins: OdpowiedzBlad comes back as Blad, and OdpowiedzBrakPola
    // as BrakTabeli even when a field was missing. The user reads the same sentence for both,
    // since no names come with a number and the two rows share their text without names.
    for (const Kod &k : kKody) {
        if (k.odpowiedz == odpowiedz) {
            p.kod = k.kod;
            break;
        }
    }
    return p;
}

QString SlowaSkladnika(const PrzyczynaBledu &przyczyna)
{
    if (przyczyna.numer == 0)
        return przyczyna.tekst;
    // Puts back the prefix that slowaBledu took off. The text is filled in last, so a percent sign
    // in it is not taken for a place to fill.
    return QStringLiteral("Error:%1 %2").arg(przyczyna.numer).arg(przyczyna.tekst);
}
