#include "ramka/list_print.h"

#include "ramka/list_export.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <cmath>

namespace ramka {

namespace {

int twips(double value)
{
    return int(std::trunc(value));
}

} // namespace

bool isRowCheckField(const QString &field)
{
    return field == QLatin1String("czy_zaznaczono") || field == QLatin1String("czy_zaznaczono_ramka");
}

PrintColumns printColumns(const std::vector<PrintSource> &sources, const QString &extraTitle)
{
    PrintColumns out;
    const double factor = kTwipsPerPixel;
    int x = twips(10 * factor);
    int n = 0;
    for (const PrintSource &s : sources) {
        if (isRowCheckField(s.field))
            continue;
        if (++n > kPrintMaxColumns)
            continue;
        field_info f;
        f.nazwa = QStringLiteral("pole") + QString::number(n);
        f.tytul = s.caption;
        f.podsumowanie = s.summary;
        f.wyrownanie = s.alignment;
        f.numeric = s.numeric;
        f.lewa = x;
        f.szerokosc = twips(s.width * factor);
        if (x < kPrintPageLimit) {
            out.fitCount = n;
        } else {
            f.tytul.clear();
            f.podsumowanie.clear();
        }
        x = twips((s.width + 2) * factor + x);
        out.pola.push_back(f);
        out.fields << s.field;
    }
    if (!extraTitle.isEmpty()) {
        field_info f;
        f.nazwa = QStringLiteral("!podsumowanie");
        f.tytul = extraTitle;
        out.pola.push_back(f);
    }
    return out;
}

QString printDateRangeText(const PrintDateRange &r, const QString &allWord,
                           const QString &fromWord, const QString &toWord)
{
    if (!r.panelVisible || (!r.fromVisible && !r.toVisible))
        return QString();
    const int d1 = int(std::trunc(r.from.Val));
    const int d2 = int(std::trunc(r.to.Val));
    QString text;
    if (d1 == 0 && d2 == 0) {
        text = allWord;
    } else {
        if (r.fromVisible && d1 != 0) {
            if (d2 == 0)
                text += fromWord + QLatin1Char(' ');
            text += FormatDateTime(QStringLiteral("dd-MM-yyyy"), TDateTime(d1));
        }
        if (r.toVisible && d2 != 0) {
            if (!text.isEmpty())
                text += QStringLiteral(" - ");
            if (d1 == 0)
                text += toWord + QLatin1Char(' ');
            text += FormatDateTime(QStringLiteral("dd-MM-yyyy"), TDateTime(d2));
        }
    }
    return text.isEmpty() ? text : QStringLiteral("- ") + text;
}

crystal_param printJob(const QString &reportPath, const PrintParams &p, std::deque<field_info> pola)
{
    crystal_param job;
    job.ReportName = reportPath;
    job.ParamsByName.resize(7);
    const std::pair<const char *, QString> values[] = {
        { "@nazwa_programu", p.programName },
        { "@data_rap", QString::number(std::abs(p.reportDates)) },
        { "@tytul", p.title },
        { "@uzytk_rap", p.userName },
        { "@nazwa_pliku", p.title },
        { "@nazwa_pliku2", p.dateRange },
        // A list's preview is titled the same whatever rows are selected: with the list's name
        // and the report's title.
        { "@chrome_tabs_caption", QString() },
    };
    for (size_t i = 0; i < job.ParamsByName.size(); ++i) {
        job.ParamsByName[i].name = QString::fromLatin1(values[i].first);
        job.ParamsByName[i].value = values[i].second;
    }
    job.Pola = std::move(pola);
    return job;
}

QString callPrintEngine(run_crystal_ext_fn engine, const crystal_param &job,
                        const QString &dataFile, intptr_t tag, TApplication *application,
                        int modal, bool preview)
{
    // The engine reads the data inside the call; the file must not outlive it.
    struct RemoveAfterCall
    {
        QString path;
        ~RemoveAfterCall() { QFile::remove(rtl::NativePath(path)); }
    } removeAfterCall{dataFile};

    QString result;
    QString outFile;
    int answer = 6;
    engine(&result, tag, application, 0, job, modal, preview, &outFile, &answer, false, nullptr, 1,
           0, 0, false);
    return result;
}

QString runPrintJob(run_crystal_ext_fn engine, const crystal_param &job, const QString &dataFile,
                    const QStringList &dataLines, intptr_t tag, TApplication *application,
                    int modal, bool preview)
{
    if (!saveExportFile(dataLines, dataFile, rtl::TextEncoding::Utf8))
        throw vcl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(dataFile));
    return callPrintEngine(engine, job, dataFile, tag, application, modal, preview);
}

} // namespace ramka
