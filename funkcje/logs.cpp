/*
 * Formats log entries and appends them to text files; ZapiszConnErrLog goes through DopiszDoPliku,
 * which turns failures into false.
 */
#include "funkcje/logs.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/debug_log.h"

#include <QDir>
#include <QFileInfo>

namespace funkcje {

QString connErrEntry(const QString &tekst)
{
    // In Delphi format strings "nn" stands for the minutes.
    return FormatDateTime(QStringLiteral("dd-MM-yyyy hh:nn"), Now()) + QLatin1Char('\t') + tekst;
}

} // namespace funkcje

void ZapiszDebugLog(
    const QString &plikZrodlowy, const QString &funkcja, int linia, const QString &tekst)
{
    vcl::WriteDebugLog(plikZrodlowy, funkcja, linia, tekst);
}

bool ZapiszConnErrLog(const QString &tekst)
{
    return DopiszDoPliku(tekst, rtl::HostPath(QStringLiteral("Logs\\ConnErr.log")));
}

bool DopiszDoPliku(const QString &tekst, const QString &sciezka)
{
    try {
        const QString path = rtl::NativePath(sciezka);
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            return false;
        // The closing CR LF is added before the conversion, so the text and its line end form one
        // buffer for a single append.
        return vcl::AppendToLog(
            path, rtl::ToCP1250(rtl::ToCrLf(tekst) + QStringLiteral("\r\n")), true);
    } catch (...) {
        // Callers return result codes; a log that cannot be written must not replace them.
        return false;
    }
}
