/*
 * Turns dates and numbers into text and back under a TFormatSettings, and adds string, file-name
 * and file helpers. Overloads without settings read the global FormatSettings at the time of the
 * call, so changing it changes their results. Dates are written by one recursive walk over the
 * format and read by scanDate and scanTime, which move their position on only when they succeed.
 * Numbers become a rounded digit string, which a parsed format, cached per thread, then lays out.
 * The Try functions leave their target alone on bad text, where the StrTo forms throw
 * EConvertError and the Def forms return the given value.
 */
#include "platform/rtl/sysutils.h"
#include "platform/rtl/language_names.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The starting value of the global FormatSettings and the base for other languages, which replace
// the month and day names and keep the separators and formats set here.
TFormatSettings TFormatSettings::Polish()
{
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char(',');
    // A no-break space, so that a grouped number is not split at the end of a line.
    s.ThousandSeparator = QChar(0x00A0);
    s.DateSeparator = QLatin1Char('.');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.LongDateFormat = QStringLiteral("d MMMM yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.CurrencyString = QStringLiteral("zł");
    const char16_t *shortMonths[] = {u"sty", u"lut", u"mar", u"kwi", u"maj", u"cze",
                                     u"lip", u"sie", u"wrz", u"paź", u"lis", u"gru"};
    const char16_t *longMonths[] = {u"styczeń", u"luty",   u"marzec",      u"kwiecień",
                                    u"maj",     u"czerwiec", u"lipiec",    u"sierpień",
                                    u"wrzesień", u"październik", u"listopad", u"grudzień"};
    // Sunday comes first, because names are looked up with DayOfWeek(value) - 1.
    const char16_t *shortDays[] = {u"niedz.", u"pon.", u"wt.", u"śr.", u"czw.", u"pt.", u"sob."};
    const char16_t *longDays[] = {u"niedziela", u"poniedziałek", u"wtorek", u"środa",
                                  u"czwartek",  u"piątek",       u"sobota"};
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = QString::fromUtf16(shortMonths[i]);
        s.LongMonthNames[i] = QString::fromUtf16(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = QString::fromUtf16(shortDays[i]);
        s.LongDayNames[i] = QString::fromUtf16(longDays[i]);
    }
    return s;
}

// The comparison is exact: "PL" or "pl_PL" does not count as Polish here, though
// FormatSettingsForLanguage still recognises "pl_PL" through QLocale.
bool IsPolishLanguage(const QString &languageCode)
{
    return languageCode.isEmpty() || languageCode == QLatin1String("pl");
}

QString PolishOrEnglish(const QString &languageCode, const char *polish, const char *english)
{
    return QString::fromUtf8(IsPolishLanguage(languageCode) ? polish : english);
}

TFormatSettings FormatSettingsForLanguage(const QString &languageCode)
{
    TFormatSettings s = TFormatSettings::Polish();
    const QLocale locale(languageCode);
    // QLocale turns a code it does not know into the C locale, whose English names would otherwise
    // replace the Polish ones. The last test catches longer codes such as "pl_PL".
    if (IsPolishLanguage(languageCode) || locale.language() == QLocale::C
        || locale.language() == QLocale::Polish)
        return s;
    // The names a calendar shows on its own (nominative), as the Polish ones above.
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = locale.standaloneMonthName(i + 1, QLocale::ShortFormat);
        s.LongMonthNames[i] = locale.standaloneMonthName(i + 1, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        const int day = i == 0 ? 7 : i; // Sunday first here, Monday first in QLocale
        s.ShortDayNames[i] = locale.standaloneDayName(day, QLocale::ShortFormat);
        s.LongDayNames[i] = locale.standaloneDayName(day, QLocale::LongFormat);
    }
    return s;
}

// A plain global without a lock: changing it while another thread formats or parses is a data
// race. It is filled during static initialisation, so constructors of static objects in other
// source files cannot count on it.
TFormatSettings FormatSettings = TFormatSettings::Polish();

// ---- dates ----------------------------------------------------------------------------------

namespace {

// Folds ASCII letters only, so "ś" or "ł" in a format is never taken for a field and is copied as
// it stands.
QChar upperAscii(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}

bool isAsciiLetter(QChar c)
{
    const QChar u = upperAscii(c);
    return u >= QLatin1Char('A') && u <= QLatin1Char('Z');
}

// The number's digits, at least `width` of them with zeros before.
void appendPadded(QString &out, int value, int width)
{
    if (value < 0) {
        out += QString::number(value).rightJustified(width, QLatin1Char('0'));
        return;
    }
    char digits[12];
    int n = 0;
    // The digits come out last first: 405 is stored as 5, 0, 4 and then written from the end. The
    // do-while gives 0 its one digit.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int k = n; k < width; ++k)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

bool startsWithNoCase(const QString &s, int at, const char *what)
{
    // Near the end of the string the view is cut short and compares unequal, so callers need no
    // length check of their own.
    return QStringView(s).mid(at, qsizetype(strlen(what)))
               .compare(QLatin1StringView(what), Qt::CaseInsensitive)
        == 0;
}

// The whole format is searched before anything is written, because the marker usually follows the
// hour it changes: "h:nn am/pm" must already write 3 for 15 o'clock. Markers inside quotes are
// plain text and do not count.
bool usesAmPm(const QString &format)
{
    QChar quote;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (upperAscii(c) == QLatin1Char('A')
            && (startsWithNoCase(format, i, "am/pm") || startsWithNoCase(format, i, "a/p")
                || startsWithNoCase(format, i, "ampm"))) {
            return true;
        }
    }
    return false;
}

void appendDateTime(QString &out, const QString &format, TDateTime value,
                    const TFormatSettings &fs, int depth)
{
    // Fields such as "ddddd" and "c" pull in formats from the settings, and those may hold such
    // fields again. The caller's format has depth 0 and two nested levels are written; a
    // ShortDateFormat that names itself therefore ends instead of recursing forever.
    if (depth > 2)
        return;
    unsigned short year, month, day, hour, min, sec, msec;
    DecodeDateTime(value, year, month, day, hour, min, sec, msec);
    // Decided for each format on its own: a nested time format with a marker gets the twelve-hour
    // clock even when the format around it has none.
    const bool twelveHour = usesAmPm(format);
    QChar lastToken = QLatin1Char(' ');
    int i = 0;
    const int n = int(format.size());
    // Moves the shared index past a run of one letter in either case, so "yyYY" counts as 4. Each
    // branch of the switch has to move `i` on, or the loop would not end.
    auto runLength = [&](QChar starter) {
        int count = 0;
        while (i < n && upperAscii(format.at(i)) == upperAscii(starter)) {
            ++count;
            ++i;
        }
        return count;
    };
    while (i < n) {
        const QChar c = format.at(i);
        QChar token = upperAscii(c);
        if (isAsciiLetter(c)) {
            // An M counts as minutes when the last field was the hour: "hh:mm" writes 09:05, while
            // in "dd.mm" it stays the month. Punctuation and quoted text leave lastToken alone, so
            // the colon does not break the link. The minutes are then remembered as N, and a
            // further M is a month again.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }
        switch (token.unicode()) {
        case 'Y': {
            const int count = runLength(c);
            // One or two letters give 24 for 2024; three or more give all four digits.
            appendPadded(out, count <= 2 ? year % 100 : year, count <= 2 ? 2 : 4);
            break;
        }
        case 'M': {
            const int count = runLength(c);
            if (count <= 2)
                appendPadded(out, month, count);
            else
                out += count == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
            break;
        }
        case 'D': {
            const int count = runLength(c);
            switch (count) {
            case 1:
            case 2:
                appendPadded(out, day, count);
                break;
            case 3:
                out += fs.ShortDayNames[DayOfWeek(value) - 1];
                break;
            case 4:
                out += fs.LongDayNames[DayOfWeek(value) - 1];
                break;
            // Five letters stand for the short date of the settings, six or more for the long one.
            case 5: appendDateTime(out, fs.ShortDateFormat, value, fs, depth + 1); break;
            default: appendDateTime(out, fs.LongDateFormat, value, fs, depth + 1); break;
            }
            break;
        }
        case 'H': {
            const int count = runLength(c);
            int h = hour;
            // Midnight and noon both become 12, and 15 becomes 3.
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            appendPadded(out, h, count == 1 ? 1 : 2);
            break;
        }
        case 'N': {
            const int count = runLength(c);
            appendPadded(out, min, count == 1 ? 1 : 2);
            break;
        }
        case 'S': {
            const int count = runLength(c);
            appendPadded(out, sec, count == 1 ? 1 : 2);
            break;
        }
        case 'Z': {
            const int count = runLength(c);
            // 7 milliseconds are written as "7" for one letter and as "007" for two or more.
            appendPadded(out, msec, count == 1 ? 1 : 3);
            break;
        }
        case 'T': {
            const int count = runLength(c);
            appendDateTime(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                           depth + 1);
            break;
        }
        case 'C': {
            runLength(c);
            appendDateTime(out, fs.ShortDateFormat, value, fs, depth + 1);
            // At exactly midnight the time is left out, so such a value shows as a date alone.
            if (hour != 0 || min != 0 || sec != 0 || msec != 0) {
                out += QLatin1Char(' ');
                appendDateTime(out, fs.LongTimeFormat, value, fs, depth + 1);
            }
            break;
        }
        case 'A': {
            const bool pm = hour >= 12;
            // The text is cut from the format itself and keeps its case: "am/pm" gives "pm" where
            // "AM/PM" gives "PM". The afternoon half starts three characters in, after "am/". Only
            // "ampm" takes its words from the settings, and an A that starts no marker is copied.
            if (startsWithNoCase(format, i, "am/pm")) {
                const QString part = format.mid(pm ? i + 3 : i, 2);
                out += part;
                i += 5;
            } else if (startsWithNoCase(format, i, "a/p")) {
                out += format.at(pm ? i + 2 : i);
                i += 3;
            } else if (startsWithNoCase(format, i, "ampm")) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        // A slash stands for the date separator of the settings, not for itself: under the Polish
        // ones "dd/mm/yyyy" writes 15.01.2024. A real slash has to be quoted, and the same goes
        // for the colon below.
        case '/':
            out += fs.DateSeparator;
            ++i;
            break;
        case ':':
            out += fs.TimeSeparator;
            ++i;
            break;
        case '\'':
        case '"': {
            ++i;
            // Copied without looking for fields; a quote that is never closed runs to the end of
            // the format.
            while (i < n && format.at(i) != c)
                out += format.at(i++);
            ++i;
            break;
        }
        default:
            out += c;
            ++i;
            break;
        }
    }
}

} // namespace

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings)
{
    QString out;
    appendDateTime(out, format.isEmpty() ? QStringLiteral("c") : format, value, settings, 0);
    return out;
}

QString FormatDateTime(const QString &format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings);
}

namespace {

// Walks the format by the same rules as appendDateTime, but only asks whether a field other than
// year, month or day occurs. Any other letter outside quotes answers false, even one that
// appendDateTime would merely copy.
bool showsDayOnly(const QString &format, int depth)
{
    if (depth > 2)
        return false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            // An unclosed quote makes the rest plain text, so what was seen before it decides.
            if (end < 0)
                break;
            i = int(end);
            continue;
        }
        if (!isAsciiLetter(c))
            continue;
        const QChar token = upperAscii(c);
        // An M can only mean minutes after an H, and that H has already ended the walk with false.
        if (token == QLatin1Char('Y') || token == QLatin1Char('M'))
            continue;
        if (token != QLatin1Char('D'))
            return false;
        int count = 1;
        while (i + 1 < format.size() && upperAscii(format.at(i + 1)) == QLatin1Char('D')) {
            ++count;
            ++i;
        }
        // Runs of five and more stand for the formats of the global FormatSettings, so the answer
        // for "ddddd" changes with them.
        if (count == 5 && !showsDayOnly(FormatSettings.ShortDateFormat, depth + 1))
            return false;
        if (count > 5 && !showsDayOnly(FormatSettings.LongDateFormat, depth + 1))
            return false;
    }
    return true;
}

} // namespace

bool FormatShowsDayOnly(const QString &format)
{
    // An empty format is written as "c", which may show a time, so it does not count as day only.
    return !format.isEmpty() && showsDayOnly(format, 0);
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("ddddd"), value);
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("tt"), value);
}

QString DateTimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("c"), value);
}

namespace {

// Order of year, month and day in a date format: "DMY", "MDY" or "YMD".
QString dateOrder(const QString &format)
{
    // Each letter is noted where it first occurs: "yyyy-MM-dd" gives "YMD". A format that lacks
    // one of the three falls back to day, month, year.
    QString order;
    for (QChar c : format) {
        const QChar u = upperAscii(c);
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y'))
            && !order.contains(u))
            order += u;
    }
    if (order.size() != 3)
        return QStringLiteral("DMY");
    return order;
}

bool scanDate(const QString &text, int &pos, TDateTime &date, const TFormatSettings &fs)
{
    // Separators: the settings' one and the one written in the short date format.
    QString separators(fs.DateSeparator);
    // Letters and white space are left out. A ShortDateFormat of "yyyy-MM-dd" with "." as
    // DateSeparator thus accepts both "2024-01-15" and "2024.01.15".
    for (QChar c : fs.ShortDateFormat)
        if (!isAsciiLetter(c) && !c.isSpace() && !separators.contains(c))
            separators += c;
    QList<int> numbers;
    QList<int> widths;
    int i = pos;
    // Ends after the third number or at the first character that is no separator. A separator
    // after the second number calls for a third, so "15.01." is refused, while "12:30" stops after
    // one number and is left for scanTime when the colon is no date separator.
    while (numbers.size() < 3) {
        int start = i;
        // isDigit also accepts digits of other scripts; the second test keeps to ASCII.
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
        if (i == start || i - start > 4)
            return false;
        numbers << text.mid(start, i - start).toInt();
        widths << i - start;
        if (numbers.size() < 3 && i < text.size() && separators.contains(text.at(i)))
            ++i;
        else
            break;
    }
    if (numbers.size() < 2)
        return false;
    const QString order = dateOrder(fs.ShortDateFormat);
    int year = 0, month = 0, day = 0;
    int yearWidth = 4;
    if (numbers.size() == 2) {
        // Day and month in the current year.
        year = YearOf(Now());
        // Without the year the order is DM or MD: "3.4" is 3 April under "DMY", but 4 March under
        // "MDY" and "YMD".
        const QString dm = QString(order).remove(QLatin1Char('Y'));
        (dm == QLatin1String("DM") ? day : month) = numbers[0];
        (dm == QLatin1String("DM") ? month : day) = numbers[1];
    } else {
        for (int k = 0; k < 3; ++k) {
            switch (order.at(k).unicode()) {
            case 'D': day = numbers[k]; break;
            case 'M': month = numbers[k]; break;
            default: year = numbers[k]; yearWidth = widths[k]; break;
            }
        }
        // The year is placed in the hundred years that start at the threshold. In 2024 with a
        // window of 50 the threshold is 1974 and the base 1900: "80" becomes 1980, while "30"
        // gives 1930, lies before 1974 and moves to 2030. A window of 0 keeps the current century.
        // The digits typed decide, not the value, so "0030" stays the year 30.
        if (yearWidth <= 2) {
            const int current = YearOf(Now());
            const int threshold = current - fs.TwoDigitYearCenturyWindow;
            year += (threshold / 100) * 100;
            if (fs.TwoDigitYearCenturyWindow > 0 && year < threshold)
                year += 100;
        }
    }
    if (!TryEncodeDate(year, month, day, date))
        return false;
    // Moved only now, so a failed scan leaves the caller's position where it was.
    pos = i;
    return true;
}

bool scanTime(const QString &text, int &pos, TDateTime &time, const TFormatSettings &fs)
{
    int i = pos;
    int parts[4] = {0, 0, 0, 0};
    int count = 0;
    while (count < 4) {
        const int start = i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
        // Three digits are let through for the milliseconds; whether an hour or a minute is in
        // range is left to TryEncodeTime.
        if (i == start || i - start > 3)
            return false;
        parts[count++] = text.mid(start, i - start).toInt();
        // The separator depends on how many numbers were read: the time separator after hours and
        // minutes, a point or the decimal separator after seconds. "12:30:15.250" and, with a
        // decimal comma, "12:30:15,250" both end with 250 milliseconds.
        if (count < 3 && i < text.size() && text.at(i) == fs.TimeSeparator)
            ++i;
        else if (count == 3 && i < text.size()
                 && (text.at(i) == QLatin1Char('.') || text.at(i) == fs.DecimalSeparator))
            ++i;
        else
            break;
    }
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    int hour = parts[0];
    if (i < text.size()) {
        const QString rest = text.mid(i);
        // The marker has to be the whole rest of the text. Anything else is left unread, and the
        // callers refuse the text because the position has not reached its end.
        if (rest.compare(fs.TimeAMString, Qt::CaseInsensitive) == 0
            || rest.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0) {
            if (hour > 12)
                return false;
            // On the twelve-hour clock 12 AM is hour 0 and 12 PM stays 12, while 3 PM becomes 15.
            // An hour above 12 with a marker is refused.
            if (hour == 12)
                hour = 0;
            i = int(text.size());
        } else if (rest.compare(fs.TimePMString, Qt::CaseInsensitive) == 0
                   || rest.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0) {
            if (hour > 12)
                return false;
            if (hour < 12)
                hour += 12;
            i = int(text.size());
        }
    }
    if (count < 2 && i == pos)
        return false;
    if (!TryEncodeTime(hour, parts[1], parts[2], parts[3], time))
        return false;
    pos = i;
    return true;
}

} // namespace

bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    const QString t = Trim(text);
    if (t.isEmpty())
        return false;
    int pos = 0;
    TDateTime date, time;
    // The date is tried first, as a time may follow it. Once a date was read, any rest has to be a
    // complete time: "15.01.2024 x" fails at once and is not tried again as a time alone.
    if (scanDate(t, pos, date, settings)) {
        while (pos < t.size() && t.at(pos) == QLatin1Char(' '))
            ++pos;
        if (pos < t.size() && (!scanTime(t, pos, time, settings) || pos < t.size()))
            return false;
        value = ComposeDateTime(date, time);
        return true;
    }
    pos = 0;
    if (scanTime(t, pos, time, settings) && pos == t.size()) {
        value = time;
        return true;
    }
    return false;
}

bool TryStrToDateTime(const QString &text, TDateTime &value)
{
    return TryStrToDateTime(text, value, FormatSettings);
}

TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings)
{
    TDateTime v;
    // The message quotes the text as it was given, before trimming.
    if (!TryStrToDateTime(text, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return v;
}

TDateTime StrToDateTime(const QString &text)
{
    return StrToDateTime(text, FormatSettings);
}

TDateTime StrToDate(const QString &text)
{
    const QString t = Trim(text);
    int pos = 0;
    TDateTime d;
    // The date has to use up the trimmed text, so "15.01.2024 8:00" is refused here though
    // StrToDateTime takes it.
    if (!scanDate(t, pos, d, FormatSettings) || pos != t.size())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

TDateTime StrToTime(const QString &text)
{
    const QString t = Trim(text);
    int pos = 0;
    TDateTime tm;
    if (!scanTime(t, pos, tm, FormatSettings) || pos != t.size())
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return tm;
}

// ---- numbers --------------------------------------------------------------------------------

namespace {

// A rounded number without its sign, which FormatFloat adds. 1234.5 at two decimals is held as
// "1234" and "50", and 0.05 as "" and "05".
struct Decimal
{
    std::string intDigits;  // no leading zeros; empty for 0
    std::string fracDigits; // exactly the requested count
    bool isZero() const
    {
        for (char c : intDigits)
            if (c != '0')
                return false;
        for (char c : fracDigits)
            if (c != '0')
                return false;
        return true;
    }
};

// |value| taken at fifteen significant digits, then rounded half away from zero.
Decimal roundDecimal(double value, int decimals)
{
    // Rounding is done on decimal digits, not on the binary value. 1.005 is stored slightly below
    // itself, but its fifteen digits are 1.00500000000000; at two decimals the first dropped digit
    // is 5, so the result is 1.01.
    Decimal d;
    const double a = std::fabs(value);
    std::string digits;
    int intLen = 1;
    if (a == 0.0) {
        digits = "0";
    } else {
        // Exactly what printf's %.14e gives, without the locale and stream machinery.
        char buf[64];
        const auto written
            = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific, 14);
        *written.ptr = '\0';
        const char *e = std::strchr(buf, 'e');
        for (const char *c = buf; c < e; ++c)
            if (*c != '.')
                digits += *c;
        // The exponent gives the place of the point: 1234.5 is 1.2345e+03 and has four digits
        // before it. For 0.05 the exponent is -2 and the length -1.
        intLen = std::atoi(e + 1) + 1;
    }
    // Work on a digit string with intLen digits before the point.
    if (intLen <= 0) {
        // Zeros are put in front until one digit stands before the point. For 0.05 the length -1
        // asks for two of them: "500..." becomes "00500...", read as 0.0500.
        digits.insert(0, size_t(-intLen + 1), '0');
        intLen = 1;
    }
    const int keep = intLen + decimals;
    // Large numbers run out of digits before the point is reached; the places beyond the fifteenth
    // are filled with zeros.
    if (int(digits.size()) < keep)
        digits.append(size_t(keep - int(digits.size())), '0');
    // The first dropped digit alone decides. As the sign was taken off before, a half always moves
    // away from zero.
    const bool roundUp = int(digits.size()) > keep && digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (roundUp) {
        int k = keep - 1;
        while (k >= 0) {
            if (digits[size_t(k)] == '9') {
                digits[size_t(k)] = '0';
                --k;
            } else {
                ++digits[size_t(k)];
                break;
            }
        }
        // All digits were nines and the carry runs out in front: 9.99 at one decimal goes from
        // "99" to "00" and then "100", with two digits before the point.
        if (k < 0) {
            digits.insert(digits.begin(), '1');
            ++intLen;
        }
    }
    // Leading zeros are dropped, even the only one, so that "#.##" can write 0.5 without a 0; a
    // format that wants it asks for it through minInt.
    size_t lead = 0;
    while (lead < size_t(intLen) && digits[lead] == '0')
        ++lead;
    d.intDigits = digits.substr(lead, size_t(intLen) - lead);
    d.fracDigits = digits.substr(size_t(intLen));
    return d;
}

// Semicolons inside quotes do not split, and the quotes stay in the text because tokenize needs
// them. There is always at least one section, and "0;" gives two, the second empty.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// `text` is filled for literals only; the other kinds are complete without it.
struct Token
{
    enum Kind { Zero, Hash, Point, Comma, Literal } kind;
    QString text;
};

QList<Token> tokenize(const QString &section)
{
    QList<Token> tokens;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('0'))
            tokens.append(Token{Token::Zero, {}});
        else if (c == QLatin1Char('#'))
            tokens.append(Token{Token::Hash, {}});
        else if (c == QLatin1Char('.'))
            tokens.append(Token{Token::Point, {}});
        else if (c == QLatin1Char(','))
            tokens.append(Token{Token::Comma, {}});
        else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(section.indexOf(c, i + 1));
            // An unclosed quote takes the rest of the section as literal text.
            const int stop = end < 0 ? int(section.size()) : end;
            tokens.append(Token{Token::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else {
            tokens.append(Token{Token::Literal, QString(c)});
        }
    }
    return tokens;
}

// What a section demands of a number, gathered before any digit is placed. "#,##0.00" gives four
// integer placeholders with at least one digit, two decimals that are both required, and thousands
// grouping.
struct Layout
{
    int intPlaceholders = 0;
    int minInt = 0;
    int fracPlaceholders = 0;
    int fracRequired = 0;
    bool thousands = false;
    bool hasPoint = false;
};

Layout layoutOf(const QList<Token> &tokens)
{
    Layout l;
    bool afterPoint = false;
    int firstZero = -1;
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Token::Zero:
        case Token::Hash:
            if (afterPoint) {
                ++l.fracPlaceholders;
                // The last zero decides: "0.0#" requires one decimal of two, while "0.0#0"
                // requires all three.
                if (t.kind == Token::Zero)
                    l.fracRequired = l.fracPlaceholders;
            } else {
                if (t.kind == Token::Zero && firstZero < 0)
                    firstZero = l.intPlaceholders;
                ++l.intPlaceholders;
            }
            break;
        case Token::Point:
            if (!afterPoint) {
                afterPoint = true;
                l.hasPoint = true;
            }
            break;
        case Token::Comma:
            l.thousands = true;
            break;
        case Token::Literal:
            break;
        }
    }
    // From the first zero on each integer place is filled, even where a "#" follows: "0##" writes
    // 5 as 005.
    l.minInt = firstZero < 0 ? 0 : l.intPlaceholders - firstZero;
    return l;
}

// Expects `d` to have been rounded to this layout's number of decimals. Integer digits are matched
// to the placeholders from the right and decimals from the left, while literals come out where
// they stand in the format.
QString render(const QList<Token> &tokens, const Layout &l, const Decimal &d,
               const TFormatSettings &fs)
{
    std::string padded = d.intDigits;
    if (int(padded.size()) < l.minInt)
        padded.insert(0, size_t(l.minInt - int(padded.size())), '0');
    const int len = int(padded.size());
    std::string frac = d.fracDigits;
    // Zeros beyond the required decimals are dropped: 1.5 under "0.0##" arrives as "500" and
    // leaves as "5".
    while (int(frac.size()) > l.fracRequired && !frac.empty() && frac.back() == '0')
        frac.pop_back();

    QString out;
    out.reserve(len + int(frac.size()) + len / 3 + 8);
    auto emitDigit = [&](int j) {
        out += QLatin1Char(padded[size_t(j)]);
        // A separator follows a digit when the number of digits still to come is a multiple of
        // three. 1234567 has six to come after the 1 and three after the 4; the last digit is
        // excluded, as none follow it.
        if (l.thousands && j != len - 1 && (len - 1 - j) % 3 == 0)
            out += fs.ThousandSeparator;
    };
    int intIndex = 0;
    int fracIndex = 0;
    bool afterPoint = false;
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Token::Zero:
        case Token::Hash:
            if (!afterPoint) {
                // Digits that have no placeholder are written before the first one, so a number is
                // never cut. 12345 under "00-00" has one too many and becomes "123-45".
                if (intIndex == 0)
                    for (int j = 0; j < len - l.intPlaceholders; ++j)
                        emitDigit(j);
                const int j = len - l.intPlaceholders + intIndex;
                // With fewer digits than placeholders the index starts below zero and those places
                // stay blank: "###" writes 5 as "5".
                if (j >= 0)
                    emitDigit(j);
                ++intIndex;
            } else {
                if (fracIndex < int(frac.size()))
                    out += QLatin1Char(frac[size_t(fracIndex)]);
                ++fracIndex;
            }
            break;
        case Token::Point:
            if (!afterPoint) {
                afterPoint = true;
                // No decimals left means no separator either: 3 under "0.##" is "3".
                if (!frac.empty())
                    out += fs.DecimalSeparator;
            }
            break;
        case Token::Comma:
            break;
        case Token::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

// One of the parts between semicolons. `empty` marks a part with nothing in it, for which
// FormatFloat keeps to the first section.
struct ParsedSection
{
    bool empty = false;
    QList<Token> tokens;
    Layout layout;
};

struct ParsedFormat
{
    QString format;
    std::vector<ParsedSection> sections;
};

// Lists format the same few formats over and over: each thread keeps the last ones parsed.
const ParsedFormat &parsedFormat(const QString &format)
{
    constexpr size_t kKept = 8;
    // The space is reserved at once so that push_back does not move the entries: parsedFormat
    // hands out references into this vector. A reference holds until a later call on the same
    // thread reuses its slot, so it must not be kept.
    thread_local std::vector<ParsedFormat> kept = [] {
        std::vector<ParsedFormat> v;
        v.reserve(kKept);
        return v;
    }();
    thread_local size_t next = 0;
    for (const ParsedFormat &p : kept)
        if (p.format == format)
            return p;
    ParsedFormat parsed;
    parsed.format = format;
    for (const QString &section : splitSections(format)) {
        ParsedSection p;
        p.empty = section.isEmpty();
        p.tokens = tokenize(section);
        p.layout = layoutOf(p.tokens);
        parsed.sections.push_back(std::move(p));
    }
    if (kept.size() < kKept) {
        kept.push_back(std::move(parsed));
        return kept.back();
    }
    // When all eight places are taken they are reused in turn, so the ninth format replaces the
    // first.
    ParsedFormat &slot = kept[next];
    next = (next + 1) % kKept;
    slot = std::move(parsed);
    return slot;
}

} // namespace

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    // NaN and infinity have no digits for roundDecimal to work on; they get fixed words whatever
    // the format says.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (format.isEmpty())
        return FloatToStr(value, settings);
    const ParsedFormat &parsed = parsedFormat(format);
    int section = 0;
    bool minus = value < 0;
    // A section for negative numbers shows the sign in its own way, so no minus is added: under
    // "0.00;(0.00)" -5 becomes (5,00) with Polish settings. If that section is empty, the first
    // one is used with a minus in front.
    if (value < 0 && parsed.sections.size() >= 2 && !parsed.sections[1].empty) {
        section = 1;
        minus = false;
    }
    Decimal d = roundDecimal(value, parsed.sections[size_t(section)].layout.fracPlaceholders);
    // Asked after rounding, so -0.001 under "0.00" is written as a plain zero without a minus. It
    // also gets the third section where there is one.
    if (d.isZero()) {
        minus = false;
        if (parsed.sections.size() >= 3 && !parsed.sections[2].empty) {
            section = 2;
            // The zero section may have another number of decimals, and render needs digits that
            // match it.
            d = roundDecimal(0.0, parsed.sections[2].layout.fracPlaceholders);
        }
    }
    const ParsedSection &p = parsed.sections[size_t(section)];
    // A section of text alone is written without a minus.
    if (p.layout.intPlaceholders == 0 && p.layout.fracPlaceholders == 0)
        return render(p.tokens, p.layout, d, settings);
    const QString text = render(p.tokens, p.layout, d, settings);
    return minus ? QLatin1Char('-') + text : text;
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, FormatSettings);
}

QString FormatCurr(const QString &format, Currency value)
{
    // Goes through double and roundDecimal, so an amount with more than fifteen significant digits
    // is rounded on the way.
    return FormatFloat(format, value.ToDouble());
}

QString FloatToStr(double value, const TFormatSettings &settings)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Fifteen digits hide the binary remainder: 0.1 + 0.2 gives 0.3. Very large and very small
    // values come with an exponent.
    QString s = QString::number(value, 'g', 15);
    const int e = int(s.indexOf(QLatin1Char('e')));
    if (e >= 0) {
        // The exponent loses its plus sign and leading zeros: "1e+20" becomes "1E20" and "1e-05"
        // becomes "1E-5".
        QString exp = s.mid(e + 1);
        const bool negative = exp.startsWith(QLatin1Char('-'));
        exp.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = s.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exp;
    }
    s.replace(QLatin1Char('.'), settings.DecimalSeparator);
    return s;
}

QString FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings);
}

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    QString t = Trim(text);
    if (settings.DecimalSeparator != QLatin1Char('.')) {
        // With a comma as separator a point is refused rather than guessed at, since "1.234" could
        // mean a grouped thousand. Grouping separators are not accepted either, so text written
        // with them by FormatFloat cannot be read back here.
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(settings.DecimalSeparator, QLatin1Char('.'));
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A number too large for a double, such as 1E999, is refused.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TryStrToFloat(const QString &text, double &value)
{
    return TryStrToFloat(text, value, FormatSettings);
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double v = 0;
    if (!TryStrToFloat(text, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

double StrToFloat(const QString &text)
{
    return StrToFloat(text, FormatSettings);
}

double StrToFloatDef(const QString &text, double def)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : def;
}

QString IntToStr(int value)
{
    return QString::number(value);
}

QString IntToStr(int64_t value)
{
    return QString::number(qlonglong(value));
}

QString IntToHex(int64_t value, int digits)
{
    // Negative values are written as their 64-bit two's complement: -1 gives sixteen F. `digits`
    // is a minimum, so 255 with 4 is "00FF" and longer numbers are not cut.
    return QString::number(qulonglong(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

bool TryStrToInt64(const QString &text, int64_t &value)
{
    QString t = text;
    // Only spaces in front are skipped; one behind the number makes the text invalid.
    while (!t.isEmpty() && t.at(0) == QLatin1Char(' '))
        t.remove(0, 1);
    bool negative = false;
    // The sign comes before the base prefix, so "-$10" is -16.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // Each character is checked here because toULongLong has looser rules: it would accept a
    // second sign or white space. The ASCII test comes first, so toLatin1 sees only characters it
    // can represent.
    for (QChar c : t)
        if (c.unicode() > 127 || (base == 10 ? !c.isDigit() : !isxdigit(c.toLatin1())))
            return false;
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return false;
    if (negative) {
        // The negative range reaches one further than the positive, so 9223372036854775808 is
        // allowed after a minus. Subtracting from 0 in unsigned arithmetic yields its bit pattern
        // without a signed overflow.
        if (magnitude > qulonglong(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        value = int64_t(0 - magnitude);
    } else {
        // Hexadecimal text is a magnitude, not a bit pattern: "$FFFFFFFFFFFFFFFF" is refused and
        // does not mean -1.
        if (magnitude > qulonglong(std::numeric_limits<int64_t>::max()))
            return false;
        value = int64_t(magnitude);
    }
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    int64_t v = 0;
    // Parsed in 64 bits first so that the range can be tested: "$FFFFFFFF" is 4294967295 and does
    // not fit.
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min()
        || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int64_t StrToInt64(const QString &text)
{
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int StrToIntDef(const QString &text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

int64_t StrToInt64Def(const QString &text, int64_t def)
{
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : def;
}

QString BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    // True is -1 as a number; StrToBool accepts it, as it does any number other than 0.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

bool StrToBool(const QString &text)
{
    const QString t = Trim(text);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers follow the global FormatSettings: with a decimal comma "0,5" is true, while "0.5"
    // throws.
    double v = 0;
    if (TryStrToFloat(t, v))
        return v != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// ---- strings --------------------------------------------------------------------------------

QString Trim(const QString &s)
{
    // Takes off all characters up to and including the space, so tabs, line breaks and other
    // control characters go too. A no-break space lies above that range and stays.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && s.at(b).unicode() <= ' ')
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.left(e);
}

// Changes ASCII letters only and leaves "ł" as it is; AnsiUpperCase handles the others.
QString UpperCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

QString AnsiUpperCase(const QString &s)
{
    return s.toUpper();
}

QString AnsiLowerCase(const QString &s)
{
    return s.toLower();
}

int CompareStr(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseSensitive);
}

int CompareText(const QString &a, const QString &b)
{
    // Case is ignored for ASCII letters only, and the order is that of the character codes, not of
    // a language. Folding to upper case puts "_" after the letters; folding to lower case would
    // put it before them.
    return UpperCase(a).compare(UpperCase(b), Qt::CaseSensitive);
}

bool SameText(const QString &a, const QString &b)
{
    return CompareText(a, b) == 0;
}

int AnsiCompareText(const QString &a, const QString &b)
{
    // Sorts by the rules of the current locale, so the order can differ between users.
    return QString::localeAwareCompare(a.toLower(), b.toLower());
}

int AnsiCompareStr(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a, b);
}

bool AnsiSameText(const QString &a, const QString &b)
{
    // Uses Unicode case folding without the locale, so it need not agree with a result of 0 from
    // AnsiCompareText.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString QuotedStr(const QString &s)
{
    QString r = s;
    // Inner quotes are doubled before the outer ones are added: it's becomes 'it''s'.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern,
                      unsigned flags)
{
    // Qt would find an empty pattern between all characters; here it changes nothing.
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & rfReplaceAll) {
        QString r = s;
        return r.replace(oldPattern, newPattern, cs);
    }
    // Without rfReplaceAll only the first match is replaced. The tail is cut by the length of the
    // pattern, as the new text may be longer or shorter.
    const qsizetype at = s.indexOf(oldPattern, 0, cs);
    if (at < 0)
        return s;
    return s.left(at) + newPattern + s.mid(at + oldPattern.size());
}

int Pos(const QString &sub, const QString &s)
{
    // Positions count from 1, and the -1 of a failed search becomes 0. An empty `sub` is found at
    // 1.
    return int(s.indexOf(sub)) + 1;
}

// ---- files ----------------------------------------------------------------------------------

namespace {

qsizetype lastDelimiter(const QString &fileName)
{
    // Either separator counts, whichever comes last. The -1 for none turns into 0 when callers add
    // 1, so a bare name has an empty path and is wholly a file name.
    return std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

QString ExtractFilePath(const QString &fileName)
{
    // The separator stays at the end, so this and ExtractFileName together give back the whole
    // text.
    return fileName.left(lastDelimiter(fileName) + 1);
}

QString ExtractFileDir(const QString &fileName)
{
    const qsizetype at = lastDelimiter(fileName);
    if (at < 0)
        return QString();
    // For "/file" the separator is the folder itself and is kept.
    return fileName.left(at == 0 ? 1 : at);
}

QString ExtractFileName(const QString &fileName)
{
    return fileName.mid(lastDelimiter(fileName) + 1);
}

QString ExtractFileExt(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last separator belongs to a folder: "a.b/file" has no extension. A name
    // that starts with its only dot, such as ".profile", counts as extension entirely.
    if (dot < 0 || dot < lastDelimiter(fileName))
        return QString();
    return fileName.mid(dot);
}

QString ChangeFileExt(const QString &fileName, const QString &extension)
{
    const QString ext = ExtractFileExt(fileName);
    // `extension` has to bring its own dot. A name without an extension gets it appended, and an
    // empty one takes the old extension off.
    return fileName.left(fileName.size() - ext.size()) + extension;
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + PathDelim;
}

QString ExcludeTrailingPathDelimiter(const QString &path)
{
    QString p = path;
    // A lone separator stays, since without it the root folder would become an empty path.
    if (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    return p;
}

bool FileExists(const QString &fileName)
{
    const QFileInfo fi(rtl::NativePath(fileName));
    // Anything that is no folder counts, devices included. QFileInfo follows links, so a link to a
    // missing target does not exist here.
    return !fileName.isEmpty() && fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString &dir)
{
    return !dir.isEmpty() && QFileInfo(rtl::NativePath(dir)).isDir();
}

bool ForceDirectories(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    // Makes missing parents too and succeeds when the folder is already there, unlike CreateDir.
    return QDir().mkpath(rtl::NativePath(dir));
}

bool DeleteFile(const QString &fileName)
{
    const QString p = rtl::NativePath(fileName);
    // Folders are refused, and so is a link to one, because isDir follows it.
    return !QFileInfo(p).isDir() && QFile::remove(p);
}

bool RenameFile(const QString &oldName, const QString &newName)
{
    // QFile::rename does not overwrite: it fails when the new name is already taken.
    return QFile::rename(rtl::NativePath(oldName), rtl::NativePath(newName));
}

bool CreateDir(const QString &dir)
{
    return QDir().mkdir(rtl::NativePath(dir));
}

bool RemoveDir(const QString &dir)
{
    // Only an empty folder can be removed this way.
    return QDir().rmdir(rtl::NativePath(dir));
}

int64_t FileSizeOf(const QString &fileName)
{
    const QFileInfo fi(rtl::NativePath(fileName));
    // -1 tells a missing file from an empty one.
    return fi.exists() ? fi.size() : -1;
}

int Random(int range)
{
    // Goes through the hook, so tests can decide the numbers; a range of 0 or less gives 0 by
    // default.
    return rtl::hooks::random(range);
}

// Does nothing, as Random takes its numbers from the hook and no seed is kept here.
void Randomize() {}
