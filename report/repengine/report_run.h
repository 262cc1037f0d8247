// The report run behind every export of the engine: the host's repository redirection, the
// special reports, the hand-off of render-to-file jobs to repbatch, and otherwise the report
// window in this process, which shows, prints or exports the job. It answers with a short text.
#pragma once

#include "contract/crystal_param.h"

#include <QString>

#include <cstdint>

class TApplication;
class TWinControl;

// The run's results besides "" (done) and the component's own error messages.
extern const QString WynikBrakDanych; // "NO_DATA"
extern const QString WynikBrakPamieci; // the out-of-memory text of error 500
extern const QString WynikBladEksportu; // a file the run was asked for was not written
extern const QString WynikCzasZapytania; // not written: the report's query ran out of its time

QString UruchomRaportDoPliku(intptr_t tag, TApplication *aplikacja, int nieUzywany,
    crystal_param zadanie, int modalny, bool podglad, QString *plikWyjsciowy, int *odpowiedz,
    bool oknoPostepu, TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia, int format,
    bool zachowajNazwe);

// Where a job goes, from its arguments after the repository redirection. The report process is
// a process of its own for one job already: it renders its PDF and XML files itself.
enum class TrasaRaportu {
    Repbatch, // a PDF or XML file outside the report process: rendered by the batch renderer
    TylkoPrzygotuj, // format -1: prepared with no window, nothing shown or written
    Eksport, // a file (and a mail) rendered here
    Wydruk, // straight to the printer
    PodgladModalny, // a modal preview
    Podglad, // a preview that stays open after the call
};
TrasaRaportu WybierzTrase(int format, int trybWyjscia, bool podglad, int modalny,
    const QString &plikWyjsciowy, bool wProcesieRaportow = false);

// The workstation part of the repository folder name, from the host's "kto" setting.
QString KtoDlaRepozytorium(const QString &kto, int deleg);

// A parameter value as the report gets it: unchanged when the item takes it as it stands or it
// holds two or more commas (a date-time), else with the program's first decimal separator
// replaced by the user's.
QString WartoscParametru(const QString &wartosc, bool bezZmian);

// The run's result for a preparation result other than 0.
QString WynikPrzygotowania(int wynik);
