#include "platform/crpe/xml_rows.h"

#include "platform/crpe/text_rules.h"
#include "platform/crpe/word_scan.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace crpe {

namespace {

constexpr qint64 kBlock = 1 << 20;
// The document, a row, a field and 64 levels inside the field: deeper data is no list.
constexpr size_t kMaxDepth = 3 + 64;
// The names of a row's first fields are remembered for the next row.
constexpr size_t kNamesKept = 256;
// What plainElement() saw: a name unlike the one expected.
constexpr unsigned kRenamed = 1;
// A row offset's mark: the row is "<row>", then its fields as the plain rows name them, each
// "<name>text</name>", then its end.
constexpr qint64 kPlainRow = qint64(1) << 62;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd(char c)
{
    return isSpace(c) || c == '/' || c == '>';
}

// Room past the bytes read (and a NUL after them) that a word-wide look may read.
constexpr size_t kPad = 16;

// Short runs, as names are, compare a word at a time: both may be read up to 7 bytes past n.
[[gnu::always_inline]] inline bool sameBytes(const char *a, const char *b, size_t n)
{
    for (; n >= 8; n -= 8, a += 8, b += 8)
        if (loadWord(a) != loadWord(b))
            return false;
    return n == 0 || ((loadWord(a) ^ loadWord(b)) & (~uint64_t(0) >> (64 - 8 * n))) == 0;
}

// The first '<', '&', NUL or (with `cr`) CR from `p` on, 16 bytes or a word at a time: a text
// ends at one, or needs decoding. The bytes are read up to 15 past the NUL that ends a buffer.
[[gnu::always_inline]] inline const char *textStop(const char *p, bool cr)
{
    if (*p == '<')
        return p; // many fields are empty
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), nul = _mm_setzero_si128(),
                  ret = _mm_set1_epi8('\r');
    for (;; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)), _mm_cmpeq_epi8(v, nul));
        if (cr)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, ret));
        if (const int mask = _mm_movemask_epi8(hits))
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (;; p += 8) {
        const uint64_t w = loadWord(p);
        const uint64_t hits = lanesEqual<uint8_t>(w, '<') | lanesEqual<uint8_t>(w, '&')
            | lanesEqual<uint8_t>(w, 0) | (cr ? lanesEqual<uint8_t>(w, '\r') : 0);
        if (hits)
            return p + firstLane<uint8_t>(hits);
    }
}

void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The character an entity reference stands for; false for an unknown or malformed one.
bool entity(std::string_view name, uint32_t *cp)
{
    if (name == "lt")
        *cp = '<';
    else if (name == "gt")
        *cp = '>';
    else if (name == "amp")
        *cp = '&';
    else if (name == "quot")
        *cp = '"';
    else if (name == "apos")
        *cp = '\'';
    else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = c >= '0' && c <= '9' ? c - '0' : -1;
            if (hex && d < 0)
                d = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return false;
            v = v * (hex ? 16 : 10) + uint32_t(d);
        }
        if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return false;
        *cp = v;
    } else {
        return false;
    }
    return true;
}

// Character data with its references resolved and its line ends as a parser gives them (CR LF
// and CR become LF); false on a bad reference.
bool appendText(std::string *out, const char *b, const char *e)
{
    while (b < e) {
        const char *amp = static_cast<const char *>(std::memchr(b, '&', size_t(e - b)));
        // A check (no output) looks for references alone: line ends change nothing there.
        const char *cr = out
            ? static_cast<const char *>(std::memchr(b, '\r', size_t((amp ? amp : e) - b)))
            : nullptr;
        const char *stop = cr ? cr : amp ? amp : e;
        if (out)
            out->append(b, size_t(stop - b));
        if (stop == e)
            break;
        if (*stop == '\r') {
            if (out)
                *out += '\n';
            b = stop + 1 < e && stop[1] == '\n' ? stop + 2 : stop + 1;
            continue;
        }
        const char *semi = static_cast<const char *>(
            std::memchr(stop, ';', size_t(std::min<ptrdiff_t>(e - stop, 12))));
        uint32_t cp = 0;
        if (!semi || !entity(std::string_view(stop + 1, size_t(semi - stop - 1)), &cp))
            return false;
        if (out)
            appendUtf8(*out, cp);
        b = semi + 1;
    }
    return true;
}

} // namespace

namespace {

// The bytes read of the file, with a NUL past them; room made for a block is not cleared first,
// as the read fills it.
class Bytes
{
public:
    const char *data() const { return m_data ? m_data.get() : ""; }
    char *data() { return m_data.get(); }
    size_t size() const { return m_size; }
    void clear() { setSize(0); }
    // Room for `n` more bytes past size(), filled by the caller and taken with setSize().
    char *room(size_t n)
    {
        if (m_size + n + 1 > m_capacity) {
            const size_t capacity = std::max(m_size + n + 1, 2 * m_capacity);
            std::unique_ptr<char[]> d(new char[capacity + kPad]);
            if (m_size)
                std::memcpy(d.get(), m_data.get(), m_size);
            m_data = std::move(d);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void setSize(size_t n)
    {
        m_size = n;
        if (m_data)
            m_data[n] = '\0';
    }
    void erase(size_t n)
    {
        std::memmove(m_data.get(), m_data.get() + n, m_size - n);
        setSize(m_size - n);
    }
    size_t find(std::string_view what, size_t from) const
    {
        return std::string_view(data(), m_size).find(what, from);
    }
    void release()
    {
        m_data.reset();
        m_size = m_capacity = 0;
    }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0, m_capacity = 0;
};

} // namespace

// Markup and text of the file in 1 MiB blocks; a token is always whole in the buffer.
struct XmlRows::Scanner
{
    enum Kind { End, Text, Start, Empty, Close, CData, Other, Error };

    QFile *file = nullptr;
    Bytes buf;
    size_t p = 0;
    qint64 base = 0; // file position of buf[0]
    bool eof = false;
    const char *error = nullptr;
    // The token: its file position and its text (names for tags, contents for text and CDATA).
    qint64 at = 0;
    size_t begin = 0, end = 0;

    void seek(qint64 offset)
    {
        buf.clear();
        p = 0;
        base = offset;
        eof = false;
    }

    // More of the file behind what is left; at its end, eof.
    bool more()
    {
        if (p > 0) {
            buf.erase(p);
            base += qint64(p);
            p = 0;
        }
        const size_t old = buf.size();
        char *const into = buf.room(size_t(kBlock));
        qint64 n = -1;
        if (file->seek(base + qint64(old)))
            n = file->read(into, kBlock);
        buf.setSize(old + size_t(std::max<qint64>(n, 0)));
        eof = n <= 0;
        return !eof;
    }

    Kind fail(const char *why)
    {
        error = why;
        return Error;
    }

    size_t find(const char *what, size_t from) const { return buf.find(what, from); }

    Kind next()
    {
        for (;;) {
            if (p >= buf.size()) {
                if (eof)
                    return End;
                more();
                continue;
            }
            const char *s = buf.data();
            const size_t n = buf.size();
            at = base + qint64(p);
            if (s[p] != '<') {
                const void *lt = std::memchr(s + p, '<', n - p);
                if (!lt && !eof) {
                    more();
                    continue;
                }
                begin = p;
                end = lt ? size_t(static_cast<const char *>(lt) - buf.data()) : buf.size();
                p = end;
                return Text;
            }
            if (n - p < 9 && !eof) { // room for the longest opening, "<![CDATA["
                more();
                continue;
            }
            const char c = p + 1 < n ? s[p + 1] : '\0';
            if (c == '/') {
                const void *gt = std::memchr(s + p, '>', n - p);
                if (!gt) {
                    if (!eof) {
                        more();
                        continue;
                    }
                    return fail("Premature end of document");
                }
                const size_t e = size_t(static_cast<const char *>(gt) - s);
                begin = p + 2;
                end = e;
                while (end > begin && isSpace(s[end - 1]))
                    --end;
                p = e + 1;
                bool bad = begin == end;
                for (size_t k = begin; k < end && !bad; ++k)
                    bad = isNameEnd(s[k]);
                if (bad)
                    return fail("Malformed end tag");
                return Close;
            }
            if (c == '?' || c == '!') {
                const std::string_view head(s + p, std::min<size_t>(9, n - p));
                const char *close = c == '?'      ? "?>"
                    : head.substr(0, 4) == "<!--" ? "-->"
                    : head == "<![CDATA["         ? "]]>"
                                                  : nullptr;
                if (!close) {
                    if (head.substr(0, 9) != "<!DOCTYPE")
                        return fail("Malformed markup");
                    // A document type, perhaps with an internal subset in brackets.
                    size_t i = p + 9;
                    int brackets = 0;
                    for (; i < n; ++i)
                        if (s[i] == '[')
                            ++brackets;
                        else if (s[i] == ']')
                            --brackets;
                        else if (s[i] == '>' && brackets <= 0)
                            break;
                    if (i >= n) {
                        if (!eof) {
                            more();
                            continue;
                        }
                        return fail("Premature end of document");
                    }
                    p = i + 1;
                    return Other;
                }
                const size_t e = find(close, p + 2);
                if (e == std::string::npos) {
                    if (!eof) {
                        more();
                        continue;
                    }
                    return fail("Premature end of document");
                }
                const bool cdata = close[0] == ']';
                begin = p + 9;
                end = e;
                p = e + std::strlen(close);
                return cdata ? CData : Other;
            }
            // A start tag. Most are a bare name: "<name>" or "<name/>".
            begin = p + 1;
            end = begin;
            while (end < n && !isNameEnd(s[end]) && s[end] != '<')
                ++end;
            if (end > begin && end < n && s[end] == '>') {
                p = end + 1;
                return Start;
            }
            if (end > begin && end + 1 < n && s[end] == '/' && s[end + 1] == '>') {
                p = end + 2;
                return Empty;
            }
            // Its end is the first '>' outside quoted attribute values.
            size_t i = p + 1;
            char quote = 0;
            for (; i < n; ++i) {
                const char ch = s[i];
                if (quote) {
                    if (ch == quote)
                        quote = 0;
                } else if (ch == '"' || ch == '\'') {
                    quote = ch;
                } else if (ch == '>' || ch == '<') {
                    break;
                }
            }
            if (i >= n) {
                if (!eof) {
                    more();
                    continue;
                }
                return fail("Premature end of document");
            }
            if (s[i] == '<')
                return fail("Malformed start tag");
            begin = p + 1;
            end = begin;
            while (end < i && !isNameEnd(s[end]))
                ++end;
            if (end == begin)
                return fail("Malformed start tag");
            p = i + 1;
            return s[i - 1] == '/' ? Empty : Start;
        }
    }

    std::string_view token() const { return std::string_view(buf.data() + begin, end - begin); }
};

void XmlRows::Name::set(std::string_view name)
{
    size = name.size() < sizeof tag - kPad ? name.size() : 0;
    if (size == 0)
        return;
    std::memcpy(tag, name.data(), size);
    tag[size] = '>';
    std::memset(tag + size + 1, 0, sizeof tag - size - 1);
    mask = size + 1 < 8 ? ~uint64_t(0) >> (64 - 8 * (size + 1)) : ~uint64_t(0);
    head = loadWord(tag) & mask;
}

[[gnu::always_inline]] inline bool XmlRows::Name::at(const char *p) const
{
    if (size + 1 <= 8)
        return (loadWord(p) & mask) == head;
    return sameBytes(p, tag, size + 1);
}

// "<name>text</name>" at the scanner's position, whole in its buffer and well-formed, with a
// text whose references are good: passed over, true. False, with nothing read, for anything
// else; the scanner's tokens check that.
bool XmlRows::plainElement(Scanner &s, Name *expected, unsigned *seen)
{
    const char *const base = s.buf.data();
    const char *const end = base + s.buf.size();
    const char *const b = base + s.p;
    if (end - b < 4 || b[0] != '<' || b[1] == '/' || b[1] == '!' || b[1] == '?')
        return false;
    const char *n = b + 1;
    // Rows mostly name their fields alike: the name this field had in the row before first.
    if (expected && expected->size > 0 && size_t(end - n) > expected->size && expected->at(n)) {
        n += expected->size;
    } else {
        n = nameEnd(n);
        if (n >= end || *n != '>' || n == b + 1)
            return false;
        if (expected)
            expected->set(std::string_view(b + 1, size_t(n - b - 1)));
        *seen |= kRenamed;
    }
    const size_t length = size_t(n - b - 1);
    const char *const text = n + 1;
    const char *close = text;
    bool references = false;
    for (;; ++close) {
        close = textStop(close, false);
        if (*close == '<' || close >= end)
            break; // the string ends in a NUL past the buffer's bytes
        references = references || *close == '&';
    }
    // The end tag: the name just read, as `expected` now holds it when it keeps one.
    if (close >= end || size_t(end - close) < length + 3 || close[1] != '/'
        || !(expected && expected->size > 0
                ? expected->at(close + 2)
                : close[2 + length] == '>' && sameBytes(close + 2, b + 1, length)))
        return false;
    if (references && !appendText(nullptr, text, close))
        return false;
    s.p = size_t(close + 3 + length - base);
    return true;
}

// Where the name at `n` ends: one look-up a byte (the string ends in a NUL past the buffer's
// bytes).
const char *XmlRows::nameEnd(const char *n)
{
    static constexpr auto kNameStop = [] {
        std::array<bool, 256> t {};
        for (char c : { ' ', '\t', '\r', '\n', '/', '>', '<', '\0' })
            t[uint8_t(c)] = true;
        return t;
    }();
    while (!kNameStop[uint8_t(*n)])
        ++n;
    return n;
}

XmlRows::XmlRows(std::shared_ptr<QFile> file, const QString &rowName, const QStringList &columns)
    : m_file(std::move(file))
    , m_rowName(rowName.toStdString())
    , m_scanner(std::make_unique<Scanner>())
{
    for (const QString &c : columns)
        m_columns.push_back(c.toLower().toStdString());
    m_scanner->file = m_file.get();
}

XmlRows::~XmlRows() = default;

// The first pass: the markup checked as a parser checks it, each row's start noted, and a row
// that is its fields alone, named as the plain rows name theirs, marked plain.
struct XmlRows::Check
{
    Check(XmlRows &rows, Scanner &s)
        : rows(rows)
        , s(s)
    { }

    XmlRows &rows;
    Scanner &s;
    // The open elements' names, one after another, and where each starts.
    std::string names;
    std::vector<size_t> starts;
    bool rootSeen = false, rootClosed = false;
    const char *why = nullptr; // what is wrong with the file
    // The field of the row that comes next, and the names of the fields of the rows before.
    size_t field = 0;
    std::vector<Name> fieldNames;
    // Whether the row is plain so far, what its fields showed, and whether the names of the
    // rows before are the plain rows' (m_plainNames).
    bool inRow = false, rowPlain = false, namesPlain = false;
    unsigned seen = 0;

    void run();
    bool plainFields();
    void text();
    void start(Scanner::Kind k);
    void close();
    void endRow();
    bool sameNames() const;
};

void XmlRows::Check::run()
{
    while (!why) {
        if (plainFields())
            continue;
        const Scanner::Kind k = s.next();
        if (k == Scanner::End) {
            if (!rootClosed)
                why = "Premature end of document";
            break;
        }
        // Anything in a row but its fields as plain elements, and its end, makes it not plain.
        if (starts.size() > 2 || (starts.size() == 2 && k != Scanner::Close))
            rowPlain = false;
        switch (k) {
        case Scanner::Error:
            why = s.error;
            break;
        case Scanner::Text:
            text();
            break;
        case Scanner::CData:
            if (starts.empty())
                why = "Character data outside the document element";
            break;
        case Scanner::Start:
        case Scanner::Empty:
            start(k);
            break;
        case Scanner::Close:
            close();
            break;
        default:
            break;
        }
    }
}

// A row's fields are mostly "<name>text</name>" one after another, whole in the buffer: checked
// at once, a run of them with the row's state in locals (this is most of the check's work).
bool XmlRows::Check::plainFields()
{
    const size_t depth = starts.size();
    if (depth < 2 || depth >= kMaxDepth)
        return false;
    size_t f = field;
    unsigned seenHere = seen;
    bool plain = rowPlain, any = false;
    size_t kept = fieldNames.size();
    for (;; any = true) {
        Name *expected = nullptr;
        if (depth == 2 && f < kNamesKept) {
            if (f >= kept)
                kept = (fieldNames.emplace_back(), fieldNames.size());
            expected = &fieldNames[f];
        }
        if (!plainElement(s, expected, &seenHere))
            break;
        f += depth == 2;
        plain = plain && expected;
    }
    field = f;
    seen = seenHere;
    rowPlain = plain;
    return any;
}

void XmlRows::Check::text()
{
    if (starts.empty()) {
        const std::string_view t = s.token();
        if (std::find_if_not(t.begin(), t.end(), isSpace) != t.end())
            why = rootSeen ? "Extra content at end of document" : "Start tag expected";
    } else if (!appendText(nullptr, s.buf.data() + s.begin, s.buf.data() + s.end)) {
        why = "Invalid entity or character reference";
    }
}

void XmlRows::Check::start(Scanner::Kind k)
{
    if (rootClosed) {
        why = "Extra content at end of document";
        return;
    }
    rootSeen = true;
    if (starts.size() == 1 && s.token() == rows.m_rowName) {
        rows.m_offsets.push_back(s.at);
        // "<row>" itself, with no attributes.
        rowPlain = k == Scanner::Start
            && s.base + qint64(s.p) - s.at == qint64(rows.m_rowName.size() + 2);
        inRow = k == Scanner::Start;
        seen = 0;
    } else if (starts.size() == 1) {
        inRow = false;
    }
    if (starts.size() == 1)
        field = 0;
    else if (starts.size() == 2)
        ++field;
    if (k == Scanner::Empty) {
        rootClosed = starts.empty();
    } else if (starts.size() >= kMaxDepth) {
        why = "Elements nested too deeply";
    } else {
        starts.push_back(names.size());
        names.append(s.token());
    }
}

void XmlRows::Check::close()
{
    if (starts.empty() || std::string_view(names).substr(starts.back()) != s.token()) {
        why = "Opening and ending tag mismatch";
        return;
    }
    if (starts.size() == 2 && inRow)
        endRow();
    names.resize(starts.back());
    starts.pop_back();
    rootClosed = starts.empty();
}

// The first plain row's field names are the plain rows'; a row is marked plain when its
// fields are named so.
void XmlRows::Check::endRow()
{
    std::vector<Name> &plainNames = rows.m_plainNames;
    if (rowPlain && field > 0 && plainNames.empty() && field <= fieldNames.size()
        && std::all_of(fieldNames.begin(), fieldNames.begin() + ptrdiff_t(field),
            [](const Name &n) { return n.size > 0; })) {
        plainNames.assign(fieldNames.begin(), fieldNames.begin() + ptrdiff_t(field));
        namesPlain = true;
    } else if (seen & kRenamed) {
        namesPlain = !plainNames.empty() && sameNames();
    }
    if (rowPlain && namesPlain && field == plainNames.size())
        rows.m_offsets.back() |= kPlainRow;
    inRow = false;
}

bool XmlRows::Check::sameNames() const
{
    const std::vector<Name> &plainNames = rows.m_plainNames;
    if (fieldNames.size() < plainNames.size())
        return false;
    for (size_t i = 0; i < plainNames.size(); ++i)
        if (fieldNames[i].size != plainNames[i].size
            || std::memcmp(fieldNames[i].tag, plainNames[i].tag, plainNames[i].size) != 0)
            return false;
    return true;
}

bool XmlRows::index(QString *error)
{
    Scanner &s = *m_scanner;
    s.seek(0);
    m_offsets.clear();
    m_cachedRow[0] = m_cachedRow[1] = -1;
    m_plainNames.clear();
    m_plainColumns.clear();
    if (s.more())
        s.p = byteOrderMarkSize(s.buf.data(), s.buf.size());
    Check check(*this, s);
    check.run();
    if (check.why && error)
        *error
            = QStringLiteral("%1 (line %2)").arg(QString::fromLatin1(check.why)).arg(lineAt(s.at));
    s.buf.release(); // the block's memory goes back
    for (const Name &n : m_plainNames)
        m_plainColumns.push_back(columnNamed(std::string_view(n.tag, n.size)));
    return !check.why;
}

// Counted only when the file is refused: reading it again costs nothing on a good one.
qint64 XmlRows::lineAt(qint64 at) const
{
    qint64 line = 1, pos = 0;
    m_file->seek(0);
    while (pos < at) {
        const QByteArray block = m_file->read(std::min<qint64>(kBlock, at - pos));
        if (block.isEmpty())
            break;
        line += block.count('\n');
        pos += block.size();
    }
    return line;
}

int XmlRows::columnNamed(std::string_view name) const
{
    const std::string lower
        = QString::fromUtf8(name.data(), qsizetype(name.size())).toLower().toStdString();
    const auto it = std::find(m_columns.begin(), m_columns.end(), lower);
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

int XmlRows::columnAt(size_t field, std::string_view name)
{
    if (field >= m_columnAt.size()) {
        m_columnAt.emplace_back(std::string(), -1);
        m_columnTags.emplace_back();
    }
    auto &known = m_columnAt[field];
    if (known.second == -2 || known.first != name) {
        known.first = std::string(name);
        m_columnTags[field].set(name);
        known.second = columnNamed(name);
    }
    return known.second;
}

// Most fields are "<name>text</name>" whole in the buffer: read so, without the scanner's
// tokens. False, with nothing read, for anything else; the scanner reads that.
bool XmlRows::plainField(size_t field, Row &out)
{
    Scanner &s = *m_scanner;
    const char *const base = s.buf.data();
    const char *const end = base + s.buf.size();
    const char *b = base + s.p;
    if (b < end && *b != '<') {
        // Text between fields belongs to none of them.
        const void *lt = std::memchr(b, '<', size_t(end - b));
        if (!lt)
            return false;
        b = static_cast<const char *>(lt);
        s.p = size_t(b - base);
    }
    if (end - b < 4 || b[1] == '/' || b[1] == '!' || b[1] == '?')
        return false;
    const char *const name = b + 1;
    // Rows of a file mostly name their fields alike: the name this field had last time first.
    const char *n = name;
    int column = -2;
    if (field < m_columnAt.size()) {
        const auto &known = m_columnAt[field];
        const Name &tag = m_columnTags[field];
        const size_t size = known.first.size();
        if (tag.size > 0 ? size_t(end - name) > size && tag.at(name)
                         : size_t(end - name) > size && name[size] == '>'
                    && std::memcmp(name, known.first.data(), size) == 0) {
            n = name + size;
            column = known.second;
        }
    }
    if (column == -2) {
        while (n < end && !isNameEnd(*n) && *n != '<')
            ++n;
        if (n >= end || *n != '>' || n == name)
            return false;
    }
    const size_t length = size_t(n - name);
    // The text runs to the next markup; references and CRs need decoding.
    const char *const text = n + 1;
    const char *close = text;
    bool plain = true;
    for (;; ++close) {
        close = textStop(close, true);
        if (*close == '<' || close >= end)
            break; // the string ends in a NUL past the buffer's bytes
        if (*close != 0)
            plain = false; // a reference or a CR
    }
    // An end tag there is this element's: the first pass found every end tag matching.
    if (size_t(end - close) < length + 3 || close[1] != '/' || close[2 + length] != '>')
        return false;
    if (column == -2)
        column = columnAt(field, std::string_view(name, length));
    if (column >= 0 && close > text)
        out.add(size_t(column), text, close, plain);
    s.p = size_t(close + 3 + length - base);
    return true;
}

void XmlRows::Row::add(size_t column, const char *text, const char *end, bool plain)
{
    const size_t at = data.size();
    if (plain)
        data.append(text, size_t(end - text));
    else
        appendText(&data, text, end);
    const size_t mark = byteOrderMarkSize(data.data() + at, data.size() - at);
    spans[column] = { at + mark, data.size() - at - mark };
}

XmlRows::Row &XmlRows::slot(int row)
{
    for (int i = 0; i < 2; ++i)
        if (m_cachedRow[i] == row)
            return m_cached[i];
    const int slot = m_nextSlot;
    m_nextSlot ^= 1;
    m_cachedRow[slot] = row;
    Row &out = m_cached[size_t(slot)];
    read(row, out);
    return out;
}

const QString &XmlRows::text(int row, int column)
{
    Row &r = slot(row);
    const size_t c = size_t(column);
    if (!r.made[c]) {
        const std::string_view b = r.field(c);
        // The decoder drops a leading mark; one left after Row::add() belongs to the text.
        if (byteOrderMarkSize(b.data(), b.size()))
            r.texts[c] = QChar(0xFEFF) + QString::fromUtf8(b.data() + 3, qsizetype(b.size() - 3));
        else
            r.texts[c] = b.empty() ? QString() : QString::fromUtf8(b.data(), qsizetype(b.size()));
        r.made[c] = true;
    }
    return r.texts[c];
}

// A plain row (see kPlainRow) read as the check found it: each field's text runs from its
// start tag, of a known length, to the next '<'. False, with the row not read, when the row is
// not plain, is the last (its end is not known), or is no longer as it was.
bool XmlRows::readPlain(int row, Row &out)
{
    if (!(m_offsets[size_t(row)] & kPlainRow) || size_t(row) + 1 >= m_offsets.size())
        return false;
    const qint64 offset = m_offsets[size_t(row)] & ~kPlainRow;
    const qint64 next = m_offsets[size_t(row) + 1] & ~kPlainRow;
    if (next - offset > 4 * kBlock)
        return false; // a long row, or much between it and the next: the general way holds less
    Scanner &s = *m_scanner;
    // The row whole in the buffer: its bytes end where the next row starts.
    if (offset >= s.base && offset <= s.base + qint64(s.buf.size()))
        s.p = size_t(offset - s.base);
    else
        s.seek(offset);
    while (s.base + qint64(s.buf.size()) < next && !s.eof)
        s.more();
    if (s.base + qint64(s.buf.size()) < next)
        return false;
    const char *const base = s.buf.data();
    const char *const stop = base + (next - s.base);
    const char *p = base + (offset - s.base) + m_rowName.size() + 2;
    for (size_t f = 0; f < m_plainNames.size(); ++f) {
        const Name &name = m_plainNames[f];
        const char *const text = p + name.size + 2;
        if (text > stop || p[0] != '<' || !name.at(p + 1))
            return false;
        // References and CRs need decoding.
        const char *close = text;
        bool plain = true;
        for (;; ++close) {
            close = textStop(close, true);
            if (*close == '<' || close >= stop)
                break;
            plain = plain && *close == 0;
        }
        if (close + name.size + 3 > stop || close[1] != '/' || !name.at(close + 2))
            return false;
        const int column = m_plainColumns[f];
        if (column >= 0 && close > text)
            out.add(size_t(column), text, close, plain);
        p = close + name.size + 3;
    }
    s.p = size_t(p - base);
    return true;
}

void XmlRows::read(int row, Row &out)
{
    out.data.clear();
    out.spans.assign(m_columns.size(), { 0, 0 });
    out.made.assign(m_columns.size(), false);
    out.texts.resize(m_columns.size());
    if (readPlain(row, out))
        return;
    out.data.clear();
    out.spans.assign(m_columns.size(), { 0, 0 });
    Scanner &s = *m_scanner;
    const qint64 offset = m_offsets[size_t(row)] & ~kPlainRow;
    // Rows are read one after another: the block read for one row usually holds the next.
    if (offset >= s.base && offset < s.base + qint64(s.buf.size()))
        s.p = size_t(offset - s.base);
    else
        s.seek(offset);
    int depth = 0, column = -1;
    size_t field = 0;
    std::string &text = m_text;
    for (;;) {
        if (depth == 1 && plainField(field, out)) {
            ++field;
            continue;
        }
        const Scanner::Kind k = s.next();
        if (k == Scanner::End || k == Scanner::Error)
            break; // the file changed under the job: the row reads as far as it goes
        if (k == Scanner::Start || k == Scanner::Empty) {
            if (depth == 1) {
                column = columnAt(field++, s.token());
                text.clear();
            }
            if (k == Scanner::Start)
                ++depth;
            else if (depth == 0)
                break; // an empty row
        } else if (k == Scanner::Close) {
            if (--depth == 1 && column >= 0 && !text.empty())
                out.add(size_t(column), text.data(), text.data() + text.size(), true);
            if (depth <= 0)
                break;
        } else if (depth >= 2 && column >= 0) {
            if (k == Scanner::Text)
                appendText(&text, s.buf.data() + s.begin, s.buf.data() + s.end);
            else if (k == Scanner::CData)
                text.append(s.token());
        }
    }
}

} // namespace crpe
