/*
 * Loads DLLs by name and keeps their handles in one mutex-guarded list, mirrored in the Session
 * under each library's host path. Freeing works backwards: a handle leaves the list first, then
 * the session, and only then is the module unloaded, so the session has stopped handing it out by
 * that time. The list decides what may be freed here.
 */
#include "host/core/libraries.h"

#include "host/core/session.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/hostpath.h"
#include "platform/win/library.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace host {

namespace {

std::mutex g_mutex;
std::vector<HMODULE> g_loaded;

} // namespace

QStringList HostLibraryNames()
{
    return { QStringLiteral("datalib.dll"), QStringLiteral("Hubstate.dll"),
        QStringLiteral("Cfgmod.dll"), QStringLiteral("verinfo.dll") };
}

HINSTANCE__ *LoadHostLibrary(const QString &dllName)
{
    HMODULE module = LoadLibrary(dllName);
    if (!module)
        return nullptr;
    Session::Instance().RegisterLoadedLibrary(rtl::HostPath(dllName), module);
    std::lock_guard lock(g_mutex);
    // A library loaded twice is listed twice, one entry for each FreeLibrary owed.
    g_loaded.push_back(module);
    return module;
}

void LoadHostLibraries()
{
    // When one name fails, those before it stay loaded and listed until FreeHostLibraries runs.
    for (const QString &name : HostLibraryNames())
        if (!LoadHostLibrary(name))
            throw vcl::Exception(QStringLiteral("Nie można załadować biblioteki %1").arg(name));
}

void FreeHostLibrary(HINSTANCE__ *module)
{
    {
        std::lock_guard lock(g_mutex);
        const auto it = std::find(g_loaded.begin(), g_loaded.end(), module);
        if (it == g_loaded.end())
            return;
        g_loaded.erase(it);
    }
    Session::Instance().UnregisterLoadedLibrary(module);
    FreeLibrary(module);
}

void FreeHostLibraries()
{
    std::vector<HMODULE> loaded;
    {
        std::lock_guard lock(g_mutex);
        loaded.swap(g_loaded);
    }
    for (HMODULE module : loaded) {
        Session::Instance().UnregisterLoadedLibrary(module);
        FreeLibrary(module);
    }
}

} // namespace host
