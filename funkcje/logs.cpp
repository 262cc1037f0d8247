#include "funkcje/logs.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appends under an exclusive lock of the file, in one write where the kernel allows.
bool appendBytes(const QString &path, QByteArray bytes, bool ownLine)
{
    const QByteArray native = QFile::encodeName(rtl::NativePath(path));
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Writers of other threads and processes wait here, so the look at the last byte and the
    // write belong together. A file whose last line lacks its break gets one first.
    ::flock(fd, LOCK_EX);
    struct stat st;
    if (ownLine && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes.prepend("\r\n");
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += n;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return done == bytes.size();
}

} // namespace

namespace funkcje {

QString connErrEntry(const QString &tekst)
{
    return FormatDateTime(QStringLiteral("dd-MM-yyyy hh:nn"), Now()) + QLatin1Char('\t') + tekst;
}

} // namespace funkcje

void ZapiszDebugLog(
    const QString &plikZrodlowy, const QString &funkcja, int linia, const QString &tekst)
{
    try {
        const QString line = tekst + QStringLiteral(" | ") + funkcja + QStringLiteral(" : ")
            + QString::number(linia - 1) + QStringLiteral("   ") + ExtractFileName(plikZrodlowy)
            + QStringLiteral(" [ ") + FormatDateTime(QStringLiteral("dd-MM-yyy hh:mm:ss"), Now())
            + QStringLiteral(" ]\r\n");
        appendBytes(rtl::HostPath(QStringLiteral("debug.log")), line.toUtf8(), false);
    } catch (...) {
        // The log must never disturb the step that writes it.
    }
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
        return appendBytes(path, rtl::ToCP1250(rtl::ToCrLf(tekst) + QStringLiteral("\r\n")), true);
    } catch (...) {
        // Callers return result codes; a log that cannot be written must not replace them.
        return false;
    }
}
