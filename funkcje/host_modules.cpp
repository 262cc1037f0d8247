/*
 * Reaches services that the host's own libraries export, and builds the tab limit check and two
 * company lookups beside them. The company-list calls go through a chain: Hubstate.dll hands out a
 * lookup function, that function finds the library the host already holds, and the wanted export
 * is taken from there. Where a link is missing, the call does nothing or returns null.
 * SprawdzLimitZakladek compares tabLimits with tabUsage.
 */
#include "funkcje/host_modules.h"

#include "funkcje/database.h"
#include "funkcje/edition.h"
#include "funkcje/host_library.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/text_utils.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"

#include <QFile>
#include <memory>

namespace {

const QString kHubstate = QStringLiteral("Hubstate.dll");

// The host's company library: used only while the host holds it.
HMODULE orgbase()
{
    return PobierzUchwytDLL(
        funkcje::programFolder() + QStringLiteral("dane\\rozliczenia_new\\Orgbase.dll"));
}

// A value of a /proc/meminfo line ("MemTotal:   1000 kB"), or -1. Scanned by hand: the tab limit
// check reads it before every report a report process runs.
qint64 meminfoValue(const QString &text, const QString &name)
{
    const auto odstep = [&](qsizetype j) {
        return j < text.size() && QStringView(u" \t\n\r\f\v").contains(text.at(j));
    };
    const auto cyfra
        = [&](qsizetype j) { return j < text.size() && text.at(j) >= u'0' && text.at(j) <= u'9'; };
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype koniec = text.indexOf(QLatin1Char('\n'), i);
        if (koniec < 0)
            koniec = text.size();
        if (QStringView(text).mid(i, koniec - i).startsWith(name) && i + name.size() < text.size()
            && text.at(i + name.size()) == u':') {
            const qsizetype poNazwie = i + name.size() + 1;
            qsizetype j = poNazwie;
            while (odstep(j))
                ++j;
            const qsizetype cyfry = j;
            while (cyfra(j))
                ++j;
            // White space after the colon and at least one digit are both needed; otherwise the
            // scan goes on with the next line. In "MemTotal:   1000 kB" the three blanks are
            // skipped, the digits give 1000 and the unit is ignored.
            if (j > cyfry && cyfry > poNazwie)
                return QStringView(text).mid(cyfry, j - cyfry).toLongLong();
        }
        i = koniec + 1;
    }
    return -1;
}

} // namespace

namespace funkcje {

// The margin comes off each object limit, so a larger rezerwa refuses sooner. With the 10000
// defaults, rezerwa 0 gives 8500 own and 31268 overall objects at 90 percent; rezerwa 100 gives
// 8400, 31168 and 88.
TabLimits tabLimits(int rezerwa)
{
    int gdi = 10000, user = 10000;
    {
        HostLibrary hubstate(kHubstate);
        auto gdiLimit = hubstate.get(contract::hubstate::getGdiLimitInfo);
        auto userLimit = hubstate.get(contract::hubstate::getUserObjectsLimitInfo);
        // Both limits are replaced or neither: with one export absent, both defaults stay.
        if (gdiLimit && userLimit) {
            gdi = gdiLimit();
            user = userLimit();
        }
    }
    const int margin = 1500 + rezerwa;
    return { gdi - margin, user - margin, 32768 - margin, 32768 - margin, rezerwa <= 0 ? 90 : 88 };
}

// Swap counts as extra memory. MemTotal 1000, MemAvailable 400, SwapTotal 1000 and SwapFree 800
// make 2000 in total with 1200 available, so 40. The division drops the fraction.
int memoryLoadPercent(const QString &meminfoText)
{
    const qint64 memTotal = meminfoValue(meminfoText, QStringLiteral("MemTotal"));
    const qint64 memAvailable = meminfoValue(meminfoText, QStringLiteral("MemAvailable"));
    const qint64 swapTotal
        = std::max<qint64>(meminfoValue(meminfoText, QStringLiteral("SwapTotal")), 0);
    const qint64 swapFree
        = std::max<qint64>(meminfoValue(meminfoText, QStringLiteral("SwapFree")), 0);
    // Without usable memory figures the load counts as 0, which cannot trip the limit; a missing
    // swap line has already become 0 above.
    if (memTotal <= 0 || memAvailable < 0)
        return 0;
    const qint64 total = memTotal + swapTotal;
    const qint64 available = memAvailable + swapFree;
    return int((total - available) * 100 / total);
}

TabUsage tabUsage()
{
    TabUsage usage;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly))
        usage.commitPercent = memoryLoadPercent(QString::fromLatin1(meminfo.readAll()));
    return usage;
}

} // namespace funkcje

HMODULE PobierzUchwytDLL(const QString &sciezka)
{
    funkcje::HostLibrary hubstate(kHubstate);
    auto getFunk = hubstate.get(contract::hubstate::Get_Funk_GetDLL);
    if (!getFunk)
        return nullptr;
    // getFunk only returns the address of the host's lookup function; the lookup itself is the
    // call below, and either pointer may be null.
    host::GetDLLFn getDll = getFunk();
    return getDll ? static_cast<HMODULE>(getDll(sciezka)) : nullptr;
}

void ZnajdzPodrzedneFormularze(TForm *forma, std::vector<TForm *> &okna)
{
    funkcje::HostLibrary hubstate(kHubstate);
    auto getFunk = hubstate.get(contract::hubstate::Get_Funk_ZnajdzPodrzedneFormularzeDlaListy);
    if (!getFunk)
        return;
    // The host's code works directly on the caller's vector, so both sides must agree on its
    // layout. Without the export okna stays as it was.
    if (host::ZnajdzPodrzedneFormularzeDlaListyFn znajdz = getFunk())
        znajdz(forma, &okna);
}

void DodajSysFirme(TSysFirma *firma)
{
    if (auto add = funkcje::exportOf(orgbase(), contract::orgbase::AddSysFirma))
        add(firma);
}

void UsunSysFirme(TSysFirma *firma)
{
    if (auto erase = funkcje::exportOf(orgbase(), contract::orgbase::EraseSysFirma))
        erase(firma);
}

void OdswiezListeFirm(int kod)
{
    if (auto odswiez = funkcje::exportOf(orgbase(), contract::orgbase::OdswiezFirmy))
        odswiez(kod);
}

void OdswiezSpisFirm(const QString &tekst)
{
    // The pointer refers to the buffer of tekst and holds only while that string lives unchanged.
    if (auto odswiez = funkcje::exportOf(orgbase(), contract::orgbase::OdswiezFirmySlownik))
        odswiez(reinterpret_cast<const char16_t *>(tekst.utf16()));
}

bool SprawdzLimitZakladek(int rezerwa, bool komunikat)
{
    const funkcje::TabLimits limits = funkcje::tabLimits(rezerwa);
    const funkcje::TabUsage usage = funkcje::tabUsage();
    // A value equal to its limit still passes. The object counts from tabUsage are 0, so memory
    // normally decides, yet a large rezerwa can refuse by itself: 9000 makes the margin 10500 and,
    // with the defaults, an own limit of -500.
    if (usage.gdiOwn <= limits.gdiOwn && usage.userOwn <= limits.userOwn
        && usage.gdiAll <= limits.gdiAll && usage.userAll <= limits.userAll
        && usage.commitPercent <= limits.commitPercent)
        return true;
    if (komunikat)
        PokazKomunikat(
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_limit_zakladek")), 0x10, nullptr);
    return false;
}

QString TylkoLiteryICyfry(const QString &tekst, QChar dodatkowy)
{
    return funkcje::keepLettersAndDigits(tekst, dodatkowy, CzyAplikacjaQEV());
}

QString SkrotFirmyDoNazwyPliku(int idF)
{
    QString nazwa;
    try {
        TADOConnection *baza = PobierzBaze();
        auto zapytanie = std::make_unique<TADOQuery>(nullptr);
        zapytanie->SetConnection(baza);
        zapytanie->SetParamCheck(false);
        zapytanie->SQL()->SetText(
            QStringLiteral("Select nazwa, skrot from firma where id_f = ") + QString::number(idF));
        zapytanie->Open();
        nazwa = TylkoLiteryICyfry(zapytanie->FieldByName(QStringLiteral("skrot"))->AsString());
        // The test runs on the filtered text, so a short name made up only of dropped characters
        // also falls back to the full name. That one is cut to 30 before filtering and may come
        // out shorter.
        if (nazwa.isEmpty()) {
            nazwa = TylkoLiteryICyfry(
                zapytanie->FieldByName(QStringLiteral("nazwa"))->AsString().left(30));
        }
        zapytanie->Close();
    } catch (...) {
        // A name for a file: without the company the caller does with an empty one.
    }
    return nazwa;
}

bool PobierzOkresKontroli(TDateTime &od, TDateTime &do_, TADOConnection *polaczenie)
{
    const int idF = PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt();
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(polaczenie);
    zapytanie->SetParamCheck(false);
    zapytanie->SQL()->SetText(QStringLiteral("select data_od, data_do from kontrola where id_f = ")
        + QString::number(idF));
    bool wynik = false;
    // The dates are written only once a row has been found, so a failed open leaves the caller's
    // values alone too.
    if (OtworzDataSet(zapytanie.get(), false) == 1 && !zapytanie->IsEmpty()) {
        od = zapytanie->FieldByName(QStringLiteral("data_od"))->AsDateTime();
        do_ = zapytanie->FieldByName(QStringLiteral("data_do"))->AsDateTime();
        wynik = true;
    }
    zapytanie->Close();
    return wynik;
}
