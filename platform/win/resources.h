// Resources of a binary (RCDATA and the like). Each binary carries them in the ELF section
// ".km_resources" (written by km_resources() in cmake/km.cmake); this reads them from any file by
// path, as a library opened as a data file gives them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace win {

// The bytes of the resource of that type ("RCDATA") and name; types and names compare without
// case, as Windows does. Nothing when the file, its section or the resource is missing.
std::optional<QByteArray> ReadFileResource(
    const QString &fileName, const QString &type, const QString &name);

} // namespace win
