/*
 * Loads shared objects under their Windows names. A name is first turned into a host path, which
 * both LoadLibrary and the lookup by name use, so that the two agree on what a library is called.
 * Loaded libraries sit in one table by their dlopen handle, with a path and a count of loads,
 * guarded by one mutex. The program itself is not in that table and is handled apart wherever a
 * module is passed in.
 */
#include "platform/win/library.h"

#include "platform/rtl/hostpath.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {

struct Loaded
{
    QString path;
    int references = 0;
};

struct Libraries
{
    std::mutex mutex;
    std::map<void *, Loaded> byHandle;
};

Libraries &libraries()
{
    static Libraries l;
    return l;
}

// Resolves each missing part of the path case-insensitively.
QString resolveCase(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral(".");
    // Parts that exist as written are kept; for the others the first entry of the folder that
    // differs only in case is taken. A part without a match stays as given, so the result need not
    // exist.
    for (const QString &part : parts) {
        QString next = QDir(current).filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::System);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = QDir(current).filePath(e);
                    break;
                }
            }
        }
        current = next;
    }
    return current;
}

} // namespace

namespace win {

// The ending is matched in any case: "DataLib.DLL" becomes "DataLib.so", "tool.exe" becomes
// "tool", "datalib" becomes "datalib.so", and a name with another ending keeps it. The case of the
// path is settled last, on the host name.
QString HostLibraryPath(const QString &fileName)
{
    QString path = rtl::HostPath(fileName);
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        path = path.chopped(4) + QLatin1String(".so");
    else if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        path = path.chopped(4);
    else if (!name.contains(QLatin1Char('.')))
        path += QLatin1String(".so");
    return resolveCase(path);
}

int LibraryReferenceCount(HMODULE module)
{
    std::lock_guard lock(libraries().mutex);
    auto it = libraries().byHandle.find(module);
    return it == libraries().byHandle.end() ? 0 : it->second.references;
}

} // namespace win

HMODULE LoadLibrary(const QString &fileName)
{
    const QString path = win::HostLibraryPath(fileName);
    if (fileName.isEmpty() || !QFileInfo(path).isFile()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(libraries().mutex);
    // A first load creates the entry with a count of 0. dlopen gives the same handle for a library
    // already open, so after two loads the count is 2 with one dlopen reference held, which the
    // single dlclose in FreeLibrary gives back.
    Loaded &l = libraries().byHandle[handle];
    if (l.references > 0)
        dlclose(handle); // one dlopen reference is enough for our count
    l.path = path;
    ++l.references;
    return static_cast<HMODULE>(handle);
}

HMODULE LoadLibraryW(const wchar_t *fileName)
{
    return LoadLibrary(fileName ? QString::fromWCharArray(fileName) : QString());
}

FARPROC GetProcAddress(HMODULE module, const char *procName)
{
    if (!module || !procName) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    {
        std::lock_guard lock(libraries().mutex);
        // The program's own handle is valid without being in the table. Asking for it with an
        // empty name does not take the mutex already held here.
        if (module != GetModuleHandle(QString()) && !libraries().byHandle.count(module)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    dlerror();
    void *symbol = dlsym(module, procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    std::lock_guard lock(libraries().mutex);
    auto it = libraries().byHandle.find(module);
    if (it == libraries().byHandle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.references == 0) {
        libraries().byHandle.erase(it);
        dlclose(module); // RTLD_NODELETE keeps it mapped
    }
    return TRUE;
}

HMODULE GetModuleHandle(const QString &moduleName)
{
    if (moduleName.isEmpty()) {
        // Opened once and kept; it is not counted, so FreeLibrary refuses it.
        static void *self = dlopen(nullptr, RTLD_NOW);
        return static_cast<HMODULE>(self);
    }
    const QString path = win::HostLibraryPath(moduleName);
    std::lock_guard lock(libraries().mutex);
    // Compared by the resolved path that LoadLibrary stored, so "DATALIB.dll" finds a library
    // loaded as "datalib".
    for (const auto &[handle, l] : libraries().byHandle)
        if (l.path == path)
            return static_cast<HMODULE>(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

QString GetModuleFileName(HMODULE module)
{
    if (!module || module == GetModuleHandle(QString()))
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    std::lock_guard lock(libraries().mutex);
    auto it = libraries().byHandle.find(module);
    return it == libraries().byHandle.end() ? QString() : it->second.path;
}
