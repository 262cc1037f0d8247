// The numbered SQL steps of this release (4.5.001 r07 -> 4.5.001 r08), its tools step and its
// final check.
#pragma once

#include <QString>

class TADOConnection;

// The batch of numbered step 1 ... liczbaPolecen; every line ends with a line feed.
QString TekstPolecenia(int numer);
constexpr int liczbaPolecen = 5;

// Each runs its batch in the step frame: error code in, error code out (0, or the failed step).
int WykonajPolecenie1(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow);
int WykonajPolecenie2(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow);
int WykonajPolecenie3(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow);
int WykonajPolecenie4(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow);
int WykonajPolecenie5(TADOConnection *polaczenie, int kodBledu, int *istniala, int *krok,
    QString &polecenie, bool ponow);

// The release's tools step and final check: nothing to do in this release.
bool CzyAktualizowacNarzedzia();
bool KoncowaKontrola();
