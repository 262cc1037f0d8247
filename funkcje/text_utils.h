// Text helpers shared by lists, edit windows and file naming.
#pragma once

#include "platform/rtl/datetime.h"

#include <QString>

// Replaces national letters by their base letters (ł -> l, ß -> s); other characters stay.
QString ZamienZnakiNarodowe(const QString &tekst);

// The text when it holds an ASCII letter or digit, else "".
QString TekstLubPusty(const QString &tekst);

// The text without the characters a file name cannot hold: \ / : * ? " < > |
QString UsunZnakiNiedozwolone(const QString &tekst);

// Whether a stored link is a path under the documents folder: one that leads out of it (rooted,
// a drive, a ".." step) names no file of ours, whatever the database holds.
bool SciezkaWDokumentach(const QString &wpis);

// Natural order: digit runs compare by length, then by value; -1, 0 or 1.
int PorownajNaturalnie(const QString &a, const QString &b);
bool MniejszyNaturalnie(const QString &a, const QString &b);

// "abc_12" -> "abc"; a text without an underscore-and-digits suffix stays; "" -> "0".
QString UsunSufiksNumeru(const QString &tekst);

// "<from> - <to>" in the format; "∞" in place of an end date outside 1899-12-31 .. 9999-01-01.
QString FormatujZakresDat(const QString &format, TDateTime od, TDateTime do_);

// Rounds to whole minutes: 30 seconds go up with polowaWGore, only 31 and more without it.
void ZaokraglijDoMinuty(TDateTime &data, bool polowaWGore);

// Removes later repeats of a line; when any went, every kept line ends with CR LF.
void UsunPowtorzoneLinie(QString &tekst);

namespace funkcje {

// Base letters, then only ASCII letters and digits, the dash when allowDash, and extra.
QString keepLettersAndDigits(const QString &tekst, QChar extra, bool allowDash);

// Lines as a string list splits them: at CR, LF or CR LF; a final break adds no empty line.
QStringList splitLines(const QString &tekst);

// The user's locale order (case-sensitive) of two texts: -1, 0 or 1.
int compareLocale(const QString &a, const QString &b);

} // namespace funkcje
