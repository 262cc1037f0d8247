// A list's print from the controls: the print column chooser with the user's stored choice, the
// print widths it measures, and the print itself through the report engine the host has loaded
// (job, data file, the engine's answer told). Both list frames print through these steps.
#pragma once

#include "ramka/list_export.h"
#include "ramka/list_print.h"
#include "ramka/print_column_chooser.h"

#include "platform/win/wintypes.h"

#include <QString>
#include <deque>
#include <functional>

class TADOConnection;
class TDataSet;
class TDBGridColumns;

namespace ramka {

struct ListFrameParts;

// Where a list's chosen print columns are stored: the owner form's name and the user's id.
struct PrintChoiceKey
{
    TADOConnection *database = nullptr;
    QString form;
    QString user;
};

// The chooser's rows: the stored choice in its order (true), the grid's other columns after it
// unticked; or, with no stored choice or none of its columns left in the grid, the grid's
// columns, ticked when visible, at their widths.
bool loadPrintChoice(
    const PrintChoiceKey &key, TDBGridColumns *columns, std::deque<PrintColumn> &rows);
// The marker row and the ticked rows with their positions; names go in as quoted literals.
void savePrintChoice(const PrintChoiceKey &key, const std::deque<PrintColumn> &rows);
// Every stored row of the form and user, the marker included.
void deletePrintChoice(const PrintChoiceKey &key);

// The print width of a row in pixels: its title (Arial 11) and its widest loaded value (Arial 9;
// for a date column the first one), + 10, at most 800.
int measurePrintWidth(TDataSet *dataSet, TDBGridColumns *columns, const PrintColumn &row);

// Shows the chooser over the list's rows (WierszeWydruku, loaded first) and stores or deletes
// the choice: 1 print the chosen columns, 2 print the grid's visible columns, 3 nothing.
int choosePrintColumns(ListFrameParts &parts, const PrintChoiceKey &key, TDBGridColumns *columns);

// One print of a list.
struct ListPrintRequest
{
    bool preview = true;
    int modal = 0;
    bool chosen = false; // the chooser's rows, else the grid's
    const std::deque<PrintColumn> *rows = nullptr;
    TDBGridColumns *columns = nullptr;
    TDataSet *dataSet = nullptr;
    PrintParams params;
    QString extraTitle;
    std::function<QString(const QString &field)> summary; // the summary row's text of a field
    ExportTexts texts;
    ExportValue exportValue;
    intptr_t tag = 0; // the engine's first argument
    HWND owner = nullptr; // of the messages
    // Called once the print has the data file, before it writes the rows: the list stands
    // still from then on.
    std::function<void()> holdList;
};

// The printed columns' fields in print order, for the data file.
QStringList printedFields(const ListPrintRequest &request);

// Prints through the engine. A print that cannot start (no report definition, no engine) says
// why; so does the engine's answer (no data, an error).
void runListPrint(const ListPrintRequest &request);

} // namespace ramka
