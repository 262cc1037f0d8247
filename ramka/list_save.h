// Saving what a list's grid shows to a file the user picks: the save dialog with its overwrite
// question, and the writing of the CSV or HTML file from the dataset. Both list frames save
// through these steps; the frames keep their status bars and busy flags.
#pragma once

#include "platform/win/wintypes.h"
#include "ramka/list_export.h"

#include <QString>
#include <functional>
#include <vector>

class TDataSet;
class TDBGridColumns;
class TSaveDialog;

namespace ramka {

// The visible grid columns in grid order, with their titles and widths.
std::vector<ExportColumn> visibleExportColumns(TDBGridColumns *columns);

struct ListSaveDialog
{
    TSaveDialog *dialog = nullptr;
    HWND owner = nullptr; // of the questions
    QString title; // the list's title: the proposed file name
    std::function<void()> askAgain; // No to the overwrite question: pick another name
    std::function<void()> writing; // a file was chosen and is about to be written
    std::function<void(ExportFormat, const QString &path)> write;
};

// Shows the dialog; an existing file is overwritten only on Yes (and only when it can be
// written), No picks another name through askAgain, Cancel ends. The file's ending chooses the
// format whatever its case; any other ending writes nothing.
void chooseListFile(const ListSaveDialog &save);

// Writes the file from the dataset's first record with its controls disabled (and enabled again
// as often), coming back to the current record. Raises EFCreateError when it cannot be written;
// an old file then stays as it was.
void writeListFile(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
    const ExportTexts &texts, ExportFormat format, const QString &path,
    const ExportProgress &progress, int disableCount = 1);

} // namespace ramka
