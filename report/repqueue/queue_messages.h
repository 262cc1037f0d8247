// The checked reading and the sending of the WM_COPYDATA blocks between the queue and the report
// processes.
#pragma once

#include "contract/messages.h"
#include "platform/win/messages.h"

#include <QString>

namespace repqueue {

// The text of a block: the UTF-16 text up to its terminating zero, never reading past cbData.
// False without data, with an odd size or without the zero inside the block.
bool TekstBloku(const COPYDATASTRUCT *blok, QString *tekst);
// A log record: false unless the block holds a whole record whose marker is 1230; the text
// ends at its zero or at the end of its field.
bool RekordLoguBloku(const COPYDATASTRUCT *blok, QString *tekst, int *cel);

// A WM_COPYDATA send of a text (with its terminating zero) or of a log record.
LRESULT WyslijTekst(HWND okno, WPARAM rodzaj, const QString &tekst, ULONG_PTR dwData = 0);
LRESULT WyslijLog(HWND okno, const QString &tekst, int cel);

// The process exists and has not ended (a zombie has).
bool ProcesDziala(int64_t pid);

} // namespace repqueue
