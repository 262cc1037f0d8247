/*
 * Tells a refused write from other SQLite errors, finds the path that refuses it, and remembers
 * which refusals the user has already seen. tellRefusal words a refusal and holds it as unshown;
 * refusalShown moves it to the told ones once a displayed message contains those words, and later
 * refusals of that path come back marked as shown. This state is shared by the process under one
 * mutex.
 */
#include "platform/ado/refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace ado {

bool isRefusedWrite(int extendedCode, bool writing)
{
    // The low byte is the primary code: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff gives 8,
    // SQLITE_READONLY.
    switch (extendedCode & 0xff) {
    case SQLITE_READONLY:
        return extendedCode != SQLITE_READONLY_DBMOVED;
    // These can come from reading too, so they count only during a write.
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
        // A missing file refuses nothing, since the side files exist only at times.
        return ::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno != ENOENT;
    };
    const QString file = QFileInfo(databaseFile).absoluteFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    // The folder comes first because SQLite creates its side files there.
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
    std::map<QString, QString> unshown; // path: words raised that the user has not seen yet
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
    refusals().unshown.clear();
    refusals().told.clear();
}

std::optional<RefusalTold> tellRefusal(const WriteRefusal &refusal)
{
    RefusalWords words;
    {
        std::lock_guard lock(refusals().mutex);
        if (!refusals().words)
            return std::nullopt;
        // Copied so that the callback runs without the lock; the mutex is not recursive, so a
        // callback that came back here would otherwise deadlock.
        words = refusals().words;
    }
    RefusalTold told { words(refusal.path, refusal.isFolder) };
    std::lock_guard lock(refusals().mutex);
    told.shown = refusals().told.count(refusal.path) > 0;
    if (!told.shown)
        refusals().unshown[refusal.path] = told.words;
    return told;
}

void refusalShown(const QString &message)
{
    std::lock_guard lock(refusals().mutex);
    for (auto it = refusals().unshown.begin(); it != refusals().unshown.end();) {
        if (message.contains(it->second)) {
            refusals().told.insert(it->first);
            it = refusals().unshown.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace ado
