#include "report/repengine/export_report.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "report/repengine/report_utils.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

const FormatEksportu kFormaty[] = {
    {0, "pdf", "Resstrings_IDS_plik_pdf", 0},
    {1, "xls", "Resstrings_IDS_plik_xls", 5},
    {2, "csv", "Resstrings_IDS_plik_csv", 12},
    {3, "html", "Resstrings_IDS_plik_htm", 4},
    {4, "xml", "Resstrings_IDS_plik_xml", 14},
    {5, "rtf", "Resstrings_IDS_plik_rtf", 10},
};

QString Cudzyslow(const QString &sciezka)
{
    return QLatin1Char('"') + rtl::NativePath(sciezka) + QLatin1Char('"');
}

} // namespace

const FormatEksportu &PobierzFormatEksportu(unsigned format)
{
    return format < std::size(kFormaty) ? kFormaty[format] : kFormaty[0];
}

QString WstawPrzyrostek(const QString &nazwa, const QString &przyrostek)
{
    const qsizetype kropka = nazwa.lastIndexOf(QLatin1Char('.'));
    if (kropka < 0)
        return nazwa + przyrostek;
    const QString rozszerzenie = nazwa.mid(kropka);
    return QString(nazwa).replace(rozszerzenie, przyrostek + rozszerzenie, Qt::CaseSensitive);
}

QString WolnaNazwaPliku(const QString &nazwa)
{
    if (!FileExists(nazwa))
        return nazwa;
    const QString folder = ExtractFilePath(nazwa);
    const QString rozszerzenie = ExtractFileExt(nazwa);
    QString rdzen = ExtractFileName(nazwa);
    if (!rozszerzenie.isEmpty())
        rdzen.remove(rdzen.indexOf(rozszerzenie), rozszerzenie.size());
    for (int n = 1;; ++n) {
        const QString kandydat = folder + rdzen + QLatin1Char('_') + QString::number(n) + rozszerzenie;
        if (!FileExists(kandydat))
            return kandydat;
    }
}

QString NazwaCzesci(const QString &nazwa, const QString &czesc)
{
    static const QString kRmkpp = QStringLiteral("ROZ_RMKPP");
    if (nazwa.contains(kRmkpp))
        return QString(nazwa).replace(kRmkpp, kRmkpp + czesc);
    return WstawPrzyrostek(nazwa, czesc);
}

bool PrzepiszCsv(const QString &plik, bool pustePole)
{
    QFile f(rtl::NativePath(plik));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bajty = f.readAll();
    f.close();
    // The sequences are plain ASCII: the UTF-8 text (with its byte-order mark and line ends)
    // changes nowhere else.
    if (pustePole)
        bajty.replace("\t\" \"\" \"\t", ";");
    bajty.replace('\t', ';');
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bajty) == bajty.size();
}

bool PolaczPdf(const QString &nazwa, const QStringList &czesci, int sekundy)
{
    if (czesci.isEmpty())
        return true;
    const QString narzedzie = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (narzedzie.isEmpty())
        return false;
    const QString tymczasowy = nazwa + QStringLiteral("tmp");
    DeleteFile(tymczasowy);
    QString argumenty = QStringLiteral(" --empty --pages ") + Cudzyslow(nazwa);
    for (const QString &c : czesci)
        argumenty += QLatin1Char(' ') + Cudzyslow(c);
    argumenty += QStringLiteral(" -- ") + Cudzyslow(tymczasowy);
    // qpdf ends with 3 when it wrote the file but had warnings about the input.
    const int kod = UruchomIPoczekaj(narzedzie, argumenty, sekundy, true);
    if ((kod != 0 && kod != 3) || FileSizeOf(tymczasowy) <= 0) {
        DeleteFile(tymczasowy);
        return false;
    }
    // One step: the main file is either as exported or joined, never half-copied.
    if (std::rename(QFile::encodeName(rtl::NativePath(tymczasowy)).constData(),
                    QFile::encodeName(rtl::NativePath(nazwa)).constData())
        != 0) {
        DeleteFile(tymczasowy);
        return false;
    }
    return true;
}

QStringList RozdzielPliki(const QString &pliki)
{
    if (pliki.isEmpty())
        return {};
    return pliki.split(SeparatorPlikow);
}
