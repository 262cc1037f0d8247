// Which generation of language files, procedures and tables a release step deals with, told from
// the step's own texts (the library path, the new version and release). Nothing here reads the
// database.
#pragma once

#include <QString>

// Step-name rules: true when the library path names none of the older steps.
bool CzyKrokPo_2_8_002();
bool CzyKrokPo_2_8_003();
bool CzyKrokPo_3_1_003();
bool CzyKrokPo_3_1_004();

// Version rules on the new version and release of the current run.
bool CzyPowyzej_3_2_2();
bool CzyPowyzej_3_3_2();
bool CzyPowyzej_3_3();
bool CzyPowyzej_3_9_3_r0();
bool CzyPowyzej_4_2_3_r0();
bool CzyOd_4_1();
bool CzyPonizej_3_1_2();

namespace reguly {

// The same rules on explicit inputs.
bool krokPo_2_8_002(const QString &sciezka);
bool krokPo_2_8_003(const QString &sciezka);
bool krokPo_3_1_003(const QString &sciezka);
bool krokPo_3_1_004(const QString &sciezka);

// A version "major.minor.patch" and a release; parts that are missing or hold no number count
// as 0.
struct Wersja
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    int release = 0;
};
Wersja czytajWersje(const QString &wersja, const QString &release = {});

bool powyzej_3_2_2(const Wersja &w);
bool powyzej_3_3_2(const Wersja &w);
bool powyzej_3_3(const Wersja &w);
bool powyzej_3_9_3_r0(const Wersja &w);
bool powyzej_4_2_3_r0(const Wersja &w);
bool od_4_1(const Wersja &w);
bool ponizej_3_1_2(const QString &wersja);

} // namespace reguly
