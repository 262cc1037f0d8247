// Rules every writer of the report component keeps for the texts it writes, and the data
// file's reader with them: one cleaner and one byte-order mark, so that a text reads back alike
// from each format.
#pragma once

#include "platform/crpe/word_scan.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>

namespace crpe {

// The byte-order mark in UTF-8. A data file's field loses a leading one: texts decoded from
// UTF-8 lose it, so every writer, bytes or texts, shows the field alike.
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The size of the byte-order mark `text` starts with: 3, or 0 for none.
inline size_t byteOrderMarkSize(const char *text, size_t size)
{
    return size >= 3 && std::memcmp(text, kByteOrderMark, 3) == 0 ? 3 : 0;
}

// Whether any unit of `s` is a surrogate, four at a time: nearly every text has none.
inline bool anySurrogate(QStringView s)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
    constexpr uint64_t top5 = 0xF800F800F800F800ull, half = 0xD800D800D800D800ull;
    for (; i + 4 <= n; i += 4)
        if (zeroLanes<char16_t>((loadWord(p + i) & top5) ^ half)) // a surrogate's lane is 0
            return true;
    for (; i < n; ++i)
        if ((p[i] & 0xF800) == 0xD800)
            return true;
    return false;
}

// `s` with half a surrogate pair (a high one not followed by a low one, a low one not after a
// high one) as U+FFFD: a reader refuses it, or shows it as that. `s` itself when it has none.
QString wellFormed(const QString &s);

} // namespace crpe
