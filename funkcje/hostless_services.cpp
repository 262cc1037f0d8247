/*
 * Keeps one borrowed services pointer; whoever installs it must reset it before destroying the
 * object.
 */
#include "funkcje/hostless_services.h"

#include <atomic>

namespace funkcje {

namespace {
std::atomic<HostlessServices *> g_services { nullptr };
}

void setHostlessServices(HostlessServices *services)
{
    g_services.store(services);
}

HostlessServices *hostlessServices()
{
    return g_services.load();
}

} // namespace funkcje
