// The user's language: which of the system's own words a user reads, and month and day names.
#pragma once

#include "platform/rtl/sysutils.h"

// The system speaks Polish to a Polish user and to one whose language nobody gave ("pl" or
// empty); English to any other.
bool IsPolishLanguage(const QString &languageCode);
// The text for a user of that language: `polish` and `english` are UTF-8.
QString PolishOrEnglish(const QString &languageCode, const char *polish, const char *english);

// The Polish settings with the month and day names of the user's language ("en", "de"...;
// empty or unknown keeps the Polish ones).
TFormatSettings FormatSettingsForLanguage(const QString &languageCode);
