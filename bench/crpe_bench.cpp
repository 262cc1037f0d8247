// The list report (SYS_R.rpt) on the path a user takes (a module's list printed to the preview,
// then exported with the preview's button) and the engine alone, against bare programs that read
// the same data file a row at a time and write the same output: the PDF reference draws the
// report's grid at its fonts, the XLS reference streams BIFF8 records with a spill to temporary
// files as the engine does and writes amounts as number cells, the CSV reference copies the
// cells' bytes, quoting every cell. Every measurement is a fresh process with the same allocator
// settings; the two sides of a pair run back to back, each first in turn, and a ratio is the median
// of the pairs' ratios. Each goal is printed with its measured ratio and verdict.
//
//   crpe_bench [ROWS]        ROWS/100, ROWS/10 and ROWS rows (ROWS 100000 unless given)
//   crpe_bench --million     the goals' sizes: 10k, 100k and 1M rows (a 519 MB data file)
//   crpe_bench --exports ... the XLS and CSV exports alone, from the button and as the engine's
//                            own pass; --only xls-100k,csv-1M: these of them
//   crpe_bench --data DIR N  writes the report and N rows into DIR; then
//   crpe_bench --child report|reference first|preview|print|pdf|xls|csv DIR N  runs one action,
//                            (the references also xls-plain and csv-runs: reading in runs)
//   crpe_user_path first|pdf|xls|csv DIR/SYS_R.xml N                       or the user's path
//   CRPE_BENCH_PAIRS=n       pairs a ratio is the median of (5)
#include "platform/crpe/crpe.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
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

// A transport company's list: a driver, a firm of 30-45 characters (a few wider than their
// column, clipped), a city, a country, a date, an amount and notes of 3-12 words. Firms and notes
// are free text: hardly two rows share them.
QStringList rowValues(int i)
{
    static const char *const surnames[] = { "Nowak", "Wiśniewska", "Wójcik", "Kowalczyk",
        "Kamiński", "Lewandowska", "Zieliński", "Szymańska", "Woźniak", "Dąbrowski", "Kozłowska",
        "Jankowski", "Brzęczyszczykiewicz", "Mazur", "Krawczyk", "Piotrowska", "Grabowski" };
    static const char *const names[] = { "Krzysztof", "Małgorzata", "Łukasz", "Agnieszka",
        "Grzegorz", "Żaneta", "Michał", "Katarzyna", "Paweł", "Jolanta", "Józef" };
    static const char *const firmKinds[] = { "Przedsiębiorstwo Transportowe", "PHU",
        "Spedycja Międzynarodowa", "Transport Ciężarowy", "Usługi Przewozowe", "Logistyka",
        "Auto-Trans", "Przewozy Krajowe i Zagraniczne" };
    static const char *const firmForms[] = { "Sp. z o.o.", "S.A.", "Sp.j.", "s.c.", "Sp.k." };
    static const char *const places[] = { "Łódź", "Gdańsk", "Świętochłowice", "Bielsko-Biała",
        "Kędzierzyn-Koźle", "Zielona Góra", "Włocławek", "Poznań", "Rzeszów", "Gorzów Wielkopolski",
        "Ełk", "Września", "Oświęcim", "Żyrardów", "Śrem", "Kraków", "Tczew", "Mińsk Mazowiecki" };
    static const char *const countries[]
        = { "Polska", "Niemcy", "Czechy", "Francja", "Słowacja", "Holandia", "Włochy" };
    static const char *const words[] = { "stawka", "godzinowa", "do", "wyjaśnienia", "z",
        "księgowością", "korekta", "ryczałt", "dzienny", "kierowca", "zgłosił", "postój", "na",
        "granicy", "przekroczony", "czas", "pracy", "delegacja", "zagraniczna", "dieta", "nocleg",
        "w", "kabinie", "rozliczenie", "miesięczne", "przelew", "zaległy", "faktura", "korygująca",
        "urlop", "wypoczynkowy", "zwolnienie", "lekarskie", "szkolenie", "ADR", "tachograf",
        "odczyt", "karty", "naprawa", "ciągnika", "naczepy", "opóźnienie", "załadunku",
        "rozładunek", "Hamburg", "Rotterdam", "Mediolan", "Lyon", "Praga", "sprawdzić", "umowę",
        "aneks", "podpisany", "brak", "potwierdzenia", "<pilne>", "&", "\"Bałtyk\"", "wg", "tabeli",
        "2024", "Q3", "premia", "kwartalna", "potrącenie" };
    constexpr unsigned wordCount = sizeof words / sizeof *words;
    unsigned h = unsigned(i) * 2654435761u;
    const auto next = [&h] {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        return h;
    };
    next();
    const int cents = int(next() % 9000000) + 120000;
    QString amount = QString::number(cents / 100);
    for (int p = amount.size() - 3; p > 0; p -= 3)
        amount.insert(p, QLatin1Char(' '));
    amount += QStringLiteral(",%1").arg(cents % 100, 2, 10, QLatin1Char('0'));

    QString firm = QString::fromUtf8(firmKinds[next() % 8]) + QLatin1Char(' ')
        + QString::fromUtf8(surnames[next() % 17]) + QLatin1Char(' ');
    while (firm.size() < 24)
        firm += QString::fromUtf8(words[next() % wordCount]) + QLatin1Char(' ');
    firm += QString::fromUtf8(firmForms[next() % 5]);
    firm = firm.left(45);
    while (firm.size() < 30)
        firm += QStringLiteral(" i Syn");

    QString notes;
    for (unsigned n = 3 + next() % 10; n > 0; --n)
        notes += QString::fromUtf8(words[next() % wordCount]) + (n > 1 ? " " : "");

    return { QString::fromUtf8(surnames[next() % 17]) + QLatin1Char(' ')
            + QString::fromUtf8(names[next() % 11]),
        firm, QString::fromUtf8(places[next() % 18]), QString::fromUtf8(countries[next() % 7]),
        QStringLiteral("%1.%2.%3")
            .arg(int(next() % 28) + 1, 2, 10, QLatin1Char('0'))
            .arg(int(next() % 12) + 1, 2, 10, QLatin1Char('0'))
            .arg(2020 + int(next() % 5)),
        amount, notes };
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
    if (action == QLatin1String("first")) {
        // The engine's own preview: the first page painted.
        c.Show();
        c.ReportWindow()->resize(900, 1200);
        c.ReportWindow()->grab();
        return;
    }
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
    // The page header and footer once, as the reports' export settings give this report.
    c.ExportOptions()->SetExcelPageHeaders(1);
    c.Export();
}

// ---- the references: the same file read a row at a time, the same output written bare ----

struct Row
{
    const char *cells[kColumns];
};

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

// The same rows, each field's bytes copied in runs: from one reference (or the field's end) to
// the next, found with memchr, as a writer that cares for speed reads a data file.
template <class F> void streamRowsByRuns(const QString &file, F &&onRow)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    std::string buf, cell[kColumns];
    constexpr qint64 kBlock = 1 << 20;
    const auto find = [](const char *p, const char *end, char c) {
        return static_cast<const char *>(std::memchr(p, c, size_t(end - p)));
    };
    for (;;) {
        const size_t old = buf.size();
        buf.resize(old + size_t(kBlock));
        const qint64 got = f.read(buf.data() + old, kBlock);
        buf.resize(old + size_t(std::max<qint64>(got, 0)));
        const char *const b = buf.data(), *const end = b + buf.size();
        const char *p = b;
        for (;;) {
            const char *s = static_cast<const char *>(memmem(p, size_t(end - p), "<row>", 5));
            const char *e
                = s ? static_cast<const char *>(memmem(s, size_t(end - s), "</row>", 6)) : nullptr;
            if (!e)
                break;
            const char *q = s + 5;
            for (int k = 0; k < kColumns; ++k) {
                const char *gt = find(q, e, '>') + 1, *lt = find(gt, e, '<');
                std::string &c = cell[k];
                c.clear();
                for (const char *r = gt; r < lt;) {
                    const char *amp = find(r, lt, '&');
                    c.append(r, size_t((amp ? amp : lt) - r));
                    if (!amp)
                        break;
                    const char *semi = find(amp, lt, ';');
                    const std::string_view ent(amp + 1, size_t(semi - amp - 1));
                    c += ent == "amp" ? '&' : ent == "lt" ? '<' : ent == "gt" ? '>' : '\'';
                    r = semi + 1;
                }
                q = find(lt, e, '>') + 1;
            }
            Row row;
            for (int k = 0; k < kColumns; ++k)
                row.cells[k] = cell[k].c_str();
            onRow(row);
            p = e + 6;
        }
        buf.erase(0, size_t(p - b));
        if (got <= 0)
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
            { std::pair { 12, true }, { 8, true }, { 8, false }, { 7, false }, { 9, false } }) {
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
            if (*r.cells[k]) // the rows' fields in the report's default font, 9 pt
                cell(4, QString::fromUtf8(r.cells[k]), left, m_y, kWidths[k], 240,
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
    // `runs`: a cell's bytes copied from quote to quote, not a byte at a time.
    explicit BareCsv(const QString &file, int rows, bool runs = false)
        : m_rows(rows)
        , m_runs(runs)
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
            if (m_runs) {
                const char *c = cells[i];
                for (const char *q; (q = std::strchr(c, '"')) != nullptr; c = q + 1)
                    m_buf.append(c, size_t(q + 1 - c)) += '"';
                m_buf += c;
            } else {
                for (const char *c = cells[i]; *c; ++c) {
                    if (*c == '"')
                        m_buf += '"';
                    m_buf += *c;
                }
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
    bool m_runs;
};

// Bytes written in order and read back once: in memory up to 1 MiB, then in a temporary file
// beside the output, as the engine spills its cells and its string table.
class BareSpool
{
public:
    explicit BareSpool(const std::string &dir)
        : m_dir(dir)
    { }
    ~BareSpool()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    size_t size() const { return m_size; }
    void append(const char *p, size_t n)
    {
        m_buf.append(p, n);
        m_size += n;
        if (m_buf.size() >= kSpill)
            spill();
    }
    // Its next `n` bytes into `out` (all of them when n is -1), the first call from the start.
    void copyTo(std::FILE *out, size_t n = size_t(-1))
    {
        if (!m_reading) {
            m_reading = true;
            if (m_fd >= 0) {
                spill();
                ::lseek(m_fd, 0, SEEK_SET);
            }
        }
        if (m_fd < 0) {
            const size_t k = std::min(n, m_buf.size() - m_read);
            std::fwrite(m_buf.data() + m_read, 1, k, out);
            m_read += k;
            return;
        }
        std::vector<char> block(kSpill);
        while (n > 0) {
            const ssize_t got = ::read(m_fd, block.data(), std::min(n, block.size()));
            if (got <= 0)
                break;
            std::fwrite(block.data(), 1, size_t(got), out);
            n -= size_t(got);
        }
    }

private:
    static constexpr size_t kSpill = 1 << 20;
    void spill()
    {
        if (m_fd < 0) {
            std::string name = m_dir + "/bare_XXXXXX";
            m_fd = ::mkstemp(name.data());
            ::unlink(name.c_str());
        }
        if (::write(m_fd, m_buf.data(), m_buf.size()) != ssize_t(m_buf.size()))
            std::abort();
        m_buf.clear();
    }
    std::string m_dir, m_buf;
    size_t m_size = 0, m_read = 0;
    int m_fd = -1;
    bool m_reading = false;
};

// XLS: the same cells as BIFF8 records, 65,536 rows a sheet, in a compound file, streamed as the
// engine streams them: cell records and the string table's records past their first megabyte go
// to temporary files beside the output, and a text shares the string table's entry of the same
// text seen lately (a bounded memory of texts, one slot a hash). Amounts are NUMBER cells in
// their shown format, every other text one LABELSST.
class BareXls
{
public:
    // Without `share`, every text is an entry of its own.
    explicit BareXls(const QString &file, int rows, bool share = true)
        : m_file(file.toStdString())
        , m_rows(rows)
        , m_share(share)
        , m_cells(QFileInfo(file).absolutePath().toStdString())
        , m_sst(QFileInfo(file).absolutePath().toStdString())
        , m_recent(kRecent)
    {
        m_first.resize(8); // the counts, known at the end
        std::vector<const char *> head(kCaptions, kCaptions + kColumns);
        line({ kTitle }, { 0 });
        line(head, { 0, 1, 2, 3, 4, 5, 6 });
    }
    void row(const Row &r)
    {
        const char *cells[kColumns];
        int columns[kColumns], n = 0;
        for (int k = 0; k < kColumns; ++k)
            if (*r.cells[k]) {
                cells[n] = r.cells[k];
                columns[n++] = k;
            }
        line(cells, columns, size_t(n));
    }
    void finish()
    {
        const std::string count = "Liczba pozycji: " + std::to_string(m_rows);
        line({ count.c_str() }, { 0 });
        const std::string page = "Strona " + std::to_string(Grid::pageCount(m_rows)) + " z "
            + std::to_string(Grid::pageCount(m_rows));
        line({ kProgram, page.c_str() }, { 0, 6 });
        if (!m_parts.empty())
            m_parts.back().bytes = m_cells.size() - m_parts.back().from;
        if (m_open)
            closeRecord();

        // The stream's size first: the compound file's head and the sheets' offsets need it.
        const std::string sstHead = record(0x00FC, m_first);
        std::string globals = globalsHead();
        const size_t boundsheets = globals.size();
        for (size_t i = 0; i < m_parts.size(); ++i)
            globals += boundsheet(0, sheetName(i));
        const std::string eof = record(0x000A, {});
        size_t at = globals.size() + sstHead.size() + m_sst.size() + eof.size();
        size_t entry = boundsheets;
        for (size_t i = 0; i < m_parts.size(); ++i) {
            const uint32_t offset = uint32_t(at);
            std::memcpy(globals.data() + entry + 4, &offset, 4);
            entry += boundsheet(0, sheetName(i)).size();
            at += sheetHead(m_parts[i]).size() + m_parts[i].bytes + eof.size();
        }
        const size_t size = at;

        std::FILE *out = std::fopen(m_file.c_str(), "wb");
        const std::string head = compoundHead(size);
        std::fwrite(head.data(), 1, head.size(), out);
        std::fwrite(globals.data(), 1, globals.size(), out);
        std::fwrite(sstHead.data(), 1, sstHead.size(), out);
        m_sst.copyTo(out);
        std::fwrite(eof.data(), 1, eof.size(), out);
        for (const Part &p : m_parts) {
            const std::string h = sheetHead(p);
            std::fwrite(h.data(), 1, h.size(), out);
            m_cells.copyTo(out, p.bytes);
            std::fwrite(eof.data(), 1, eof.size(), out);
        }
        const std::string pad((512 - size % 512) % 512, '\0');
        std::fwrite(pad.data(), 1, pad.size(), out);
        std::fclose(out);
    }

private:
    struct Part
    {
        size_t from = 0, bytes = 0;
        int rows = 0;
    };
    static constexpr size_t kRecent = 32768;
    static constexpr size_t kRecord = 8224;

    static void put16(std::string &b, uint16_t v)
    {
        b.append(reinterpret_cast<const char *>(&v), 2);
    }
    static void put32(std::string &b, uint32_t v)
    {
        b.append(reinterpret_cast<const char *>(&v), 4);
    }
    static std::string record(uint16_t type, const std::string &data)
    {
        std::string r;
        put16(r, type);
        put16(r, uint16_t(data.size()));
        return r + data;
    }
    static std::string utf16(const std::string &s)
    {
        QString q = QString::fromStdString(s);
        return std::string(reinterpret_cast<const char *>(q.utf16()), size_t(2 * q.size()));
    }
    static std::string sheetName(size_t i) { return "Arkusz" + std::to_string(i + 1); }
    static std::string bof(uint16_t kind)
    {
        std::string d;
        for (uint16_t v : { uint16_t(0x0600), kind, uint16_t(0x0DBB), uint16_t(0x07CC) })
            put16(d, v);
        put32(d, 0);
        put32(d, 6);
        return record(0x0809, d);
    }
    static std::string boundsheet(uint32_t offset, const std::string &name)
    {
        std::string d;
        put32(d, offset);
        put16(d, 0);
        d += char(name.size());
        d += char(1);
        d += utf16(name);
        return record(0x0085, d);
    }
    // BOF, code page, window, fonts, the cell formats (16 general, 17 the amounts' "#,##0.00"),
    // the default style.
    static std::string globalsHead()
    {
        std::string g = bof(0x0005), d;
        put16(d, 1200);
        g += record(0x0042, d);
        d.clear();
        for (uint16_t v : { 0, 0, 0x4000, 0x2000, 0x38, 0, 0, 1, 0x258 })
            put16(d, v);
        g += record(0x003D, d);
        for (int i = 0; i < 4; ++i) {
            d.clear();
            for (uint16_t v : { 200, 0, 0x7FFF, i == 1 ? 700 : 400, 0 })
                put16(d, uint16_t(v));
            d += std::string("\0\0\xEE\0\x05\x01", 6) + utf16("Arial");
            g += record(0x0031, d);
        }
        for (int i = 0; i < 18; ++i) {
            d.clear();
            put16(d, 0);
            put16(d, i == 17 ? 4 : 0);
            put16(d, i < 15 ? 0xFFF5 : 0x0001);
            d += std::string("\x20\0\0", 3);
            d += char(i < 15 ? 0 : 0xF8);
            put32(d, 0);
            put32(d, 0);
            put16(d, 0x20C0);
            g += record(0x00E0, d);
        }
        d.clear();
        put16(d, 0x8000);
        d += std::string("\0\xFF", 2);
        g += record(0x0293, d);
        return g;
    }
    static std::string sheetHead(const Part &p)
    {
        std::string h = bof(0x0010), d;
        put32(d, 0);
        put32(d, uint32_t(p.rows));
        put16(d, 0);
        put16(d, kColumns);
        put16(d, 0);
        return h + record(0x0200, d);
    }

    // The compound file up to its one stream, "Workbook" of `size` bytes: FAT sectors, those
    // listing FAT sectors past the header's 109, one directory sector, then the stream.
    static std::string compoundHead(size_t size)
    {
        const uint32_t data = uint32_t((size + 511) / 512);
        uint32_t fat = 1, difat = 0;
        for (;; ++fat) {
            difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
            if (fat * 128 >= fat + difat + 1 + data)
                break;
        }
        const uint32_t end = 0xFFFFFFFE, free = 0xFFFFFFFF, dir = fat + difat;
        std::string h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        h += std::string(16, '\0');
        for (uint16_t v : { 0x3E, 3, 0xFFFE, 9, 6 })
            put16(h, uint16_t(v));
        h += std::string(6, '\0');
        for (uint32_t v : { 0u, fat, dir, 0u, 4096u, end, 0u, difat ? fat : end, difat })
            put32(h, v);
        for (uint32_t i = 0; i < 109; ++i)
            put32(h, i < fat ? i : free);
        std::vector<uint32_t> table(size_t(fat) * 128, free);
        for (uint32_t i = 0; i < fat; ++i)
            table[i] = 0xFFFFFFFD;
        for (uint32_t i = 0; i < difat; ++i)
            table[fat + i] = 0xFFFFFFFC;
        table[dir] = end;
        for (uint32_t i = 0; i < data; ++i)
            table[dir + 1 + i] = i + 1 < data ? dir + 2 + i : end;
        h.append(reinterpret_cast<const char *>(table.data()), table.size() * 4);
        for (uint32_t d = 0; d < difat; ++d) {
            for (uint32_t k = 0; k < 127; ++k)
                put32(h, 109 + d * 127 + k < fat ? 109 + d * 127 + k : free);
            put32(h, d + 1 < difat ? fat + d + 1 : end);
        }
        const auto entry = [&](const std::string &name, uint8_t type, uint32_t child,
                               uint32_t start, uint32_t bytes) {
            std::string e = utf16(name);
            e.resize(64, '\0');
            put16(e, name.empty() ? 0 : uint16_t(2 * name.size() + 2));
            e += char(type);
            e += char(type == 0 ? 0 : 1);
            put32(e, free);
            put32(e, free);
            put32(e, child);
            e += std::string(36, '\0');
            put32(e, start);
            put32(e, bytes);
            put32(e, 0);
            return e;
        };
        h += entry("Root Entry", 5, 1, end, 0);
        h += entry("Workbook", 2, free, dir + 1, uint32_t(size));
        h += entry("", 0, free, 0, 0);
        h += entry("", 0, free, 0, 0);
        return h;
    }

    // The string table's records: the SST's own kept for its counts, CONTINUE records spooled.
    std::string &current() { return m_open ? m_cont : m_first; }
    void closeRecord()
    {
        char h[4];
        const uint16_t type = 0x003C, size = uint16_t(m_cont.size());
        std::memcpy(h, &type, 2);
        std::memcpy(h + 2, &size, 2);
        m_sst.append(h, 4);
        m_sst.append(m_cont.data(), m_cont.size());
        m_cont.clear();
    }
    void nextRecord()
    {
        if (m_open)
            closeRecord();
        m_open = true;
    }
    // UTF-8 to UTF-16 (the data's texts are well-formed).
    static void utf16Into(std::string &out, std::string_view s)
    {
        for (size_t i = 0; i < s.size();) {
            const uint8_t c = uint8_t(s[i]);
            uint32_t cp = c;
            int n = 1;
            if (c >= 0xF0) {
                cp = c & 0x07;
                n = 4;
            } else if (c >= 0xE0) {
                cp = c & 0x0F;
                n = 3;
            } else if (c >= 0xC0) {
                cp = c & 0x1F;
                n = 2;
            }
            for (int k = 1; k < n; ++k)
                cp = cp << 6 | (uint8_t(s[i + size_t(k)]) & 0x3F);
            i += size_t(n);
            if (cp >= 0x10000) {
                put16(out, uint16_t(0xD800 + ((cp - 0x10000) >> 10)));
                put16(out, uint16_t(0xDC00 + (cp & 0x3FF)));
            } else {
                put16(out, uint16_t(cp));
            }
        }
    }
    uint32_t stringIndex(const char *text)
    {
        const std::string_view t(text);
        if (m_share) {
            auto &[slot, index] = m_recent[std::hash<std::string_view> {}(t) % kRecent];
            if (!slot.empty() && slot == t)
                return index;
            slot = t;
            index = m_unique;
        }
        const uint32_t index = m_unique++;
        m_utf16.clear();
        utf16Into(m_utf16, t);
        const std::string &u = m_utf16;
        if (current().size() + 5 > kRecord)
            nextRecord();
        put16(current(), uint16_t(u.size() / 2));
        current() += char(1);
        for (size_t i = 0; i < u.size();) {
            size_t room = (kRecord - current().size()) / 2 * 2;
            if (room == 0) {
                nextRecord();
                current() += char(1);
                room = (kRecord - 1) / 2 * 2;
            }
            const size_t n = std::min(room, u.size() - i);
            current().append(u, i, n);
            i += n;
        }
        return index;
    }

    void line(const std::vector<const char *> &cells, const std::vector<int> &columns)
    {
        line(cells.data(), columns.data(), cells.size());
    }
    void line(const char *const *cells, const int *columns, size_t count)
    {
        if (m_row % 65536 == 0) {
            if (!m_parts.empty())
                m_parts.back().bytes = m_cells.size() - m_parts.back().from;
            m_parts.push_back({ m_cells.size(), 0, 0 });
        }
        const uint16_t row = uint16_t(m_row % 65536);
        for (size_t i = 0; i < count; ++i) {
            char rec[18];
            const uint16_t column = uint16_t(columns[i]);
            std::memcpy(rec + 4, &row, 2);
            std::memcpy(rec + 6, &column, 2);
            double amount = 0;
            if (columns[i] == kAmountColumn && m_row > 1 && number(cells[i], amount)) {
                const uint16_t head[2] = { 0x0203, 14 }, xf = 17;
                std::memcpy(rec, head, 4);
                std::memcpy(rec + 8, &xf, 2);
                std::memcpy(rec + 10, &amount, 8);
                m_cells.append(rec, 18);
                continue;
            }
            const uint16_t head[2] = { 0x00FD, 10 }, xf = 16;
            const uint32_t index = stringIndex(cells[i]);
            std::memcpy(rec, head, 4);
            std::memcpy(rec + 8, &xf, 2);
            std::memcpy(rec + 10, &index, 4);
            m_cells.append(rec, 14);
            ++m_total;
        }
        m_parts.back().rows = row + 1;
        ++m_row;
        const uint32_t counts[2] = { m_total, m_unique };
        std::memcpy(m_first.data(), counts, 8);
    }

    // "12 345,67" as 12345.67.
    static bool number(const char *text, double &value)
    {
        char digits[32];
        size_t n = 0;
        for (const char *c = text; *c && n + 1 < sizeof digits; ++c) {
            if (*c >= '0' && *c <= '9')
                digits[n++] = *c;
            else if (*c == ',')
                digits[n++] = '.';
            else if (*c != ' ')
                return false;
        }
        digits[n] = '\0';
        char *end = nullptr;
        value = std::strtod(digits, &end);
        return n > 0 && *end == '\0';
    }

    std::string m_file;
    int m_rows, m_row = 0;
    bool m_share;
    uint32_t m_total = 0, m_unique = 0;
    std::vector<Part> m_parts;
    BareSpool m_cells, m_sst;
    std::string m_first, m_cont, m_utf16;
    bool m_open = false;
    std::vector<std::pair<std::string, uint32_t>> m_recent;
};

template <class Out> void runBare(Out &out, const QString &data)
{
    streamRows(data, [&](const Row &r) { out.row(r); });
    out.finish();
}

void runReference(const QString &action, const QString &dir, int rows)
{
    const QString data = dir + "/SYS_R.xml";
    GridPdf::setDir(dir);
    if (action == QLatin1String("xls")) {
        BareXls out(dir + "/bare.xls", rows);
        runBare(out, data);
    } else if (action == QLatin1String("xls-plain")) {
        BareXls out(dir + "/bare.xls", rows, false);
        streamRowsByRuns(data, [&](const Row &r) { out.row(r); });
        out.finish();
    } else if (action == QLatin1String("csv-runs")) {
        BareCsv out(dir + "/bare.csv", rows, true);
        streamRowsByRuns(data, [&](const Row &r) { out.row(r); });
        out.finish();
    } else if (action == QLatin1String("csv")) {
        BareCsv out(dir + "/bare.csv", rows);
        runBare(out, data);
    } else {
        GridPdf out(dir + "/bare.pdf", rows);
        runBare(out, data);
    }
}

// ---- the runs ----

struct Run
{
    double ms = 0;
    double peakMiB = 0;
};

// The sides of a pair: the engine alone (`TCrpe` on the data file), the user's path (the list
// print through the host's engine library, crpe_user_path), and the bare reference.
enum class Side { Engine, User, Reference };

// One action in a fresh process: processor time of the work and the process's peak memory.
// Every process runs with the same allocator settings: a fixed threshold for mapping blocks of
// their own, so that neither side re-faults its large buffers while the other keeps them.
Run child(Side side, const QString &action, const QString &dir, int rows)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GLIBC_TUNABLES"),
        QStringLiteral("glibc.malloc.mmap_threshold=4194304:glibc.malloc.trim_threshold=8388608"));
    p.setProcessEnvironment(env);
    if (side == Side::User)
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crpe_user_path"),
            { action, dir + QStringLiteral("/SYS_R.xml"), QString::number(rows) });
    else
        p.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--child"),
                side == Side::Engine ? QStringLiteral("report") : QStringLiteral("reference"),
                action, dir, QString::number(rows) });
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || parts.size() != 2) {
        std::fprintf(stderr, "%d %s %d failed: %s\n", int(side), qPrintable(action), rows,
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
    double ratio = 0, a = 0, b = 0; // time: median ratio, median of each side
    double peakRatio = 0, peakA = 0, peakB = 0; // peak memory, the same
};

// A and B back to back, each first in turn.
Paired pairs(
    Side sa, const QString &aa, Side sb, const QString &ab, const QString &dir, int rows, int count)
{
    std::vector<double> ratios, as, bs, peakRatios, peakAs, peakBs;
    for (int i = 0; i < count; ++i) {
        Run a, b;
        if (i % 2 == 0) {
            a = child(sa, aa, dir, rows);
            b = child(sb, ab, dir, rows);
        } else {
            b = child(sb, ab, dir, rows);
            a = child(sa, aa, dir, rows);
        }
        ratios.push_back(a.ms / b.ms);
        as.push_back(a.ms);
        bs.push_back(b.ms);
        peakRatios.push_back(a.peakMiB / b.peakMiB);
        peakAs.push_back(a.peakMiB);
        peakBs.push_back(b.peakMiB);
    }
    return { median(ratios), median(as), median(bs), median(peakRatios), median(peakAs),
        median(peakBs) };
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
        runReference(action, dir, rows);
    const double ms = double(cpuNow() - start) / 1e6;
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    std::printf("%.1f %ld\n", ms, u.ru_maxrss);
    return 0;
}

void writeFixture(const QString &dir, int rows)
{
    QFile::copy(QStringLiteral(KM_REPORTS_DIR "/SYS_R.rpt"), dir + "/SYS_R.rpt");
    QFile::copy(QStringLiteral(KM_REPORTS_DIR "/sys_r_logo.png"), dir + "/sys_r_logo.png");
    writeData(dir + "/SYS_R.xml", rows);
}

QString label(int rows)
{
    return rows % 1000000 == 0 ? QStringLiteral("%1M").arg(rows / 1000000)
        : rows % 1000 == 0     ? QStringLiteral("%1k").arg(rows / 1000)
                               : QString::number(rows);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == QLatin1String("--child"))
        return childMain(args.mid(1));
    if (args.size() == 3 && args[0] == QLatin1String("--data")) {
        writeFixture(args[1], args[2].toInt());
        return 0;
    }
    const bool exportsOnly = args.removeAll(QStringLiteral("--exports")) > 0;
    // "xls-100k,csv-1M": only these of the exports' table.
    QStringList only;
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--only")) {
            only = args[i + 1].split(QLatin1Char(','));
            args.remove(i, 2);
            break;
        }
    int large = 100000;
    if (args.contains(QStringLiteral("--million")))
        large = 1000000;
    else if (!args.isEmpty() && args[0].toInt() >= 100)
        large = args[0].toInt();
    const int sizes[3] = { large / 100, large / 10, large };
    const int small = sizes[0], medium = sizes[1];

    QTemporaryDir dirs[3];
    std::map<int, QString> dir;
    for (int i = 0; i < 3; ++i) {
        dir[sizes[i]] = dirs[i].path();
        writeFixture(dirs[i].path(), sizes[i]);
    }
    const int n = qEnvironmentVariableIsSet("CRPE_BENCH_PAIRS")
        ? qEnvironmentVariableIntValue("CRPE_BENCH_PAIRS")
        : 5;
    const QString S = label(small), M = label(medium), L = label(large);
    std::printf("list report of %d columns, %s / %s / %s rows (data file %.0f MB at %s); "
                "processor time of fresh processes, medians of %d pairs; peaks of whole "
                "processes\n",
        kColumns, qPrintable(S), qPrintable(M), qPrintable(L),
        double(QFileInfo(dir[large] + "/SYS_R.xml").size()) / 1e6, qPrintable(L), n);
    const auto line = [](const QString &what, double measured, double goal, const char *unit) {
        std::printf("  %-62s %7.2f%s (goal %.1f%s)  %s\n", qPrintable(what), measured, unit, goal,
            unit, verdict(measured <= goal));
        std::fflush(stdout);
    };

    // The exports each way they run, against their references, at every size: from the
    // preview's button (the preview has read the rows and laid out its first page) and as the
    // engine's own pass (what the report queue and the batch renderer run: the definition, the
    // data file read, checked and laid out, the file written).
    // The engine's pass is also paired with faster references: a CSV writer that reads the data
    // file in 1 MiB blocks and copies each field's bytes in runs, and a BIFF8 writer reading so
    // that spills as the engine does and shares no string table entries.
    std::printf("exports / their bare references (export ms, reference ms); the engine's pass "
                "also / a run-copying reference:\n");
    std::map<QString, std::map<int, Paired>> user, engine, fast;
    const std::map<QString, QString> faster = { { "xls", "xls-plain" }, { "csv", "csv-runs" } };
    for (const QString action : { "xls", "csv" })
        for (int rows : sizes) {
            if (only.contains(QStringLiteral("%1-%2").arg(action, label(rows))) == only.isEmpty())
                continue;
            user[action][rows]
                = pairs(Side::User, action, Side::Reference, action, dir[rows], rows, n);
            engine[action][rows]
                = pairs(Side::Engine, action, Side::Reference, action, dir[rows], rows, n);
            fast[action][rows] = pairs(
                Side::Engine, action, Side::Reference, faster.at(action), dir[rows], rows, n);
            const Paired &u = user[action][rows], &e = engine[action][rows],
                         &f = fast[action][rows];
            std::printf("  %s %-4s  button %5.2fx (%6.0f ms, %6.0f ms)   engine pass %5.2fx "
                        "(%6.0f ms, %6.0f ms)   engine / runs %5.2fx (%6.0f ms, %6.0f ms)\n",
                qPrintable(action), qPrintable(label(rows)), u.ratio, u.a, u.b, e.ratio, e.a, e.b,
                f.ratio, f.a, f.b);
            std::fflush(stdout);
        }
    for (const QString action : { "xls", "csv" })
        for (int rows : sizes) {
            if (!user[action].count(rows))
                continue;
            line(QStringLiteral("%1 at %2 from the button / its reference")
                     .arg(action.toUpper(), label(rows)),
                user[action][rows].ratio, 2, "x");
            line(QStringLiteral("%1 at %2, the engine's own pass / its reference")
                     .arg(action.toUpper(), label(rows)),
                engine[action][rows].ratio, 2, "x");
            line(QStringLiteral("%1 at %2, the engine's own pass / its run-copying reference")
                     .arg(action.toUpper(), label(rows)),
                fast[action][rows].ratio, 2, "x");
        }
    for (const QString action : { "xls", "csv" })
        if (fast[action].count(medium) && fast[action].count(large))
            line(QStringLiteral("growth of the engine's own %1 pass, %2 -> %3").arg(action, M, L),
                fast[action][large].a / fast[action][medium].a, 11, "x");
    if (exportsOnly)
        return 0;

    std::printf("user's path (list -> print -> preview -> the preview's export):\n");
    const Paired first = pairs(Side::User, QStringLiteral("first"), Side::Engine,
        QStringLiteral("first"), dir[large], large, n);
    std::printf("  first page at %s: %.0f ms, %.0f MiB; the engine's own preview %.0f ms, "
                "%.0f MiB\n",
        qPrintable(L), first.a, first.peakA, first.b, first.peakB);
    line(QStringLiteral("first page at %1, time / the engine's own preview").arg(L), first.ratio,
        1.5, "x");
    line(QStringLiteral("first page at %1, peak / the engine's own preview").arg(L),
        first.peakRatio, 1.5, "x");

    for (int rows : sizes)
        user[QStringLiteral("pdf")][rows] = pairs(Side::User, QStringLiteral("pdf"),
            Side::Reference, QStringLiteral("pdf"), dir[rows], rows, n);
    const Paired firstMedium = pairs(Side::User, QStringLiteral("first"), Side::Reference,
        QStringLiteral("csv"), dir[medium], medium, n);
    for (const QString action : { "pdf", "xls", "csv" })
        for (int rows : sizes) {
            const Paired &p = user[action][rows];
            std::printf("  %s %s: export %.0f ms, bare %.0f ms; peak %.0f MiB, bare %.0f MiB\n",
                qPrintable(action), qPrintable(label(rows)), p.a, p.b, p.peakA, p.peakB);
        }
    line(QStringLiteral("peak at %1 / peak at %2, first page").arg(L, M),
        first.peakA / firstMedium.peakA, 2, "x");
    for (const QString action : { "pdf", "xls", "csv" })
        line(QStringLiteral("peak at %1 / peak at %2, %3").arg(L, M, action),
            user[action][large].peakA / user[action][medium].peakA, 2, "x");
    line(QStringLiteral("peak at %1, first page / a row-at-a-time CSV writer").arg(M),
        firstMedium.peakRatio, 3, "x");
    for (const QString action : { "pdf", "xls", "csv" })
        line(QStringLiteral("peak at %1, %2 / its row-at-a-time reference").arg(M, action),
            user[action][medium].peakRatio, 3, "x");
    for (int rows : { small, medium })
        line(QStringLiteral("PDF at %1 / a same-grid program").arg(label(rows)),
            user[QStringLiteral("pdf")][rows].ratio, 1.2, "x");
    for (const QString action : { "pdf", "xls", "csv" }) {
        const auto &t = user[action];
        line(QStringLiteral("growth %1, %2 -> %3").arg(action, S, M),
            t.at(medium).a / t.at(small).a, 11, "x");
        line(QStringLiteral("growth %1, %2 -> %3").arg(action, M, L),
            t.at(large).a / t.at(medium).a, 11, "x");
    }

    std::printf("the engine alone (TCrpe on the data file, run and export in one process):\n");
    for (int rows : { small, medium }) {
        const Paired p = pairs(Side::Engine, QStringLiteral("pdf"), Side::Reference,
            QStringLiteral("pdf"), dir[rows], rows, n);
        line(QStringLiteral("pdf at %1 / its reference (%2 ms, %3 ms)")
                 .arg(label(rows))
                 .arg(p.a, 0, 'f', 0)
                 .arg(p.b, 0, 'f', 0),
            p.ratio, 1.2, "x");
    }
    return 0;
}
