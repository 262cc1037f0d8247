/*
 * Copies a file in blocks through a newly created target and reports failures through
 * SetLastError. The source is opened before the old target is removed, so an unreadable source
 * leaves that target alone.
 */
#include "platform/win/files.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/shared_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

BOOL CopyFile(const QString &existingFileName, const QString &newFileName, BOOL failIfExists)
{
    const QString from = rtl::NativePath(existingFileName);
    QFile source(from);
    if (QFileInfo(from).isDir() || !source.open(QIODevice::ReadOnly)) {
        // A directory, or a file that exists but can't be opened, counts as denied access.
        SetLastError(QFileInfo::exists(from) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const QByteArray target = QFile::encodeName(rtl::NativePath(newFileName));
    // Replaced, not rewritten in place: the old file's owner and mode do not pass to the copy.
    if (!failIfExists)
        (void)::unlink(target.constData());
    const int fd = rtl::OpenSharedFile(target, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    QFile copy;
    // On success the QFile owns the descriptor and closes it; on failure it is closed by hand.
    if (!copy.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        (void)::unlink(target.constData());
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    bool copied = true;
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(block.data(), block.size());
        if (n <= 0) {
            // Zero is the end of the file, a negative count a read error.
            copied = n == 0;
            break;
        }
        if (copy.write(block.constData(), n) != n) {
            copied = false;
            break;
        }
    }
    // Flushing brings out write errors still hidden in QFile's buffer before success is reported.
    copied = copied && copy.flush();
    copy.close();
    if (!copied) {
        (void)::unlink(target.constData());
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
