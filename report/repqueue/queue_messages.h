// The checked reading and the sending of the WM_COPYDATA blocks between the queue and the report
// processes (a block's text is read with win::CopyDataText).
#pragma once

#include "contract/messages.h"
#include "platform/win/messages.h"

#include <QString>

namespace repqueue {

// A log record: false unless the block holds a whole record whose marker is 1230; the text
// ends at its zero or at the end of its field.
bool RekordLoguBloku(const COPYDATASTRUCT *blok, QString *tekst, int *cel);

// A WM_COPYDATA send of a text (with its terminating zero) or of a log record.
LRESULT WyslijTekst(HWND okno, WPARAM rodzaj, const QString &tekst, ULONG_PTR dwData = 0);
LRESULT WyslijLog(HWND okno, const QString &tekst, int cel);

} // namespace repqueue
