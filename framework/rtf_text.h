// The plain text of an RTF document, for previews: its characters (CP1250 escapes and Unicode
// escapes decoded), paragraphs and tabs; tables of fonts, colours and styles, pictures, headers,
// footers and destinations marked as ignorable are left out. Anything that is not RTF is read
// as CP1250 text.
#pragma once

#include <QByteArray>
#include <QString>

namespace framework {

QString textOfRtf(const QByteArray &rtf);

} // namespace framework
