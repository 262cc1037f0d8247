/*
 * Checks the rules that decide which generation of upgrade behaviour applies, first as plain
 * functions of a library path or a version, then as the Czy functions that take the same inputs
 * from the current run. The first two tables give an expected answer for each of their rules per
 * case, so a moved boundary shows up in the one rule it belongs to.
 */
#include "upgrade/reguly_krokow.h"
#include "upgrade/ust_aktu_frame.h"

#include <gtest/gtest.h>

using namespace reguly;

// A rule turns false when the path contains the name of a step it excludes, and the later rules
// exclude the earlier steps as well: 2_8_002_2_8_003 passes only the first rule. In the last case
// the file name is a current step, but the directory 3_1_002_3_1_003 is enough to fail both 3_1
// rules.
TEST(RegulyKrokow, StepNameRulesExcludeTheNamedOlderSteps)
{
    struct Przypadek
    {
        const char *sciezka;
        bool po_2_8_002, po_2_8_003, po_3_1_003, po_3_1_004;
    };
    const Przypadek przypadki[] = {
        { "/h/aktualizacje/aktualizacja_4_5_001_4_5_001_r08.so", true, true, true, true },
        { "/h/aktualizacje/aktualizacja_2_8_001_2_8_002.dll", false, false, false, false },
        { "/h/aktualizacje/aktualizacja_2_7_006_2_8_001.dll", false, false, false, false },
        { "/h/aktualizacje/aktualizacja_2_8_002_2_8_003.dll", true, false, false, false },
        { "/h/aktualizacje/aktualizacja_3_0_000_3_0_001.dll", true, true, false, false },
        { "/h/aktualizacje/aktualizacja_3_1_003_3_1_004.dll", true, true, true, false },
        { "/h/aktualizacje/aktualizacja_3_1_004_3_1_005.dll", true, true, true, true },
        // Plain substring search, case-sensitive: the step name may stand anywhere.
        { "/3_1_002_3_1_003/aktualizacja_4_5_001_4_5_001.dll", true, true, false, false },
    };
    for (const Przypadek &p : przypadki) {
        const QString s = QString::fromUtf8(p.sciezka);
        EXPECT_EQ(krokPo_2_8_002(s), p.po_2_8_002) << p.sciezka;
        EXPECT_EQ(krokPo_2_8_003(s), p.po_2_8_003) << p.sciezka;
        EXPECT_EQ(krokPo_3_1_003(s), p.po_3_1_003) << p.sciezka;
        EXPECT_EQ(krokPo_3_1_004(s), p.po_3_1_004) << p.sciezka;
    }
}

// The comparisons are strict and the release breaks ties: 3.9.3 r01 is above 3.9.3 r0. powyzej_3_3
// ignores the patch, so 3.3.9 fails and 3.4.0 passes. A release that is not a number, such as xx,
// counts as 0. od_4_1 is not a plain ordering: 4.2.3 passes and 5.0.000 does not.
TEST(RegulyKrokow, VersionRulesCompareMajorMinorPatchAndRelease)
{
    struct Przypadek
    {
        const char *wersja;
        const char *release;
        bool p_3_2_2, p_3_3_2, p_3_3, p_3_9_3_r0, p_4_2_3_r0, od_4_1;
    };
    const Przypadek przypadki[] = {
        { "4.5.001", "08", true, true, true, true, true, true },
        { "3.2.2", "", false, false, false, false, false, false },
        { "3.2.3", "", true, false, false, false, false, false },
        { "3.3.9", "", true, true, false, false, false, false },
        { "3.4.0", "", true, true, true, false, false, false },
        { "3.9.3", "", true, true, true, false, false, false },
        { "3.9.3", "01", true, true, true, true, false, false },
        { "4.2.3", "", true, true, true, true, false, true },
        { "4.2.3", "01", true, true, true, true, true, true },
        { "4.2.3", "xx", true, true, true, true, false, true },
        { "4.0.000", "", true, true, true, true, false, false },
        { "5.0.000", "", true, true, true, true, true, false },
        // Missing parts count as 0.
        { "4", "", true, true, true, true, false, false },
    };
    for (const Przypadek &p : przypadki) {
        const Wersja w = czytajWersje(QString::fromUtf8(p.wersja), QString::fromUtf8(p.release));
        const std::string opis = std::string(p.wersja) + " r" + p.release;
        EXPECT_EQ(powyzej_3_2_2(w), p.p_3_2_2) << opis;
        EXPECT_EQ(powyzej_3_3_2(w), p.p_3_3_2) << opis;
        EXPECT_EQ(powyzej_3_3(w), p.p_3_3) << opis;
        EXPECT_EQ(powyzej_3_9_3_r0(w), p.p_3_9_3_r0) << opis;
        EXPECT_EQ(powyzej_4_2_3_r0(w), p.p_4_2_3_r0) << opis;
        EXPECT_EQ(od_4_1(w), p.od_4_1) << opis;
    }
}

// This rule takes the raw text, not a Wersja, and does not read the patch as a whole number:
// 3.1.0019 counts as below 3.1.002 although 19 is above 2.
TEST(RegulyKrokow, BelowThreeOneTwoSplitsTheVersionItself)
{
    const std::pair<const char *, bool> przypadki[] = {
        { "3.1.002", false },
        { "3.1.001", true },
        { "3.0.009", true },
        { "2.9.000", true },
        { "4.0.000", false },
        { "3.2.000", false },
        { "3.1.0019", true },
        { "3.1.1", true },
        { "4.5.001", false },
        { "4", false },
    };
    for (const auto &[wersja, oczekiwane] : przypadki)
        EXPECT_EQ(ponizej_3_1_2(QString::fromUtf8(wersja)), oczekiwane) << wersja;
}

TEST(RegulyKrokow, RulesOfThisReleaseSelectTheCurrentGeneration)
{
    // Creating the frame makes it the current run, which the Czy functions consult. They need no
    // connection.
    Tust_aktu_frame run;
    EXPECT_TRUE(CzyKrokPo_2_8_002());
    EXPECT_TRUE(CzyKrokPo_2_8_003());
    EXPECT_TRUE(CzyKrokPo_3_1_003());
    EXPECT_TRUE(CzyKrokPo_3_1_004());
    EXPECT_TRUE(CzyPowyzej_3_2_2());
    EXPECT_TRUE(CzyPowyzej_3_3_2());
    EXPECT_TRUE(CzyPowyzej_3_3());
    EXPECT_TRUE(CzyPowyzej_3_9_3_r0());
    EXPECT_TRUE(CzyPowyzej_4_2_3_r0());
    EXPECT_TRUE(CzyOd_4_1());
    EXPECT_FALSE(CzyPonizej_3_1_2());

    // The rules read the current run: an older step's library name turns them.
    run.nazwaPliku = QStringLiteral("aktualizacja_2_8_001_2_8_002.dll");
    // The step rules look at the file name and the version rules at version and release, so all
    // three are changed together.
    run.nowaWersja = "2.8.002";
    run.nowyRelease = "";
    EXPECT_FALSE(CzyKrokPo_2_8_002());
    EXPECT_FALSE(CzyKrokPo_3_1_004());
    EXPECT_FALSE(CzyPowyzej_3_2_2());
    EXPECT_TRUE(CzyPonizej_3_1_2());
}
