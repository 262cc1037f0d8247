// Render-to-file jobs handed to the batch renderer repbatch: the program is started from the host
// folder with a caption of its own, its hidden window found, and the whole job sent to it as one
// XML document in one WM_COPYDATA, which returns when the file is written.
#pragma once

#include "contract/crystal_param.h"
#include "platform/win/process.h"
#include "platform/win/wintypes.h"

#include <QByteArray>
#include <QString>

// The message answers of repbatch: the file was written; anything else is a failure.
constexpr intptr_t RepbatchGotowe = 1;
constexpr intptr_t OdpowiedzZlyKomunikat = 2; // no job text: no block, odd length, no end
constexpr intptr_t OdpowiedzZleZadanie = 3; // the job document cannot be read or lacks a field
constexpr intptr_t OdpowiedzBrakDanych = 4; // the report found no data
constexpr intptr_t OdpowiedzBlad = 5; // the render failed; debug.log says why
constexpr intptr_t OdpowiedzZajety = 6; // a job was already taken
constexpr intptr_t OdpowiedzNieZapisano = 7; // the file could not be written (disk full, rights)
constexpr intptr_t OdpowiedzBrakRaportu = 8; // the report file does not exist
constexpr intptr_t OdpowiedzCzasZapytania = 9; // the report's query ran past its time limit
constexpr intptr_t OdpowiedzBladFormuly = 10; // a formula of the report could not be calculated
constexpr intptr_t OdpowiedzBladZapytania = 11; // the report's query failed
constexpr intptr_t OdpowiedzBrakPola = 12; // a field names a column or table the data lack
// How long a render may take before the renderer counts as hung and is ended (ten minutes;
// tests shorten it). Returns the previous limit.
unsigned UstawCzasRenderowania(unsigned ms);

// Starts the program hidden with "<its file name><argumenty>" (the first character of the
// arguments becomes a blank): 259 while it runs, with its process id; 0 when it could not start
// or has already ended.
int UruchomProces(const QString &program, QString argumenty, DWORD *idProcesu);

// Starts repbatch under a new caption and waits about a minute for its window: 1 no program,
// 2 it could not start, 0 started (the window is null when it never appeared; a renderer that
// started but shows no window is ended). `proces` holds the renderer started.
int UruchomRepbatch(HWND *okno, win::ProcessHandle *proces);

// The job document as UTF-8 (no byte-order mark, tabs, one node a line).
QByteArray DokumentZadaniaRepbatch(const crystal_param &zadanie, const QString &plikWyjsciowy,
                                   int format);

// The hand-off itself: "" when repbatch wrote the file, "1" when no window of it was found,
// "NO_DATA" when the report found no data, otherwise what went wrong as a person reads it, in
// the user's language (the renderer's failure is its own one line of debug.log).
QString PrzekazDoRepbatch(const crystal_param &zadanie, const QString &plikWyjsciowy, int format);

// The result of an answer other than "written" (the report file and the output file name it).
QString WynikOdpowiedziRepbatch(intptr_t odpowiedz, const QString &raport, const QString &plik);

// The job text travels as its UTF-8 bytes read one by one in the ANSI code page, and is narrowed
// back the same way.
QString PoszerzPrzezAnsi(const QByteArray &bajty);
QByteArray ZwezPrzezAnsi(const QString &tekst);
