/*
 * Loads host libraries by full path from the program folder; with hostless services on, nothing is
 * loaded and the handle stays null.
 */
#include "funkcje/host_library.h"

#include "funkcje/hostless_services.h"
#include "platform/rtl/hostpath.h"

namespace funkcje {

QString programFolder()
{
    return rtl::HostPath(QString()) + QLatin1Char('/');
}

HostLibrary::HostLibrary(const QString &fileName)
    : m_handle(hostlessServices() ? nullptr : LoadLibrary(programFolder() + fileName))
{ }

HostLibrary::~HostLibrary()
{
    if (m_handle)
        FreeLibrary(m_handle);
}

} // namespace funkcje
