// Month and day names in the user's language.
#pragma once

#include "platform/rtl/sysutils.h"

// The Polish settings with the month and day names of the user's language ("en", "de"...;
// empty or unknown keeps the Polish ones).
TFormatSettings FormatSettingsForLanguage(const QString &languageCode);
