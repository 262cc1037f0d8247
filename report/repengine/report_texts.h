// Report texts: the translation block and the descriptive-name pattern that report definitions
// carry in their description text (a side file, the formula "!drukujka" or the SQL text), the
// translation lines handed to the report, and the descriptive name built from the pattern.
#pragma once

#include "contract/crystal_param.h"

#include <QString>
#include <QStringList>

class TADOConnection;
class TCrpe;

// Translates the texts of every sub-report into the report's formula "!tlumaczenie" and gives
// the name pattern of the main report; the result is the page count when asked for, else 0.
unsigned PrzetlumaczRaport(TCrpe *raport, QString &wzorOpisu, crystal_param &zadanie,
                           bool liczStrony);

// The description text of the (sub-)report the component is positioned on.
QString PobierzTekstOpisuRaportu(const QString &sciezkaRaportu, TCrpe *raport);

// The whole file as text in the encoding of its byte-order mark, else the ANSI code page; ""
// when it cannot be read.
QString WczytajTekstPliku(const QString &sciezka);

// The descriptive name from its pattern; "" on any failure.
QString FormatujOpisRaportu(const QString &nazwaRaportu, const QString &wzor,
                            const crystal_param &zadanie, TADOConnection *polaczenie);

// A text that can be part of a file name.
QString OczyscNazwePliku(const QString &tekst);

namespace repengine {

// The side file of a report definition: "<report>[_tryb<tag>].xml".
QString sideFilePath(const QString &sciezkaRaportu, int tag);
// The last "/*FORMAT=" pattern of a description text, "" when there is none.
QString namePattern(const QStringList &linie);
// Adds the keys of the description text's translation block not yet in the list (compared
// without regard to case).
void addTranslationKeys(const QStringList &linie, QStringList &klucze);
// The lines of a side file that carry its markers (name pattern, translation block), read a
// piece at a time in the encoding of its byte-order mark, else the ANSI code page; false when
// the file is missing, unreadable or empty.
bool sideFileMarkerLines(const QString &sciezka, QStringList &linie);
// One line of the translation formula: a shared string variable named by the key holding its
// translation as one string literal of the report formula language.
QString translationLine(const QString &klucz, const QString &tlumaczenie);

} // namespace repengine
