// The files a list writes of what it shows: the semicolon-separated text file and the HTML page
// of the grid's visible columns, and the print data file SYS_R.xml of the printed columns. The
// writers walk the dataset as it stands (its order, filters and phrase search) from its first
// record; the caller keeps the current record and the dataset's controls.
#pragma once

#include "platform/rtl/textfile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDataSet;

namespace ramka {

// One visible grid column as the exports see it.
struct ExportColumn
{
    QString field;
    QString caption;
    int width = 0;
};

// The list's texts that go into every export.
struct ExportTexts
{
    QString title;
    // Fields drawn as check boxes: written as the yes or no text (names compared without case).
    QStringList checkBoxFields;
    QString yes;
    QString no;
};

// Told the whole-number percentage of the records written, each time it changes.
using ExportProgress = std::function<void(int percent)>;

// A print value of a field may be rewritten by the list (field, value) -> value.
using ExportValue = std::function<QString(const QString &field, const QString &value)>;

// Takes each line of an export as it is made (a file writer, or a list of lines).
using ExportLine = std::function<void(const QString &line)>;

enum class ExportFormat { None, Csv, Html };

// The export a file name asks for, by its ending ("csv" or "tml"), whatever its case.
ExportFormat exportFormatOfFileName(const QString &fileName);

// The file name the save dialog offers: the list title with every "/" as a blank.
QString defaultExportFileName(const QString &title);

// Lines of the CSV file: the title, the captions, an empty line, one line per record; every
// cell followed by ";". A cell holding ";", a quote or a line break is quoted, so spreadsheet
// programs keep the columns; CR LF inside a value becomes one blank, as before.
QStringList csvLines(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
                     const ExportTexts &texts, const ExportProgress &progress = {});
void writeCsv(TDataSet *dataSet, const std::vector<ExportColumn> &columns, const ExportTexts &texts,
              const ExportLine &out, const ExportProgress &progress = {});
// The CSV file itself, as saveExportFile writes csvLines, made as a stream: a text shown as stored
// goes from the row store into the file's bytes with no string between, and a list of any length
// takes a block of memory. In CP1250 when every character has its byte there, else in UTF-8 with
// its byte-order mark. False when the file cannot be written.
bool saveCsvFile(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
    const ExportTexts &texts, const QString &path, const ExportProgress &progress = {});

// Each column's share of the summed widths, in whole percent (truncated). Columns whose widths
// add up to 0 share the page equally.
std::vector<int> htmlWidthPercents(const std::vector<ExportColumn> &columns);

// Lines of the HTML 3.2 page: title, caption row and one row per record; texts are escaped.
QStringList htmlLines(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
                      const ExportTexts &texts, const ExportProgress &progress = {});
void writeHtml(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
               const ExportTexts &texts, const ExportLine &out, const ExportProgress &progress = {});

// The fields that go into SYS_R.xml, from the printed columns' fields in print order: the
// row-check fields never print; at most `count` of them and never more than 25.
QStringList printDataFields(const QStringList &printedFields, int count);

// Lines of SYS_R.xml: the declaration, <xml>, one <row> of 25 elements pole1..pole25 per record,
// </xml>.
QStringList printDataLines(TDataSet *dataSet, const QStringList &fields, const ExportTexts &texts,
                           const ExportValue &exportValue = {});
void writePrintData(TDataSet *dataSet, const QStringList &fields, const ExportTexts &texts,
                    const ExportLine &out, const ExportValue &exportValue = {});

// Writes the lines, each ended by CR LF, in the encoding; the new file is complete before it
// takes the place of an old one, so a failure leaves the old file as it was. False on failure.
bool saveExportFile(const QStringList &lines, const QString &path, rtl::TextEncoding encoding);
// The same, the lines made by `write` and written as they come.
bool saveExportFile(const std::function<void(const ExportLine &)> &write, const QString &path,
                    rtl::TextEncoding encoding);

} // namespace ramka
