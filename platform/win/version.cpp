/*
 * Turns the text of a binary's ".km_version" section into a binary block and answers version
 * queries from it. A caller asks GetFileVersionInfoSize for the size, passes a buffer at least
 * that big to GetFileVersionInfo, then lets VerQueryValue walk the copy, so buildBlock and
 * VerQueryValue must agree on the layout byte for byte. The last block built is kept under a
 * mutex, so the size call and the copy call can share one parse. The first two calls report
 * failure through SetLastError as well; VerQueryValue just returns FALSE.
 */
#include "platform/win/version.h"

#include "platform/win/elf_section.h"
#include "platform/win/library.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

namespace {

const char kSection[] = ".km_version";

QByteArray readSection(const QString &fileName)
{
    return win::ReadElfSection(fileName, kSection);
}
const uint32_t kBlockMagic = 0x49564D4B; // "KMVI"

// Packs up to four parts, split at dots or commas, into two DWORDs: the first pair is returned,
// the second goes to ls. "1,2,3,4" gives 0x00010002 and 0x00030004. Missing or non-numeric parts
// count as 0, and a larger number keeps its low 16 bits.
DWORD packVersion(const QString &text, DWORD &ls)
{
    const QStringList parts = QString(text).replace(QLatin1Char(','), QLatin1Char('.'))
                                  .split(QLatin1Char('.'));
    DWORD n[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        n[i] = parts.at(i).trimmed().toUInt() & 0xFFFF;
    ls = (n[2] << 16) | n[3];
    return (n[0] << 16) | n[1];
}

// Block layout: magic, fixed info, translation count and DWORDs, string count, then per string
// a UTF-16 key ("041504E2\Name") and value, each NUL-terminated, aligned to 4 bytes.
QByteArray buildBlock(const QByteArray &section)
{
    const QStringList lines = QString::fromUtf8(section).split(QLatin1Char('\n'));
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("KMVERSION 1")))
        return {};
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileFlagsMask = 0x3F;
    fixed.dwFileOS = 0x00040004; // VOS_NT_WINDOWS32
    fixed.dwFileType = 1;        // VFT_APP
    QList<DWORD> translations;
    QList<std::pair<QString, QString>> strings;
    QString language;
    for (const QString &line : lines.mid(1)) {
        if (line.startsWith(QLatin1String("FixedFileVersion ")))
            fixed.dwFileVersionMS = packVersion(line.mid(17), fixed.dwFileVersionLS);
        else if (line.startsWith(QLatin1String("FixedProductVersion ")))
            fixed.dwProductVersionMS = packVersion(line.mid(20), fixed.dwProductVersionLS);
        else if (line.startsWith(QLatin1String("Translation "))) {
            const QStringList p = line.mid(12).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (p.size() == 2) {
                const DWORD lang = p.at(0).toUInt(nullptr, 16), cp = p.at(1).toUInt(nullptr, 16);
                // "Translation 0415 04E2" is stored as 0x04E20415, while string keys use the other
                // order, "041504E2". Strings take the latest language read, so a Translation line
                // has to come before the strings it covers.
                translations << ((cp << 16) | lang);
                language = QStringLiteral("%1%2").arg(lang, 4, 16, QLatin1Char('0'))
                               .arg(cp, 4, 16, QLatin1Char('0')).toUpper();
            }
        } else if (line.contains(QLatin1Char('='))) {
            // The first '=' alone splits the line, so "A=b=c" has the value "b=c".
            strings.append({language + QLatin1Char('\\') + line.section(QLatin1Char('='), 0, 0),
                            line.section(QLatin1Char('='), 1)});
        }
    }
    QByteArray block;
    auto append = [&](const void *p, size_t n) { block.append(static_cast<const char *>(p), qsizetype(n)); };
    auto align = [&] {
        while (block.size() % 4)
            block.append('\0');
    };
    auto appendText = [&](const QString &s) {
        append(s.utf16(), size_t(s.size()) * 2);
        block.append(2, '\0');
        align();
    };
    append(&kBlockMagic, 4);
    append(&fixed, sizeof fixed);
    const DWORD nt = DWORD(translations.size());
    append(&nt, 4);
    for (DWORD t : translations)
        append(&t, 4);
    const DWORD ns = DWORD(strings.size());
    append(&ns, 4);
    for (const auto &[k, v] : strings) {
        appendText(k);
        appendText(v);
    }
    return block;
}

QString versionFile(const QString &fileName)
{
    if (QFileInfo(fileName).isFile())
        return fileName;
    return win::HostLibraryPath(fileName); // a Windows name such as "StartKM_rpt.exe"
}

// Reads one aligned UTF-16 text of the block; advances p.
QString takeText(const char *&p, const char *end, const char16_t **start = nullptr, UINT *chars = nullptr)
{
    const auto *s = reinterpret_cast<const char16_t *>(p);
    qsizetype n = 0;
    while (p + (n + 1) * 2 <= end && s[n] != 0)
        ++n;
    if (start)
        *start = s;
    if (chars)
        *chars = UINT(n + 1);
    const QString text = QString::fromUtf16(s, n);
    // Skips the NUL and rounds up to 4 bytes, as appendText did: two characters take 6 bytes and
    // advance p by 8. Rounding the length alone is enough because the parts before the strings are
    // multiples of 4 long.
    size_t bytes = size_t(n + 1) * 2;
    bytes = (bytes + 3) & ~size_t(3);
    p += bytes;
    return text;
}

// The block of a file, kept for the last file read while that file stays as it was: a caller
// asks for a block's size and then for the block, and a report job asks for its own program's
// several times.
QByteArray versionBlock(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    struct Kept
    {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        QByteArray block;
    };
    static std::mutex mutex;
    static Kept kept;
    // The path alone would miss a file replaced in place; the inode, size and nanosecond time are
    // there to notice it.
    const auto same = [&](const Kept &k) {
        return k.path == path && k.device == st.st_dev && k.inode == st.st_ino
            && k.size == st.st_size && k.modified.tv_sec == st.st_mtim.tv_sec
            && k.modified.tv_nsec == st.st_mtim.tv_nsec;
    };
    {
        std::lock_guard lock(mutex);
        if (same(kept))
            return kept.block;
    }
    // Built outside the lock, so a slow read doesn't hold up other threads; two may build the same
    // block, and the last one stays. The stat came before the read, so a file modified in between
    // no longer matches the kept stamp at the next call. An empty block is kept too.
    const QByteArray block = buildBlock(readSection(path));
    std::lock_guard lock(mutex);
    kept = { path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, block };
    return block;
}

} // namespace

DWORD GetFileVersionInfoSize(const QString &fileName, DWORD *handle)
{
    if (handle)
        *handle = 0;
    const QString path = versionFile(fileName);
    if (!QFileInfo(path).isFile()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const QByteArray block = versionBlock(path);
    if (block.isEmpty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return DWORD(block.size());
}

BOOL GetFileVersionInfo(const QString &fileName, DWORD, DWORD len, void *data)
{
    const QByteArray block = versionBlock(versionFile(fileName));
    if (block.isEmpty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    if (!data || len < DWORD(block.size())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(data, block.constData(), size_t(block.size()));
    return TRUE;
}

// The pointers handed out lead into the caller's buffer, so they last as long as it does. *len
// counts bytes for the fixed info and the translations, but characters for strings.
BOOL VerQueryValue(const void *block, const QString &subBlock, void **buffer, UINT *len)
{
    if (!block || !buffer)
        return FALSE;
    const char *p = static_cast<const char *>(block);
    uint32_t magic;
    std::memcpy(&magic, p, 4);
    if (magic != kBlockMagic)
        return FALSE;
    const char *fixed = p + 4;
    const QString query = QString(subBlock).replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (query.isEmpty() || query == QLatin1String("\\")) {
        *buffer = const_cast<char *>(fixed);
        if (len)
            *len = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    const char *q = fixed + sizeof(VS_FIXEDFILEINFO);
    DWORD nt;
    std::memcpy(&nt, q, 4);
    const char *translations = q + 4;
    if (query.compare(QLatin1String("\\VarFileInfo\\Translation"), Qt::CaseInsensitive) == 0) {
        if (nt == 0)
            return FALSE;
        *buffer = const_cast<char *>(translations);
        if (len)
            *len = nt * 4;
        return TRUE;
    }
    const QString prefix = QStringLiteral("\\StringFileInfo\\");
    if (!query.startsWith(prefix, Qt::CaseInsensitive))
        return FALSE;
    const QString wanted = query.mid(prefix.size());
    const char *s = translations + nt * 4;
    DWORD ns;
    std::memcpy(&ns, s, 4);
    s += 4;
    const char *end = s + (1 << 20);
    // Keys and values alternate, so the value is read even when the key doesn't match, to bring s
    // to the next key. For "\StringFileInfo\041504E2\InternalName" the wanted key is
    // "041504E2\InternalName".
    for (DWORD i = 0; i < ns; ++i) {
        const QString k = takeText(s, end);
        const char16_t *value = nullptr;
        UINT chars = 0;
        takeText(s, end, &value, &chars);
        if (k.compare(wanted, Qt::CaseInsensitive) == 0) {
            *buffer = const_cast<char16_t *>(value);
            if (len)
                *len = chars;
            return TRUE;
        }
    }
    return FALSE;
}
