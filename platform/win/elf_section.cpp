/*
 * Finds one section of an ELF binary by name and returns its bytes. The identification bytes
 * choose the 32-bit or 64-bit header layout, and both are reduced to the same offset and size
 * records, so the search is shared. The header leads to the section table, and the table to the
 * string section that holds the names. A failed open, seek or header read gives an empty result.
 */
#include "platform/win/elf_section.h"

#include <QFile>
#include <QList>
#include <cstring>
#include <elf.h>

namespace win {

QByteArray ReadElfSection(const QString &fileName, const char *sectionName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray ident = f.read(EI_NIDENT);
    if (ident.size() != EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return {};
    const bool is64 = ident.at(EI_CLASS) == ELFCLASS64;
    f.seek(0);
    uint64_t shoff;
    unsigned shentsize, shnum, shstrndx;
    if (is64) {
        Elf64_Ehdr eh;
        if (f.read(reinterpret_cast<char *>(&eh), sizeof eh) != sizeof eh)
            return {};
        shoff = eh.e_shoff, shentsize = eh.e_shentsize, shnum = eh.e_shnum,
        shstrndx = eh.e_shstrndx;
    } else {
        Elf32_Ehdr eh;
        if (f.read(reinterpret_cast<char *>(&eh), sizeof eh) != sizeof eh)
            return {};
        shoff = eh.e_shoff, shentsize = eh.e_shentsize, shnum = eh.e_shnum,
        shstrndx = eh.e_shstrndx;
    }
    // Without the index check, sections.at(shstrndx) below could run out of range.
    if (shoff == 0 || shnum == 0 || shstrndx >= shnum || shnum > 65535)
        return {};
    struct Sec
    {
        uint32_t name;
        uint64_t offset, size;
    };
    QList<Sec> sections;
    for (unsigned i = 0; i < shnum; ++i) {
        // The file's own entry size is the stride: with shoff 4096 and shentsize 64, entry 3 is
        // read at 4288.
        if (!f.seek(qint64(shoff + uint64_t(i) * shentsize)))
            return {};
        if (is64) {
            Elf64_Shdr sh;
            if (f.read(reinterpret_cast<char *>(&sh), sizeof sh) != sizeof sh)
                return {};
            sections.append({ sh.sh_name, sh.sh_offset, sh.sh_size });
        } else {
            Elf32_Shdr sh;
            if (f.read(reinterpret_cast<char *>(&sh), sizeof sh) != sizeof sh)
                return {};
            sections.append({ sh.sh_name, sh.sh_offset, sh.sh_size });
        }
    }
    const Sec &names = sections.at(shstrndx);
    if (!f.seek(qint64(names.offset)))
        return {};
    const QByteArray strtab = f.read(qint64(names.size));
    for (const Sec &s : sections) {
        if (s.name < strtab.size() && std::strcmp(strtab.constData() + s.name, sectionName) == 0) {
            // A section over 1048576 bytes gives an empty result, not a shortened one.
            if (s.size > (1u << 20) || !f.seek(qint64(s.offset)))
                return {};
            return f.read(qint64(s.size));
        }
    }
    return {};
}

} // namespace win
