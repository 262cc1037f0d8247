// The connection log Logs\ConnErr.log and the silent debug.log, both in the program folder.
#pragma once

#include <QString>

// Appends one line to debug.log: "<tekst> | <funkcja> : <linia - 1>   <file name> [ <time> ]".
// Never fails visibly: a log that cannot be written is skipped.
void ZapiszDebugLog(
    const QString &plikZrodlowy, const QString &funkcja, int linia, const QString &tekst);

// Appends one entry to Logs\ConnErr.log; the caller has put the time and a TAB in front.
// Returns false when it could not be written; it never throws.
bool ZapiszConnErrLog(const QString &tekst);

// Appends tekst as one line (CP1250, CR LF) to the file, creating its folder when missing.
// Each line goes out in one append, so concurrent writers never lose each other's lines.
bool DopiszDoPliku(const QString &tekst, const QString &sciezka);

namespace funkcje {

// "dd-MM-yyyy hh:nn" of now, a TAB and the text: one entry of the connection log.
QString connErrEntry(const QString &tekst);

} // namespace funkcje
