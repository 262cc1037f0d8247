#include "platform/rtl/shared_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// Read from /proc rather than set and put back, which would let another thread make a file
// under the passing mask.
mode_t Umask()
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
    return mask;
}

// The group of a folder shared with a group (setgid and group-writable), else none.
bool SharingGroup(const QByteArray &path, gid_t *group)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(qMax<qsizetype>(slash, 1));
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || (st.st_mode & (S_ISGID | S_IWGRP)) != (S_ISGID | S_IWGRP))
        return false;
    *group = st.st_gid;
    return true;
}

// The access a shared file of that group gets at that path.
mode_t ModeFor(const QByteArray &path, gid_t fileGroup)
{
    mode_t mode = 0666 & ~Umask();
    gid_t group = 0;
    // As a repository shared with its group: the group writes whatever the user's umask.
    if (SharingGroup(path, &group) && group == fileGroup)
        mode |= 0660;
    return mode;
}

} // namespace

void WidenIfOwn(int fd, const QByteArray &path)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)
        || st.st_nlink != 1 || (st.st_mode & 0666) == 0666)
        return;
    const mode_t wanted = ModeFor(path, st.st_gid);
    if ((st.st_mode & wanted) != wanted)
        (void)::fchmod(fd, (st.st_mode & 07777) | wanted);
}

void WidenIfOwn(const QByteArray &path)
{
    // Read-only, so that a file that refuses writing is widened too.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    WidenIfOwn(fd, path);
    ::close(fd);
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
        WidenIfOwn(fd, path);
    return fd;
}

} // namespace rtl
