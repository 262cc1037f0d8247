// The runtime's string, number, date and file helpers, with the format settings of a Polish
// Windows installation.
#pragma once

#include "platform/rtl/currency.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

#include <QString>
#include <cstdint>

struct TFormatSettings
{
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QString CurrencyString;
    QString ShortMonthNames[12];
    QString LongMonthNames[12];
    QString ShortDayNames[7]; // Sunday first
    QString LongDayNames[7];
    int TwoDigitYearCenturyWindow = 50;

    static TFormatSettings Polish();
};

// Process-wide, as the original's global; a batch renderer may replace ShortDateFormat.
extern TFormatSettings FormatSettings;

// Format letters as the original: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after
// h/hh), yy, yyy/yyyy (four digits), h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, / and :
// for the separators, '..' and ".." literals. Letters are case-insensitive.
QString FormatDateTime(const QString &format, TDateTime value);
QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings);
// Whether every moment of a day gives the same text in the format: it names nothing finer than
// the day (years, months, days and the date formats); unsure, it says no.
bool FormatShowsDayOnly(const QString &format);
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);
// Parse in the order of ShortDateFormat with DateSeparator (or the format's own separator),
// then an optional time; a time alone is accepted. Raise EConvertError.
TDateTime StrToDateTime(const QString &text);
TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings);
TDateTime StrToDate(const QString &text);
TDateTime StrToTime(const QString &text);
bool TryStrToDateTime(const QString &text, TDateTime &value);
bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &settings);

// Sections "positive;negative;zero"; 0 # . , and literals ('..', "..", other characters).
// Rounds half away from zero on the decimal digits.
QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings);
QString FormatCurr(const QString &format, Currency value);
// Fifteen significant digits, the locale's decimal separator, "1E20" above.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings &settings);
double StrToFloat(const QString &text); // raises EConvertError
double StrToFloat(const QString &text, const TFormatSettings &settings);
bool TryStrToFloat(const QString &text, double &value);
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings);
double StrToFloatDef(const QString &text, double def);

QString IntToStr(int value);
QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);
// Decimal with optional sign and surrounding blanks, or hex with '$' or "0x".
int StrToInt(const QString &text); // raises EConvertError
int64_t StrToInt64(const QString &text);
int StrToIntDef(const QString &text, int def);
int64_t StrToInt64Def(const QString &text, int64_t def);
bool TryStrToInt(const QString &text, int &value);
bool TryStrToInt64(const QString &text, int64_t &value);
QString BoolToStr(bool value, bool useBoolStrs = false); // "-1"/"0" or "True"/"False"
bool StrToBool(const QString &text);

// Trim* remove control characters and blanks (<= ' ') at the ends.
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
// UpperCase/LowerCase/SameText/CompareText change only A-Z; the Ansi* forms are full Unicode.
QString UpperCase(const QString &s);
QString LowerCase(const QString &s);
QString AnsiUpperCase(const QString &s);
QString AnsiLowerCase(const QString &s);
bool SameText(const QString &a, const QString &b);
bool AnsiSameText(const QString &a, const QString &b);
int CompareStr(const QString &a, const QString &b);
int CompareText(const QString &a, const QString &b);
int AnsiCompareText(const QString &a, const QString &b);
int AnsiCompareStr(const QString &a, const QString &b);
QString QuotedStr(const QString &s);
enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern,
                      unsigned flags);
int Pos(const QString &sub, const QString &s); // 1-based, 0 when absent

// Paths accept '\' and '/' as separators; the file functions map '\' to '/'.
constexpr QChar PathDelim = QLatin1Char('/');
QString ExtractFilePath(const QString &fileName); // with the trailing separator
QString ExtractFileDir(const QString &fileName);  // without it
QString ExtractFileName(const QString &fileName);
QString ExtractFileExt(const QString &fileName); // with the dot
QString ChangeFileExt(const QString &fileName, const QString &extension);
QString IncludeTrailingPathDelimiter(const QString &path);
QString ExcludeTrailingPathDelimiter(const QString &path);
bool FileExists(const QString &fileName);
bool DirectoryExists(const QString &dir);
bool ForceDirectories(const QString &dir);
bool DeleteFile(const QString &fileName);
bool RenameFile(const QString &oldName, const QString &newName);
bool CreateDir(const QString &dir);
bool RemoveDir(const QString &dir);
int64_t FileSizeOf(const QString &fileName); // -1 when missing

// Random numbers through rtl::hooks.
int Random(int range);
void Randomize();
