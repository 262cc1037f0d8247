// The plug-in exports of the minimum wage rates module, as the host and other modules call them,
// and the module's window pointers.
#pragma once

#include "contract/exports.h"
#include "platform/rtl/datetime.h"

#include <QString>
#include <cstdint>

class TComponent;
class TRozListaObiekt;
class TRozStawkaMinimalna;
class Tlista_stawka_minimalna_form;

#define MINRATES_EXPORT __attribute__((visibility("default")))

extern "C" {

// The rate list that _Execute opened last; null once that window is gone.
MINRATES_EXPORT extern Tlista_stawka_minimalna_form *_lista_stawka_minimalna_form;

// Opens the rate list as an MDI child of the host's main window, or brings the open one to the
// front. fl: the user's access flag (below 0 none, 0 read only, above 0 write).
MINRATES_EXPORT void _Execute(TComponent *owner, int fl);
// The host's handle of this library, for the list window to send back when it goes.
MINRATES_EXPORT void _SetDllInstance(intptr_t hInstance);
// "ROZ".
MINRATES_EXPORT void _GetModuleName(QString *wynik);
// "ROZ_MINRATES_MOD": the key of the module's stored list layouts.
MINRATES_EXPORT void _GetDllCode(QString *wynik);
// The text key of the module's name in the host's rights and menus.
MINRATES_EXPORT void _GetNazwaUpr(QString *wynik);
// The rate list shown modally: over the rates of the list's business context, or over the
// database when `lista` is null. With `zapis` false nothing is written to the database.
MINRATES_EXPORT void _ShowListFormModal(
    TRozListaObiekt *lista, bool zapis, TDateTime od, TDateTime do_);
// The edit window of one rate shown modally; with `zapis` false the changes stay in `obj`.
MINRATES_EXPORT void _ShowStawkaMinimalnaEdycja(
    TRozStawkaMinimalna *obj, bool zapis, TDateTime od, TDateTime do_);
}

namespace minrates {

// The library's file name as the runtime services know it (rights, translations, layouts).
inline const QString NazwaDll = QStringLiteral("minrates.dll");

} // namespace minrates
