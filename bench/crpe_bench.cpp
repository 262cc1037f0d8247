// The list report (SYS_R.rpt) exported to PDF, XLS and CSV against bare programs that read the
// same data file and write the same output, and the report's peak memory against a program that
// writes each row as it reads it. Every measurement is a fresh process; a report run and its
// reference run back to back, in turns, and a ratio is the median of the pairs' ratios.
//
//   crpe_bench               10k and 100k rows, memory at 100k
//   crpe_bench --million     also the peak memory of every action at 1M rows
//   crpe_bench --data DIR N  writes the report and N rows into DIR; then
//   crpe_bench --child report|reference|stream pdf|xls|csv|preview|print DIR N  runs one action
#include "platform/crpe/crpe.h"
#include "platform/crpe/xls_writer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <sys/resource.h>
#include <unordered_map>
#include <vector>

namespace {

qint64 cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// ---- the data, as the list print writes it ----

const char *const kCaptions[]
    = { "Kierowca", "Firma", "Miejscowość", "Kraj", "Data od", "Kwota", "Uwagi" };
const int kWidths[] = { 2100, 2500, 1500, 900, 1000, 1100, 1200 };
constexpr int kColumns = 7;
constexpr int kAmountColumn = 5;
const char *const kTitle = "Stawki minimalne kierowców – lista";
const char *const kProgram = "Kelvo";

QString xmlEscaped(QString text)
{
    text.replace(QStringLiteral("&"), QStringLiteral("&amp;"));
    text.replace(QStringLiteral("<"), QStringLiteral("&lt;"));
    text.replace(QStringLiteral(">"), QStringLiteral("&gt;"));
    text.replace(QStringLiteral("'"), QStringLiteral("&#39;"));
    return text;
}

// Names, firms and places of the widths a transport company's lists show; some firms are wider
// than their column and are clipped.
QStringList rowValues(int i)
{
    static const char *const surnames[] = { "Nowak", "Wiśniewska", "Wójcik", "Kowalczyk",
        "Kamiński", "Lewandowska", "Zieliński", "Szymańska", "Woźniak", "Dąbrowski", "Kozłowska",
        "Jankowski", "Brzęczyszczykiewicz", "Mazur", "Krawczyk", "Piotrowska", "Grabowski" };
    static const char *const names[] = { "Krzysztof", "Małgorzata", "Łukasz", "Agnieszka",
        "Grzegorz", "Żaneta", "Michał", "Katarzyna", "Paweł", "Jolanta", "Józef" };
    static const char *const firms[] = { "Trans-Pol Sp. z o.o.", "PHU „Żuraw” Jan Kowalski",
        "Przedsiębiorstwo Transportowo-Spedycyjne „Gościniec” S.A.", "Spedycja Bałtyk",
        "Łódzkie Linie Ciężarowe & Syn Sp.j.", "Auto-Trans Świątek",
        "Międzynarodowy Transport Drogowy Błażej Wąsik i Wspólnicy", "Kolmar Logistyka" };
    static const char *const places[]
        = { "Łódź", "Gdańsk", "Świętochłowice", "Bielsko-Biała", "Kędzierzyn-Koźle", "Zielona Góra",
              "Włocławek", "Poznań", "Rzeszów", "Gorzów Wielkopolski", "Ełk" };
    static const char *const countries[]
        = { "Polska", "Niemcy", "Czechy", "Francja", "Słowacja", "Holandia", "Włochy" };
    static const char *const notes[] = { "", "stawka godzinowa", "",
        "do wyjaśnienia z księgowością", "", "korekta <2024>", "ryczałt dzienny", "" };
    const unsigned h = unsigned(i) * 2654435761u;
    const int cents = int(h % 9000000) + 120000;
    QString amount = QString::number(cents / 100);
    for (int p = amount.size() - 3; p > 0; p -= 3)
        amount.insert(p, QLatin1Char(' '));
    amount += QStringLiteral(",%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return { QString::fromUtf8(surnames[h % 17]) + QLatin1Char(' ')
            + QString::fromUtf8(names[(h >> 8) % 11]),
        QString::fromUtf8(firms[(h >> 12) % 8]), QString::fromUtf8(places[(h >> 16) % 11]),
        QString::fromUtf8(countries[(h >> 20) % 7]),
        QStringLiteral("%1.%2.%3")
            .arg(int(h >> 3) % 28 + 1, 2, 10, QLatin1Char('0'))
            .arg(int(h >> 7) % 12 + 1, 2, 10, QLatin1Char('0'))
            .arg(2020 + int(h >> 24) % 5),
        amount, QString::fromUtf8(notes[(h >> 5) % 8]) };
}

void writeData(const QString &file, int rows)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    QString block = QStringLiteral("\xFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n");
    for (int i = 1; i <= rows; ++i) {
        const QStringList r = rowValues(i);
        block += QStringLiteral("<row>");
        for (int k = 0; k < 25; ++k) {
            const QString n = QString::number(k + 1);
            block += QStringLiteral("<pole") + n + QLatin1Char('>')
                + (k < r.size() ? xmlEscaped(r[k]) : QString()) + QStringLiteral("</pole") + n
                + QLatin1Char('>');
        }
        block += QStringLiteral("</row>\r\n");
        if (block.size() > (1 << 20)) {
            f.write(block.toUtf8());
            block.clear();
        }
    }
    block += QStringLiteral("</xml>\r\n");
    f.write(block.toUtf8());
}

// ---- the report ----

void setUpReport(TCrpe &c, const QString &dir, int rows)
{
    c.SetReportName(dir + "/SYS_R.rpt");
    c.ParamByName("@tytul")->SetCurrentValue(QString::fromUtf8(kTitle));
    c.ParamByName("@nazwa_programu")->SetCurrentValue(QString::fromUtf8(kProgram));
    int left = 0;
    for (int i = 0; i < kColumns; ++i) {
        TCrpeDatabaseFieldsItem *f = c.DatabaseFields()->Items(i);
        f->SetLeft(left);
        f->SetWidth(kWidths[i]);
        if (i == kAmountColumn)
            f->Format()->SetAlignment(haRight);
        TCrpeTextObjectsItem *t = c.TextObjects()->Items(i);
        t->SetLines({ QString::fromUtf8(kCaptions[i]) });
        t->SetLeft(left);
        t->SetWidth(kWidths[i]);
        left += kWidths[i] + 60;
    }
    c.TextObjects()->Items(50)->SetLines({ QStringLiteral("Liczba pozycji: %1").arg(rows) });
}

void runReport(const QString &action, const QString &dir, int rows)
{
    TCrpe c;
    setUpReport(c, dir, rows);
    if (action == QLatin1String("preview")) {
        // The first page, then the last, as a user opening a long list and pressing End would.
        c.Show();
        c.ReportWindow()->resize(900, 1200);
        c.ReportWindow()->grab();
        c.Pages()->GoToPage(c.Pages()->Count());
        c.ReportWindow()->grab();
        return;
    }
    if (action == QLatin1String("print")) {
        c.PrintOptions()->SetOutputFileName(dir + "/druk.pdf");
        c.Print();
        return;
    }
    c.ExportOptions()->SetFileType(action == QLatin1String("pdf") ? etPDF
            : action == QLatin1String("xls")                      ? etExcel
                                                                  : etSeparatedValues);
    c.ExportOptions()->SetFileName(dir + "/raport." + action);
    c.Export();
}

// ---- the references: the same file read with pugixml, the same output written bare ----

struct Row
{
    const char *cells[kColumns];
};

// Reads every row of the data file into `doc`; the cells point into it.
std::vector<Row> readPugi(pugi::xml_document &doc, const QString &file)
{
    doc.load_file(file.toUtf8().constData());
    std::vector<Row> rows;
    for (pugi::xml_node r : doc.document_element().children("row")) {
        Row row;
        pugi::xml_node c = r.first_child();
        for (int k = 0; k < kColumns; ++k, c = c.next_sibling())
            row.cells[k] = c.child_value();
        rows.push_back(row);
    }
    return rows;
}

// Row at a time: the file in 1 MiB blocks, each row handed on as soon as it is complete.
template <class F> void streamRows(const QString &file, F &&onRow)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    std::string buf, cell[kColumns];
    const std::string open = "<row>", close = "</row>";
    for (;;) {
        const QByteArray block = f.read(1 << 20);
        buf.append(block.constData(), size_t(block.size()));
        size_t at = 0;
        for (;;) {
            const size_t s = buf.find(open, at);
            const size_t e = s == std::string::npos ? s : buf.find(close, s);
            if (e == std::string::npos)
                break;
            size_t p = s + open.size();
            for (int k = 0; k < kColumns; ++k) {
                const size_t gt = buf.find('>', p) + 1, lt = buf.find('<', gt);
                cell[k].clear();
                for (size_t i = gt; i < lt; ++i) {
                    if (buf[i] != '&') {
                        cell[k] += buf[i];
                        continue;
                    }
                    const size_t semi = buf.find(';', i);
                    const std::string ent = buf.substr(i + 1, semi - i - 1);
                    cell[k] += ent == "amp" ? '&' : ent == "lt" ? '<' : ent == "gt" ? '>' : '\'';
                    i = semi;
                }
                p = buf.find('>', lt) + 1;
            }
            Row row;
            for (int k = 0; k < kColumns; ++k)
                row.cells[k] = cell[k].c_str();
            onRow(row);
            at = e + close.size();
        }
        buf.erase(0, at);
        if (block.isEmpty())
            break;
    }
}

// The report's page: margins, bands and fonts of SYS_R.rpt, in twips.
struct Grid
{
    static constexpr int pageW = 11907, pageH = 16840, margin = 567;
    static constexpr int phA = 760, phB = 340, detail = 250, rf = 640, pf = 420;
    static constexpr int bottom = pageH - margin - pf;

    static int pageCount(int rows)
    {
        int pages = 1, y = margin + phA + phB;
        for (int i = 0; i < rows; ++i) {
            if (y + detail > bottom) {
                ++pages;
                y = margin + phA + phB;
            }
            y += detail;
        }
        return y + rf > bottom ? pages + 1 : pages;
    }
};

class GridPdf
{
public:
    GridPdf(const QString &file, int rows)
        : m_writer(file)
        , m_pages(Grid::pageCount(rows))
        , m_rows(rows)
        , m_logo(m_dir + "/sys_r_logo.png")
    {
        m_writer.setTitle(QStringLiteral("Wydruk listy"));
        m_writer.setCreator(QStringLiteral("Kolmar"));
        m_writer.setResolution(1440);
        m_writer.setPageLayout(QPageLayout(QPageSize(QSizeF(Grid::pageW / 20.0, Grid::pageH / 20.0),
                                               QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF()));
        m_painter.begin(&m_writer);
        for (auto [size, bold] :
            { std::pair { 12, true }, { 8, true }, { 8, false }, { 7, false } }) {
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(size * 20);
            f.setBold(bold);
            f.setHintingPreference(QFont::PreferNoHinting);
            m_fonts.push_back(f);
            m_metrics.emplace_back(f);
        }
        startPage();
    }

    static void setDir(const QString &dir) { m_dir = dir; }

    void row(const Row &r)
    {
        if (m_y + Grid::detail > Grid::bottom) {
            endPage();
            m_writer.newPage();
            startPage();
        }
        int left = Grid::margin;
        for (int k = 0; k < kColumns; ++k) {
            if (*r.cells[k])
                cell(2, QString::fromUtf8(r.cells[k]), left, m_y, kWidths[k], 240,
                    k == kAmountColumn);
            left += kWidths[k] + 60;
        }
        m_y += Grid::detail;
    }

    void finish()
    {
        if (m_y + Grid::rf > Grid::bottom) {
            endPage();
            m_writer.newPage();
            startPage();
        }
        rule(m_y + 10, 10);
        cell(2, QStringLiteral("Liczba pozycji: %1").arg(m_rows), Grid::margin, m_y + 330, 10773,
            280, false);
        endPage();
        m_painter.end();
    }

private:
    void cell(int font, const QString &text, int x, int y, int w, int h, bool right)
    {
        if (m_font != font) {
            m_font = font;
            m_painter.setFont(m_fonts[size_t(font)]);
        }
        const double width = m_metrics[size_t(font)].horizontalAdvance(text);
        if (width <= w)
            m_painter.drawText(
                QPointF(right ? x + w - width : x, y + m_metrics[size_t(font)].ascent()), text);
        else
            m_painter.drawText(
                QRectF(x, y, w, h), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, text);
    }

    void rule(int y, int width)
    {
        m_painter.save();
        m_painter.setPen(QPen(Qt::black, width));
        m_painter.drawLine(QPointF(Grid::margin, y), QPointF(Grid::margin + 10773, y));
        m_painter.restore();
    }

    void startPage()
    {
        ++m_page;
        const int top = Grid::margin;
        cell(0, QString::fromUtf8(kTitle), Grid::margin, top, 8200, 330, false);
        const int b = top + Grid::phA;
        int left = Grid::margin;
        for (int k = 0; k < kColumns; ++k) {
            cell(1, QString::fromUtf8(kCaptions[k]), left, b + 20, kWidths[k], 260, false);
            left += kWidths[k] + 60;
        }
        m_painter.drawImage(QRectF(Grid::margin + 10200, b, 560, 280), m_logo);
        rule(b + 310, 10);
        m_y = b + Grid::phB;
    }

    void endPage()
    {
        const int y = Grid::bottom;
        rule(y + 60, 5);
        cell(3, QString::fromUtf8(kProgram), Grid::margin, y + 120, 7000, 240, false);
        cell(3, QStringLiteral("Strona %1 z %2").arg(m_page).arg(m_pages), Grid::margin + 8000,
            y + 120, 2773, 240, true);
    }

    static inline QString m_dir;
    QPdfWriter m_writer;
    QPainter m_painter;
    std::vector<QFont> m_fonts;
    std::vector<QFontMetricsF> m_metrics;
    int m_pages, m_rows, m_page = 0, m_y = 0, m_font = -1;
    QImage m_logo;
};

// CSV: the report's lines (title, captions, rows, count, footer), every cell quoted, UTF-8 with
// a byte-order mark, written in 1 MiB blocks.
class BareCsv
{
public:
    explicit BareCsv(const QString &file, int rows)
        : m_rows(rows)
    {
        m_file = std::fopen(file.toUtf8().constData(), "wb");
        m_buf = "\xEF\xBB\xBF";
        std::vector<const char *> head(kCaptions, kCaptions + kColumns);
        line({ kTitle });
        line(head);
    }
    void row(const Row &r)
    {
        std::vector<const char *> cells;
        for (const char *c : r.cells)
            if (*c)
                cells.push_back(c);
        line(cells);
    }
    void finish()
    {
        const std::string count = "Liczba pozycji: " + std::to_string(m_rows);
        line({ count.c_str() });
        const std::string page = "Strona " + std::to_string(Grid::pageCount(m_rows)) + " z "
            + std::to_string(Grid::pageCount(m_rows));
        line({ kProgram, page.c_str() });
        std::fwrite(m_buf.data(), 1, m_buf.size(), m_file);
        std::fclose(m_file);
    }

private:
    void line(const std::vector<const char *> &cells)
    {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i)
                m_buf += ';';
            m_buf += '"';
            for (const char *c = cells[i]; *c; ++c) {
                if (*c == '"')
                    m_buf += '"';
                m_buf += *c;
            }
            m_buf += '"';
        }
        m_buf += "\r\n";
        if (m_buf.size() >= (1 << 20)) {
            std::fwrite(m_buf.data(), 1, m_buf.size(), m_file);
            m_buf.clear();
        }
    }
    std::FILE *m_file;
    std::string m_buf;
    int m_rows;
};

// XLS: the same cells as BIFF8 records, every text through the shared string table, one
// LABELSST a cell, 65,536 rows a sheet, in the project's compound file.
class BareXls
{
public:
    explicit BareXls(const QString &file, int rows)
        : m_file(file)
        , m_rows(rows)
    {
        std::vector<const char *> head(kCaptions, kCaptions + kColumns);
        line({ kTitle }, { 0 });
        line(head, { 0, 1, 2, 3, 4, 5, 6 });
    }
    void row(const Row &r)
    {
        std::vector<const char *> cells;
        std::vector<int> columns;
        for (int k = 0; k < kColumns; ++k)
            if (*r.cells[k]) {
                cells.push_back(r.cells[k]);
                columns.push_back(k);
            }
        line(cells, columns);
    }
    void finish()
    {
        const std::string count = "Liczba pozycji: " + std::to_string(m_rows);
        line({ count.c_str() }, { 0 });
        const std::string page = "Strona " + std::to_string(Grid::pageCount(m_rows)) + " z "
            + std::to_string(Grid::pageCount(m_rows));
        line({ kProgram, page.c_str() }, { 0, 6 });
        m_sheets.back() += eof();

        QByteArray globals;
        rec(globals, 0x0809, bof(0x0005));
        QByteArray cp;
        put16(cp, 1200);
        rec(globals, 0x0042, cp);
        const qsizetype sheetsAt = globals.size();
        for (size_t i = 0; i < m_sheets.size(); ++i) {
            QByteArray bs;
            put32(bs, 0);
            bs += QByteArray(2, '\0');
            const QString n = QStringLiteral("Arkusz%1").arg(i + 1);
            bs += char(n.size());
            bs += char(1);
            for (QChar ch : n)
                put16(bs, ch.unicode());
            rec(globals, 0x0085, bs);
        }
        // The string table, continued past 8,224 bytes a record; no string is split.
        QByteArray cur;
        put32(cur, m_total);
        put32(cur, uint32_t(m_strings.size()));
        uint16_t type = 0x00FC;
        for (const QString &s : m_strings) {
            if (cur.size() + 3 + 2 * s.size() > 8224) {
                rec(globals, type, cur);
                cur.clear();
                type = 0x003C;
            }
            put16(cur, uint16_t(s.size()));
            cur += char(1);
            cur.append(reinterpret_cast<const char *>(s.utf16()), 2 * s.size());
        }
        rec(globals, type, cur);
        globals += eof();
        uint32_t at = uint32_t(globals.size());
        qsizetype entry = sheetsAt;
        for (const QByteArray &s : m_sheets) {
            const uint32_t v = at;
            std::memcpy(globals.data() + entry + 4, &v, 4);
            entry += 4 + 8
                + 2 * qsizetype(QStringLiteral("Arkusz%1").arg(&s - m_sheets.data() + 1).size());
            at += uint32_t(s.size());
        }
        for (const QByteArray &s : m_sheets)
            globals += s;
        QFile f(m_file);
        f.open(QIODevice::WriteOnly);
        f.write(crpe::compoundFile(QStringLiteral("Workbook"), globals));
    }

private:
    static void put16(QByteArray &b, uint16_t v)
    {
        b.append(reinterpret_cast<const char *>(&v), 2);
    }
    static void put32(QByteArray &b, uint32_t v)
    {
        b.append(reinterpret_cast<const char *>(&v), 4);
    }
    static void rec(QByteArray &out, uint16_t type, const QByteArray &data)
    {
        put16(out, type);
        put16(out, uint16_t(data.size()));
        out += data;
    }
    static QByteArray bof(uint16_t kind)
    {
        QByteArray d;
        for (uint16_t v : { uint16_t(0x0600), kind, uint16_t(0x0DBB), uint16_t(0x07CC) })
            put16(d, v);
        put32(d, 0);
        put32(d, 6);
        return d;
    }
    static QByteArray eof()
    {
        QByteArray d;
        rec(d, 0x000A, {});
        return d;
    }

    void line(const std::vector<const char *> &cells, const std::vector<int> &columns)
    {
        if (m_row % 65536 == 0) {
            if (!m_sheets.empty())
                m_sheets.back() += eof();
            m_sheets.emplace_back();
            rec(m_sheets.back(), 0x0809, bof(0x0010));
        }
        QByteArray &s = m_sheets.back();
        for (size_t i = 0; i < cells.size(); ++i) {
            auto it = m_index.find(cells[i]);
            if (it == m_index.end()) {
                it = m_index.emplace(cells[i], uint32_t(m_strings.size())).first;
                m_strings.push_back(QString::fromUtf8(cells[i]));
            }
            ++m_total;
            put16(s, 0x00FD);
            put16(s, 10);
            put16(s, uint16_t(m_row % 65536));
            put16(s, uint16_t(columns[i]));
            put16(s, 15);
            put32(s, it->second);
        }
        ++m_row;
    }

    QString m_file;
    int m_rows, m_row = 0;
    uint32_t m_total = 0;
    std::vector<QByteArray> m_sheets;
    std::unordered_map<std::string, uint32_t> m_index;
    std::vector<QString> m_strings;
};

template <class Out> void runBare(Out &out, const QString &data, bool stream)
{
    if (stream) {
        streamRows(data, [&](const Row &r) { out.row(r); });
    } else {
        pugi::xml_document doc;
        for (const Row &r : readPugi(doc, data))
            out.row(r);
    }
    out.finish();
}

void runReference(const QString &action, const QString &dir, int rows, bool stream)
{
    const QString data = dir + "/SYS_R.xml";
    GridPdf::setDir(dir);
    if (action == QLatin1String("xls")) {
        BareXls out(dir + "/bare.xls", rows);
        runBare(out, data, stream);
    } else if (action == QLatin1String("csv")) {
        BareCsv out(dir + "/bare.csv", rows);
        runBare(out, data, stream);
    } else {
        GridPdf out(dir + "/bare.pdf", rows);
        runBare(out, data, stream);
    }
}

// ---- the runs ----

struct Run
{
    double ms = 0;
    double peakMiB = 0;
};

// One action in a fresh process: processor time of the work and the process's peak memory.
Run child(const QString &side, const QString &action, const QString &dir, int rows)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--child"), side, action, dir, QString::number(rows) });
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || parts.size() != 2) {
        std::fprintf(stderr, "%s %s %d failed: %s\n", qPrintable(side), qPrintable(action), rows,
            p.readAllStandardError().constData());
        std::exit(1);
    }
    return { parts[0].toDouble(), parts[1].toDouble() / 1024 };
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Paired
{
    double ratio = 0, report = 0, reference = 0;
};

// Report and reference back to back, each first in turn.
Paired pairs(const QString &action, const QString &dir, int rows, int count)
{
    std::vector<double> ratios, reports, references;
    for (int i = 0; i < count; ++i) {
        Run a, b;
        if (i % 2 == 0) {
            a = child(QStringLiteral("report"), action, dir, rows);
            b = child(QStringLiteral("reference"), action, dir, rows);
        } else {
            b = child(QStringLiteral("reference"), action, dir, rows);
            a = child(QStringLiteral("report"), action, dir, rows);
        }
        ratios.push_back(a.ms / b.ms);
        reports.push_back(a.ms);
        references.push_back(b.ms);
    }
    return { median(ratios), median(reports), median(references) };
}

const char *verdict(bool ok)
{
    return ok ? "holds" : "FAILS";
}

int childMain(const QStringList &args)
{
    const QString side = args[0], action = args[1], dir = args[2];
    const int rows = args[3].toInt();
    const qint64 start = cpuNow();
    if (side == QLatin1String("report"))
        runReport(action, dir, rows);
    else
        runReference(action, dir, rows, side == QLatin1String("stream"));
    const double ms = double(cpuNow() - start) / 1e6;
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    std::printf("%.1f %ld\n", ms, u.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == QLatin1String("--child"))
        return childMain(args.mid(1));
    if (args.size() == 3
        && args[0] == QLatin1String("--data")) { // a folder to profile one child in
        QFile::copy(QStringLiteral(KM_REPORTS_DIR "/SYS_R.rpt"), args[1] + "/SYS_R.rpt");
        QFile::copy(QStringLiteral(KM_REPORTS_DIR "/sys_r_logo.png"), args[1] + "/sys_r_logo.png");
        writeData(args[1] + "/SYS_R.xml", args[2].toInt());
        return 0;
    }
    const bool million = args.contains(QStringLiteral("--million"));

    QTemporaryDir dir10k, dir100k, dir1m;
    const std::map<int, QTemporaryDir *> dirs { { 10000, &dir10k }, { 100000, &dir100k },
        { 1000000, &dir1m } };
    for (auto [rows, d] : dirs) {
        if (rows == 1000000 && !million)
            continue;
        QFile::copy(QStringLiteral(KM_REPORTS_DIR "/SYS_R.rpt"), d->filePath("SYS_R.rpt"));
        QFile::copy(
            QStringLiteral(KM_REPORTS_DIR "/sys_r_logo.png"), d->filePath("sys_r_logo.png"));
        writeData(d->filePath("SYS_R.xml"), rows);
    }
    const int pairCount = qEnvironmentVariableIsSet("CRPE_BENCH_PAIRS")
        ? qEnvironmentVariableIntValue("CRPE_BENCH_PAIRS")
        : 5;
    std::printf(
        "list report of %d columns; times are processor time of fresh processes, ratios the "
        "median of %d pairs\n",
        kColumns, pairCount);
    std::printf("%-6s %7s %11s %11s %7s %6s  %s\n", "format", "rows", "report ms", "bare ms",
        "ratio", "goal", "verdict");
    std::map<QString, std::map<int, double>> reportMs;
    for (const QString action : { "pdf", "xls", "csv" }) {
        for (int rows : { 10000, 100000 }) {
            const Paired p = pairs(action, dirs.at(rows)->path(), rows, pairCount);
            const double goal = action == QLatin1String("pdf") ? 1.2 : 2.0;
            reportMs[action][rows] = p.report;
            std::printf("%-6s %7d %11.0f %11.0f %6.2fx %5.1fx  %s\n", qPrintable(action), rows,
                p.report, p.reference, p.ratio, goal, verdict(p.ratio <= goal));
        }
    }
    for (const QString action : { "pdf", "xls", "csv" }) {
        const double g = reportMs[action][100000] / reportMs[action][10000];
        std::printf("growth %s 10k -> 100k: x%.1f (goal x11)  %s\n", qPrintable(action), g,
            verdict(g <= 11));
    }

    std::printf("peak memory (MiB):\n");
    const QString d100k = dir100k.path();
    const Run drawRef = child(QStringLiteral("stream"), QStringLiteral("pdf"), d100k, 100000);
    const Run writeRef = child(QStringLiteral("stream"), QStringLiteral("csv"), d100k, 100000);
    std::printf(
        "  row at a time, 100k: draws %.0f, writes %.0f\n", drawRef.peakMiB, writeRef.peakMiB);
    for (const QString action : { "preview", "print", "pdf", "xls", "csv" }) {
        const Run r = child(QStringLiteral("report"), action, d100k, 100000);
        const bool draws = action == QLatin1String("preview") || action == QLatin1String("print")
            || action == QLatin1String("pdf");
        const double ratio = r.peakMiB / (draws ? drawRef.peakMiB : writeRef.peakMiB);
        std::printf("  %-7s 100k: %6.0f, %.2fx the row-at-a-time program (goal 3x)  %s",
            qPrintable(action), r.peakMiB, ratio, verdict(ratio <= 3));
        if (million) {
            const Run m = child(QStringLiteral("report"), action, dir1m.path(), 1000000);
            const double g = m.peakMiB / r.peakMiB;
            std::printf(
                "; 1M: %6.0f, %.2fx the 100k peak (goal 2x)  %s", m.peakMiB, g, verdict(g <= 2));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
