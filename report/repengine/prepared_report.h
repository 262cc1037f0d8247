// One report job loaded into its report components and prepared, with no window: what the
// engine runs, exports and mails. The preview window is one of these with its widgets around it;
// a render to a file uses one alone.
#pragma once

#include "contract/crystal_param.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/classes.h"
#include "report/repengine/failure_cause.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class TADOCommand;
class TADOQuery;
class ECrpeError;
class TCrpe;
class TComponent;
class TToolButton;
class TWinControl;

// Where the registry keeps the user's default printer.
extern const QString KluczDrukarkiDomyslnej;

namespace repengine {

class PreparedReport
{
public:
    // The components belong to `wlasciciel` (the window that shows them); without one, to this
    // report.
    explicit PreparedReport(TComponent *wlasciciel = nullptr);
    virtual ~PreparedReport();
    PreparedReport(const PreparedReport &) = delete;
    PreparedReport &operator=(const PreparedReport &) = delete;

    // The main report and the two parts of ROZ_RMKPP (idle for every other report).
    TCrpe *CrystalRaport = nullptr;
    TCrpe *cr_ROZ_RWU = nullptr;
    TCrpe *cr_ROZ_RON = nullptr;

    crystal_param zadanie;
    QString wzorOpisu;
    QString zapamietanyOpis;
    bool wProcesieRaportow = false;
    std::map<QString, std::unique_ptr<TStringList>> formulyZPlikow;
    bool czyRMKPP = false;
    int32_t stronyRON = 0;
    int32_t stronyRWU = 0;
    int32_t stronyGlowne = 0;
    int32_t trybWyjscia = 0;
    QString plikiWynikowe;
    bool postepDialog = false;
    TWinControl *rodzicDialogow = nullptr;
    int32_t odpowiedzNadpisania = 0;
    bool zachowajNazwe = false;
    // Set when the last export or mail did not write every file it was asked for.
    bool bladEksportu = false;
    // The cause of the component's error that stopped the run or the export.
    std::optional<PrzyczynaBledu> przyczynaBledu;

    // The caption a window of this report shows: the window's own where there is one.
    virtual QString reportCaption() const { return m_podpis; }
    void setReportCaption(const QString &podpis) { m_podpis = podpis; }

    // The default printer ("name,driver,port") and whether there is none, read when first asked
    // for (the print server answers slowly, and a render to a file seldom needs it), and read
    // again while none was found.
    const QString &drukarkaDomyslna();
    bool brakDrukarki();
    // A printer set by hand, not read (empty: none).
    void ustawDrukarke(const QString &urzadzenie);

    // The descriptive report name for export file names and mail subjects.
    QString OpisRaportu();

    // The ticket report's spreadsheet formulas, on for an XLS or CSV export and off after it.
    void UstawFormulyXlsCsv(bool eksport);
    // Numbers go into CSV without thousands separators; what was switched off is put back.
    void WylaczSeparatoryTysiecy();
    void PrzywrocSeparatoryTysiecy();

private:
    void czytajDrukarke();

    std::unique_ptr<TComponent> m_wlasneKomponenty;
    std::optional<QString> m_drukarka;
    bool m_brakDrukarki = false;
    bool m_ustawionaRecznie = false;
    QString m_podpis;
};

// The caption of a report's window: the job's tab caption and file name parameters with the
// report's (translated) title.
QString captionOf(const crystal_param &zadanie, const QString &tytulRaportu);

// The steps a preparation leaves to its caller: the caption, and the run step proper (the main
// report's page count; the result code through `wynik`).
struct PreparationSteps
{
    std::function<void()> ustawTytul;
    std::function<void()> przygotujCzesci;
    std::function<uint32_t(int tryb, int32_t *wynik)> wykonaj;
    TWinControl *okno = nullptr; // the dialogs' parent when the report is shown
    TToolButton *przyciskOrientacji = nullptr;
};

// Prepares the job with the report's components and flags (dialogs, title, logon, parts, texts,
// layout) and runs it through the caller's steps; 0 when it ran, 500 out of memory, else the
// main component's last error number (-1 no data).
int prepareReport(PreparedReport &raport, int tryb, PreparationSteps kroki);

// Loads, logs on and sets the parameters of the two parts of ROZ_RMKPP, and counts their pages;
// the two queries find the dates and whether each part has anything to print.
void prepareParts(PreparedReport &raport, TADOQuery *daty, TADOQuery *czesci);

// The run step proper: the formula files on the first run (the shown report closed on a
// re-layout), the pages counted. Raises what the component raises.
void runReport(PreparedReport &raport, int tryb);

// The run step with the engine's errors told to the user, or, in a job the report process
// generates, kept with the report for the job's failure: `pokaz` shows the report where it is
// shown. The result code goes through `wynik`.
void runReportStep(
    PreparedReport &raport, int tryb, int32_t *wynik, const std::function<void()> &pokaz);

// The run step failed: the report has no run to show or count (the user's closing of the window
// or cancelling of the job is no failure of the run).
bool runFailed(int32_t wynik);

// Keeps the cause of the component's error that stopped the run or the export with the report.
void keepReportError(PreparedReport &raport, const ECrpeError &blad);

// The pages counted once more after the run step (none when the report cannot run). A run step
// that failed is not repeated: counting would run the report's query again.
int countPages(PreparedReport &raport, int32_t wynik = 0);

// A report that runs unseen: prepared with its own parts' queries, its caption kept with it.
int prepareUnseen(PreparedReport &raport);

// The job's formulas given as files (a value naming an existing file on a drive) read into the
// report's list of formula files; of two formulas of one name the earlier in the list wins.
void loadFormulaFiles(PreparedReport &raport);

// Closes the report jobs; closeReports deletes the temporary copy of the definition too.
void closeJobs(PreparedReport &raport);
// Closes the report jobs and deletes the temporary copy of the report definition.
void closeReports(PreparedReport &raport);

// The staging key of this workstation and user: "computer.user id".
QString stagingKey();

// Deletes the rows staged under `kto` in the table dummy, through `kasuj` (or a command of its
// own); nothing without a connection.
void deleteStagedRows(const QString &kto, TADOCommand *kasuj);

// What a finished job leaves: the files under its staging key `kto` in the temporary folder
// and, with `czyscDummy`, its staged rows, through `kasuj` (or a command of its own).
void removeJobLeftovers(
    const crystal_param &zadanie, const QString &kto, int czyscDummy, TADOCommand *kasuj);

} // namespace repengine
