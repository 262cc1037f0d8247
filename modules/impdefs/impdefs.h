// The plug-in exports of the import definitions module, as the host calls them: its list window
// stand-alone, modally, or embedded in a host window (the driver's) that later saves it.
#pragma once

#include "contract/exports.h"

#include <QString>
#include <cstdint>

class IClassViewer;
class QObject;
class TComponent;
class TRozListaObiekt;
class TWinControl;
class Tlista_definicja_importu_wartosc_form;
using TObject = QObject;

#define IMPDEFS_EXPORT __attribute__((visibility("default")))

extern "C" {

// The list that _Execute opened last; null once that window is gone.
IMPDEFS_EXPORT extern Tlista_definicja_importu_wartosc_form *_lista_definicja_importu_wartosc_form;

// Opens the list of the company's import definitions as an MDI child of the host's main window,
// or brings the open one to the front. fl: the user's access flag.
IMPDEFS_EXPORT void _Execute(TComponent *owner, int fl);
// The host's handle of this library, for the list window to send back when it goes.
IMPDEFS_EXPORT void _SetDllInstance(intptr_t hInstance);
// "ROZ".
IMPDEFS_EXPORT void _GetModuleName(QString *wynik);
// "ROZ_ROZLICZENIA": the key of the module's stored list layouts.
IMPDEFS_EXPORT void _GetDllCode(QString *wynik);
// "Resstrings_IDS_".
IMPDEFS_EXPORT void _GetNazwaUpr(QString *wynik);
// The list shown modally: the values of driver `id_k` (when above 0), else over the caller's
// list; with `zapis` false committed edits are not saved at once.
IMPDEFS_EXPORT void _ShowListFormModal(TRozListaObiekt *list, int id_k, bool zapis);
// The values of driver `id_k` as a list placed inside `parent`, telling `viewer` of unsaved
// changes; the caller owns the window and saves it with _ZapiszZmianyNaFormie. Null when the
// driver is unknown.
IMPDEFS_EXPORT Tlista_definicja_importu_wartosc_form *_ShowSysListaImpdefsWartosc(
    TWinControl *parent, IClassViewer *viewer, int id_k, bool zapis, int fl);
// Saves the changes held by a window _ShowSysListaImpdefsWartosc gave; anything else is
// ignored. Raises vcl::Exception, after saving what could be saved, when some change did not
// reach the database.
IMPDEFS_EXPORT void _ZapiszZmianyNaFormie(TObject *form);
}

namespace impdefs {

// The library's file name as the runtime services know it (translations, layouts).
inline const QString NazwaDll = QStringLiteral("impdefs.dll");

} // namespace impdefs
