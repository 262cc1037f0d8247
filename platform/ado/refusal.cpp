#include "platform/ado/refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace ado {

bool isRefusedWrite(int extendedCode, bool writing)
{
    switch (extendedCode & 0xff) {
    case SQLITE_READONLY:
        return extendedCode != SQLITE_READONLY_DBMOVED;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return writing;
    default:
        return false;
    }
}

WriteRefusal whatRefusesWriting(const QString &databaseFile)
{
    // access() answers for this user, and for a read-only mount too.
    const auto refuses = [](const QString &path) {
        return ::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno != ENOENT;
    };
    const QString file = QFileInfo(databaseFile).absoluteFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    if (refuses(folder))
        return { QDir::toNativeSeparators(folder), true };
    for (const char *suffix : { "", "-wal", "-shm", "-journal" }) {
        const QString path = file + QLatin1String(suffix);
        if (refuses(path))
            return { QDir::toNativeSeparators(path), false };
    }
    return {};
}

namespace {

struct Refusals
{
    std::mutex mutex;
    RefusalWords words;
    std::set<QString> told;
};

Refusals &refusals()
{
    static Refusals r;
    return r;
}

} // namespace

void setRefusalWords(RefusalWords words)
{
    std::lock_guard lock(refusals().mutex);
    refusals().words = std::move(words);
    refusals().told.clear();
}

std::optional<RefusalTold> tellRefusal(const WriteRefusal &refusal)
{
    RefusalWords words;
    bool first = false;
    {
        std::lock_guard lock(refusals().mutex);
        if (!refusals().words)
            return std::nullopt;
        words = refusals().words;
        first = refusals().told.insert(refusal.path).second;
    }
    return RefusalTold { words(refusal.path, refusal.isFolder), first };
}

} // namespace ado
