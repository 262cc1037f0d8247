/*
 * Parses filter text into a tree of nodes and tests the rows of a RowStore against it, and parses
 * sort text into keys. FilterParser works by recursive descent; it resolves field names and
 * converts literals to the form their field compares with, so testing rows never reads the filter
 * text again. eval answers for one row, while evalAll fills one byte per row for the whole store
 * and hands cells without a fast path back to eval, so the two must give the same answers. Bad
 * text of either kind raises EDatabaseError. The ordering itself is passed on to sortRowsByKeys.
 */
#include "platform/ado/filter_sort.h"

#include "platform/ado/errors.h"
#include "platform/ado/sort_keys.h"
#include "platform/ado/sql_rewrite.h"

#include <QAnyStringView>
#include <QUtf8StringView>
#include <algorithm>
#include <cmath>

namespace ado {

namespace {

// The cell must be numeric: whatever is not an integer is read as a real, so callers test
// isNumeric first.
double numberOf(const RowStore &rows, int c, int row)
{
    return rows.type(c, row) == CellType::Integer ? double(rows.integer(c, row)) : rows.real(c, row);
}

bool isNumeric(CellType t)
{
    return t == CellType::Integer || t == CellType::Real;
}

int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

} // namespace

// Orders two cells of one column: nulls first, then numbers, then text. A null against a value
// gives 0 - 1 = -1, two nulls give 0. Two integers are compared as int64_t, because a double
// cannot tell 9007199254740992 from 9007199254740993; an integer against a real goes through
// double. Text is compared as UTF-8, ignoring case.
int compareCells(const RowStore &rows, int c, int a, int b)
{
    const CellType ta = rows.type(c, a), tb = rows.type(c, b);
    if (ta == CellType::Null || tb == CellType::Null)
        return int(ta != CellType::Null) - int(tb != CellType::Null);
    if (isNumeric(ta) && isNumeric(tb)) {
        if (ta == CellType::Integer && tb == CellType::Integer) {
            const int64_t x = rows.integer(c, a), y = rows.integer(c, b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return sign(numberOf(rows, c, a) - numberOf(rows, c, b));
    }
    if (isNumeric(ta) != isNumeric(tb))
        return isNumeric(ta) ? -1 : 1;
    const QUtf8StringView x(rows.bytes(c, a).data(), rows.bytes(c, a).size());
    const QUtf8StringView y(rows.bytes(c, b).data(), rows.bytes(c, b).size());
    return QAnyStringView::compare(x, y, Qt::CaseInsensitive);
}

// ---- Filter ----

struct RowFilter::Node
{
    // And and Or use only items, which then holds at least two nodes. The other operators compare
    // one field with one literal and leave items empty.
    enum class Op { And, Or, Eq, Ne, Lt, Gt, Le, Ge, Like };
    Op op;
    std::vector<std::unique_ptr<Node>> items; // And, Or: a chain of any length is one node
    FieldRef field;
    // The literal, in the form the field compares with.
    bool literalIsNumber = false;
    // Read when literalIsNumber is set: a plain number, a day count for a date field, or 1 and 0
    // for true and false.
    double number = 0;
    // The text literal, or for like the pattern without its outer wildcards and bracket escapes.
    QString text;
    // like: where the pattern may float
    bool anyPrefix = false, anySuffix = false;
    // A text cell meets a text literal folded once, without converting the cell.
    std::string folded;
    std::unique_ptr<FoldedMatcher> like;

    bool eval(const RowStore &rows, int row) const;
    // out[r] for every row; with only, just the rows where only[r] is set (the others are 0).
    void evalAll(const RowStore &rows, uint8_t *out, const uint8_t *only) const;
};

namespace {

using Op = RowFilter::Node::Op;

// Literals are folded here once, at parse time; compareFolded and FoldedMatcher then take the raw
// bytes of each cell against them.
std::string foldedOf(const QString &text)
{
    std::string folded;
    appendFolded(text.toUtf8(), folded);
    return folded;
}

// The reading methods start at position i and leave it just after what they took. A failure throws
// and ends the parse, so i and depth need no restoring then. The text and the resolver are held by
// reference, which is enough because the parser lives only while the RowFilter constructor runs.
class FilterParser
{
public:
    FilterParser(const QString &text, const FieldResolver &resolve) : s(text), resolve(resolve) {}

    std::unique_ptr<RowFilter::Node> parse()
    {
        auto node = orExpr();
        skipBlanks();
        // The grammar stops at the first thing it cannot use, so what is left must be checked
        // here: "a = 1 b" would otherwise pass as "a = 1".
        if (i < s.size())
            fail(QStringLiteral("unexpected text \"%1\"").arg(s.mid(i)));
        return node;
    }

private:
    const QString &s;
    const FieldResolver &resolve;
    int i = 0;
    int depth = 0;

    [[noreturn]] void fail(const QString &why) const
    {
        throw EDatabaseError(QStringLiteral("Filter \"%1\" cannot be applied: %2.").arg(s, why));
    }

    void skipBlanks()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }

    // Takes the word only if it stands alone: "or" is not found at the start of "order", because a
    // letter follows. On a miss, i has moved past blanks but not past any text.
    bool keyword(const char *word)
    {
        skipBlanks();
        const QLatin1String w(word);
        if (s.mid(i, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = i + int(w.size());
        if (end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_')))
            return false;
        i = end;
        return true;
    }

    // Or binds more loosely than and, because its items are whole andExpr results: "a = 1 or b = 2
    // and c = 3" becomes Or{a, And{b, c}}. A single term is returned as it is, without a wrapping
    // node. A chain is gathered in a loop, so its length adds no recursion.
    std::unique_ptr<RowFilter::Node> orExpr()
    {
        auto first = andExpr();
        if (!keyword("or"))
            return first;
        auto n = std::make_unique<RowFilter::Node>();
        n->op = Op::Or;
        n->items.push_back(std::move(first));
        do
            n->items.push_back(andExpr());
        while (keyword("or"));
        return n;
    }

    std::unique_ptr<RowFilter::Node> andExpr()
    {
        auto first = primary();
        if (!keyword("and"))
            return first;
        auto n = std::make_unique<RowFilter::Node>();
        n->op = Op::And;
        n->items.push_back(std::move(first));
        do
            n->items.push_back(primary());
        while (keyword("and"));
        return n;
    }

    // Parentheses nest at most this deep: the parser and the filter recurse once per level.
    static constexpr int maxDepth = 64;

    // Either a parenthesised expression or one comparison. depth counts only the parentheses open
    // now, so groups side by side do not add up; 64 nested levels pass and the 65th opening fails.
    std::unique_ptr<RowFilter::Node> primary()
    {
        skipBlanks();
        if (i < s.size() && s[i] == QLatin1Char('(')) {
            if (depth == maxDepth)
                fail(QStringLiteral("parentheses are nested more than %1 deep").arg(maxDepth));
            ++i;
            ++depth;
            auto inner = orExpr();
            --depth;
            skipBlanks();
            if (i >= s.size() || s[i] != QLatin1Char(')'))
                fail(QStringLiteral("a parenthesis is not closed"));
            ++i;
            return inner;
        }
        return comparison();
    }

    // A name in brackets may hold blanks or signs and runs to the first "]", with no way to escape
    // that character. A bare name ends at the first character that is not a letter, digit or
    // underscore.
    QString fieldName()
    {
        skipBlanks();
        if (i < s.size() && s[i] == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                fail(QStringLiteral("a field name in brackets is not closed"));
            const QString name = s.mid(i + 1, end - i - 1);
            i = end + 1;
            return name;
        }
        const int start = i;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
            ++i;
        if (i == start)
            fail(i < s.size() ? QStringLiteral("a field name was expected at \"%1\"").arg(s.mid(i))
                              : QStringLiteral("a field name was expected at the end"));
        return s.mid(start, i - start);
    }

    Op comparisonOp()
    {
        skipBlanks();
        // Two-character operators are tried first; otherwise "<=" would be taken as "<" and the
        // "=" left where a value is expected.
        const QString two = s.mid(i, 2);
        if (two == QLatin1String("<>")) { i += 2; return Op::Ne; }
        if (two == QLatin1String("<=")) { i += 2; return Op::Le; }
        if (two == QLatin1String(">=")) { i += 2; return Op::Ge; }
        if (i < s.size()) {
            const QChar c = s[i];
            if (c == QLatin1Char('=')) { ++i; return Op::Eq; }
            if (c == QLatin1Char('<')) { ++i; return Op::Lt; }
            if (c == QLatin1Char('>')) { ++i; return Op::Gt; }
        }
        if (keyword("like"))
            return Op::Like;
        fail(i < s.size() ? QStringLiteral("an operator was expected at \"%1\"").arg(s.mid(i))
                          : QStringLiteral("an operator was expected at the end"));
    }

    std::unique_ptr<RowFilter::Node> comparison()
    {
        const QString name = fieldName();
        const auto field = resolve(name);
        if (!field)
            fail(QStringLiteral("there is no field \"%1\"").arg(name));
        auto n = std::make_unique<RowFilter::Node>();
        n->field = *field;
        // The field and the operator must be set before the literal is read, because setText and
        // the number branch choose the conversion by them.
        n->op = comparisonOp();
        skipBlanks();
        if (i < s.size() && s[i] == QLatin1Char('\'')) {
            QString value;
            ++i;
            for (;;) {
                if (i >= s.size())
                    fail(QStringLiteral("a text in quotes is not closed"));
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote and does not end the text: 'it''s'
                    // gives it's.
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            setText(*n, value);
        } else {
            const int start = i;
            if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
                ++i;
            // Only a sign, digits and points are taken. An exponent is not: in "a = 1e5" the value
            // is 1, and parse then rejects the remaining "e5".
            while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            bool ok = false;
            const double d = s.mid(start, i - start).toDouble(&ok);
            if (!ok) {
                if (keyword("true") || keyword("false"))
                    return boolLiteral(std::move(n), s.mid(start, i - start));
                fail(QStringLiteral("a value was expected after the operator"));
            }
            if (n->op == Op::Like)
                fail(QStringLiteral("like needs a text in quotes"));
            n->literalIsNumber = true;
            // A bare number on a date field is lowered by 2, so 45000 is compared as 44998. A
            // quoted date is not shifted: its number comes straight from dayNumberOfText.
            n->number = n->field.compareAs == CompareAs::DateTime ? d - 2 : d;
        }
        return n;
    }

    std::unique_ptr<RowFilter::Node> boolLiteral(std::unique_ptr<RowFilter::Node> n, const QString &word)
    {
        n->literalIsNumber = true;
        n->number = word.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        return n;
    }

    // Stores a quoted literal in the form that eval and evalAll expect for the node's operator and
    // field.
    void setText(RowFilter::Node &n, QString value)
    {
        if (n.op == Op::Like) {
            // "[%]", "[*]" and "[[]" stand for the character itself; any other "[" is literal.
            auto wild = [](QChar c) { return c == QLatin1Char('%') || c == QLatin1Char('*'); };
            struct PatternChar
            {
                QChar c;
                bool literal;
            };
            std::vector<PatternChar> pattern;
            for (int k = 0; k < value.size(); ++k) {
                // An escape takes three characters and yields one marked literal, so the wildcard
                // tests below pass over it. For '%10[%]%' the outer signs become anyPrefix and
                // anySuffix, and the text left to find anywhere in the cell is "10%".
                if (value[k] == QLatin1Char('[') && k + 2 < value.size()
                    && value[k + 2] == QLatin1Char(']')
                    && (wild(value[k + 1]) || value[k + 1] == QLatin1Char('['))) {
                    pattern.push_back({value[k + 1], true});
                    k += 2;
                } else {
                    pattern.push_back({value[k], false});
                }
            }
            auto isWild = [&](const PatternChar &p) { return !p.literal && wild(p.c); };
            // One wildcard at most is taken from each end, front first. A lone "%" therefore sets
            // only anyPrefix and leaves an empty text, and "%%%" fails because its middle sign
            // remains.
            if (!pattern.empty() && isWild(pattern.front())) {
                n.anyPrefix = true;
                pattern.erase(pattern.begin());
            }
            if (!pattern.empty() && isWild(pattern.back())) {
                n.anySuffix = true;
                pattern.pop_back();
            }
            if (std::any_of(pattern.begin(), pattern.end(), isWild))
                fail(QStringLiteral("like allows a wildcard only at the start or the end"));
            n.text.clear();
            for (const PatternChar &p : pattern)
                n.text += p.c;
            using Where = FoldedMatcher::Where;
            // The four flag combinations must mean the same here as in likeMatches, which handles
            // numeric cells.
            n.like = std::make_unique<FoldedMatcher>(foldedOf(n.text),
                                                     n.anyPrefix ? (n.anySuffix ? Where::Anywhere : Where::End)
                                                                 : (n.anySuffix ? Where::Start : Where::Whole));
            return;
        }
        // The conversion happens once, at parse time, so a text that does not fit its field is
        // reported before any row is tested. fail never returns, so the date case cannot run on
        // into the boolean one.
        switch (n.field.compareAs) {
        case CompareAs::Text:
            n.text = value;
            n.folded = foldedOf(value);
            return;
        case CompareAs::DateTime:
            if (const auto day = dayNumberOfText(value)) {
                n.literalIsNumber = true;
                n.number = *day;
                return;
            }
            fail(QStringLiteral("\"%1\" is not a date").arg(value));
        case CompareAs::Boolean:
            if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1")) {
                n.literalIsNumber = true;
                n.number = 1;
                return;
            }
            if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0")) {
                n.literalIsNumber = true;
                n.number = 0;
                return;
            }
            fail(QStringLiteral("\"%1\" is not a logical value").arg(value));
        case CompareAs::Number: {
            bool ok = false;
            n.number = value.trimmed().toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" is not a number").arg(value));
            n.literalIsNumber = true;
            return;
        }
        }
    }
};

// Applies the pattern to a cell given as QString. eval needs it for numeric cells, which have no
// text bytes to match: the integer 1205 is written as "1205" and so matches '12%'.
bool likeMatches(const QString &cell, const RowFilter::Node &n)
{
    const QString &p = n.text;
    if (n.anyPrefix && n.anySuffix)
        return cell.contains(p, Qt::CaseInsensitive);
    if (n.anyPrefix)
        return cell.endsWith(p, Qt::CaseInsensitive);
    if (n.anySuffix)
        return cell.startsWith(p, Qt::CaseInsensitive);
    return cell.compare(p, Qt::CaseInsensitive) == 0;
}

} // namespace

// Tests one row. And and Or stop at the first item that settles the answer; any other operator
// reads the cell and compares it with the literal.
bool RowFilter::Node::eval(const RowStore &rows, int row) const
{
    switch (op) {
    case Op::And:
        return std::all_of(items.begin(), items.end(),
                           [&](const auto &item) { return item->eval(rows, row); });
    case Op::Or:
        return std::any_of(items.begin(), items.end(),
                           [&](const auto &item) { return item->eval(rows, row); });
    default:
        break;
    }
    const int c = field.column;
    const CellType t = rows.type(c, row);
    // A null cell fails every comparison, "<>" included: "a <> 5" leaves out the rows where a is
    // null.
    if (t == CellType::Null)
        return false;
    if (op == Op::Like && like && !isNumeric(t))
        return like->matches(rows.bytes(c, row));
    if (op == Op::Like)
        return likeMatches(isNumeric(t) ? (t == CellType::Integer ? QString::number(rows.integer(c, row))
                                                                  : QString::number(rows.real(c, row)))
                                        : rows.text(c, row),
                           *this);
    // Equality against a text literal needs no QString: the bytes are compared with the folded
    // literal, and the result is turned round for "<>".
    if (!literalIsNumber && !isNumeric(t) && (op == Op::Eq || op == Op::Ne))
        return (compareFolded(rows.bytes(c, row), folded) == 0) == (op == Op::Eq);
    int cmp;
    if (literalIsNumber) {
        double value;
        if (isNumeric(t)) {
            value = numberOf(rows, c, row);
        } else {
            // A text cell meets a numeric literal as a number, so " 12 " equals 12. Text that is
            // no number fails every operator, so "abc" is not kept by "<> 5" either.
            bool ok = false;
            value = rows.text(c, row).trimmed().toDouble(&ok);
            if (!ok)
                return false;
        }
        cmp = sign(value - number);
    } else {
        // With a text literal the order is that of text, even for a numeric cell: the integer 10
        // is less than '9', because "1" sorts before "9".
        const QString cell = isNumeric(t) ? (t == CellType::Integer ? QString::number(rows.integer(c, row))
                                                                   : QString::number(rows.real(c, row)))
                                          : rows.text(c, row);
        cmp = cell.compare(text, Qt::CaseInsensitive);
    }
    switch (op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Gt: return cmp > 0;
    case Op::Le: return cmp <= 0;
    case Op::Ge: return cmp >= 0;
    default: return false;
    }
}

// Works through the store one node at a time instead of one row at a time. The rows ruled out by
// only must come out as 0, since the parent node relies on that.
void RowFilter::Node::evalAll(const RowStore &rows, uint8_t *out, const uint8_t *only) const
{
    const int n = rows.rowCount();
    if (op == Op::And || op == Op::Or) {
        // Each further item looks only at the rows the answer so far leaves open.
        items.front()->evalAll(rows, out, only);
        std::vector<uint8_t> open(static_cast<size_t>(n));
        std::vector<uint8_t> answer(static_cast<size_t>(n));
        for (size_t k = 1; k < items.size(); ++k) {
            // For And the open rows are those still 1, for Or those still 0: after an answer of 1,
            // 0, 1, an Or looks only at the middle row. The test of only keeps an Or from opening
            // rows that the parent has excluded, which are 0 as well.
            for (int r = 0; r < n; ++r)
                open[size_t(r)] = (op == Op::And ? out[r] : !out[r]) && (!only || only[r]);
            items[k]->evalAll(rows, answer.data(), open.data());
            // Closed rows keep the answer they have; copying all of them would let an And lose
            // nothing but make an Or drop rows already matched.
            for (int r = 0; r < n; ++r)
                if (open[size_t(r)])
                    out[r] = answer[size_t(r)];
        }
        return;
    }
    // A text against a text literal: the column scanned block by block.
    if ((op == Op::Eq || op == Op::Ne) && !literalIsNumber) {
        const bool equal = op == Op::Eq;
        // Numeric cells can turn up in a column compared as text; eval writes them out as text
        // first, so they take the slower way one by one.
        rows.forEachCell(field.column, [&](int r, CellType t, QByteArrayView bytes) {
            if ((only && !only[r]) || t == CellType::Null)
                out[r] = 0;
            else if (isNumeric(t))
                out[r] = eval(rows, r);
            else
                out[r] = (compareFolded(bytes, folded) == 0) == equal;
        });
        return;
    }
    if (op == Op::Like && like) {
        rows.forEachCell(field.column, [&](int r, CellType t, QByteArrayView bytes) {
            if ((only && !only[r]) || t == CellType::Null)
                out[r] = 0;
            else if (isNumeric(t))
                out[r] = eval(rows, r);
            else
                out[r] = like->matches(bytes);
        });
        return;
    }
    // Numeric literals and ordering comparisons end up here. Rows outside only are set to 0
    // without reading their cell.
    for (int r = 0; r < n; ++r)
        out[r] = (!only || only[r]) && eval(rows, r);
}

// Throws EDatabaseError if the text does not parse, so a filter never exists half built. An empty
// text is an error too, as a field name is expected; callers with no filter should not construct
// one.
RowFilter::RowFilter(const QString &text, const FieldResolver &resolve)
    : m_root(FilterParser(text, resolve).parse())
{}

// The destructor and the moves are defaulted here because Node is a complete type only in this
// file, and deleting the tree needs that.
RowFilter::~RowFilter() = default;
RowFilter::RowFilter(RowFilter &&) noexcept = default;
RowFilter &RowFilter::operator=(RowFilter &&) noexcept = default;

bool RowFilter::matches(const RowStore &rows, int row) const
{
    return m_root->eval(rows, row);
}

std::vector<uint8_t> RowFilter::matchAll(const RowStore &rows) const
{
    std::vector<uint8_t> kept;
    matchAll(rows, kept);
    return kept;
}

// Lets a caller reuse one buffer over many calls; the result has one byte per row, 1 for a row to
// keep.
void RowFilter::matchAll(const RowStore &rows, std::vector<uint8_t> &kept) const
{
    // resize leaves the old bytes of a reused buffer in place, so evalAll has to write every row.
    kept.resize(static_cast<size_t>(rows.rowCount()));
    m_root->evalAll(rows, kept.data(), nullptr);
}

// ---- Sort ----

std::vector<SortKey> parseSort(const QString &text, const FieldResolver &resolve)
{
    std::vector<SortKey> keys;
    // The split knows nothing of brackets, so a comma always ends an item. An empty text still
    // yields one empty item and is refused below, as is "a,,b".
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString &raw : items) {
        QStringList words = raw.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            throw EDatabaseError(QStringLiteral("Sort \"%1\" has an empty item.").arg(text));
        bool descending = false;
        // With more than one word the last must be the direction: "[Due Date] DESC" gives up DESC,
        // and the rest is joined again to "[Due Date]". A single word sorts ascending.
        if (words.size() > 1) {
            const QString dir = words.takeLast();
            if (dir.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                descending = true;
            else if (dir.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                throw EDatabaseError(QStringLiteral("Sort \"%1\": \"%2\" is neither ASC nor DESC.").arg(text, dir));
        }
        QString name = words.join(QLatin1Char(' '));
        // Brackets are removed only as a pair, so the resolver gets the bare name, here "Due
        // Date".
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        const auto field = resolve(name);
        if (!field)
            throw EDatabaseError(QStringLiteral("Sort \"%1\": there is no field \"%2\".").arg(text, name));
        // Keys keep the order in which they were written, and a field named twice gives two keys.
        keys.push_back({*field, descending});
    }
    return keys;
}

// Passes the row numbers by reference, so the caller's own vector is what sortRowsByKeys works on;
// compareCells is not called from here.
void sortRows(std::vector<int> &rows, const RowStore &store, const std::vector<SortKey> &keys)
{
    sortRowsByKeys(rows, store, keys);
}

} // namespace ado
