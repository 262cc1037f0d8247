// The window messages between the queue, the host's main window and the report processes, the
// log record of kind 1226, and the checked reading of WM_COPYDATA blocks.
#pragma once

#include "platform/win/messages.h"

#include <QString>

namespace repqueue {

enum KomunikatKolejki : UINT {
    WM_KOLEJKA_NOWY = 1225,
    WM_RAPORT_ZAMKNIJ = 1226,
    WM_RAPORT_START = 1227,
    WM_RAPORT_RODZIC = 1228,
    WM_RAPORT_ROZMIAR = 1229,
    WM_RAPORT_TYTUL = 1230,
    WM_RAPORT_KONIEC = 1231,
    WM_KOLEJKA_AUTOPOKAZ = 1232,
    WM_RAPORT_AKTYWUJ = 1233,
    WM_KOLEJKA_EDYTUJ = 1234,
    KOLEJKA_KARTA = 1235,
    KOLEJKA_USTAWIENIE = 1236,
};

// Host messages the preview window and the queue send to the host's main window.
enum KomunikatHosta : UINT {
    WM_OKNO_NOWE = 0x48E,
    WM_OKNO_USUNIETE = 0x48F,
    WM_OKNO_TYTUL = 0x490,
    WM_OKNO_ZAMKNIJ = 0x491,
    WM_OKNO_ROZMIAR = 0x492,
};

// The block of a log line: 6004 UTF-16 code units, the marker 1230 and the target log.
constexpr int DlugoscTekstuLogu = 6004;
constexpr int ZnacznikLogu = 1230;
#pragma pack(push, 1)
struct RekordLogu
{
    char16_t tekst[DlugoscTekstuLogu];
    int32_t znacznik;
    int32_t cel;
};
#pragma pack(pop)
static_assert(sizeof(RekordLogu) == 12016);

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
