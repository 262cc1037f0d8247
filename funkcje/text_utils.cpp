#include "funkcje/text_utils.h"

#include "platform/rtl/sysutils.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <set>

namespace {

// Letter, base letter; the first matching pair wins.
constexpr char16_t kNationalLetters[]
    = u"ąaćcęełlńnóośsźzżz"
      u"ĄAĆCĘEŁLŃNÓOŚSŹZŻZ"
      u"ŕráaâaăaäaĺlçcčcéeëeěeíiîiďdđdľlňnôoőoöořršsşsůuúuűuüuýyţtťtžzßs"
      u"ŔRÁAÂAĂAÄAĹLÇCČCÉEËEĚEÍIÎIĎDĐDĽLŇNÔOŐOÖOŘRŠSŞSŮUÚUŰUÜUÝYŢTŤTŽZ";
constexpr int kNationalPairs = (sizeof(kNationalLetters) / sizeof(char16_t) - 1) / 2;
static_assert(kNationalPairs == 81);

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int leadingDigits(QStringView s)
{
    int n = 0;
    while (n < s.size() && isAsciiDigit(s[n]))
        ++n;
    return n;
}

} // namespace

namespace funkcje {

QStringList splitLines(const QString &tekst)
{
    QStringList lines;
    int start = 0;
    const int n = tekst.size();
    int i = 0;
    while (i < n) {
        const QChar c = tekst[i];
        if (c == u'\r' || c == u'\n') {
            lines << tekst.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && tekst[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines << tekst.mid(start);
    return lines;
}

int compareLocale(const QString &a, const QString &b)
{
    // The users' locale is Polish; one collator per thread keeps the order the same everywhere.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Polish, QLocale::Poland));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return sign(collator.compare(a, b));
}

QString keepLettersAndDigits(const QString &tekst, QChar extra, bool allowDash)
{
    const QString base = ZamienZnakiNarodowe(tekst);
    QString out;
    out.reserve(base.size());
    for (QChar c : base) {
        if (isAsciiLetterOrDigit(c) || (allowDash && c == u'-') || (!extra.isNull() && c == extra))
            out += c;
    }
    return out;
}

} // namespace funkcje

QString ZamienZnakiNarodowe(const QString &tekst)
{
    QString out = tekst;
    for (QChar &c : out) {
        if (c.unicode() <= 126)
            continue;
        for (int p = 0; p < kNationalPairs; ++p) {
            if (c.unicode() == kNationalLetters[2 * p]) {
                c = QChar(kNationalLetters[2 * p + 1]);
                break;
            }
        }
    }
    return out;
}

QString TekstLubPusty(const QString &tekst)
{
    for (QChar c : tekst) {
        if (isAsciiLetterOrDigit(c))
            return tekst;
    }
    return QString();
}

QString UsunZnakiNiedozwolone(const QString &tekst)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(tekst.size());
    for (QChar c : tekst) {
        if (!forbidden.contains(c))
            out += c;
    }
    return out;
}

bool SciezkaWDokumentach(const QString &wpis)
{
    if (wpis.trimmed().isEmpty() || wpis.startsWith(QLatin1Char('\\'))
        || wpis.startsWith(QLatin1Char('/')) || wpis.contains(QLatin1Char(':')))
        return false;
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    for (const QString &czesc : wpis.split(separator))
        if (czesc.trimmed() == QLatin1String(".."))
            return false;
    return true;
}

int PorownajNaturalnie(const QString &a, const QString &b)
{
    QStringView x(a), y(b);
    for (;;) {
        if (x.isEmpty() && y.isEmpty())
            return 0;
        if (x.isEmpty())
            return -1;
        if (y.isEmpty())
            return 1;
        const bool dx = isAsciiDigit(x[0]), dy = isAsciiDigit(y[0]);
        if (dx && !dy)
            return -1;
        if (dy && !dx)
            return 1;
        if (dx) {
            const int nx = leadingDigits(x), ny = leadingDigits(y);
            const QStringView rx = x.left(nx), ry = y.left(ny);
            if (rx != ry) {
                if (nx != ny)
                    return nx < ny ? -1 : 1;
                return funkcje::compareLocale(rx.toString(), ry.toString());
            }
            x = x.mid(nx);
            y = y.mid(ny);
            continue;
        }
        if (x[0] != y[0])
            return funkcje::compareLocale(QString(x[0]), QString(y[0]));
        x = x.mid(1);
        y = y.mid(1);
    }
}

bool MniejszyNaturalnie(const QString &a, const QString &b)
{
    return PorownajNaturalnie(a, b) < 0;
}

QString UsunSufiksNumeru(const QString &tekst)
{
    if (tekst.isEmpty())
        return QStringLiteral("0");
    int i = tekst.size();
    while (i > 0 && isAsciiDigit(tekst[i - 1]))
        --i;
    if (i == 0)
        return QString();
    if (i < tekst.size() && tekst[i - 1] == u'_')
        return tekst.left(i - 1);
    return tekst;
}

void UsunPowtorzoneLinie(QString &tekst)
{
    const QStringList lines = funkcje::splitLines(tekst);
    QStringList kept;
    std::set<QString> seen;
    for (const QString &line : lines) {
        if (seen.insert(line).second)
            kept << line;
    }
    if (kept.size() == lines.size())
        return;
    QString out;
    for (const QString &line : kept)
        out += line + QStringLiteral("\r\n");
    tekst = out;
}

QString FormatujZakresDat(const QString &format, TDateTime od, TDateTime do_)
{
    const double day = DateOf(do_).Val;
    const bool bounded = day > 0.0 && day < EncodeDate(9999, 1, 1).Val;
    return FormatDateTime(format, od) + QStringLiteral(" - ")
        + (bounded ? FormatDateTime(format, do_) : QStringLiteral("\u221E"));
}

void ZaokraglijDoMinuty(TDateTime &data, bool polowaWGore)
{
    unsigned short h, m, s, ms;
    DecodeTime(data, h, m, s, ms);
    TDateTime day = DateOf(data);
    if ((polowaWGore && s >= 30) || (!polowaWGore && s > 30))
        ++m;
    if (m == 60) {
        m = 0;
        ++h;
    }
    if (h == 24) {
        h = 0;
        day = IncDay(day, 1);
    }
    data = ComposeDateTime(day, EncodeTime(h, m, 0, 0));
}
