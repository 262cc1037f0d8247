#include "ramka/list_export.h"

#include "ramka/export_file_writer.h"

#include "platform/ado/db.h"
#include "platform/rtl/sysutils.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace ramka {

namespace {

bool isCheckBoxField(const ExportTexts &texts, const QString &field)
{
    return texts.checkBoxFields.contains(field, Qt::CaseInsensitive);
}

// Walks every record from the first, telling the percentage as it changes.
void forEachRecord(TDataSet *dataSet, const ExportProgress &progress,
                   const std::function<void()> &record)
{
    const int count = dataSet->RecordCount();
    if (!dataSet->IsEmpty())
        dataSet->First();
    int shown = -1;
    for (int j = 0; j < count; ++j) {
        record();
        const int percent = int(qint64(j) * 100 / count);
        if (percent != shown) {
            shown = percent;
            if (progress)
                progress(percent);
        }
        dataSet->Next();
    }
}

// What a cell's text is made of, which says the records that may share it.
enum class CellSource {
    Shown, // the field's display format: equal values share it, a date shown without its time
           // by its day
    Stored, // the stored value alone: equal values share it
    Record, // a text handler, which may read the rest of its record: shared by none
};

// A column's cell texts by stored value: a value seen before is not formatted again. Holds a
// bounded number of values, and a column of mostly distinct values stops looking them up. Text is
// what the writer keeps of a cell: a QString, or the bytes already encoded.
template <typename Text> class CellTexts
{
public:
    CellTexts(TDataSet *dataSet, TField *field, CellSource source)
        : m_rows(dataSet->Rows())
        , m_dataSet(dataSet)
        , m_column(source == CellSource::Record ? -1 : field->StoreColumn())
    {
        if (const auto *date = dynamic_cast<const TDateTimeField *>(field))
            m_byDay = source == CellSource::Shown && FormatShowsDayOnly(date->DisplayFormat());
    }

    // The current record's text; valid until the next call.
    template <typename Make> const Text &get(Make make)
    {
        return get(m_column < 0 || m_distinct ? -1 : m_dataSet->GetBookmark().row, make);
    }
    // The same for the current record, stored as row.
    template <typename Make> const Text &get(int row, Make make)
    {
        if (m_column < 0 || m_distinct)
            row = -1;
        if (row < 0)
            return m_made = make();
        switch (m_rows.type(m_column, row)) {
        case ado::CellType::Null:
            if (!m_hasNull) {
                m_null = make();
                m_hasNull = true;
            }
            return m_null;
        case ado::CellType::Integer:
            return lookUp(m_integers, m_rows.integer(m_column, row), make);
        case ado::CellType::Real: {
            const double d = m_rows.real(m_column, row);
            // Far from the ends of the dates' range, where a value is refused.
            if (m_byDay && d > -600000 && d < 2900000)
                return lookUp(m_days, dayOf(d), make);
            int64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return lookUp(m_reals, bits, make);
        }
        default: {
            const QByteArrayView b = m_rows.bytes(m_column, row);
            return lookUp(m_texts, std::string_view(b.data(), size_t(b.size())), make);
        }
        }
    }

private:
    static constexpr size_t kMost = 4096;

    // The day FormatDateTime takes the date from: a stored day number counts from 1900-01-01,
    // two days after TDateTime's day 0.
    static int64_t dayOf(double value)
    {
        constexpr int64_t kDay = 86400000;
        const int64_t ms = DateTimeToMilliseconds(TDateTime(value + 2));
        return ms / kDay - (ms % kDay < 0 ? 1 : 0);
    }

    template <typename Map, typename Key, typename Make>
    const Text &lookUp(Map &map, const Key &key, Make &make)
    {
        const auto it = map.find(key);
        if (it != map.end()) {
            ++m_hits;
            return it->second;
        }
        if (m_integers.size() + m_reals.size() + m_days.size() + m_texts.size() < kMost)
            return map.emplace(key, make()).first->second;
        if (++m_missesWhenFull >= kMost && m_hits < m_missesWhenFull)
            m_distinct = true; // looking up costs more than it saves
        return m_made = make();
    }

    const ado::RowStore &m_rows;
    TDataSet *m_dataSet;
    int m_column;
    bool m_byDay = false;
    bool m_hasNull = false;
    Text m_null;
    Text m_made;
    size_t m_hits = 0;
    size_t m_missesWhenFull = 0;
    bool m_distinct = false;
    std::unordered_map<int64_t, Text> m_integers, m_reals, m_days;
    std::unordered_map<std::string_view, Text> m_texts;
};

QStringList collected(const std::function<void(const ExportLine &)> &write)
{
    QStringList lines;
    write([&lines](const QString &line) { lines << line; });
    return lines;
}

QString csvCell(QString text)
{
    // Most cells hold none of the characters that need work: they only take the separator.
    bool plain = true;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u == ';' || u == '"' || u == '\r' || u == '\n') {
            plain = false;
            break;
        }
    }
    if (plain)
        return text += QLatin1Char(';');
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text + QLatin1Char(';');
}

QString csvCaptions(const std::vector<ExportColumn> &columns)
{
    QString captions;
    for (const ExportColumn &c : columns)
        captions += csvCell(c.caption);
    return captions;
}

// What the text a field shows is made of: a text handler may read the rest of its row (an amount
// shown with that row's currency); a check box shows its yes or no.
CellSource shownText(const TField *f, bool checkBox)
{
    if (checkBox)
        return CellSource::Stored;
    return f->OnGetText ? CellSource::Record : CellSource::Shown;
}

// A cell of the CSV file as the field shows it, with its separator.
QString csvValue(const TField *f, bool checkBox, const ExportTexts &texts)
{
    if (checkBox)
        return csvCell(f->IsNull() || f->AsInteger() == 0 ? texts.no : texts.yes);
    return csvCell(f->DisplayText().remove(QChar(0x00A0)));
}

// A field that shows its stored text as it is: no format, no handler of its own.
bool showsStoredText(const TField *f)
{
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
        break;
    default:
        return false;
    }
    const std::type_info &type = typeid(*f);
    return !f->OnGetText && f->StoreColumn() >= 0
        && (type == typeid(TStringField) || type == typeid(TWideStringField)
            || type == typeid(TMemoField) || type == typeid(TWideMemoField));
}

// Stored text the CSV file takes as it is: nothing to quote, no no-break space to drop.
bool isPlainCsvText(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';' || c == '"' || c == '\r' || c == '\n')
            return false;
        if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0')
            return false;
    }
    return true;
}

// A column of the CSV file, in CP1250 or in UTF-8. A text the field shows as stored goes from the
// stored bytes straight into a CP1250 line; any other cell is made by the field, once a value
// while values repeat. A character CP1250 lacks sets *lost.
class CsvColumn
{
public:
    CsvColumn(TDataSet *dataSet, TField *field, bool checkBox, const ExportTexts &texts, bool utf8,
        bool *lost)
        : m_rows(dataSet->Rows())
        , m_field(field)
        , m_texts(texts)
        , m_checkBox(checkBox)
        , m_utf8(utf8)
        , m_lost(lost)
        , m_column(field->StoreColumn())
        , m_stored(!checkBox && !utf8 && showsStoredText(field))
        , m_cells(dataSet, field, shownText(field, checkBox))
    { }

    // Where reading the cell of a record some way ahead goes: first its class, number and text
    // place; then, once those are in, its text.
    std::array<const void *, 3> cellPlaces(int row) const
    {
        if (row < 0 || m_column < 0)
            return {};
        return m_rows.cellPlaces(m_column, row);
    }
    const void *textPlace(int row) const
    {
        return row >= 0 && m_stored ? m_rows.textPlace(m_column, row) : nullptr;
    }

    // The cell of the current record, stored as row.
    void append(int row, std::string &line)
    {
        if (m_stored && row >= 0) {
            const ado::CellType type = m_rows.type(m_column, row);
            if (type == ado::CellType::Null) {
                line += ';';
                return;
            }
            if (type == ado::CellType::Text) {
                const QByteArrayView b = m_rows.bytes(m_column, row);
                const std::string_view text(b.data(), size_t(b.size()));
                if (isPlainCsvText(text) && rtl::AppendCP1250FromUtf8(text, line, m_lost)) {
                    line += ';';
                    return;
                }
            }
        }
        line += m_cells.get(row, [this] {
            const QString value = csvValue(m_field, m_checkBox, m_texts);
            std::string encoded;
            if (m_utf8) {
                const QByteArray bytes = value.toUtf8();
                encoded.assign(bytes.constData(), size_t(bytes.size()));
            } else {
                rtl::AppendCP1250(value, encoded, m_lost);
            }
            return encoded;
        });
    }

private:
    const ado::RowStore &m_rows;
    TField *m_field;
    const ExportTexts &m_texts;
    bool m_checkBox;
    bool m_utf8;
    bool *m_lost;
    int m_column;
    bool m_stored;
    CellTexts<std::string> m_cells;
};

enum class CsvWritten { Done, Failed, DoesNotFit };

// Thrown out of the records' walk at the first character the file's code page lacks.
struct DoesNotFit
{
};

CsvWritten writeCsvFile(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
    const ExportTexts &texts, const QString &path, const ExportProgress &progress,
    rtl::TextEncoding encoding)
{
    ExportFileWriter file(path, encoding);
    if (!file.open())
        return CsvWritten::Failed;
    file.line(texts.title);
    file.line(csvCaptions(columns));
    file.line(QString());
    if (!file.fits())
        return CsvWritten::DoesNotFit;
    bool lost = false;
    std::vector<CsvColumn> cells;
    cells.reserve(columns.size());
    for (const ExportColumn &c : columns)
        cells.emplace_back(dataSet, dataSet->FieldByName(c.field), isCheckBoxField(texts, c.field),
            texts, encoding != rtl::TextEncoding::Ansi, &lost);
    // A sorted list reads its rows all over memory: each record's cells are asked for a few
    // records before they are written, so their cache misses overlap.
    constexpr int kAhead = 8;
    std::string line;
    try {
        forEachRecord(dataSet, progress, [&] {
            const int at = dataSet->RecNo();
            const int ahead = dataSet->BookmarkAt(at + kAhead).row;
            const int halfway = dataSet->BookmarkAt(at + kAhead / 2).row;
            for (const CsvColumn &c : cells) {
                for (const void *place : c.cellPlaces(ahead))
                    if (place)
                        __builtin_prefetch(place);
                if (const void *text = c.textPlace(halfway))
                    __builtin_prefetch(text);
            }
            const int row = dataSet->GetBookmark().row;
            line.clear();
            for (CsvColumn &c : cells)
                c.append(row, line);
            if (lost)
                throw DoesNotFit {};
            file.encodedLine(line);
        });
    } catch (const DoesNotFit &) {
        return CsvWritten::DoesNotFit;
    }
    return file.commit() ? CsvWritten::Done : CsvWritten::Failed;
}

QString htmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString xmlEscaped(QString text)
{
    text.replace(QStringLiteral("&"), QStringLiteral("&amp;"));
    text.replace(QStringLiteral("<"), QStringLiteral("&lt;"));
    text.replace(QStringLiteral(">"), QStringLiteral("&gt;"));
    text.replace(QStringLiteral("'"), QStringLiteral("&#39;"));
    return text;
}

constexpr int kPrintColumns = 25;

} // namespace

ExportFormat exportFormatOfFileName(const QString &fileName)
{
    const QString ending = fileName.right(3);
    if (ending.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    if (ending.compare(QLatin1String("tml"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Html;
    return ExportFormat::None;
}

QString defaultExportFileName(const QString &title)
{
    QString name = title;
    return name.replace(QLatin1Char('/'), QLatin1Char(' '));
}

QStringList csvLines(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
                     const ExportTexts &texts, const ExportProgress &progress)
{
    return collected([&](const ExportLine &out) { writeCsv(dataSet, columns, texts, out, progress); });
}

void writeCsv(TDataSet *dataSet, const std::vector<ExportColumn> &columns, const ExportTexts &texts,
              const ExportLine &out, const ExportProgress &progress)
{
    out(texts.title);
    out(csvCaptions(columns));
    out(QString());

    std::vector<TField *> fields;
    std::vector<bool> checkBox;
    std::vector<CellTexts<QString>> cells;
    for (const ExportColumn &c : columns) {
        fields.push_back(dataSet->FieldByName(c.field));
        checkBox.push_back(isCheckBoxField(texts, c.field));
        cells.emplace_back(dataSet, fields.back(), shownText(fields.back(), checkBox.back()));
    }
    QString line;
    forEachRecord(dataSet, progress, [&] {
        line.resize(0);
        for (size_t i = 0; i < fields.size(); ++i) {
            TField *f = fields[i];
            line += cells[i].get([&] { return csvValue(f, checkBox[i], texts); });
        }
        out(line);
    });
}

bool saveCsvFile(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
    const ExportTexts &texts, const QString &path, const ExportProgress &progress)
{
    // The file is in the ANSI code page its readers expect, unless that would turn a letter of
    // the list (a Cyrillic name) into "?": then it is UTF-8 with its mark, which spreadsheets
    // read as such.
    switch (writeCsvFile(dataSet, columns, texts, path, progress, rtl::TextEncoding::Ansi)) {
    case CsvWritten::Done:
        return true;
    case CsvWritten::Failed:
        return false;
    case CsvWritten::DoesNotFit:
        break;
    }
    return writeCsvFile(dataSet, columns, texts, path, progress, rtl::TextEncoding::Utf8)
        == CsvWritten::Done;
}

std::vector<int> htmlWidthPercents(const std::vector<ExportColumn> &columns)
{
    int sum = 0;
    for (const ExportColumn &c : columns)
        sum += c.width;
    std::vector<int> percents;
    for (const ExportColumn &c : columns)
        percents.push_back(sum != 0 ? int(qint64(c.width) * 100 / sum)
                                    : 100 / int(columns.size()));
    return percents;
}

QStringList htmlLines(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
                      const ExportTexts &texts, const ExportProgress &progress)
{
    // A row comes as one piece; the list has its lines.
    QStringList lines;
    writeHtml(dataSet, columns, texts,
              [&lines](const QString &piece) { lines << piece.split(QStringLiteral("\r\n")); },
              progress);
    return lines;
}

void writeHtml(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
               const ExportTexts &texts, const ExportLine &out, const ExportProgress &progress)
{
    const std::vector<int> percents = htmlWidthPercents(columns);
    const QString title = htmlEscaped(texts.title);
    out(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">"));
    out(QStringLiteral("<HTML>"));
    out(QStringLiteral("<HEAD>"));
    out(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=utf-16\" />"));
    out(QStringLiteral("<TITLE>") + title + QStringLiteral("</TITLE>"));
    out(QStringLiteral("</HEAD>"));
    out(QStringLiteral("<BODY LANG=\"pl-PL\" TEXT=\"#000000\">"));
    out(QStringLiteral("<TABLE WIDTH=100% BORDER=0 BORDERCOLOR=\"#000080\" CELLPADDING=0 "
                       "CELLSPACING=0>"));
    out(QStringLiteral("<TR>"));
    out(QStringLiteral("<TH COLSPAN=%1 WIDTH=100% VALIGN=TOP BGCOLOR=\"#919191\">").arg(columns.size()));
    out(QStringLiteral("<P ALIGN=CENTER STYLE=\"text-decoration: none\"><FONT "
                       "COLOR=\"#000000\"><FONT FACE=\"Times, serif\"><FONT SIZE=5 "
                       "STYLE=\"font-size: 20pt\"><I><B>")
        + title + QStringLiteral("</B></I></FONT></FONT></FONT></P>"));
    out(QStringLiteral("</TH>"));
    out(QStringLiteral("</TR>"));
    out(QStringLiteral("<TR VALIGN=TOP>"));
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString caption = columns[i].caption.isEmpty() ? QStringLiteral("&nbsp")
                                                             : htmlEscaped(columns[i].caption);
        out(QStringLiteral("<TH WIDTH=%1% BGCOLOR=\"#DCDCDC\">").arg(percents[i]));
        out(QStringLiteral("<P ALIGN=CENTER STYLE=\"text-decoration: none\"><FONT "
                           "COLOR=\"#000000\"><FONT FACE=\"Times, serif\"><FONT "
                           "SIZE=3><I><B>")
            + caption + QStringLiteral("</B></I></FONT></FONT></FONT></P>"));
        out(QStringLiteral("</TH>"));
    }
    out(QStringLiteral("</TR>"));

    std::vector<TField *> fields;
    std::vector<bool> checkBox;
    std::vector<CellTexts<QString>> cells;
    for (const ExportColumn &c : columns) {
        fields.push_back(dataSet->FieldByName(c.field));
        checkBox.push_back(isCheckBoxField(texts, c.field));
        // The page shows stored values, in no format and never a handler's text.
        cells.emplace_back(dataSet, fields.back(), CellSource::Stored);
    }
    // The cell's lines but its first, which names the row's colour.
    const QString cellStart = QStringLiteral("\r\n<P ALIGN=CENTER STYLE=\"font-style: normal; "
                                             "font-weight: medium; text-decoration: none\">\r\n"
                                             "<FONT COLOR=\"#000000\"><FONT FACE=\"Times, "
                                             "serif\"><FONT SIZE=3>");
    const QString cellEnd = QStringLiteral("</FONT></FONT></FONT></P>\r\n</TD>");
    std::vector<QString> openings[2];
    for (int colour = 0; colour < 2; ++colour)
        for (size_t i = 0; i < columns.size(); ++i)
            openings[colour].push_back(
                    QStringLiteral("<TD WIDTH=%1% VALIGN=TOP BGCOLOR=\"%2\">")
                            .arg(percents[i])
                            .arg(colour ? QStringLiteral("#F0F0F0") : QStringLiteral("#FFFFFF")));
    int record = 0;
    QString row;
    forEachRecord(dataSet, progress, [&] {
        const int colour = record++ % 2;
        row = QStringLiteral("<TR>");
        for (size_t i = 0; i < fields.size(); ++i) {
            TField *f = fields[i];
            row += QLatin1String("\r\n");
            row += openings[colour][i];
            row += cellStart;
            row += cells[i].get([&] {
                const QString text = f->AsString();
                if (text.isEmpty())
                    return QStringLiteral("&nbsp");
                if (checkBox[i])
                    return htmlEscaped(f->AsInteger() != 0 ? texts.yes : texts.no);
                return htmlEscaped(text);
            });
            row += cellEnd;
        }
        row += QLatin1String("\r\n</TR>");
        out(row);
    });
    out(QStringLiteral("</TABLE>"));
    out(QStringLiteral("</BODY>"));
}

QStringList printDataFields(const QStringList &printedFields, int count)
{
    QStringList fields;
    const int limit = std::min(count, kPrintColumns);
    for (const QString &f : printedFields) {
        if (fields.size() >= limit)
            break;
        if (f == QLatin1String("czy_zaznaczono") || f == QLatin1String("czy_zaznaczono_ramka"))
            continue;
        fields << f;
    }
    return fields;
}

QStringList printDataLines(TDataSet *dataSet, const QStringList &fieldNames,
                           const ExportTexts &texts, const ExportValue &exportValue)
{
    return collected([&](const ExportLine &out) {
        writePrintData(dataSet, fieldNames, texts, out, exportValue);
    });
}

void writePrintData(TDataSet *dataSet, const QStringList &fieldNames, const ExportTexts &texts,
                    const ExportLine &out, const ExportValue &exportValue)
{
    out(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    out(QStringLiteral("<xml>"));
    std::vector<TField *> fields;
    std::vector<bool> checkBox;
    std::vector<CellTexts<QString>> cells;
    for (const QString &name : fieldNames) {
        fields.push_back(dataSet->FieldByName(name));
        checkBox.push_back(isCheckBoxField(texts, name));
        cells.emplace_back(dataSet, fields.back(), shownText(fields.back(), checkBox.back()));
    }
    QString line;
    dataSet->First();
    while (!dataSet->Eof()) {
        line = QStringLiteral("<row>");
        for (int k = 0; k < kPrintColumns; ++k) {
            QString value;
            if (k < int(fields.size())) {
                TField *f = fields[size_t(k)];
                value = cells[size_t(k)].get([&] {
                    if (checkBox[size_t(k)]) {
                        const bool on = f->DataType() == ftBoolean ? f->AsBoolean()
                                                                   : f->AsInteger() > 0;
                        return xmlEscaped(on ? texts.yes : texts.no);
                    }
                    return xmlEscaped(f->DisplayText());
                });
                if (exportValue)
                    value = exportValue(f->FieldName(), value);
            }
            const QString n = QString::number(k + 1);
            line += QStringLiteral("<pole") + n + QLatin1Char('>') + value + QStringLiteral("</pole")
                    + n + QLatin1Char('>');
        }
        out(line + QStringLiteral("</row>"));
        dataSet->Next();
    }
    out(QStringLiteral("</xml>"));
}

bool saveExportFile(const QStringList &lines, const QString &path, rtl::TextEncoding encoding)
{
    return saveExportFile(
            [&lines](const ExportLine &out) {
                for (const QString &line : lines)
                    out(line);
            },
            path, encoding);
}

bool saveExportFile(const std::function<void(const ExportLine &)> &write, const QString &path,
                    rtl::TextEncoding encoding)
{
    ExportFileWriter file(path, encoding);
    if (!file.open())
        return false;
    write([&file](const QString &line) { file.line(line); });
    return file.commit();
}

} // namespace ramka
