/*
 * Walks the records of the ".km_resources" section from the magic onward and returns a copy of the
 * first payload whose type and name both match, skipping other payloads by their stated size.
 */
#include "platform/win/resources.h"

#include "platform/win/elf_section.h"

namespace win {

// Section layout: "KMRES 1\n", then per resource a line "<type> <name> <size>\n" followed by
// exactly <size> bytes.
std::optional<QByteArray> ReadFileResource(
    const QString &fileName, const QString &type, const QString &name)
{
    const QByteArray section = ReadElfSection(fileName, ".km_resources");
    const QByteArray magic("KMRES 1\n");
    if (!section.startsWith(magic))
        return std::nullopt;
    qsizetype pos = magic.size();
    while (pos < section.size()) {
        const qsizetype end = section.indexOf('\n', pos);
        if (end < 0)
            break;
        const QList<QByteArray> header = section.mid(pos, end - pos).split(' ');
        bool ok = false;
        const qsizetype size = header.size() == 3 ? header[2].toLongLong(&ok) : 0;
        // A payload may hold newlines, so its size alone finds the next header. A malformed
        // header, or one claiming more bytes than remain, ends the search with nothing.
        if (!ok || size < 0 || end + 1 + size > section.size())
            break;
        if (QString::fromUtf8(header[0]).compare(type, Qt::CaseInsensitive) == 0
            && QString::fromUtf8(header[1]).compare(name, Qt::CaseInsensitive) == 0)
            return section.mid(end + 1, size);
        pos = end + 1 + size;
    }
    return std::nullopt;
}

} // namespace win
