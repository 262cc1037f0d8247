#include "platform/vcl/debug_log.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

bool AppendToLog(const QString &path, QByteArray bytes, bool ownLine)
{
    const QByteArray native = QFile::encodeName(rtl::NativePath(path));
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Writers of other threads and processes wait here, so the look at the last byte and the
    // write belong together.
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

void WriteDebugLog(
    const QString &sourceFile, const QString &function, int line, const QString &text)
{
    try {
        const QString entry = text + QStringLiteral(" | ") + function + QStringLiteral(" : ")
            + QString::number(line - 1) + QStringLiteral("   ") + ExtractFileName(sourceFile)
            + QStringLiteral(" [ ") + FormatDateTime(QStringLiteral("dd-MM-yyy hh:mm:ss"), Now())
            + QStringLiteral(" ]\r\n");
        AppendToLog(rtl::HostPath(QStringLiteral("debug.log")), entry.toUtf8(), false);
    } catch (...) {
        // The log must never disturb the step that writes it.
    }
}

} // namespace vcl
