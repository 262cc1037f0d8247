// The user dialogue before a record is deleted, from the answer of the list's check procedure.
#pragma once

#include "platform/win/wintypes.h"

#include <QString>

class TADOStoredProc;

// True when the deletion may go on. odp: "<blocking>^<warnings>" of the first run (';' separates
// lines, '-' starts a sub-item); procedura still holds that run's parameters. A user with the
// right to delete along with the relations gets a forced second run. The boxes are topmost and
// have no owner; naglowek replaces the refusal's first line when given.
bool SprawdzUsuwanieRekordu(
    const QString &odp, TADOStoredProc *procedura, HWND wlasciciel, const QString &naglowek);

namespace funkcje {

struct DeletionAnswer
{
    QString blocking;
    QString warning;
};
// Lines and sub-items laid out, the two parts split at the first '^', repeats removed.
DeletionAnswer prepareDeletionAnswer(const QString &odp);

} // namespace funkcje
