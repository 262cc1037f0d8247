// The engine's work on a prepared report, with no window: exporting it into a file of one of six
// formats (its parts beside it, joined into one PDF; CSV cleaned), the file named by the caller,
// the user's reports folder or the document repository, and mailing the files. What only a user
// can give (a file name, an answer about a file in the way, the attachments) comes through a
// `ReportUser`: the preview window's dialogs, or dialogs of their own made only when asked.
#pragma once

#include "contract/messages.h"

#include <QString>
#include <QStringList>

struct TInfo;

// One export format: 0 PDF, 1 XLS, 2 CSV, 3 HTML, 4 XML, 5 RTF; any other value is PDF.
struct FormatEksportu
{
    unsigned format;
    const char *rozszerzenie;
    const char *filtr; // the text key of the save dialog's filter
    int typ; // the component's export type
};
const FormatEksportu &PobierzFormatEksportu(unsigned format);

// The name with the suffix put in front of its extension (every occurrence of the extension
// text gets it); without a "." the suffix is appended.
QString WstawPrzyrostek(const QString &nazwa, const QString &przyrostek);

// The name itself when no file has it, else folder + name + "_" + n + extension for the first
// n = 1, 2, ... that is free.
QString WolnaNazwaPliku(const QString &nazwa);

// A part's file name: "ROZ_RMKPP" becomes "ROZ_RMKPP" + czesc ("_RWU", "_RON") when the name
// holds it, else the suffix goes in front of the extension.
QString NazwaCzesci(const QString &nazwa, const QString &czesc);

// Semicolons for the tabs of a CSV file: with `pustePole` the tab-quoted-blank sequence of an
// empty text field first. The file keeps its encoding and line ends.
bool PrzepiszCsv(const QString &plik, bool pustePole);

// Joins the parts' pages behind the main PDF, in place. The main file is replaced only by a
// complete joined file; false (the main file and the parts untouched) when the join fails, the
// tool is missing or does not end within the limit.
bool PolaczPdf(const QString &nazwa, const QStringList &czesci, int sekundy = 10);

// Splits a text of produced file names.
QStringList RozdzielPliki(const QString &pliki);

namespace repengine {

class PreparedReport;

// What the save dialog offers: the extension and filter of the format, the proposed file
// name, the folder it opens in (empty: where it was), and how the overwrite question asks.
struct FileChoice
{
    QString rozszerzenie;
    QString filtr;
    QString propozycja;
    QString folder;
    bool bezTakNaWszystkie = true;
    bool pytajOdRazu = false;
};

class ReportUser
{
public:
    virtual ~ReportUser() = default;
    // The file to write: the save dialog, and the overwrite question for a file that exists
    // (asked at once with `pytajOdRazu`). The answer (mrYes, mrYesToAll, mrAbort, mrCancel)
    // and the chosen file in `plik`; the report's produced files name the chosen file.
    virtual int chooseFile(PreparedReport &raport, const FileChoice &wybor, QString &plik) = 0;
    // Which of the mail's files go with it; false when the user gives the mail up.
    virtual bool chooseAttachments(QStringList &pliki) = 0;
    // The files an export wrote into the user's reports folder.
    virtual void showWrittenFiles(const QStringList &pliki) = 0;
    // An export starts (a shown report marks itself busy).
    virtual void exportStarting() { }
    // The report's file could not be written: the user is told, where there is one.
    virtual void tellNotWritten();
};

// The per-report export options that live on the components: the spreadsheet's page header
// and footer once per report or on each page.
void applyExportOptions(PreparedReport &raport, const TInfo &info);

// Exports the report and its non-empty parts into `nazwa` in the format; true when all were
// written. With a reports folder, an export of a shown report (output mode 0) lists what it
// wrote to the user unless `bezOknaPlikow`.
bool exportReport(PreparedReport &raport, const QString &nazwa, unsigned format,
    ReportUser &uzytkownik, bool bezOknaPlikow);

// The export in one format under the name the run decides: the caller's, a free one in the
// document repository, one the user chooses, or one in the user's reports folder.
void exportToFile(PreparedReport &raport, unsigned format, ReportUser &uzytkownik);

// A free file name in the document repository.
QString repositoryFileName(PreparedReport &raport, const QString &rozszerzenie);

// Exports into a new temporary file and mails it, unless the output mode or the process rules
// the mail out; false when the mail could not be put together.
bool mailReport(PreparedReport &raport, unsigned format, ReportUser &uzytkownik);
// Builds and sends the mail from the produced files; false only when the first of them cannot
// be opened.
bool mailProducedFiles(PreparedReport &raport, ReportUser &uzytkownik);
// The mail of one format as its menu item sends it: a failure is told to the user.
void mailInFormat(PreparedReport &raport, unsigned format, ReportUser &uzytkownik);

// The render-to-file step of a run: output modes 0 and 1 export, 2 and 3 mail (mode 3 only
// produces the file). False when a file it was asked for was not written (the user giving up
// is no failure).
bool exportInFormat(PreparedReport &raport, unsigned format, ReportUser &uzytkownik);

} // namespace repengine
