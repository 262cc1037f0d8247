// Qt's own texts in the user's language, with the Polish its translation lacks.
#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

namespace vcl {

// Qt's translation of the language ("pl", "de"...), null when it is not installed. For Polish it
// also answers the texts Qt's Polish lacks where the system's users meet them (the print
// dialog's list of pages, its printer properties) and the printer drivers' common option names.
std::unique_ptr<QTranslator> LoadToolkitTranslation(const QString &languageCode);

// The context the printer drivers' option names are translated in: a driver gives them in
// English.
inline constexpr const char PrinterDriverTexts[] = "PrinterDriver";

} // namespace vcl
