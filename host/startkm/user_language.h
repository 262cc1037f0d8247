// The logged-in user's language for what the platform itself names: Qt's own dialogs and
// buttons, and the month and day names of calendars and date columns. Both the host and the
// report process start with it.
#pragma once

#include <QString>

namespace host {

// `languageCode` as the session gives it ("pl", "en", ...).
void UseUserLanguage(const QString &languageCode);

} // namespace host
