#include "report/repengine/failure_cause.h"

#include "funkcje/translation.h"
#include "report/repengine/batch_handoff.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <vector>

namespace {

struct Kod
{
    KodPrzyczyny kod;
    const char *nazwa; // as the engine's result carries it
    intptr_t odpowiedz; // the batch renderer's answer
    const char *klucz; // the text, with the values below as %1, %2
    std::array<const char *, 2> wartosci;
    const char *bezNazw; // the text when a value is not known
};

// clang-format off
const Kod kKody[] = {
    { KodPrzyczyny::Blad, "blad", OdpowiedzBlad,
      "Resstrings_IDS_raport_blad_generowania", {}, "Resstrings_IDS_raport_blad_generowania" },
    { KodPrzyczyny::BrakTabeli, "brak_tabeli", OdpowiedzBrakPola,
      "Resstrings_IDS_raport_brak_tabeli", { "tabela", "pole" },
      "Resstrings_IDS_raport_brak_pola_raportu" },
    { KodPrzyczyny::BrakPola, "brak_pola", OdpowiedzBrakPola,
      "Resstrings_IDS_raport_brak_pola", { "pole" }, "Resstrings_IDS_raport_brak_pola_raportu" },
    { KodPrzyczyny::BladFormuly, "blad_formuly", OdpowiedzBladFormuly,
      "Resstrings_IDS_raport_blad_formuly", { "formula" },
      "Resstrings_IDS_raport_blad_formuly_raportu" },
    { KodPrzyczyny::BladZapytania, "blad_zapytania", OdpowiedzBladZapytania,
      "Resstrings_IDS_raport_blad_zapytania", {}, "Resstrings_IDS_raport_blad_zapytania" },
    { KodPrzyczyny::CzasZapytania, "czas_zapytania", OdpowiedzCzasZapytania,
      "Resstrings_IDS_raport_czas_zapytania", {}, "Resstrings_IDS_raport_czas_zapytania" },
};
// clang-format on

const Kod &opis(KodPrzyczyny kod)
{
    for (const Kod &k : kKody)
        if (k.kod == kod)
            return k;
    return kKody[0];
}

} // namespace

QString ZapiszPrzyczyne(const PrzyczynaBledu &przyczyna)
{
    QJsonObject wartosci;
    for (const auto &[nazwa, wartosc] : przyczyna.wartosci)
        wartosci.insert(nazwa, wartosc);
    const QJsonObject o { { QStringLiteral("kod"), QLatin1String(opis(przyczyna.kod).nazwa) },
        { QStringLiteral("numer"), przyczyna.numer }, { QStringLiteral("wartosci"), wartosci },
        { QStringLiteral("tekst"), przyczyna.tekst } };
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<PrzyczynaBledu> OdczytajPrzyczyne(const QString &wynik)
{
    if (!wynik.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const QJsonDocument d = QJsonDocument::fromJson(wynik.toUtf8());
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
        for (auto it = wartosci.begin(); it != wartosci.end(); ++it)
            p.wartosci[it.key()] = it.value().toString();
        return p;
    }
    return std::nullopt;
}

QString OpisPrzyczyny(const PrzyczynaBledu &przyczyna)
{
    const Kod &k = opis(przyczyna.kod);
    std::vector<std::optional<QString>> argumenty;
    for (const char *nazwa : k.wartosci) {
        if (!nazwa)
            break;
        const auto it = przyczyna.wartosci.find(QLatin1String(nazwa));
        if (it == przyczyna.wartosci.end() || it->second.isEmpty())
            return PobierzTekstZasobu(QLatin1String(k.bezNazw));
        argumenty.push_back(it->second);
    }
    argumenty.push_back(std::nullopt);
    return funkcje::textWithParameters(QLatin1String(k.klucz), argumenty);
}

intptr_t OdpowiedzDlaPrzyczyny(KodPrzyczyny kod)
{
    return opis(kod).odpowiedz;
}

QString OpisOdpowiedzi(intptr_t odpowiedz)
{
    for (const Kod &k : kKody)
        if (k.odpowiedz == odpowiedz)
            return PobierzTekstZasobu(QLatin1String(k.bezNazw));
    return QString();
}

QString SlowaSkladnika(const PrzyczynaBledu &przyczyna)
{
    return QStringLiteral("Error:%1 %2").arg(przyczyna.numer).arg(przyczyna.tekst);
}
