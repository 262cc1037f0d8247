// The list report rendered to PDF by the report component against the same rows written as text
// lines with bare QPainter/QPdfWriter, and how the report's time grows with its rows.
#include "platform/crpe/crpe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Processor time of the process: on a shared machine other work stretches the wall clock but
// not this.
class CpuTimer
{
public:
    void start() { m_start = now(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 m_start = 0;
};

QStringList row(int i)
{
    return {QStringLiteral("Kierowca %1").arg(i), QString::fromUtf8("Łódź %1").arg(i % 97),
            QStringLiteral("%1,%2").arg(i * 3).arg(i % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("2024-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
            QString::fromUtf8("uwagi zażółć %1").arg(i % 13)};
}

void writeData(const QString &file, int rows)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n");
    for (int i = 1; i <= rows; ++i) {
        const QStringList r = row(i);
        QByteArray line = "<row>";
        for (int k = 0; k < 25; ++k) {
            const QByteArray n = QByteArray::number(k + 1);
            line += "<pole" + n + ">" + (k < r.size() ? r[k].toUtf8() : QByteArray()) + "</pole" + n + ">";
        }
        f.write(line + "</row>\r\n");
    }
    f.write("</xml>\r\n");
}

const int kWidths[] = {2600, 1800, 1400, 1400, 3000};

double reportMs(const QString &dir, int rows, int *pages)
{
    writeData(dir + "/SYS_R.xml", rows);
    CpuTimer t;
    t.start();
    TCrpe c;
    c.SetReportName(dir + "/SYS_R.rpt");
    c.ParamByName("@tytul")->SetCurrentValue(QString::fromUtf8("Lista kierowców"));
    const char *captions[] = {"Kierowca", "Miasto", "Kwota", "Data", "Uwagi"};
    int left = 0;
    for (int i = 0; i < 5; ++i) {
        c.DatabaseFields()->Items(i)->SetLeft(left);
        c.DatabaseFields()->Items(i)->SetWidth(kWidths[i]);
        c.TextObjects()->Items(i)->SetLines({captions[i]});
        c.TextObjects()->Items(i)->SetLeft(left);
        c.TextObjects()->Items(i)->SetWidth(kWidths[i]);
        left += kWidths[i] + 60;
    }
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(dir + "/raport.pdf");
    if (qEnvironmentVariableIsSet("CRPE_BENCH_PHASES")) {
        c.Pages()->Count();
        std::printf("    (%d rows laid out in %.0f ms)\n", rows, double(t.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("CRPE_BENCH_LAYOUT_ONLY"))
            return 0;
    }
    c.Export();
    *pages = c.Pages()->Count();
    return double(t.nsecsElapsed()) / 1e6;
}

// The same rows as text lines, 60 to a page, at the report's line height.
double bareMs(const QString &dir, int rows)
{
    CpuTimer t;
    t.start();
    QPdfWriter w(dir + "/bare.pdf");
    w.setResolution(1440);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&w);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(180);
    p.setFont(f);
    int y = 1800;
    for (int i = 1; i <= rows; ++i) {
        if (y > 15600) {
            w.newPage();
            y = 1800;
        }
        p.drawText(QPointF(567, y), row(i).join(QStringLiteral("   ")));
        y += 250;
    }
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(KM_REPORTS_DIR "/SYS_R.rpt"), dir.filePath("SYS_R.rpt"));
    QFile::copy(QStringLiteral(KM_REPORTS_DIR "/sys_r_logo.png"), dir.filePath("sys_r_logo.png"));

    int pages = 0;
    if (qEnvironmentVariableIsSet("CRPE_BENCH_ONLY")) {
        const int n = qEnvironmentVariableIntValue("CRPE_BENCH_ONLY");
        std::printf("%d rows: %.0f ms\n", n, reportMs(dir.path(), n, &pages));
        return 0;
    }
    reportMs(dir.path(), 500, &pages); // warm the font caches
    bareMs(dir.path(), 500);
    // The best of three of each, taken in turns: other work on the machine only adds time.
    double report = 1e18, bare = 1e18;
    for (int i = 0; i < 3; ++i) {
        report = std::min(report, reportMs(dir.path(), 10000, &pages));
        bare = std::min(bare, bareMs(dir.path(), 10000));
    }
    std::printf("10000 rows: report %.0f ms (%d pages), bare QPdfWriter lines %.0f ms, ratio %.2f "
                "(target 1.5; processor time)\n",
                report, pages, bare, report / bare);
    std::printf("growth:\n");
    for (int n : {1000, 10000, 100000}) {
        const double ms = reportMs(dir.path(), n, &pages);
        std::printf("  %6d rows: %8.0f ms, %6.2f ms per 1000 rows, %d pages\n", n, ms, ms * 1000 / n,
                    pages);
    }
    return 0;
}
