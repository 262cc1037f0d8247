/*
 * Holds one program folder for the whole process behind a mutex and puts it in front of relative
 * paths once their separators are turned.
 */
#include "platform/rtl/hostpath.h"

#include <QFileInfo>
#include <mutex>

namespace rtl {

namespace {

std::mutex g_mutex;
QString g_programPath;

QString defaultProgramPath()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

QString ProgramPath()
{
    std::lock_guard lock(g_mutex);
    // An empty folder counts as unset, so setting one makes the next call look up the default
    // again.
    if (g_programPath.isEmpty())
        g_programPath = defaultProgramPath();
    return g_programPath;
}

void SetProgramPath(const QString &folder)
{
    QString f = NativePath(folder);
    // The size test keeps a lone "/", which would otherwise shrink to the empty, unset value.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    std::lock_guard lock(g_mutex);
    g_programPath = f;
}

QString NativePath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString HostPath(const QString &windowsRelativePath)
{
    QString rel = NativePath(windowsRelativePath);
    if (rel.startsWith(QLatin1Char('/')))
        return rel;
    // Stacked prefixes go too: ".\.\Logs" becomes "Logs".
    while (rel.startsWith(QLatin1String("./")))
        rel.remove(0, 2);
    const QString root = ProgramPath();
    if (rel.isEmpty())
        return root;
    return root.endsWith(QLatin1Char('/')) ? root + rel : root + QLatin1Char('/') + rel;
}

} // namespace rtl
