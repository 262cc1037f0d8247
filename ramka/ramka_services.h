// What the list frame's units use of the platform and the runtime services, in one place.
#pragma once

#include "funkcje/flagsimages.h"
#include "funkcje/pustak_child_unit.h"
#include "ramka/record_edit_window.h"

#include "funkcje/control_utils.h"
#include "funkcje/database.h"
#include "funkcje/drawing.h"
#include "funkcje/edition.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/logs.h"
#include "funkcje/message_box.h"
#include "funkcje/messages.h"
#include "funkcje/text_utils.h"
#include "funkcje/translation.h"

#include "ramka/date_presets.h"
#include "ramka/sql_date_markers.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/library.h"
#include "platform/win/messages.h"

#include <memory>

// The module's code, exported by the module library the frame is compiled into. Weak: a
// program that links the frame without being a module has no code.
extern "C" void _GetDllCode(QString *wynik) __attribute__((weak));

namespace ramka {

// The code of the module the frame is compiled into (@kod_dll of its stored layouts).
QString KodModulu();

} // namespace ramka
