/*
 * Fetches settings, identity, language and rights from the host's libraries and fits the answers
 * to what callers expect. The usual pattern is to open a HostLibrary, ask it for one export
 * through the contract and use a fallback when the export is absent. PobierzZmienna asks installed
 * hostless services first, and UstawCzcionkeListy reads through it; CzytajUstawienie leaves type
 * conversion to DopasujTypWariantu. Rights come from the caller's active dataset if there is one,
 * else from the library table or the host's own query, depending on the edition.
 */
#include "funkcje/host_settings.h"

#include "funkcje/database.h"
#include "funkcje/edition.h"
#include "funkcje/host_library.h"
#include "funkcje/host_modules.h"
#include "funkcje/hostless_services.h"
#include "funkcje/messages.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"

#include <QSysInfo>
#include <memory>

namespace {

const QString kDatalib = QStringLiteral("datalib.dll");
const QString kHubstate = QStringLiteral("Hubstate.dll");
const QString kCfgmod = QStringLiteral("Cfgmod.dll");
const QString kStandardUser = QStringLiteral("(StandardUser)");
const QString kSkanbuf = QStringLiteral("DC_SKANBUF");

struct UserNames
{
    QString login;
    QString nameAndLogin;
};

// The current user's row of VListaU, on the host connection.
UserNames currentUser()
{
    TADOConnection *baza = nullptr;
    {
        // This block ends the hold on datalib.dll before the query runs; the connection itself
        // stays the host's.
        funkcje::HostLibrary datalib(kDatalib);
        if (auto m_baza = datalib.get(contract::datalib::Baza))
            baza = m_baza();
    }
    if (!baza)
        return {};
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(baza);
    zapytanie->SQL()->SetText(QStringLiteral("select * from VListaU where uid=:id_u"));
    TParameter *idU = zapytanie->Parameters()->ParamByName(QStringLiteral("id_u"));
    idU->SetDataType(ftInteger);
    idU->SetDirection(pdInput);
    idU->SetValue(PobierzIdu());
    UserNames names;
    if (OtworzDataSet(zapytanie.get(), false) == 1 && !zapytanie->IsEmpty()) {
        names.login = zapytanie->FieldByName(QStringLiteral("uzytkownik"))->AsString();
        names.nameAndLogin
            = zapytanie->FieldByName(QStringLiteral("nazwisko_imie_login"))->AsString();
    }
    return names;
}

// The prefix may stand anywhere in the code, and its case counts: "DC_SKANBUF" and "X_DL_1" pass,
// "dl_1" does not.
bool containsRightsPrefix(const QString &kod)
{
    for (const char *prefix : { "ALL_", "ROZ_", "DC_", "DL_", "OM_" }) {
        if (kod.contains(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// Editions 2 and 3 have no rights rows: a library of the known module families is allowed.
int rightsFromLibraryTable(TADOConnection *polaczenie, const QString &nazwaDll)
{
    int wynik = -1;
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(polaczenie);
    zapytanie->SetParamCheck(false);
    zapytanie->DisableControls();
    zapytanie->SQL()->SetText(QStringLiteral("select nazwa, kod from dll"));
    OtworzDataSet(zapytanie.get(), false);
    if (zapytanie->Active()) {
        const QString wanted = nazwaDll.toUpper();
        const int count = zapytanie->RecordCount();
        zapytanie->First();
        for (int i = 0; i < count && !zapytanie->Eof(); ++i) {
            const QString nazwa = zapytanie->FieldByName(QStringLiteral("nazwa"))->AsString();
            const QString kod = zapytanie->FieldByName(QStringLiteral("kod"))->AsString();
            // Names compare without regard to case. The first matching row settles the answer as 1
            // or -1, so read only (0) does not occur on this route.
            if (nazwa.toUpper() == wanted || (nazwaDll == kSkanbuf && kod.toUpper() == kSkanbuf)) {
                wynik = containsRightsPrefix(kod) ? 1 : -1;
                break;
            }
            zapytanie->Next();
        }
    }
    zapytanie->Close();
    zapytanie->EnableControls();
    zapytanie->SetConnection(nullptr);
    return wynik;
}

// The host's rights query: its fourth line is a filter slot that must be emptied again.
int rightsFromHostQuery(TADOQuery *uprawnienia, int idU, const QString &nazwaDll)
{
    int wynik = -1;
    // The query object is the host's, so it is closed before its text changes and left closed,
    // with the filter line blank, at the end.
    uprawnienia->Close();
    const QString filter = nazwaDll == kSkanbuf
        ? QStringLiteral("and kod='") + nazwaDll + QLatin1Char('\'')
        : QStringLiteral("and nazwa_dll='") + nazwaDll + QLatin1Char('\'');
    uprawnienia->SQL()->SetStrings(3, filter);
    uprawnienia->Parameters()->ParamByName(QStringLiteral("id_u"))->SetValue(idU);
    try {
        OtworzDataSet(uprawnienia, false);
        if (uprawnienia->Active() && uprawnienia->RecordCount() != 0)
            wynik = uprawnienia->FieldByName(QStringLiteral("fl"))->AsInteger();
    } catch (...) {
        // The same clean-up as below has to run before the exception goes on, or the host's query
        // would keep this library's filter.
        uprawnienia->Close();
        uprawnienia->SQL()->SetStrings(3, QString());
        throw;
    }
    uprawnienia->Close();
    uprawnienia->SQL()->SetStrings(3, QString());
    return wynik;
}

bool isStringType(TVarType type)
{
    return type == varOleStr || type == varString || type == varUString;
}

// Only vcl::Exception means that the value does not convert; other exceptions reach the caller.
bool tryChangeType(Variant &wartosc, int typ)
{
    try {
        wartosc.ChangeType(TVarType(typ));
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

} // namespace

Variant PobierzZmienna(const QString &nazwa, const QString &modul)
{
    // Installed services answer before a library is opened, so a program without a host does not
    // load Cfgmod.dll here.
    if (auto *program = funkcje::hostlessServices())
        return program->setting(nazwa, modul);
    Variant wynik;
    funkcje::HostLibrary cfgmod(kCfgmod);
    if (auto getZm = cfgmod.get(contract::cfgmod::GetZm))
        getZm(&wynik, nazwa, modul);
    return wynik;
}

QString PobierzKrotkiFormatDaty()
{
    return FormatSettings.ShortDateFormat;
}

int PobierzIdu()
{
    funkcje::HostLibrary hubstate(kHubstate);
    auto getIdu = hubstate.get(contract::hubstate::GetIdu);
    return getIdu ? getIdu() : 0;
}

QString PobierzLoginUzytkownika()
{
    return currentUser().login;
}

QString PobierzNazwiskoImieLogin()
{
    // One look at the user's row gives both the login and the name.
    const UserNames names = currentUser();
    return names.login == kStandardUser ? QString() : names.nameAndLogin;
}

int PobierzIdJezyka()
{
    try {
        funkcje::HostLibrary hubstate(kHubstate);
        if (auto getLanguageId = hubstate.get(contract::hubstate::GetLanguageId))
            return getLanguageId();
    } catch (...) {
        // The host's answer is optional: without it the language is the default one.
    }
    return 2;
}

QString PobierzKluczJezyka()
{
    QString wynik;
    funkcje::HostLibrary hubstate(kHubstate);
    if (auto getKeyLanguage = hubstate.get(contract::hubstate::GetKeyLanguage))
        getKeyLanguage(&wynik);
    return wynik;
}

int PobierzFlageUprawnien(const QString &nazwaDll, TDataSet *uprawnienia)
{
    const bool zuvo = CzyAplikacjaZUVO();
    if (uprawnienia && uprawnienia->Active()) {
        int wynik = -1;
        // The filter is off while its text changes. It stays on after the return, so the caller's
        // dataset then shows only this library's rows.
        uprawnienia->SetFiltered(false);
        uprawnienia->SetFilter(QStringLiteral("nazwa_dll ='") + nazwaDll + QLatin1Char('\''));
        uprawnienia->SetFiltered(true);
        if (uprawnienia->RecordCount() != 0) {
            uprawnienia->First();
            wynik = uprawnienia->FieldByName(QStringLiteral("fl"))->AsInteger();
        }
        return wynik;
    }

    funkcje::HostLibrary hubstate(kHubstate);
    if (!hubstate.loaded())
        return -1;
    auto getDane = hubstate.get(contract::hubstate::GetDane);
    auto getIdu = hubstate.get(contract::hubstate::GetIdu);
    const int idU = getIdu ? getIdu() : 0;
    host::TDaneHosta *dane = getDane ? getDane() : nullptr;
    if (!dane || !dane->Uprawnienia)
        return -1;
    // These editions borrow only the connection of the host's query; the user's id plays no part
    // in their answer.
    if (CzyAplikacjaQEV() || zuvo)
        return rightsFromLibraryTable(dane->Uprawnienia->Connection(), nazwaDll);
    return rightsFromHostQuery(dane->Uprawnienia, idU, nazwaDll);
}

void UstawCzcionkeListy(TFont *czcionka)
{
    const QString all = QStringLiteral("ALL");
    const bool pogrubienie
        = PobierzZmienna(QStringLiteral("lista_czcionka_pogrubienie"), all).toBool();
    const bool italic = PobierzZmienna(QStringLiteral("lista_czcionka_italic"), all).toBool();
    czcionka->SetName(PobierzZmienna(QStringLiteral("lista_czcionka_nazwa"), all).toString());
    czcionka->SetSize(PobierzZmienna(QStringLiteral("lista_czcionka_rozmiar"), all).toInt());
    czcionka->SetColor(PobierzZmienna(QStringLiteral("lista_kolor_czcionka"), all).toInt());
    // The set starts empty and is assigned whole, so a style other than bold or italic that the
    // font had before is dropped.
    TFontStyles styl;
    if (pogrubienie)
        styl << fsBold;
    if (italic)
        styl << fsItalic;
    czcionka->SetStyle(styl);
    czcionka->SetCharset(
        uint8_t(PobierzZmienna(QStringLiteral("lista_czcionka_charset"), all).toInt()));
}

// Numbers held as text get a second try. With ',' as the locale's separator, "12.5" is not
// converted as it stands: its last non-digit is replaced, and "12,5" gives 12.5. Text of digits
// alone has nothing to replace, so it fails if the first conversion did.
bool DopasujTypWariantu(Variant &wartosc, int typ)
{
    if (wartosc.VarType() == typ)
        return true;
    const QString tekst = VarToStr(wartosc);
    const QChar separator = FormatSettings.DecimalSeparator;
    bool skip = false;
    if (typ == varDouble) {
        skip = (tekst.contains(QLatin1Char('.')) && separator != QLatin1Char('.'))
            || (tekst.contains(QLatin1Char(',')) && separator != QLatin1Char(','));
    }
    if (!skip && tryChangeType(wartosc, typ))
        return true;
    if (typ != varDouble || !isStringType(wartosc.VarType()))
        return false;
    QString poprawiony = tekst;
    int i = poprawiony.size() - 1;
    // Stops at the last character that is not a digit, which is taken for the decimal mark: index
    // 2 in "12.5".
    while (i >= 0 && poprawiony[i] >= QLatin1Char('0') && poprawiony[i] <= QLatin1Char('9'))
        --i;
    if (i < 0)
        return false;
    poprawiony[i] = separator;
    // The repaired text is converted in a variant of its own, so a failure here does not overwrite
    // wartosc.
    Variant liczba(poprawiony);
    if (!tryChangeType(liczba, varDouble))
        return false;
    wartosc = liczba;
    return true;
}

Variant CzytajUstawienie(
    const QString &nazwa, const QString &modul, int idU, const Variant &domyslna)
{
    Variant wartosc;
    {
        funkcje::HostLibrary datalib(kDatalib);
        if (idU < 1) {
            if (auto pobierz = datalib.get(contract::datalib::PobierzUstaw))
                pobierz(&wartosc, nazwa, modul, 0);
        } else if (auto pobierz = datalib.get(contract::datalib::PobierzUstawIdU)) {
            pobierz(&wartosc, nazwa, modul, idU, 0);
        }
    }
    // A stored value that does not convert becomes Null and so takes the default below: with an
    // integer default of 5, "7" gives 7 and "abc" gives 5. Unassigned skips both steps and is
    // returned as it is.
    if (!wartosc.IsEmpty() && !wartosc.IsNull() && !DopasujTypWariantu(wartosc, domyslna.VarType()))
        wartosc = Null();
    if (wartosc.IsNull())
        wartosc = domyslna;
    return wartosc;
}

UstawieniaMain *PobierzWskUstawieniaMain()
{
    // Uses the handle the host already holds instead of a HostLibrary, because the returned map
    // has to outlast this call.
    HMODULE hubstate = PobierzUchwytDLL(funkcje::programFolder() + kHubstate);
    auto getWsk = funkcje::exportOf(hubstate, contract::hubstate::GetWskUstawieniaMain);
    return getWsk ? getWsk() : nullptr;
}

Variant PobierzUstawienieMain(UstawieniaMain *mapa, const QString &nazwa)
{
    // mapa is dereferenced without a check, so test the result of PobierzWskUstawieniaMain for
    // null first. The caller gets a copy of the value.
    return (*mapa)[nazwa];
}

QString PobierzNazweKomputera()
{
    // The NetBIOS form Windows reports: the first label of the host name, upper case, 15 long.
    QString nazwa = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper().left(15);
    // The cut to 15 covers only the computer's part. The name "BIURO" with the hint "raport_42"
    // gives "rc_BIURO.42"; a hint without '_' is taken whole, since indexOf returns -1 and mid
    // then starts at 0.
    if (CzyProgramRaportowy() && Application && Application->MainForm()) {
        const QString hint = Application->MainForm()->Hint();
        nazwa = QStringLiteral("rc_") + nazwa + QLatin1Char('.')
            + hint.mid(hint.indexOf(QLatin1Char('_')) + 1);
    }
    return nazwa;
}
