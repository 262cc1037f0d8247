// The host's libraries, loaded by their DLL names from the test's host folder and called as the
// system calls them, with the host session started as the host program starts it.
#include "contract/exports.h"
#include "host/core/session.h"
#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/win/library.h"
#include "tests/support/host_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The host libraries as a module reaches them: load by name, look up, call, free.
class HostLibrary
{
public:
    // A failed load leaves a null handle instead of throwing, so tests check module() before they
    // use the exports.
    explicit HostLibrary(const char *name)
        : m_module(LoadLibrary(QString::fromLatin1(name)))
    { }
    // Gives back the one load taken by the constructor. A null handle means there was nothing to
    // give back.
    ~HostLibrary()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    HMODULE module() const { return m_module; }

    // The contract entry carries the function's type, so the result can be called directly with
    // its arguments checked by the compiler. Use the pointer only while the library is loaded.
    template <class T> T *Export(const contract::Export<T> &entry) const
    {
        return contract::Resolve(m_module, entry);
    }

private:
    HMODULE m_module;
};

// Adds nothing to the fixture: these tests run as its default user, whom the session reports as id
// 1 with Polish texts.
class LibrariesTest : public km::test::HostFixture
{
};

// How many times this process has the host's main database file open: once a connection.
int OpenMainDatabase(const QString &hostFolder)
{
    // The links under /proc/self/fd show resolved paths, so a host folder reached through a
    // symbolic link would never match without the canonical form.
    const QString file = QFileInfo(hostdb::FilesIn(hostFolder).main).canonicalFilePath();
    int count = 0;
    // Every descriptor is an entry of its own, so a file opened twice by this process counts
    // twice.
    for (const QFileInfo &fd :
        QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        count += fd.symLinkTarget() == file ? 1 : 0;
    return count;
}

// A process that never uses the second or the settings connection (a report process) does not
// open them: each opens with its first use and serves every later one.
TEST_F(LibrariesTest, TheSecondAndTheSettingsConnectionsOpenWithTheirFirstUse)
{
    host::Session &session = host::Session::Instance();
    // A copy of the path, taken before the restart because Start needs it again.
    const QString folder = session.HostFolder();
    // Starting anew gives a session in which neither of the two later connections is open yet.
    session.Start(folder);
    // The base for the counts below. If it is 2, they go to 3 with the second connection, 4 with
    // the settings connection, and 1 after Stop.
    const int started = OpenMainDatabase(folder);
    ASSERT_GE(started, 1);

    TADOConnection *second = session.SecondConnection();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, session.Connection());
    EXPECT_EQ(session.SecondConnection(), second);
    EXPECT_EQ(OpenMainDatabase(folder), started + 1);

    // Asked twice on purpose: the count may rise by one for the pair, which shows that the second
    // call reuses the connection.
    session.StoredSetting(QStringLiteral("rapToXML"), QStringLiteral("ALL"), 0);
    session.StoredSetting(QStringLiteral("rapToXML"), QStringLiteral("ALL"), 0);
    EXPECT_EQ(OpenMainDatabase(folder), started + 2);

    session.Stop();
    EXPECT_EQ(session.SecondConnection(), nullptr);
    // One below the base, because Stop closes the session's main connection as well as the two
    // opened here.
    EXPECT_EQ(OpenMainDatabase(folder), started - 1);
}

TEST_F(LibrariesTest, EveryExportIsFoundByItsNameAndAMissingOneIsNot)
{
    // GetProcAddress compares names exactly, so case and leading underscores here are part of what
    // modules depend on.
    const std::vector<std::pair<const char *, std::vector<const char *>>> exports = {
        { "datalib.dll",
            { "_Baza", "_BazaTarno", "_DajRess", "_PobierzUstaw", "_PobierzUstawIdU",
                "_Procedura" } },
        { "Hubstate.dll",
            { "GetIdu", "GetDane", "GetLanguageId", "GetKeyLanguage", "GetConnErrWindow",
                "SetConnErrWindow", "_GetWskUstawieniaMain", "_Get_Funk_GetDLL",
                "_Get_Funk_ZnajdzPodrzedneFormularzeDlaListy", "_Get_Funk_OtworzPomocMain",
                "getGdiLimitInfo", "getUserObjectsLimitInfo" } },
        { "Cfgmod.dll", { "_GetZm", "_SetZm" } },
        { "verinfo.dll", { "_getAppVersion" } },
    };
    for (const auto &[library, names] : exports) {
        HostLibrary lib(library);
        // Stops the test at a library that did not load, since looking names up in a null handle
        // would say nothing about its exports.
        ASSERT_NE(lib.module(), nullptr) << library;
        for (const char *name : names)
            EXPECT_NE(GetProcAddress(lib.module(), name), nullptr) << library << " " << name;
        EXPECT_EQ(GetProcAddress(lib.module(), "_NieMa"), nullptr);
        // The error code belongs to the last failed call, so it is read before anything else can
        // replace it.
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    EXPECT_EQ(LoadLibrary("Orgbase.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibrariesTest, StoredSettingsTakeTheActiveCompanysRowAndNeverAnothers)
{
    // The session's active company is 1; company 2's rows must never answer.
    Baza()->Execute("insert into ustawienia (co, wartosc, kod, id_u, id_f) values "
                    "('tylko_inna', 'inna', 'ALL', null, 2),"
                    "('inna_i_aktywna', 'inna', 'ALL', null, 2),"
                    "('inna_i_aktywna', 'aktywna', 'ALL', null, 1),"
                    "('inna_i_wszystkie', 'inna', 'ALL', null, 2),"
                    "('inna_i_wszystkie', 'wszystkie', 'ALL', null, null),"
                    "('aktywna_i_wszystkie', 'wszystkie', 'ALL', null, null),"
                    "('aktywna_i_wszystkie', 'aktywna', 'ALL', null, 1),"
                    "('uzytkownika_innej', 'inna', 'ALL', 1, 2),"
                    "('uzytkownika_innej', 'wszyscy', 'ALL', null, null)");
    HostLibrary datalib("datalib.dll");
    // The inserts put the wrong row first where order could matter. For inna_i_aktywna company 2's
    // row comes before company 1's, and for aktywna_i_wszystkie the general row comes before the
    // company's own, so taking the first match would fail. For uzytkownika_innej the row names
    // user 1 but belongs to company 2, so the general row wins.
    const struct
    {
        const char *name;
        int idU;
        QString value; // "<null>" for Null
    } cases[] = {
        { "tylko_inna", 0, "<null>" },
        { "tylko_inna", 1, "<null>" },
        { "inna_i_aktywna", 0, "aktywna" },
        { "inna_i_wszystkie", 0, "wszystkie" },
        { "aktywna_i_wszystkie", 0, "aktywna" },
        { "uzytkownika_innej", 1, "wszyscy" },
    };
    for (const auto &c : cases) {
        Variant value;
        // User 0 stands for a lookup without a user, which has an export of its own. Both write
        // their answer through the first argument.
        if (c.idU > 0)
            datalib.Export(contract::datalib::PobierzUstawIdU)(&value, c.name, "ALL", c.idU, 0);
        else
            datalib.Export(contract::datalib::PobierzUstaw)(&value, c.name, "ALL", 0);
        // Null is turned into a marker so that a missing setting cannot pass for one stored as an
        // empty text.
        EXPECT_EQ(value.IsNull() ? QString("<null>") : value.toString(), c.value)
            << c.name << " " << c.idU;
    }
}

TEST_F(LibrariesTest, DataLibraryGivesTheConnectionTextsSettingsAndProcedures)
{
    HostLibrary datalib("datalib.dll");
    TADOConnection *baza = datalib.Export(contract::datalib::Baza)();
    ASSERT_NE(baza, nullptr);
    EXPECT_TRUE(baza->Connected());
    EXPECT_NE(datalib.Export(contract::datalib::BazaTarno)(), baza);

    TADOQuery user;
    user.SetConnection(baza);
    // Setting the text creates the :id_u parameter, so it has to come before the value is
    // assigned.
    user.SQL()->SetText("select * from VListaU where uid=:id_u");
    user.Parameters()->ParamByName("id_u")->SetValue(1);
    user.Open();
    EXPECT_EQ(user.FieldByName("uzytkownik")->AsString(), "admin");

    QString text;
    datalib.Export(contract::datalib::DajRess)(&text, "Resstrings_IDS_Nie_zapisano");
    EXPECT_EQ(text, "Zapis nieudany");
    // The same string is reused, so this also shows that an unknown key clears the earlier text
    // instead of leaving "Zapis nieudany" in it.
    datalib.Export(contract::datalib::DajRess)(&text, "Resstrings_IDS_Nieznany_klucz");
    EXPECT_EQ(text, "");

    struct Case
    {
        const char *name;
        int idU;
        QString value; // "<null>" for Null
    } cases[] = {
        { "ver_instal", 0, "4v5v001" },
        { "upr_usun_rekord_powiaz", 2, "0" },
        { "upr_usun_rekord_powiaz", 1, "1" },
        { "upr_usun_rekord_powiaz", 7, "<null>" }, // no row for that user, none for everyone
        { "nie_ma_takiego", 0, "<null>" },
    };
    for (const Case &c : cases) {
        Variant value;
        if (c.idU > 0)
            datalib.Export(contract::datalib::PobierzUstawIdU)(&value, c.name, "ALL", c.idU, 0);
        else
            datalib.Export(contract::datalib::PobierzUstaw)(&value, c.name, "ALL", 0);
        EXPECT_EQ(value.IsNull() ? QString("<null>") : value.toString(), c.value)
            << c.name << " " << c.idU;
    }

    // The procedure comes back ready to fill in: tied to the main connection, its name completed
    // with ";1" and its parameters already listed, the return value first.
    TCustomADODataSet *zap = datalib.Export(contract::datalib::Procedura)("zap_ust");
    ASSERT_NE(zap, nullptr);
    EXPECT_EQ(zap->Connection(), baza);
    EXPECT_EQ(zap->CommandText(), "zap_ust;1");
    EXPECT_EQ(zap->Parameters()->Items(0)->Name(), "@RETURN_VALUE");
    EXPECT_NE(zap->Parameters()->FindParam("@szer"), nullptr);
    // Both spellings lead to the same object, so callers of one procedure share its dataset and
    // the parameter values left in it.
    EXPECT_EQ(datalib.Export(contract::datalib::Procedura)("pob_ust2;1"),
        datalib.Export(contract::datalib::Procedura)("pob_ust2"));
    // An unknown procedure gives null rather than an exception, so callers have to check.
    EXPECT_EQ(datalib.Export(contract::datalib::Procedura)("PNieMa"), nullptr);
}

TEST_F(LibrariesTest, SharedDataLibraryGivesTheUserRightsAndHostFunctions)
{
    HostLibrary hub("Hubstate.dll");
    EXPECT_EQ(hub.Export(contract::hubstate::GetIdu)(), 1);
    EXPECT_EQ(hub.Export(contract::hubstate::GetLanguageId)(), 1);
    QString key;
    hub.Export(contract::hubstate::GetKeyLanguage)(&key);
    EXPECT_EQ(key, "pl");

    // The rights query: four lines, the fourth a filter slot.
    host::TDaneHosta *dane = hub.Export(contract::hubstate::GetDane)();
    ASSERT_NE(dane, nullptr);
    // This query object is handed out by pointer, not made for the caller, so whoever changes its
    // filter has to put it back.
    TADOQuery *rights = dane->Uprawnienia;
    ASSERT_EQ(rights->SQL()->Count(), 4);
    EXPECT_EQ(rights->SQL()->Strings(3), "");
    // Closed before its parameter and text change, then opened again so that the rows match the
    // new filter.
    rights->Close();
    rights->Parameters()->ParamByName("id_u")->SetValue(1);
    // Index 3 is the fourth line. Replacing only that one keeps the rest of the query, including
    // its user parameter, as it was.
    rights->SQL()->SetStrings(3, "and nazwa_dll='impdefs.dll'");
    rights->Open();
    ASSERT_EQ(rights->RecordCount(), 1);
    EXPECT_EQ(rights->FieldByName("fl")->AsInteger(), 1);
    rights->Close();
    rights->SQL()->SetStrings(3, "and kod='ROZ_MINRATES_MOD'");
    rights->Open();
    EXPECT_EQ(rights->FieldByName("nazwa_dll")->AsString(), "minrates.dll");
    rights->Close();
    // Leaves the slot empty again; otherwise the next reader would get only the rows for this one
    // code.
    rights->SQL()->SetStrings(3, "");

    // No form lives at this address. It is only a recognisable value to store, pass on and
    // compare, and must not be read through.
    auto *window = reinterpret_cast<TForm *>(0x1234);
    EXPECT_EQ(hub.Export(contract::hubstate::GetConnErrWindow)(), nullptr);
    hub.Export(contract::hubstate::SetConnErrWindow)(window);
    EXPECT_EQ(hub.Export(contract::hubstate::GetConnErrWindow)(), window);

    host::UstawieniaMain *map = hub.Export(contract::hubstate::GetWskUstawieniaMain)();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ((*map)["LangID"].toInt(), 1045);

    // The loader hands out the libraries the host holds, by any spelling of their path.
    host::GetDLLFn getDll = hub.Export(contract::hubstate::Get_Funk_GetDLL)();
    // Upper case with a backslash here and lower case with a slash below both reach the library
    // that is already loaded. GetModuleHandle takes no extra load, so nothing has to be freed.
    EXPECT_EQ(getDll(rtl::ProgramPath() + "\\VERINFO.DLL"), GetModuleHandle("verinfo.dll"));
    EXPECT_NE(getDll(rtl::ProgramPath() + "/verinfo.dll"), nullptr);
    // A library the host does not hold gives null.
    EXPECT_EQ(getDll(rtl::ProgramPath() + "\\repengine.dll"), nullptr);

    std::vector<TForm *> found;
    // The export returns a function, hence the second pair of brackets. With no finder set, the
    // list stays empty.
    hub.Export(contract::hubstate::Get_Funk_ZnajdzPodrzedneFormularzeDlaListy)()(
        window, &found);
    EXPECT_TRUE(found.empty());
    // This finder reports the list window itself, which is enough to show that the call reaches it
    // with both arguments intact.
    host::Session::Instance().SetChildFormsFinder(
        [](TForm *list, std::vector<TForm *> *windows) { windows->push_back(list); });
    hub.Export(contract::hubstate::Get_Funk_ZnajdzPodrzedneFormularzeDlaListy)()(
        window, &found);
    EXPECT_EQ(found, std::vector<TForm *> { window });
    // The session is one object for the whole process, so a finder left in place would answer in
    // later tests too.
    host::Session::Instance().SetChildFormsFinder({});

    EXPECT_EQ(hub.Export(contract::hubstate::getGdiLimitInfo)(), 10000);
    EXPECT_EQ(hub.Export(contract::hubstate::getUserObjectsLimitInfo)(), 10000);
}

TEST_F(LibrariesTest, ConfigurationVariablesAreTypedAndChangeForTheSession)
{
    HostLibrary cfg("Cfgmod.dll");
    // The looked-up function is kept for the whole test, which is fine as long as cfg holds the
    // library.
    const auto getZm = cfg.Export(contract::cfgmod::GetZm);
    Variant value;
    getZm(&value, "lista_czcionka_nazwa", "ALL");
    EXPECT_EQ(value.VarType(), varUString);
    EXPECT_EQ(value.toString(), "Segoe UI");
    // Neither the variable's name nor its module depends on case, and the value arrives as an
    // integer, not as the text "8".
    getZm(&value, "LISTA_CZCIONKA_ROZMIAR", "all");
    EXPECT_EQ(value.VarType(), varInteger);
    EXPECT_EQ(value.toInt(), 8);
    getZm(&value, "zapisuj_filtry_przy_zamknieciu", "ALL");
    EXPECT_EQ(value.VarType(), varBoolean);
    EXPECT_TRUE(value.toBool());
    getZm(&value, "aktywna_firma", "All");
    EXPECT_EQ(value.toInt(), 1);
    // An unknown variable gives Empty, where a missing stored setting gives Null; it also wipes
    // the 1 left by the previous call.
    getZm(&value, "nie_ma", "ALL");
    EXPECT_TRUE(value.IsEmpty());

    cfg.Export(contract::cfgmod::SetZm)(Variant(false), "czy_logo_firmy", "ALL");
    // Setting a name that had no value creates it under the given module, and the next read finds
    // it.
    cfg.Export(contract::cfgmod::SetZm)(Variant(7), "nowa", "ROZ");
    getZm(&value, "nowa", "ROZ");
    EXPECT_EQ(value.toInt(), 7);
    getZm(&value, "sciezka_dokumenty", "ALL");
    EXPECT_EQ(value.toString(), host.FilePath("dokumenty"));
}

TEST_F(LibrariesTest, VersionLibraryReportsTheEdition)
{
    HostLibrary ver("verinfo.dll");
    EXPECT_EQ(ver.Export(contract::verinfo::getAppVersion)(), 0);
    // The library asks the session at each call, so a new edition shows without loading it again.
    host::Session::Instance().SetEdition(3);
    EXPECT_EQ(ver.Export(contract::verinfo::getAppVersion)(), 3);
    // Put back because the session outlives this test.
    host::Session::Instance().SetEdition(0);
}

// The limited demo user, who reads in English.
class LimitedUserTest : public km::test::HostFixture
{
protected:
    // The fixture starts its session under this login instead of its default one.
    QString Login() const override { return "jkowalski"; }
};

TEST_F(LimitedUserTest, SessionFollowsTheUsersLanguageAndRights)
{
    HostLibrary hub("Hubstate.dll");
    HostLibrary datalib("datalib.dll");
    // One login decides all of this: id 2, the key "en", and the English text for the key that
    // gives "Zapis nieudany" to the default user.
    EXPECT_EQ(hub.Export(contract::hubstate::GetIdu)(), 2);
    QString text;
    hub.Export(contract::hubstate::GetKeyLanguage)(&text);
    EXPECT_EQ(text, "en");
    datalib.Export(contract::datalib::DajRess)(&text, "Resstrings_IDS_Nie_zapisano");
    EXPECT_EQ(text, "Save failed");

    TADOQuery *rights = hub.Export(contract::hubstate::GetDane)()->Uprawnienia;
    rights->Close();
    // The user is set by hand, as the query is given its user by the caller. The same filter gives
    // fl 1 for user 1 and 0 for user 2.
    rights->Parameters()->ParamByName("id_u")->SetValue(2);
    rights->SQL()->SetStrings(3, "and nazwa_dll='impdefs.dll'");
    rights->Open();
    EXPECT_EQ(rights->FieldByName("fl")->AsInteger(), 0);
    rights->Close();
    rights->SQL()->SetStrings(3, "");
}

TEST(HostSessionTest, UnknownOrInactiveUsersCannotStart)
{
    // Only a host folder, without the fixture, so that the failing Start is the one under test.
    km::test::HostFolder folder;
    EXPECT_THROW(host::Session::Instance().Start(folder.Path(), "nikt"), vcl::Exception);
    // A refused login must not leave the session half started, as callers rely on Started() to
    // know whether it can be used.
    EXPECT_FALSE(host::Session::Instance().Started());
}

} // namespace
