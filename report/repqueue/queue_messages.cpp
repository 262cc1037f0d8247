#include "report/repqueue/queue_messages.h"

#include "platform/win/ipc.h"

#include <algorithm>
#include <cstring>

namespace repqueue {

bool RekordLoguBloku(const COPYDATASTRUCT *blok, QString *tekst, int *cel)
{
    if (!blok || !blok->lpData || blok->cbData < sizeof(RekordLogu))
        return false;
    RekordLogu r;
    std::memcpy(&r, blok->lpData, sizeof r);
    if (r.znacznik != ZnacznikLogu)
        return false;
    qsizetype n = 0;
    while (n < DlugoscTekstuLogu && r.tekst[n] != 0)
        ++n;
    *tekst = QString::fromUtf16(r.tekst, n);
    *cel = r.cel;
    return true;
}

LRESULT WyslijTekst(HWND okno, WPARAM rodzaj, const QString &tekst, ULONG_PTR dwData)
{
    return win::SendCopyDataText(okno, rodzaj, tekst, dwData);
}

LRESULT WyslijLog(HWND okno, const QString &tekst, int cel)
{
    RekordLogu r{};
    const qsizetype n = std::min<qsizetype>(tekst.size(), DlugoscTekstuLogu - 1);
    std::memcpy(r.tekst, tekst.utf16(), size_t(n) * sizeof(char16_t));
    r.znacznik = ZnacznikLogu;
    r.cel = cel;
    COPYDATASTRUCT blok{0, DWORD(sizeof r), &r};
    return SendMessage(okno, WM_COPYDATA, WM_RAPORT_ZAMKNIJ, LPARAM(&blok));
}

} // namespace repqueue
