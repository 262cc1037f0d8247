// The client-side Filter and Sort texts of a dataset, compiled once and run on the loaded rows.
#pragma once

#include "platform/ado/row_store.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ado {

// How a field's cells compare with a literal.
enum class CompareAs { Text, Number, DateTime, Boolean };

struct FieldRef
{
    int column = -1;
    CompareAs compareAs = CompareAs::Text;
};

using FieldResolver = std::function<std::optional<FieldRef>(const QString &name)>;

// Cell order for sorting: Null first, numbers before texts, texts without case.
int compareCells(const RowStore &rows, int column, int a, int b);

// "nazwa_dll ='x' and (id < 5 or kod like 'AB%')": comparisons of a field with a literal
// (=, <>, <, >, <=, >=, like with % or * at either end; "[%]", "[*]" and "[[]" in a like
// pattern are the characters themselves), joined by and/or, in parentheses.
// Raises EDatabaseError, naming the fault, for anything else.
class RowFilter
{
public:
    RowFilter(const QString &text, const FieldResolver &resolve);
    ~RowFilter();
    RowFilter(RowFilter &&) noexcept;
    RowFilter &operator=(RowFilter &&) noexcept;

    bool matches(const RowStore &rows, int row) const;
    // The answer for every row at once, in stored order: 1 where the row matches.
    std::vector<uint8_t> matchAll(const RowStore &rows) const;
    // The same into kept, reusing its memory.
    void matchAll(const RowStore &rows, std::vector<uint8_t> &kept) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

// "nazwa ASC,id  ASC": fields joined by commas, each optionally followed by ASC or DESC.
struct SortKey
{
    FieldRef field;
    bool descending = false;
};

std::vector<SortKey> parseSort(const QString &text, const FieldResolver &resolve);

// Orders row indices by the keys (stable).
void sortRows(std::vector<int> &rows, const RowStore &store, const std::vector<SortKey> &keys);

} // namespace ado
