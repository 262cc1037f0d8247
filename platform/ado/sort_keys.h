// Keys for ordering and matching texts without case, computed once: a text folded code point by
// code point into bytes that compare as compareCells compares the texts (UTF-8, with the code
// points U+E000..U+FFFF placed after the supplementary planes, as UTF-16 orders them).
#pragma once

#include "platform/ado/row_store.h"

#include <QByteArrayView>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

struct SortKey;

// Appends the folded key of a UTF-8 text; a byte that starts no valid sequence stands for
// U+FFFD, as the text's decoding gives it.
void appendFolded(QByteArrayView utf8, std::string &out);

// The case-insensitive order of a UTF-8 text against an already folded one: <0, 0 or >0.
int compareFolded(QByteArrayView utf8, std::string_view folded);

// A folded pattern found in a text without case: anywhere, at its start, at its end or as the
// whole text.
class FoldedMatcher
{
public:
    enum class Where { Anywhere, Start, End, Whole };
    FoldedMatcher(std::string_view foldedPattern, Where where);
    bool matches(QByteArrayView utf8) const;

private:
    std::string m_pattern;
    Where m_where;
    mutable std::string m_buffer;
};

// Orders the rows by the keys, stably, building each key column's values once.
void sortRowsByKeys(std::vector<int> &rows, const RowStore &store, const std::vector<SortKey> &keys);

} // namespace ado
