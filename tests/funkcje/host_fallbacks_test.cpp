// Without the host's libraries, or with libraries that lack the exports, every service answers
// with its own fallback and nothing is reported.
#include "funkcje/conn_err_unit.h"
#include "funkcje/database.h"
#include "funkcje/edition.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs each test twice: with false the program folder is empty, with true it holds libraries that
// load but lack the functions asked for.
class HostMissing : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The program path is shared by the whole process, so the old one is kept for TearDown to
        // put back.
        m_previous = rtl::ProgramPath();
        rtl::SetProgramPath(m_dir.path());
        if (GetParam()) {
            // One bare library is copied under four names, so a test meets the same lack whichever
            // of them a service turns to.
            for (const char *name : { "datalib.so", "Hubstate.so", "Cfgmod.so", "verinfo.so" })
                ASSERT_TRUE(QFile::copy(QStringLiteral(BARE_HOST_LIBRARY), m_dir.filePath(name)));
        }
    }
    void TearDown() override { rtl::SetProgramPath(m_previous); }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_P(HostMissing, SettingsIdentityAndTextsFallBack)
{
    // The fallbacks are not all empty: the user id is 0, the language id is 2, the permission flag
    // is -1 and a text is answered with its own key.
    EXPECT_TRUE(PobierzZmienna(u"aktywna_firma"_s, u"ALL"_s).IsEmpty());
    EXPECT_EQ(PobierzIdu(), 0);
    EXPECT_EQ(PobierzIdJezyka(), 2);
    EXPECT_EQ(PobierzKluczJezyka(), QString());
    EXPECT_EQ(PobierzLoginUzytkownika(), QString());
    EXPECT_EQ(PobierzNazwiskoImieLogin(), QString());
    EXPECT_TRUE(CzytajUstawienie(u"upr_usun_rekord_powiaz"_s, u"ALL"_s, 1, Variant(1)).IsEmpty());
    EXPECT_EQ(PobierzFlageUprawnien(u"minrates.dll"_s), -1);
    EXPECT_EQ(PobierzWskUstawieniaMain(), nullptr);
    EXPECT_EQ(PobierzTekstZasobu(u"Resstrings_IDS_Brak_danych"_s), u"Resstrings_IDS_Brak_danych"_s);
    EXPECT_EQ(PobierzBaze(), nullptr);
    TForm form(nullptr);
    // Here the two cases differ: -1 when there is no library at all, 1 when it is there without
    // the function.
    EXPECT_EQ(UstawPolaczenieADO(&form), GetParam() ? 1 : -1);
}

TEST_P(HostMissing, EditionHelpAndHostModulesFallBack)
{
    EXPECT_EQ(PobierzRodzajAplikacji(), -1);
    EXPECT_EQ(KluczRejestruAplikacji(), u"\\Kolmar"_s);
    EXPECT_FALSE(CzyAplikacjaZUVO());
    // True as soon as the library is present, even without the function in it, while the main help
    // page answers true in both cases.
    EXPECT_EQ(OtworzPomoc(-1), GetParam());
    EXPECT_TRUE(OtworzPomocGlowna(nullptr));
    EXPECT_EQ(PobierzUchwytDLL(rtl::HostPath(u"verinfo.dll"_s)), nullptr);
    std::vector<TForm *> windows;
    ZnajdzPodrzedneFormularze(nullptr, windows);
    EXPECT_TRUE(windows.empty());
    // These two return nothing; it is enough that they come back without an exception.
    OdswiezListeFirm(3);
    OdswiezSpisFirm(u"firmy"_s);

    const funkcje::TabLimits limits = funkcje::tabLimits(0);
    EXPECT_EQ(limits.gdiOwn, 8500);
    EXPECT_EQ(limits.userOwn, 8500);
    EXPECT_EQ(limits.gdiAll, 31268);
    EXPECT_EQ(limits.userAll, 31268);
    EXPECT_EQ(limits.commitPercent, 90);
    // The argument lowers the limits: with 20 the own GDI limit drops from 8500 to 8480 and the
    // commit percentage from 90 to 88.
    EXPECT_EQ(funkcje::tabLimits(20).gdiOwn, 8480);
    EXPECT_EQ(funkcje::tabLimits(20).commitPercent, 88);
}

TEST_P(HostMissing, OneConnectionLostWindowIsKeptWithoutTheHostsExports)
{
    EXPECT_EQ(PobierzOknoBleduPolaczenia(), nullptr);
    auto *window = vcl::Create<Tconn_err_form>(nullptr, nullptr);
    UstawOknoBleduPolaczenia(window);
    // Asked twice because reading the window must not give it up.
    EXPECT_EQ(PobierzOknoBleduPolaczenia(), window);
    EXPECT_EQ(PobierzOknoBleduPolaczenia(), window);
    vcl::Free(window);
    // Freeing the window has to clear the kept pointer as well, or the next caller would get a
    // window that no longer exists.
    EXPECT_EQ(PobierzOknoBleduPolaczenia(), nullptr);
}

// Bool() supplies false and then true, and the function turns them into readable test names.
INSTANTIATE_TEST_SUITE_P(Funkcje, HostMissing, ::testing::Bool(),
    [](const auto &info) { return info.param ? "LibrariesWithoutExports" : "NoLibraries"; });

} // namespace
