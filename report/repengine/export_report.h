// Turning the report of a report window into files: PDF, XLS, CSV, HTML, XML or RTF, with the
// per-report options, the file name chosen by the save dialog, the user's reports folder or the
// document repository, the overwrite question, the two parts of ROZ_RMKPP beside the main file
// (joined into one PDF), the clean-up of CSV output and the list of produced files.
#pragma once

#include <QString>
#include <QStringList>

class Tcrystal_raport_form;
struct TInfo;

// The separator of several produced file names in one text.
inline const QString SeparatorPlikow = QStringLiteral("@;$");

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

// ---- on the report window ----

void UstawOpcjeEksportu(Tcrystal_raport_form *okno, const TInfo &info);
// The render-to-file entry of the report run; false when a file it was asked for was not
// written (the user giving up is no failure).
bool EksportujWgFormatu(Tcrystal_raport_form *okno, unsigned format);
int ZapytajONadpisanie(Tcrystal_raport_form *okno, bool bezTakNaWszystkie, bool pytajOdRazu);
QString NazwaWRepozytorium(Tcrystal_raport_form *okno, const QString &rozszerzenie);
