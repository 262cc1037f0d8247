/*
 * These tests read users, rights, variables and stored settings through the functions that modules
 * call, on a session which HostFixture starts for one login. Rows are inserted with exec or values
 * set on the session, and the functions are then asked for them. Rights come either from the
 * host's own query, whose SQL is changed for the call, or from a dataset the caller passes in. The
 * edition also affects the rights, so the test that changes it sets it back.
 */
#include "funkcje/host_settings.h"

#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/graphics.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

host::Session &session()
{
    return host::Session::Instance();
}

class HostSettings : public km::test::HostFixture
{
protected:
    void exec(const QString &sql) { Baza()->Execute(sql); }
};

TEST_F(HostSettings, TheLoggedInUserAndLanguage)
{
    EXPECT_EQ(PobierzIdu(), 1);
    EXPECT_EQ(PobierzLoginUzytkownika(), u"admin"_s);
    EXPECT_FALSE(PobierzNazwiskoImieLogin().isEmpty());
    EXPECT_TRUE(PobierzNazwiskoImieLogin().contains(u"(admin)"_s));
    EXPECT_EQ(PobierzIdJezyka(), 1);
    EXPECT_EQ(PobierzKluczJezyka(), u"pl"_s);
    // The date format is the process-wide one from FormatSettings, not a separate setting of the
    // user.
    EXPECT_EQ(PobierzKrotkiFormatDaty(), FormatSettings.ShortDateFormat);
}

TEST_F(HostSettings, TheStandardUserHasNoNameToShow)
{
    // The row has to exist before the session is started again with this login. Surname and first
    // name are filled in, so the empty display name below comes from the login itself and not from
    // missing data.
    exec(u"insert into uzytkownik (uid, uzytkownik, nazwisko, imie, czy_administrator, czy_aktywny,"
         " id_jezyka, id_f) values (7, '(StandardUser)', 'Standard', 'User', 0, 1, 1, 1)"_s);
    session().Start(host.Path(), u"(StandardUser)"_s);
    EXPECT_EQ(PobierzLoginUzytkownika(), u"(StandardUser)"_s);
    EXPECT_EQ(PobierzNazwiskoImieLogin(), QString());
}

// Overriding Login makes the fixture start the session as a second user, so these results differ
// from the ones for admin above.
class AnotherUser : public km::test::HostFixture
{
protected:
    QString Login() const override { return u"jkowalski"_s; }
};

TEST_F(AnotherUser, HasItsOwnNameLanguageAndRights)
{
    EXPECT_EQ(PobierzIdu(), 2);
    EXPECT_EQ(PobierzNazwiskoImieLogin(), u"Kowalski Jan (jkowalski)"_s);
    EXPECT_EQ(PobierzIdJezyka(), 2);
    EXPECT_EQ(PobierzKluczJezyka(), u"en"_s);
    EXPECT_EQ(PobierzFlageUprawnien(u"minrates.dll"_s), 1);
    EXPECT_EQ(PobierzFlageUprawnien(u"impdefs.dll"_s), 0) << "read only";
}

TEST_F(HostSettings, VariablesOfTheHostAndTheListFont)
{
    // A variable that was never set reads as an empty variant and raises no error.
    EXPECT_TRUE(PobierzZmienna(u"nie_ma_takiej"_s, u"ALL"_s).IsEmpty());
    session().SetVariable(u"lista_czcionka_nazwa"_s, u"ALL"_s, u"Tahoma"_s);
    session().SetVariable(u"lista_czcionka_rozmiar"_s, u"ALL"_s, 10);
    session().SetVariable(u"lista_kolor_czcionka"_s, u"ALL"_s, 255);
    // The two style variables are separate booleans which end up in one set: true adds fsBold, and
    // false leaves fsItalic out.
    session().SetVariable(u"lista_czcionka_pogrubienie"_s, u"ALL"_s, true);
    session().SetVariable(u"lista_czcionka_italic"_s, u"ALL"_s, false);
    session().SetVariable(u"lista_czcionka_charset"_s, u"ALL"_s, 238);
    EXPECT_EQ(PobierzZmienna(u"lista_czcionka_rozmiar"_s, u"ALL"_s).toInt(), 10);
    TFont font;
    UstawCzcionkeListy(&font);
    EXPECT_EQ(font.Name(), u"Tahoma"_s);
    EXPECT_EQ(font.Size(), 10);
    EXPECT_EQ(font.Color(), 255);
    EXPECT_EQ(font.Style(), (TFontStyles { fsBold }));
    EXPECT_EQ(font.Charset(), 238);
}

TEST_F(HostSettings, StoredSettingsTakeTheTypeOfTheirDefault)
{
    // Values are stored as text, whatever they mean. t_liczba has two rows, a general one with 12
    // and one for user 1 with 30.
    exec(u"insert into ustawienia (co, kod, wartosc) values ('t_liczba', 'ALL', '12');"
         "insert into ustawienia (co, kod, wartosc) values ('t_tekst', 'ALL', 'abc');"
         "insert into ustawienia (co, kod, wartosc) values ('t_null', 'ALL', null);"
         "insert into ustawienia (co, kod, wartosc) values ('t_ulamek', 'ALL', '12.5');"
         "insert into ustawienia (co, kod, id_u, wartosc) values ('t_liczba', 'ALL', 1, '30')"_s);
    // The integer default 5 asks for an integer, so the text "12" comes back as varInteger 12.
    const Variant twelve = CzytajUstawienie(u"t_liczba"_s, u"ALL"_s, 0, Variant(5));
    EXPECT_EQ(twelve.VarType(), varInteger);
    EXPECT_EQ(twelve.toInt(), 12);
    // With a user id the user's own row wins over the general one. The logged-in user has id 1,
    // which matches the inserted id_u.
    EXPECT_EQ(CzytajUstawienie(u"t_liczba"_s, u"ALL"_s, PobierzIdu(), Variant(5)).toInt(), 30);
    // "abc" cannot become an integer, so the default is returned, just as for a null value or a
    // missing row.
    EXPECT_EQ(CzytajUstawienie(u"t_tekst"_s, u"ALL"_s, 0, Variant(5)).toInt(), 5);
    EXPECT_EQ(CzytajUstawienie(u"t_null"_s, u"ALL"_s, 0, Variant(5)).toInt(), 5);
    EXPECT_EQ(CzytajUstawienie(u"brak"_s, u"ALL"_s, 0, Variant(7)).toInt(), 7);
    const Variant half = CzytajUstawienie(u"t_ulamek"_s, u"ALL"_s, 0, Variant(0.0));
    EXPECT_EQ(half.VarType(), varDouble);
    EXPECT_DOUBLE_EQ(half.toDouble(), 12.5);
}

TEST(DopasujTypWariantu, ReadsAForeignDecimalSeparatorAsTheLocalesOwn)
{
    // A single point or comma is accepted as the decimal separator. "1,234.5" holds both and is
    // refused, not read as 1234.5.
    const struct
    {
        const char16_t *text;
        int type;
        bool ok;
        double value;
    } cases[] = {
        { u"12.5", varDouble, true, 12.5 },
        { u"12,5", varDouble, true, 12.5 },
        { u"1,234.5", varDouble, false, 0 },
        { u"abc", varDouble, false, 0 },
        { u"12", varInteger, true, 12 },
        { u"x12", varInteger, false, 0 },
    };
    for (const auto &c : cases) {
        Variant v(QString::fromUtf16(c.text));
        EXPECT_EQ(DopasujTypWariantu(v, c.type), c.ok) << QString::fromUtf16(c.text).toStdString();
        // After a refusal the variant is not checked, so callers should go by the return value.
        if (c.ok) {
            EXPECT_EQ(v.VarType(), c.type);
            EXPECT_DOUBLE_EQ(v.toDouble(), c.value);
        }
    }
    // A variant that already has the wanted type is reported as a success.
    Variant same(3);
    EXPECT_TRUE(DopasujTypWariantu(same, varInteger));
}

TEST_F(HostSettings, TheMainSettingsMapKeepsAKeyReadOnce)
{
    UstawieniaMain *mapa = PobierzWskUstawieniaMain();
    ASSERT_NE(mapa, nullptr);
    EXPECT_EQ(PobierzUstawienieMain(mapa, u"LangID"_s).toInt(), 1045);
    // The count has to be taken before the read, because the read itself adds the key. Even an
    // empty answer is stored, which is what saves asking for it again.
    EXPECT_EQ(mapa->count(u"kolejkaDebug"_s), 0u);
    EXPECT_TRUE(PobierzUstawienieMain(mapa, u"kolejkaDebug"_s).IsEmpty());
    EXPECT_EQ(mapa->count(u"kolejkaDebug"_s), 1u);
    // The caller gets the session's own map and not a copy, so a key read here is there for other
    // users of the session too.
    EXPECT_EQ(&session().MainSettings(), mapa);
}

TEST_F(HostSettings, RightsComeFromTheHostsQueryAndItsFilterSlotIsEmptiedAgain)
{
    TADOQuery *rights = session().Dane()->Uprawnienia;
    // Logging has to be on before the first call, since the filter text can be seen only in the
    // executed statement: by the time the function returns, the slot is empty again.
    Baza()->SetStatementLogging(true);
    EXPECT_EQ(PobierzFlageUprawnien(u"minrates.dll"_s), 1);
    // Strings counts from zero, so the slot is the fourth line of the query. A condition left
    // there would narrow the next use of this shared query.
    EXPECT_EQ(rights->SQL()->Strings(3), QString());
    EXPECT_TRUE(Baza()->StatementLog().join(u"\n"_s).contains(u"and nazwa_dll='minrates.dll'"_s));
    // -1 means that no right was found, which differs from 0, the read-only right.
    EXPECT_EQ(PobierzFlageUprawnien(u"nieznana.dll"_s), -1);

    // Clearing the log makes sure that the text found next belongs to the second call. A name such
    // as minrates.dll is matched on nazwa_dll, this one on kod.
    Baza()->ClearStatementLog();
    PobierzFlageUprawnien(u"DC_SKANBUF"_s);
    EXPECT_TRUE(Baza()->StatementLog().join(u"\n"_s).contains(u"and kod='DC_SKANBUF'"_s));
    EXPECT_EQ(rights->SQL()->Strings(3), QString());
}

TEST_F(HostSettings, ACallersActiveRightsDatasetIsFilteredInsteadOfAskingTheHost)
{
    TADOQuery own(nullptr);
    own.SetConnection(Baza());
    // The caller's rows give minrates.dll the flag 0 where the host gives 1, so the number
    // returned shows which source was used.
    own.SQL()->SetText(u"select 'minrates.dll' as nazwa_dll, 0 as fl union all"
                       " select 'impdefs.dll', 1"_s);
    EXPECT_EQ(PobierzFlageUprawnien(u"minrates.dll"_s, &own), 1) << "not active: the host's";
    own.Open();
    EXPECT_EQ(PobierzFlageUprawnien(u"minrates.dll"_s, &own), 0);
    EXPECT_EQ(own.Filter(), u"nazwa_dll ='minrates.dll'"_s) << "the filter stays set";
    // Once the caller's dataset is active, a name it lacks gives -1.
    EXPECT_EQ(PobierzFlageUprawnien(u"inny.dll"_s, &own), -1);
}

TEST_F(HostSettings, InspectionEditionsAllowTheKnownModuleFamilies)
{
    // obca.dll gets a row of its own, so its refusal below is due to its code and not to a missing
    // row, as it is for brak.dll.
    exec(u"insert into dll (nazwa, kod) values ('obca.dll', 'ABC_MODUL');"
         "insert into dll (nazwa, kod) values ('skaner.dll', 'DC_SKANBUF')"_s);
    for (int edition : { 2, 3 }) {
        session().SetEdition(edition);
        // The upper-case name still finds the module, so case does not matter here.
        EXPECT_EQ(PobierzFlageUprawnien(u"MINRATES.DLL"_s), 1) << edition;
        EXPECT_EQ(PobierzFlageUprawnien(u"obca.dll"_s), -1) << edition;
        EXPECT_EQ(PobierzFlageUprawnien(u"brak.dll"_s), -1) << edition;
        EXPECT_EQ(PobierzFlageUprawnien(u"DC_SKANBUF"_s), 1) << edition;
    }
    // The session is shared by the whole process and this fixture has no TearDown of its own, so
    // later tests would otherwise run in edition 3.
    session().SetEdition(0);
}

} // namespace
