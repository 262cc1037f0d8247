// A host library reached by its file name in the program folder, for the length of one call.
#pragma once

#include "contract/exports.h"
#include "platform/win/library.h"

#include <QString>

namespace funkcje {

// The program folder with its trailing separator: every host path starts here.
QString programFolder();

// Loads <program folder>/<fileName> on construction and frees it on destruction; a library the
// host already holds is only counted again. Nothing is searched on the system path.
class HostLibrary
{
public:
    explicit HostLibrary(const QString &fileName);
    ~HostLibrary();
    HostLibrary(const HostLibrary &) = delete;
    HostLibrary &operator=(const HostLibrary &) = delete;

    bool loaded() const { return m_handle != nullptr; }
    HMODULE handle() const { return m_handle; }

    // The export, or null when the library or the export is missing.
    template <class T> T *get(const contract::Export<T> &entry) const
    {
        return contract::Resolve(m_handle, entry);
    }

private:
    HMODULE m_handle = nullptr;
};

// An export of a library the caller holds a handle of; null when missing.
template <class T> T *exportOf(HMODULE module, const contract::Export<T> &entry)
{
    return contract::Resolve(module, entry);
}

} // namespace funkcje
