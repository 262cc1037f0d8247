/*
 * Converts text between QString and the bytes of CP1250, UTF-8 and UTF-16LE, and reads and writes
 * whole files in them. CP1250 output comes from iconv directly or from a table filled through
 * iconv on first use, so both ways give the same bytes. Reading passes the file's bytes to
 * DecodeText, where a byte-order mark outranks the caller's encoding. Writing encodes the whole
 * text first and then hands the bytes to writeBytes, so a file is opened only once its new content
 * is ready.
 */
#include "platform/rtl/textfile.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/shared_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#include <vector>

namespace rtl {

namespace {

// Owns one conversion descriptor and closes it at the end of its scope. ok() has to be asked
// before get() is used. Objects stay local and uncopied, since two holders would close the
// descriptor twice.
class Iconv
{
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    bool ok() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

namespace {

QByteArray ToCP1250ByIconv(const QString &text);

// The code page's byte of every character of the basic plane outside the surrogates, 0 for one
// it lacks, as the converter gives them one by one.
const std::vector<unsigned char> &cp1250Bytes()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> table(0x10000, 0);
        // Entry 0 and the surrogates stay 0; callers handle units below 0x80 and surrogates before
        // they look here.
        for (char32_t u = 1; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const QByteArray one = ToCP1250ByIconv(QString(QChar(char16_t(u))));
            table[u] = one.size() == 1 ? static_cast<unsigned char>(one[0]) : 0;
        }
        return table;
    }();
    return bytes;
}

} // namespace

QByteArray ToCP1250(const QString &text)
{
    // Long texts (an exported list) go through a table; a surrogate keeps the converter's way.
    if (text.size() < 4096)
        return ToCP1250ByIconv(text);
    const std::vector<unsigned char> &table = cp1250Bytes();
    QByteArray out(text.size(), Qt::Uninitialized);
    char *o = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *o++ = char(u);
            continue;
        }
        // A pair makes one '?' from two units, so the size set above would no longer fit: 5000
        // units with one pair give 4999 bytes. The whole text starts again and the partial output
        // is dropped.
        if (c.isSurrogate())
            return ToCP1250ByIconv(text);
        *o++ = table[u] ? char(table[u]) : '?';
    }
    return out;
}

// The flag is raised but not cleared, so one flag, false at the start, can serve many pieces. A
// piece must not end inside a surrogate pair, or each half becomes its own '?'.
void AppendCP1250(QStringView text, std::string &out, bool *lost)
{
    const std::vector<unsigned char> &table = cp1250Bytes();
    const size_t start = out.size();
    out.resize(start + size_t(text.size()));
    char *o = out.data() + start;
    bool missing = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *o++ = char(u);
            continue;
        }
        if (c.isSurrogate()) {
            // No character past the basic plane is in the code page.
            const QByteArray bytes = ToCP1250ByIconv(text.toString());
            out.resize(start);
            out.append(bytes.constData(), size_t(bytes.size()));
            if (lost)
                *lost = true;
            return;
        }
        // The table holds '?' (or nothing) for a character the code page lacks.
        const char byte = table[u] ? char(table[u]) : '?';
        // A '?' in the text itself took the branch below 0x80, so here it means a character was
        // replaced.
        missing = missing || byte == '?';
        *o++ = byte;
    }
    if (lost && missing)
        *lost = true;
}

bool AppendCP1250FromUtf8(std::string_view utf8, std::string &out, bool *lost)
{
    // A leading byte-order mark is dropped by the UTF-8 decoder; such a text takes the long way.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        return false;
    const std::vector<unsigned char> &table = cp1250Bytes();
    const size_t start = out.size();
    // The view must not point into out, as this resize may move its storage.
    out.resize(start + utf8.size()); // a character never takes fewer UTF-8 bytes
    char *o = out.data() + start;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    bool missing = false;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *o++ = char(b);
            ++p;
            continue;
        }
        int n = 0;
        char32_t u = 0;
        // The lead byte gives the length and the top bits. 0xC0 and 0xC1 could start only overlong
        // pairs and are left out; a stray continuation byte matches no branch, so n stays 0. The
        // bytes C3 A9 give u = 3, then (3 << 6) | 0x29 = 0xE9.
        if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
            u = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            u = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            u = b & 0x07;
        }
        // The length test comes first, so a sequence cut off at the end is refused before p[i]
        // could read past it.
        bool valid = n > 0 && end - p >= n;
        for (int i = 1; valid && i < n; ++i) {
            valid = (p[i] & 0xC0) == 0x80;
            u = (u << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points past the last are no UTF-8.
        valid = valid && !(n == 3 && (u < 0x800 || (u >= 0xD800 && u < 0xE000)))
            && !(n == 4 && (u < 0x10000 || u > 0x10FFFF));
        if (!valid) {
            // The flag is not touched on this way out, so the caller can decode the same bytes by
            // another route.
            out.resize(start);
            return false;
        }
        // Three bytes reach 0xFFFF at most, so the n < 4 test below also keeps the index inside
        // the table.
        p += n;
        // A character past the basic plane is one '?', as the converter gives it.
        const char byte = n < 4 && table[u] ? char(table[u]) : '?';
        missing = missing || byte == '?';
        *o++ = byte;
    }
    out.resize(size_t(o - out.data()));
    if (lost && missing)
        *lost = true;
    return true;
}

namespace {

QByteArray ToCP1250ByIconv(const QString &text)
{
    Iconv cd("CP1250", "UTF-16LE");
    QByteArray out;
    if (!cd.ok()) {
        for (QChar c : text)
            out += c.unicode() < 128 ? char(c.unicode()) : '?';
        return out;
    }
    out.reserve(text.size());
    const char *in = reinterpret_cast<const char *>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    char buf[4096];
    while (inLeft > 0) {
        char *outPtr = buf;
        size_t outLeft = sizeof buf;
        // iconv moves in and inLeft past what it took. E2BIG only means buf is full, and the loop
        // goes on with an empty one. After other errors in stands at the unit that failed, which
        // must be skipped here or the loop would not end.
        const size_t r = iconv(cd.get(), const_cast<char **>(&in), &inLeft, &outPtr, &outLeft);
        out.append(buf, outPtr - buf);
        if (r == size_t(-1) && errno != E2BIG) {
            // Not representable (or a lone surrogate): one '?' per character.
            const char16_t unit = *reinterpret_cast<const char16_t *>(in);
            const size_t skip = (unit >= 0xD800 && unit < 0xDC00 && inLeft >= 4) ? 4 : 2;
            in += std::min(skip, inLeft);
            inLeft -= std::min(skip, inLeft);
            // The bytes CP1250 leaves undefined read as their own code points; they go back so.
            const bool undefinedByte = unit == 0x81 || unit == 0x83 || unit == 0x88
                || unit == 0x90 || unit == 0x98;
            // FromCP1250 reads byte 0x81 as U+0081 and this turns U+0081 back into 0x81, so such
            // bytes survive a round trip.
            out += undefinedByte ? char(unit) : '?';
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace

QString FromCP1250(const QByteArray &bytes)
{
    Iconv cd("UTF-16LE", "CP1250");
    QString out;
    if (!cd.ok()) {
        for (char c : bytes)
            out += QChar(uchar(c));
        return out;
    }
    out.reserve(bytes.size());
    const char *in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    char buf[8192];
    while (inLeft > 0) {
        char *outPtr = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd.get(), const_cast<char **>(&in), &inLeft, &outPtr, &outLeft);
        // Naming UTF-16LE, not plain UTF-16, keeps a byte-order mark out of the converted units.
        out.append(reinterpret_cast<const QChar *>(buf), (outPtr - buf) / 2);
        if (r == size_t(-1) && errno != E2BIG) {
            out += QChar(uchar(*in));
            ++in;
            --inLeft;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

QByteArray EncodeText(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return ToCP1250(text);
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
    case TextEncoding::Utf8NoBom:
        return text.toUtf8();
    case TextEncoding::Utf16LE: {
        QByteArray out("\xFF\xFE", 2);
        for (QChar c : text) {
            out += char(c.unicode() & 0xFF);
            out += char(c.unicode() >> 8);
        }
        return out;
    }
    }
    return {};
}

// A big-endian UTF-16 mark gives withoutBom, as the enum has no value for that order, although
// DecodeText does read such bytes.
TextEncoding DetectEncoding(const QByteArray &bytes, TextEncoding withoutBom)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    return withoutBom;
}

QString DecodeText(const QByteArray &bytes, TextEncoding withoutBom)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QString out;
        out.reserve((bytes.size() - 2) / 2);
        // An odd byte at the end is dropped: FF FE 41 01 20 gives the single character U+0141.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const uchar a = uchar(bytes.at(i)), b = uchar(bytes.at(i + 1));
            out += QChar(little ? char16_t(a | (b << 8)) : char16_t(b | (a << 8)));
        }
        return out;
    }
    switch (withoutBom) {
    case TextEncoding::Ansi:
        return FromCP1250(bytes);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8NoBom:
        return QString::fromUtf8(bytes);
    case TextEncoding::Utf16LE:
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                  bytes.size() / 2);
    }
    return {};
}

QString ToCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 20);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A CR takes a following LF with it, so text that already has CR LF comes out unchanged,
        // while LF CR counts as two line ends.
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

bool ReadTextFile(const QString &path, QString &text, TextEncoding withoutBom)
{
    QFile f(NativePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = DecodeText(f.readAll(), withoutBom);
    return true;
}

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes, int flags)
{
    const int fd = OpenRegularFile(QFile::encodeName(NativePath(path)), O_WRONLY | flags);
    if (fd < 0)
        return false;
    QFile f;
    // On success the QFile owns fd and closes it when f goes out of scope; on failure it is still
    // ours to close.
    if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // QFile buffers, so write alone can succeed on bytes the system has not yet taken; flush
    // brings such an error out.
    return f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

bool WriteTextFile(const QString &path, const QString &text, TextEncoding encoding)
{
    return writeBytes(path, EncodeText(text, encoding), O_CREAT | O_TRUNC);
}

bool WriteNewTextFile(const QString &path, const QString &text, TextEncoding encoding)
{
    // O_EXCL makes the existence test and the creation one step, so two writers cannot both make
    // the file.
    return writeBytes(path, EncodeText(text, encoding), O_CREAT | O_EXCL);
}

} // namespace rtl
