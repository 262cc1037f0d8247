// The libraries the host program holds loaded for its whole life, registered with the session
// so that Hubstate's loader function (_Get_Funk_GetDLL) hands out their handles.
#pragma once

#include <QString>
#include <QStringList>

struct HINSTANCE__;

namespace host {

// The host's own libraries, loaded at start.
QStringList HostLibraryNames(); // "datalib.dll", "Hubstate.dll", "Cfgmod.dll", "verinfo.dll"

// Loads a library of the host folder by its DLL name ("repengine.dll",
// "dane\\rozliczenia_new\\Orgbase.dll") and registers it as held by the host; nullptr when it
// is missing or does not load.
HINSTANCE__ *LoadHostLibrary(const QString &dllName);

// Loads the host's own libraries; raises vcl::Exception naming the first that is missing.
void LoadHostLibraries();

// Frees one library LoadHostLibrary loaded and forgets it (nothing for another handle).
void FreeHostLibrary(HINSTANCE__ *module);

// Frees every library LoadHostLibrary loaded and forgets it.
void FreeHostLibraries();

} // namespace host
