/*
 * Checks what is worked out from the host's edition number and from the installation data in the
 * registry: the application's key, the edition flags and the help address with its version.
 * Edition and help handler are held by the one Session instance, so each test sets what it needs
 * and TearDown puts them back. Registry keys written by one test must not reach the next, because
 * one of the tests expects to find no installation data.
 */
#include "funkcje/edition.h"

#include "host/core/session.h"
#include "platform/win/registry.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

host::Session &session()
{
    return host::Session::Instance();
}

class Edition : public km::test::HostFixture
{
protected:
    void TearDown() override
    {
        // The session is put back while the host is still up. The help handler captures a local
        // vector of its test by reference and must not outlive it.
        session().SetEdition(0);
        session().SetHelpHandler({});
        km::test::HostFixture::TearDown();
    }
    // Builds the expected address, for example the server followed by
    // /documents/help/Kolmar/pl/4.3.1/start.htm.
    QString help(const QString &product, const QString &language, const QString &version)
    {
        return funkcje::helpServerAddress() + u"/documents/help/"_s + product + u"/"_s + language
            + u"/"_s + version + u"/start.htm"_s;
    }
};

TEST_F(Edition, AskedOfTheHostsVersionLibraryEveryTime)
{
    const struct
    {
        int edition;
        const char *key;
        bool demo, zuvo, qev;
    } cases[] = {
        { 0, "\\Kolmar", false, false, false },
        { 1, "\\Kolmar", false, false, false },
        { 2, "\\Kolmar", false, false, true },
        { 3, "\\DCZUVO", false, true, false },
        { 4, "\\KolmarDemo", true, false, false },
        { 5, "\\KMBeta", false, false, false },
    };
    for (const auto &c : cases) {
        // Nothing is reloaded between rows, so an answer remembered from an earlier row would
        // fail, at the latest when edition 3 asks for a different key.
        session().SetEdition(c.edition);
        EXPECT_EQ(PobierzRodzajAplikacji(), c.edition);
        EXPECT_EQ(KluczRejestruAplikacji(), QLatin1String(c.key));
        EXPECT_EQ(CzyAplikacjaDemo(), c.demo);
        EXPECT_EQ(CzyAplikacjaZUVO(), c.zuvo);
        EXPECT_EQ(CzyAplikacjaQEV(), c.qev);
    }
}

TEST_F(Edition, TheHelpAddressFollowsTheEditionAndLanguage)
{
    // The product depends on edition and language together: edition 0 gives Kolmar for 1045 and
    // for 0, but Discora with English for 1031. Edition 3 is expected in Polish even when 1031 is
    // asked for.
    const struct
    {
        int edition, language;
        const char *product, *code;
    } cases[] = {
        { 1, 1045, "Discora", "en" },
        { 1, 1029, "Discora", "cs" },
        { 0, 1031, "Discora", "en" },
        { 0, 1045, "Kolmar", "pl" },
        { 0, 0, "Kolmar", "pl" },
        { 3, 1031, "DiscoraZUVO", "pl" },
        { 2, 1033, "DiscoraQEV", "en" },
        { 4, 1033, "Discora", "en" },
    };
    for (const auto &c : cases) {
        session().SetEdition(c.edition);
        QString folder;
        // No InstallVer is written in this test and the address carries 4.3.1; the next test
        // installs 4.5.0 and finds that in the address instead.
        EXPECT_EQ(AdresPomocy(c.language, u"start.htm"_s, &folder),
            help(QLatin1String(c.product), QLatin1String(c.code), u"4.3.1"_s))
            << c.edition << " " << c.language;
        EXPECT_EQ(folder, c.edition == 3 ? u"Help"_s : QString());
    }
    EXPECT_EQ(KodJezykaPomocy(1061), u"es"_s);
    EXPECT_EQ(KodJezykaPomocy(2057), u"en"_s);
    EXPECT_EQ(KodJezykaPomocy(1049), u"ru"_s);
}

TEST_F(Edition, InstallationDataComeFromTheSecondKeyWhenTheFirstLacksThePatch)
{
    {
        // The block ends the writing TRegistry, and with it its open key, before the data are read
        // back.
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\Kelvo\\Kolmar"_s, true));
        // This key has a version but no Patch, so it must be passed over as a whole: 9.9.9 may not
        // be mixed with the patch of the second key.
        reg.WriteString(u"InstallVer"_s, u"9.9.9"_s);
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\VDX\\Kolmar"_s, true));
        reg.WriteInteger(u"Patch"_s, 7);
        reg.WriteString(u"InstallVer"_s, u"4.5.0"_s);
        reg.WriteString(u"Language"_s, u"pl"_s);
    }
    int patch = -1;
    // The kind is written under neither key, so its starting text has to survive the read.
    QString version, kind = u"bez zmian"_s, language;
    OdczytajDaneInstalacji(patch, version, kind, language);
    EXPECT_EQ(patch, 7);
    EXPECT_EQ(version, u"4.5.0"_s);
    EXPECT_EQ(kind, u"bez zmian"_s);
    EXPECT_EQ(language, u"pl"_s);
    EXPECT_EQ(AdresPomocy(1045, u"start.htm"_s), help(u"Kolmar"_s, u"pl"_s, u"4.5.0"_s));

    TRegistry reg(KEY_QUERY_VALUE);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // With an empty value name the key only has to exist, so the first one is opened although it
    // lacks Patch. Sections 1 to 2 of the path drop the leading SOFTWARE.
    EXPECT_TRUE(OtworzKluczRejestru(&reg, u"\\Kolmar"_s, QString(), 0));
    EXPECT_EQ(
        reg.CurrentPath().section(u"\\"_s, 1, 2, QString::SectionSkipEmpty), u"Kelvo\\Kolmar"_s);
    EXPECT_FALSE(OtworzKluczRejestru(&reg, u"\\DCZUVO"_s, u"Patch"_s, 0));
}

TEST_F(Edition, WithoutInstallationDataThePatchIsZero)
{
    // Starts at -1 so that the zero is seen to be written by the call.
    int patch = -1;
    QString version, kind, language;
    OdczytajDaneInstalacji(patch, version, kind, language);
    EXPECT_EQ(patch, 0);
    EXPECT_EQ(version, QString());
}

TEST_F(Edition, HelpOpensThroughTheHostsHelpFunction)
{
    std::vector<int> opened;
    session().SetHelpHandler([&](int context) { opened.push_back(context); });
    EXPECT_TRUE(OtworzPomoc(12));
    EXPECT_TRUE(OtworzPomocGlowna(nullptr));
    // A topic's number is passed on as it is, and the main help page is asked for as -1.
    EXPECT_EQ(opened, (std::vector<int> { 12, -1 }));
}

} // namespace
