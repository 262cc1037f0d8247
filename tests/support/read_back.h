// What an outside reader finds in an exported file, for tests that check a file reads back
// outside this program: poppler's text of a PDF, libfreexl's text cells of a workbook, Python's
// parsers' fields of a CSV file and texts of HTML and XML, joined by single spaces; empty when
// the reader refuses the file. Programs using it link freexl.
#pragma once

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

#include <freexl.h>

namespace km::test {

inline QString ReadBack(const QString &file)
{
    const QString kind = QFileInfo(file).suffix();
    if (kind == QLatin1String("xls")) {
        const void *h = nullptr;
        if (freexl_open(file.toUtf8().constData(), &h) != FREEXL_OK)
            return {};
        QStringList cells;
        unsigned rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(h, 0) == FREEXL_OK
            && freexl_worksheet_dimensions(h, &rows, &columns) == FREEXL_OK) {
            for (unsigned r = 0; r < rows; ++r)
                for (unsigned short c = 0; c < columns; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK
                        && (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT))
                        // fromUtf8 would drop a byte-order mark the cell starts with.
                        cells << (std::strncmp(v.value.text_value, "\xEF\xBB\xBF", 3) == 0
                                ? QChar(0xFEFF) + QString::fromUtf8(v.value.text_value + 3)
                                : QString::fromUtf8(v.value.text_value));
                }
        }
        freexl_close(h);
        return cells.join(QLatin1Char(' '));
    }
    static const char reader[] = R"(
import csv, html.parser, sys, xml.etree.ElementTree as et
path, kind = sys.argv[1], sys.argv[2]
if kind == "csv":
    rows = csv.reader(open(path, encoding="utf-8-sig", newline=""), delimiter=";")
    print(" ".join(f for row in rows for f in row))
elif kind == "html":
    class Text(html.parser.HTMLParser):
        words = []
        def handle_data(self, data): self.words.append(data.strip())
    p = Text(); p.feed(open(path, encoding="utf-8").read()); p.close()
    print(" ".join(w for w in p.words if w))
elif kind == "xml":
    print(" ".join(t.strip() for t in et.parse(path).getroot().itertext() if t.strip()))
)";
    QProcess p;
    if (kind == QLatin1String("pdf"))
        p.start(QStringLiteral("pdftotext"), { file, QStringLiteral("-") });
    else
        p.start(QStringLiteral("python3"),
            { QStringLiteral("-c"), QString::fromLatin1(reader), file, kind });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The rows of cells an outside reader finds in an exported file, empty cells included: Python's
// csv module's rows of a CSV file (";"-separated), html.parser's cells (td, th) of each table row
// of an HTML file, and libfreexl's cells of a workbook's first sheet, each row as wide as the
// sheet, where a number cell reads as "=" and its value ("=13.1") and a blank one as "".
// Empty when the reader refuses the file.
inline std::vector<QStringList> ReadBackRows(const QString &file)
{
    std::vector<QStringList> rows;
    const QString kind = QFileInfo(file).suffix();
    if (kind == QLatin1String("xls")) {
        const void *h = nullptr;
        if (freexl_open(file.toUtf8().constData(), &h) != FREEXL_OK)
            return {};
        unsigned count = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(h, 0) == FREEXL_OK
            && freexl_worksheet_dimensions(h, &count, &columns) == FREEXL_OK) {
            for (unsigned r = 0; r < count; ++r) {
                QStringList row;
                for (unsigned short c = 0; c < columns; ++c) {
                    FreeXL_CellValue v;
                    QString cell;
                    if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK) {
                        if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                            cell = QString::fromUtf8(v.value.text_value);
                        else if (v.type == FREEXL_CELL_INT)
                            cell = QLatin1Char('=') + QString::number(v.value.int_value);
                        else if (v.type == FREEXL_CELL_DOUBLE)
                            cell
                                = QLatin1Char('=') + QString::number(v.value.double_value, 'g', 15);
                    }
                    row << cell;
                }
                rows.push_back(row);
            }
        }
        freexl_close(h);
        return rows;
    }
    static const char reader[] = R"(
import csv, html.parser, json, sys
path, kind = sys.argv[1], sys.argv[2]
rows = []
if kind == "csv":
    rows = list(csv.reader(open(path, encoding="utf-8-sig", newline=""), delimiter=";"))
elif kind == "html":
    class Cells(html.parser.HTMLParser):
        cell = None
        def handle_starttag(self, tag, attrs):
            if tag == "tr":
                rows.append([])
            elif tag in ("td", "th"):
                self.cell = len(rows[-1])
                rows[-1].append("")
            elif tag == "br" and self.cell is not None:
                rows[-1][self.cell] += "\n"
        def handle_endtag(self, tag):
            if tag in ("td", "th"):
                self.cell = None
        def handle_data(self, data):
            if self.cell is not None:
                rows[-1][self.cell] += data
    p = Cells(); p.feed(open(path, encoding="utf-8").read()); p.close()
print(json.dumps(rows))
)";
    QProcess p;
    p.start(QStringLiteral("python3"),
        { QStringLiteral("-c"), QString::fromLatin1(reader), file, kind });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows.push_back(cells);
    }
    return rows;
}

} // namespace km::test
