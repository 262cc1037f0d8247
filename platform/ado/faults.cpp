/*
 * Keeps a process-wide table of injected faults by path. The setters normalise their path and
 * change its entry under the mutex. Before a statement, takeStatementFault runs the hooks of the
 * file and its folder, then gives back at most one error.
 */
#include "platform/ado/faults.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <memory>
#include <mutex>
#include <vector>

namespace ado::faults {
namespace {

struct Fault
{
    int remaining = 0;
    TADOError error;
    bool unreachable = false;
    std::shared_ptr<std::function<void()>> hook;
};

std::mutex mutex;
// Hold the mutex for as long as the returned reference, or an iterator into it, is in use.
QHash<QString, Fault> &table()
{
    static QHash<QString, Fault> faults;
    return faults;
}

// isUnreachable and takeStatementFault look paths up as given, so their callers must pass them
// absolute and cleaned, in this same form.
QString key(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void failNext(const QString &path, int count, int nativeError, const QString &sqlState,
              const QString &message)
{
    std::lock_guard lock(mutex);
    // Only the count and the error are replaced; an unreachable flag or hook on the path stays.
    Fault &f = table()[key(path)];
    f.remaining = count;
    f.error = {nativeError, sqlState, message};
}

void setUnreachable(const QString &path, bool unreachable)
{
    std::lock_guard lock(mutex);
    table()[key(path)].unreachable = unreachable;
}

void setStatementHook(const QString &path, std::function<void()> hook)
{
    std::lock_guard lock(mutex);
    table()[key(path)].hook
        = hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr;
}

void clear(const QString &path)
{
    std::lock_guard lock(mutex);
    table().remove(key(path));
}

void clearAll()
{
    std::lock_guard lock(mutex);
    table().clear();
}

bool isUnreachable(const QString &file, const QString &folder)
{
    std::lock_guard lock(mutex);
    for (const QString &path : {file, folder}) {
        auto it = table().constFind(path);
        if (it != table().constEnd() && it->unreachable)
            return true;
    }
    return false;
}

std::optional<TADOError> takeStatementFault(const QString &file, const QString &folder)
{
    // The shared pointers keep a hook alive while it runs, even if it clears or replaces itself.
    std::vector<std::shared_ptr<std::function<void()>>> hooks;
    {
        std::lock_guard lock(mutex);
        for (const QString &path : {file, folder}) {
            auto it = table().constFind(path);
            if (it != table().constEnd() && it->hook)
                hooks.push_back(it->hook);
        }
    }
    // Outside the lock, so a hook may set faults.
    for (const auto &hook : hooks)
        (*hook)();
    std::lock_guard lock(mutex);
    // Looked up afresh, since a hook may have changed the table. The file goes before the folder,
    // and one call uses up at most one count.
    for (const QString &path : {file, folder}) {
        auto it = table().find(path);
        if (it == table().end())
            continue;
        if (it->unreachable)
            return serverLostError(file);
        if (it->remaining > 0) {
            --it->remaining;
            return it->error;
        }
    }
    return std::nullopt;
}

} // namespace ado::faults
