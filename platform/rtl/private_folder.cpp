/*
 * Finds or makes folders that belong to the effective user alone, and opens files for use in them.
 * A wanted folder is made if its name is free, then new and old ones alike must pass takeOwn; a
 * refusal leads to a randomly named folder beside it. OwnDataFolder repeats this level by level,
 * so a folder is checked before the next is put inside it. In the result, `path` tells of success
 * and `refused` of a detour, and both can be set at once.
 */
#include "platform/rtl/private_folder.h"

#include "platform/rtl/shared_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

QString userName(uid_t uid)
{
    passwd entry;
    passwd *found = nullptr;
    char buffer[4096];
    // An unknown user, or an entry too long for the buffer, is given by number instead.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens our own directory at `path` without following a link and closes it to everyone else.
// An empty text when it is ours now; otherwise why not, with `owner` set where it has one.
QString takeOwn(const QByteArray &path, QString *owner)
{
    struct stat st;
    // lstat describes the name itself, so a link shows up as a link and not as its target.
    if (::lstat(path.constData(), &st) != 0)
        return systemWords(errno);
    *owner = userName(st.st_uid);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a link of user %1").arg(*owner);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is no folder, but a file of user %1").arg(*owner);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to user %1").arg(*owner);
    // These flags make the open fail if a link or a file took the name since lstat. The descriptor
    // then pins one folder, so the owner test and the fchmod below act on the same one.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return systemWords(errno);
    QString why;
    // The same folder still, now that it is held open.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        why = QStringLiteral("it was replaced while it was looked at");
    else if ((st.st_mode & 07077) != 0 && ::fchmod(fd, 0700) != 0)
        why = systemWords(errno);
    ::close(fd);
    return why;
}

} // namespace

bool IsOwnPrivateFolder(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

PrivateFolder OwnPrivateFolder(const QString &wanted)
{
    PrivateFolder result;
    // Without a trailing slash lstat sees a link as such, and the suffix added below lands beside
    // the folder, not inside it.
    const QString clean = QDir::cleanPath(wanted);
    const QByteArray native = QFile::encodeName(clean);
    struct stat st;
    // EEXIST is no failure here: another process may have made the folder in between, and takeOwn
    // decides whose it is.
    if (::lstat(native.constData(), &st) != 0 && errno == ENOENT) {
        // Made private from the start: nobody enters it between its making and its closing. Where
        // it cannot be made, nothing can beside it either.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            result.refused = clean;
            result.reason = systemWords(errno);
            return result;
        }
    }
    QString owner;
    const QString why = takeOwn(native, &owner);
    if (why.isEmpty()) {
        result.path = clean;
        return result;
    }
    result.refused = clean;
    result.owner = owner;
    result.reason = why;
    // Beside it, under a name nobody could have taken first.
    QByteArray fresh = native + "-XXXXXX";
    if (::mkdtemp(fresh.data()))
        result.path = QFile::decodeName(fresh);
    else
        result.reason += QStringLiteral("; no private folder could be made beside it: %1")
                             .arg(systemWords(errno));
    return result;
}

PrivateFolder OwnDataFolder(const QString &relative)
{
    PrivateFolder result;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data)) {
        result.refused = data;
        result.reason = QStringLiteral("the user's data folder cannot be made");
        return result;
    }
    QString folder = data;
    // With "A/B" and A refused, B is made inside the fresh "A-XXXXXX".
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        const PrivateFolder step = OwnPrivateFolder(folder + QLatin1Char('/') + part);
        // The first refusal on the way is the one reported; later ones do not overwrite it.
        if (!step.refused.isEmpty() && result.refused.isEmpty()) {
            result.refused = step.refused;
            result.owner = step.owner;
            result.reason = step.reason;
        }
        if (step.path.isEmpty())
            return result;
        folder = step.path;
    }
    result.path = folder;
    return result;
}

QString DescribeRefusal(const PrivateFolder &folder)
{
    return QStringLiteral("%1 is not this user's own private folder: %2")
        .arg(QDir::toNativeSeparators(folder.refused), folder.reason);
}

int OpenPrivateFile(const QString &path, int flags)
{
    const int fd = OpenRegularFile(QFile::encodeName(path), flags, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    // A second link would mean that the file can be reached by another name, perhaps outside the
    // private folder.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EPERM;
        return -1;
    }
    if ((st.st_mode & 0077) != 0)
        (void)::fchmod(fd, 0600);
    return fd;
}

} // namespace rtl
