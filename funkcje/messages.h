// Message boxes, the framework's error display and the failed-save message. In the report
// process no box may block: texts go to its main window instead.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/win/wintypes.h"

#include <QString>

// Windows button codes: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
int Komunikat(HWND wlasciciel, const wchar_t *tekst, UINT typ);
int Komunikat(HWND wlasciciel, const QString &tekst, UINT typ);
// The application's window owns the box unless wlasciciel is given; the caption is the
// application's title.
int PokazKomunikat(const QString &tekst, UINT typ, HWND wlasciciel = nullptr);
int KomunikatNaWierzchu(const QString &tekst, UINT typ);
int KomunikatBlad(const QString &tekst);
int KomunikatOstrzezenie(const QString &tekst);
int KomunikatInformacja(HWND wlasciciel, const QString &tekst);
// Whether this program is the outside report process "StartKM_rpt.exe".
bool CzyProgramRaportowy();
// prefix + the exception's message through the application's exception display; without an
// exception, the prefix alone. Never rethrows.
void PokazWyjatek(const QString &prefix, vcl::Exception *e);
QString TekstBleduZapisu(int numer);
void PokazBladZapisu(int numer);
// A TMessageBox of type 0 info, 1 warning, 2 Yes/No, 4 error, other plain; type 3 shows nothing
// and gives -1. The result is the box's modal result.
int PokazOknoKomunikatu(const QString &tekst, const QString &tytul, int typ, bool autoSzerokosc);
