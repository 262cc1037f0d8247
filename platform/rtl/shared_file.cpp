#include "platform/rtl/shared_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

// Read from /proc rather than set and put back, which would let another thread make a file
// under the passing mask.
mode_t SharedFileMode()
{
    mode_t mask = 022;
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

void WidenIfOwn(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)
        || st.st_nlink != 1 || (st.st_mode & 0666) == 0666)
        return;
    const mode_t wanted = SharedFileMode();
    if ((st.st_mode & wanted) != wanted)
        (void)::fchmod(fd, (st.st_mode & 07777) | wanted);
}

int OpenRegularFile(const QByteArray &path, int flags, mode_t mode)
{
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    // A fifo without a reader refuses a non-blocking writer with ENXIO already.
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsNotRegular(int error)
{
    return error == ELOOP || error == EISDIR || error == ENXIO;
}

FileKind KindOf(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISLNK(st.st_mode))
        return FileKind::Link;
    if (S_ISDIR(st.st_mode))
        return FileKind::Folder;
    return FileKind::Special;
}

int OpenSharedFile(const QByteArray &path, int flags)
{
    const int fd = OpenRegularFile(path, flags, 0666);
    if (fd >= 0)
        WidenIfOwn(fd);
    return fd;
}

} // namespace rtl
