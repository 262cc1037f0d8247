/*
 * These tests call the host module functions against the session singleton and the fixture's
 * database, both set up by HostFixture. A test changes the state first, through session variables,
 * the edition, a finder callback or an SQL update, and then checks what the functions return or
 * write to their out parameters. Session changes outlive a test body, so TearDown undoes two of
 * them. The memory load test needs no host and works on text alone.
 */
#include "funkcje/host_modules.h"

#include "funkcje/database.h"

#include "funkcje/translation.h"
#include "host/core/session.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

host::Session &session()
{
    return host::Session::Instance();
}

class HostModules : public km::test::HostFixture
{
protected:
    // The finder set by a test captures that test's local variables by reference, so it has to go
    // before another test can call it. Both resets run before the base class takes the host down.
    void TearDown() override
    {
        session().SetEdition(0);
        session().SetChildFormsFinder({});
        km::test::HostFixture::TearDown();
    }
};

TEST_F(HostModules, HandlesOnlyOfLibrariesTheHostHolds)
{
    EXPECT_NE(PobierzUchwytDLL(rtl::HostPath(u"verinfo.dll"_s)), nullptr);
    EXPECT_EQ(PobierzUchwytDLL(rtl::HostPath(u"dane\\rozliczenia_new\\Orgbase.dll"_s)), nullptr);
    // These four calls have no result to compare; they pass if none of them throws, with a null
    // record for the last two.
    OdswiezListeFirm(1);
    OdswiezSpisFirm(u"firmy"_s);
    DodajSysFirme(nullptr);
    UsunSysFirme(nullptr);

    TForm list(nullptr), child(nullptr);
    // The finder answers for this one list, so the result also shows that
    // ZnajdzPodrzedneFormularze hands its own argument through.
    session().SetChildFormsFinder([&](TForm *l, std::vector<TForm *> *windows) {
        if (l == &list)
            windows->push_back(&child);
    });
    std::vector<TForm *> windows;
    ZnajdzPodrzedneFormularze(&list, windows);
    EXPECT_EQ(windows, std::vector<TForm *> { &child });
}

TEST_F(HostModules, APrivateCopyOfAPreparedProcedureOfTheHost)
{
    HMODULE datalib = PobierzUchwytDLL(rtl::HostPath(u"datalib.dll"_s));
    ASSERT_NE(datalib, nullptr);
    TComponent owner(nullptr);
    TADOStoredProc *copy = nullptr;
    EXPECT_EQ(PobierzProcedure(&datalib, u"PCanDel"_s, &owner, &copy), 0);
    ASSERT_NE(copy, nullptr);
    // The owner frees its components when it goes out of scope, so the test does not delete the
    // copy itself.
    EXPECT_EQ(copy->Owner(), &owner);
    EXPECT_EQ(copy->Connection(), Baza());
    EXPECT_TRUE(CzyJestParametr(copy->Parameters(), u"@czy_wymuszenie"_s));
    copy->Parameters()->ParamByName(u"@id"_s)->SetValue(1);
    copy->Parameters()->ParamByName(u"@tabela"_s)->SetValue(u"firma"_s);
    // The input parameters must hold values before the call, and @odp can be read from the same
    // copy afterwards.
    EXPECT_EQ(WykonajProcedure(copy, false), 1);
    EXPECT_FALSE(VarToStr(copy->Parameters()->ParamByName(u"@odp"_s)->Value()).isEmpty());

    TADOStoredProc *none = nullptr;
    EXPECT_NE(PobierzProcedure(&datalib, u"NieMaTakiej"_s, &owner, &none), 1);
    EXPECT_EQ(none, nullptr);
}

TEST_F(HostModules, CompanyShortNamesForFiles)
{
    EXPECT_EQ(SkrotFirmyDoNazwyPliku(1), u"PTW"_s);
    // With an empty skrot the function falls back to a longer text, which comes out without
    // spaces.
    Baza()->Execute(u"update firma set skrot = '' where id_f = 1"_s);
    EXPECT_EQ(SkrotFirmyDoNazwyPliku(1), u"PrzedsiebiorstwoTransportowe"_s);
    EXPECT_EQ(SkrotFirmyDoNazwyPliku(999), QString());

    EXPECT_EQ(TylkoLiteryICyfry(u"Łódź-Trans 1"_s), u"LodzTrans1"_s);
    // The extra character is kept along with letters and digits: only the space drops out of "a_b
    // c_d".
    EXPECT_EQ(TylkoLiteryICyfry(u"a_b c_d"_s, u'_'), u"a_bc_d"_s);
    // In edition 2 the hyphen survives too, while the space is still dropped and the accents are
    // still replaced.
    session().SetEdition(2);
    EXPECT_EQ(TylkoLiteryICyfry(u"Łódź-Trans 1"_s), u"Lodz-Trans1"_s);
}

TEST_F(HostModules, TheActiveCompanysInspectionPeriod)
{
    // Start values of 1.0 and 2.0 make it visible whether the function wrote to its out
    // parameters; on failure both must keep them.
    TDateTime od(1.0), do_(2.0);
    ASSERT_TRUE(PobierzOkresKontroli(od, do_, Baza()));
    EXPECT_TRUE(SameDate(od, EncodeDate(2024, 1, 1)));
    EXPECT_TRUE(SameDate(do_, EncodeDate(2024, 12, 31)));

    session().SetVariable(u"aktywna_firma"_s, u"ALL"_s, 99);
    TDateTime from(1.0), to(2.0);
    EXPECT_FALSE(PobierzOkresKontroli(from, to, Baza()));
    EXPECT_EQ(from.Val, 1.0);
    EXPECT_EQ(to.Val, 2.0);
}

TEST_F(HostModules, AnotherTabIsRefusedBeyondTheLimitsWithTheHostsText)
{
    QStringList shown;
    ModalResponder answer(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        shown << w.Text;
        w.Close(1);
    });
    // 40000 lies above both limits checked below, 8500 and 31268, so the tab is refused either
    // way. The second argument decides whether a message is shown.
    EXPECT_FALSE(SprawdzLimitZakladek(40000, false));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(SprawdzLimitZakladek(40000, true));
    EXPECT_EQ(shown, QStringList { PobierzTekstZasobu(u"Resstrings_IDS_limit_zakladek"_s) });
    const funkcje::TabLimits limits = funkcje::tabLimits(0);
    EXPECT_EQ(limits.gdiOwn, 10000 - 1500);
    EXPECT_EQ(limits.userAll, 32768 - 1500);
}

TEST(MemoryLoad, MemoryAndSwapInUseInPercent)
{
    // Without swap this is (1000 - 250) / 1000, or 75. MemFree must not be used: it would give 99.
    EXPECT_EQ(
        funkcje::memoryLoadPercent(u"MemTotal:  1000 kB\nMemFree: 5 kB\nMemAvailable:  250 kB\n"
                                   u"SwapTotal: 0 kB\nSwapFree: 0 kB\n"_s),
        75);
    // Memory and swap are added before dividing: (100 + 900) used of 2000 in total.
    EXPECT_EQ(funkcje::memoryLoadPercent(u"MemTotal: 1000 kB\nMemAvailable: 900 kB\n"
                                         u"SwapTotal: 1000 kB\nSwapFree: 100 kB\n"_s),
        50);
    // With no totals to divide by, the answer is 0.
    EXPECT_EQ(funkcje::memoryLoadPercent(QString()), 0);
    // Only a line's own name counts, and the value may follow on the next line.
    EXPECT_EQ(funkcje::memoryLoadPercent(u"HugeMemTotal: 5 kB\nMemTotal:\n 200 kB\n"
                                         u"MemAvailable: 50 kB\nSwapTotal: x kB\n"_s),
        75);
}

} // namespace
