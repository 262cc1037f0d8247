/*
 * Works out the running edition from the host's version library and derives from it the registry
 * branch, the help address and the edition checks. Registry reads try one vendor branch first and
 * an older-style alternative second through the same helper. The help address joins product,
 * language code and installed version, each with a fallback, so it can be built even when nothing
 * could be read. Help inside the program goes through a function the host library hands out.
 */
#include "funkcje/edition.h"

#include "funkcje/host_library.h"
#include "funkcje/host_modules.h"
#include "platform/win/registry.h"

#include <memory>

namespace {

const QString kVerinfo = QStringLiteral("verinfo.dll");
const QString kDefaultVersion = QStringLiteral("4.3.1");

struct HelpLanguage
{
    int id;
    const char *code;
};

// Estonian keeps "es": the help server's folders are named so.
constexpr HelpLanguage kHelpLanguages[] = {
    { 1029, "cs" },
    { 1031, "de" },
    { 1033, "en" },
    { 1038, "hu" },
    { 1045, "pl" },
    { 1048, "ro" },
    { 1049, "ru" },
    { 1051, "sk" },
    { 1060, "sl" },
    { 1061, "es" },
    { 1062, "lv" },
    { 1063, "lt" },
};

// Being open is not enough: a named value must exist too. When it does not, the result is false
// although the key was opened.
bool openKey(TRegistry *rejestr, const QString &klucz, const QString &wartosc, int tryb)
{
    bool opened = false;
    if (tryb == 0)
        opened = rejestr->OpenKeyReadOnly(klucz);
    else
        opened = rejestr->OpenKey(klucz, tryb == 2);
    return opened && (wartosc.isEmpty() || rejestr->ValueExists(wartosc));
}

} // namespace

namespace funkcje {

QString helpServerAddress()
{
    return QStringLiteral("https://pomoc.kelvo.pl");
}

} // namespace funkcje

int PobierzRodzajAplikacji()
{
    const QString sciezka = funkcje::programFolder() + kVerinfo;
    // With a handle already held, the answer comes through it and the library is not loaded again.
    if (HMODULE held = PobierzUchwytDLL(sciezka)) {
        auto getAppVersion = funkcje::exportOf(held, contract::verinfo::getAppVersion);
        return getAppVersion ? getAppVersion() : -1;
    }
    // The function pointer is usable only while this object lives; the number is fetched before
    // the destructor frees the library.
    funkcje::HostLibrary verinfo(kVerinfo);
    if (!verinfo.loaded())
        return -1;
    auto getAppVersion = verinfo.get(contract::verinfo::getAppVersion);
    return getAppVersion ? getAppVersion() : -1;
}

QString KluczRejestruAplikacji()
{
    // The leading backslash is needed because the result is appended directly to the vendor path.
    // Editions 1 and 2 and the failure value -1 share the default branch.
    switch (PobierzRodzajAplikacji()) {
    case 3:
        return QStringLiteral("\\DCZUVO");
    case 4:
        return QStringLiteral("\\KolmarDemo");
    case 5:
        return QStringLiteral("\\KMBeta");
    default:
        return QStringLiteral("\\Kolmar");
    }
}

bool CzyAplikacjaDemo()
{
    return PobierzRodzajAplikacji() == 4;
}

bool CzyAplikacjaZUVO()
{
    return PobierzRodzajAplikacji() == 3;
}

bool CzyAplikacjaQEV()
{
    return PobierzRodzajAplikacji() == 2;
}

bool OtworzKluczRejestru(
    TRegistry *rejestr, const QString &podklucz, const QString &wartosc, int tryb)
{
    const QString kelvo = QStringLiteral("\\SOFTWARE\\Kelvo") + podklucz;
    bool wynik = false;
    // Mode 2 goes ahead without an existing key, since opening is what creates it.
    if (rejestr->KeyExists(kelvo) || tryb == 2)
        wynik = openKey(rejestr, kelvo, wartosc, tryb);
    // Reached also when the first key opened but lacks wartosc, as a freshly created key does.
    if (!wynik) {
        const QString vdx = QStringLiteral("\\SOFTWARE\\VDX") + podklucz;
        if (rejestr->KeyExists(vdx))
            wynik = openKey(rejestr, vdx, wartosc, tryb == 0 ? 0 : 1);
    }
    return wynik;
}

void OdczytajDaneInstalacji(int &patch, QString &wersja, QString &typ, QString &jezyk)
{
    // Only patch is reset; the three texts keep the caller's values unless the registry supplies
    // others.
    patch = 0;
    try {
        auto rejestr = std::make_unique<TRegistry>(KEY_QUERY_VALUE);
        rejestr->SetRootKey(HKEY_LOCAL_MACHINE);
        // "Patch" is the value that must exist: without it in either branch, the version, type and
        // language are not read.
        if (OtworzKluczRejestru(
                rejestr.get(), KluczRejestruAplikacji(), QStringLiteral("Patch"), 0)) {
            patch = rejestr->ReadInteger(QStringLiteral("Patch"));
            if (rejestr->ValueExists(QStringLiteral("InstallVer")))
                wersja = rejestr->ReadString(QStringLiteral("InstallVer"));
            if (rejestr->ValueExists(QStringLiteral("typ")))
                typ = rejestr->ReadString(QStringLiteral("typ"));
            if (rejestr->ValueExists(QStringLiteral("Language")))
                jezyk = rejestr->ReadString(QStringLiteral("Language"));
        }
    } catch (...) {
        // Installation data are optional: whatever could not be read stays as it was.
    }
}

QString KodJezykaPomocy(int idJezyka)
{
    for (const HelpLanguage &l : kHelpLanguages) {
        if (l.id == idJezyka)
            return QLatin1String(l.code);
    }
    // An id outside the table falls back to English, while 1045, for example, gives "pl".
    return QStringLiteral("en");
}

QString AdresPomocy(int idJezyka, const QString &strona, QString *folder)
{
    int patch = 0;
    QString wersja, typ, jezyk;
    OdczytajDaneInstalacji(patch, wersja, typ, jezyk);

    QString produkt;
    switch (PobierzRodzajAplikacji()) {
    case 3:
        produkt = QStringLiteral("DiscoraZUVO");
        break;
    case 1:
        produkt = QStringLiteral("Discora");
        break;
    case 2:
        produkt = QStringLiteral("DiscoraQEV");
        break;
    default:
        produkt = QStringLiteral("Kolmar");
    }
    // Stays Polish when no language id is given, that is for 0 or less.
    QString kod = QStringLiteral("pl");
    if (idJezyka > 0)
        kod = KodJezykaPomocy(idJezyka);
    // The main product's help exists in Polish only; other languages read Discora's.
    if (produkt == QLatin1String("Kolmar") && kod != QLatin1String("pl"))
        produkt = QStringLiteral("Discora");
    // Must follow the redirection above, because redirected requests need this narrowing too.
    // Edition 4 with id 1031 starts with "de", is sent to the product folder of edition 1 and ends
    // with "en". Edition 2 takes neither branch and keeps the code from the table.
    if (produkt == QLatin1String("Discora")) {
        if (kod != QLatin1String("cs") && kod != QLatin1String("en"))
            kod = QStringLiteral("en");
    } else if (produkt == QLatin1String("DiscoraZUVO")) {
        kod = QStringLiteral("pl");
        // Written for this edition only; for the others the caller's text is left alone.
        if (folder)
            *folder = QStringLiteral("Help");
    }
    // An empty version would leave an empty path segment in the address.
    if (wersja.isEmpty())
        wersja = kDefaultVersion;
    return funkcje::helpServerAddress() + QStringLiteral("/documents/help/") + produkt
        + QLatin1Char('/') + kod + QLatin1Char('/') + wersja + QLatin1Char('/') + strona;
}

bool OtworzPomoc(int kontekst)
{
    funkcje::HostLibrary hubstate(QStringLiteral("Hubstate.dll"));
    if (!hubstate.loaded())
        return false;
    // Two steps: the export returns a pointer to the host's help function, which may be null, and
    // that one is called. The result tells only that the library loaded.
    if (auto getFunk = hubstate.get(contract::hubstate::Get_Funk_OtworzPomocMain)) {
        if (host::OtworzPomocMainFn otworz = getFunk())
            otworz(kontekst);
    }
    return true;
}

bool OtworzPomocGlowna(TWinControl *)
{
    OtworzPomoc(-1);
    return true;
}
