// A named section of an ELF file, where each binary carries its version data and resources.
#pragma once

#include <QByteArray>
#include <QString>

namespace win {

// The section's bytes (at most 1 MiB), or empty when the file is no ELF file or has no such
// section.
QByteArray ReadElfSection(const QString &fileName, const char *sectionName);

} // namespace win
