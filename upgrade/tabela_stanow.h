// The state table that remembers which numbered step is done, the structure phase and the frame
// every numbered step runs in: its own transaction with its done-mark, one retry after a pause.
#pragma once

#include <QString>

class TADOConnection;

// Fills a fresh state table with the rows of the release's steps.
bool WypelnijTabeleStanow();

// Runs the numbered steps from the resume step on; true when every one that had to run did.
bool AktualizujStrukture(int *istniala, int *krok);

// The step frame of numbered step `numer` around its batch: error code in, error code out.
int WykonajKrok(TADOConnection *polaczenie, int numer, const QString &batch, int kodBledu,
    int *istniala, int *krok, QString &polecenie, bool ponow);

// The native errors after which a step waits and tries once more: the database is held by
// another connection in single-user mode, or an ALTER DATABASE did not get its lock.
bool CzyBladDoPonowienia(int nativeError);

// Waits for the named event up to the time limit, on the runtime's clock (virtual in tests).
void CzekajNaZdarzenie(const QString &nazwa, unsigned limitMs);
