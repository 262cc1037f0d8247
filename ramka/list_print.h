// List printing through the report engine: the column descriptions of the generic list report
// (in twips, at most 25 columns, the page limit), the date-range text and the parameters of the
// job, and the call itself with its data file, which lives only while the engine runs.
#pragma once

#include "contract/crystal_param.h"
#include "ramka/list_export.h"

#include "platform/rtl/datetime.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ramka {

// Screen pixels to twips, as the report expects them (a single-precision constant).
constexpr float kTwipsPerPixel = 15.544011f;
// A column that starts at or beyond this edge prints without caption, summary and data.
constexpr int kPrintPageLimit = 62370;
constexpr int kPrintMaxColumns = 25;

// One printed column as the list gives it: a chooser row or a visible grid column.
struct PrintSource
{
    QString field;
    QString caption;
    int width = 0;          // pixels
    uint8_t alignment = 0;  // 0 left, 1 right, 2 centre
    QString summary;        // the summary row's text for the column, "" when none
    bool numeric = false; // the field holds numbers
};

struct PrintColumns
{
    // One entry per printed column, pole1..pole25, then the extra title when there is one.
    std::deque<field_info> pola;
    // The printed columns' fields in print order (row-check fields left out).
    QStringList fields;
    // How many columns start before the page limit: only those get data.
    int fitCount = 0;
};

// The row-check columns of the list, never printed.
bool isRowCheckField(const QString &field);

PrintColumns printColumns(const std::vector<PrintSource> &sources, const QString &extraTitle);

// What the filter panel shows of the date range.
struct PrintDateRange
{
    bool panelVisible = false;
    bool fromVisible = false;
    bool toVisible = false;
    TDateTime from;
    TDateTime to;
};

// "- 01-01-2024 - 31-01-2024", "- <from word> 05-02-2024", "- <all>", or "" without the panel.
QString printDateRangeText(const PrintDateRange &range, const QString &allWord,
                           const QString &fromWord, const QString &toWord);

// The seven report parameters of a list print, in their order.
struct PrintParams
{
    QString programName;   // @nazwa_programu
    int reportDates = 0;   // @data_rap: the setting daty_rap (its absolute value is sent)
    QString title;         // @tytul and @nazwa_pliku
    QString userName;      // @uzytk_rap
    QString dateRange; // @nazwa_pliku2
};

crystal_param printJob(const QString &reportPath, const PrintParams &params,
                       std::deque<field_info> pola);

// Hands the job to the engine (preview in a window, or printing at once) and deletes the data
// file as soon as the engine returns, also when it failed. The engine's result: "" printed,
// "NO_DATA", or an error text.
QString callPrintEngine(run_crystal_ext_fn engine, const crystal_param &job,
                        const QString &dataFile, intptr_t tag, TApplication *application,
                        int modal, bool preview);

// The list report's data file has one name in the program folder, which its definition reads:
// a print holds it from writing its rows until the engine has read them, through a lock file
// beside it that every user and every host of the folder takes. Another print waits its turn.
class PrintDataLock
{
public:
    explicit PrintDataLock(const QString &dataFile);
    ~PrintDataLock();
    PrintDataLock(const PrintDataLock &) = delete;
    PrintDataLock &operator=(const PrintDataLock &) = delete;

    // Takes the lock. While another print holds it a window says that the print waits for it;
    // false when the user cancels the wait there, or when the lock file cannot be used.
    bool Take();
    // Takes it when free, without waiting.
    bool TryTake();
    // Why the lock cannot be taken (its file cannot be opened, or is not a regular file), in the
    // user's words naming the file; empty when it can.
    QString Refusal() const { return m_refusal; }

    static QString LockFileOf(const QString &dataFile);

private:
    int m_fd = -1;
    bool m_taken = false;
    QString m_refusal;
};

// Writes the data file first, then as callPrintEngine, holding the data file all the while.
// When the lock or the data file cannot be used, the engine is not called and the answer is
// the user's words naming that file; nullopt when the user gave up waiting for another print.
std::optional<QString> runPrintJob(run_crystal_ext_fn engine, const crystal_param &job,
    const QString &dataFile, const std::function<void(const ExportLine &)> &writeRows, intptr_t tag,
    TApplication *application, int modal, bool preview);
// The same with the data file's lines.
std::optional<QString> runPrintJob(run_crystal_ext_fn engine, const crystal_param &job,
    const QString &dataFile, const QStringList &dataLines, intptr_t tag, TApplication *application,
    int modal, bool preview);

} // namespace ramka
