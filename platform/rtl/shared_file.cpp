#include "platform/rtl/shared_file.h"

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
        || (st.st_mode & 0666) == 0666)
        return;
    const mode_t wanted = SharedFileMode();
    if ((st.st_mode & wanted) != wanted)
        (void)::fchmod(fd, (st.st_mode & 07777) | wanted);
}

int OpenSharedFile(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0666);
    if (fd >= 0)
        WidenIfOwn(fd);
    return fd;
}

} // namespace rtl
