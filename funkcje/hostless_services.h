// A program with no host behind it (the batch renderer) answers the host's services itself, from
// what its job brought. While its answers are installed, no host library is loaded: the settings,
// the connection, the texts and the versions come from the program, never from a host.
#pragma once

#include "platform/rtl/variant.h"

#include <QString>

class TADOConnection;

namespace funkcje {

class HostlessServices
{
public:
    virtual ~HostlessServices() = default;
    virtual Variant setting(const QString &name, const QString &section) = 0;
    virtual TADOConnection *database() = 0;
    virtual QString text(const QString &key) = 0;
    virtual QString productVersion() = 0;
    virtual QString clientPatch() = 0;
};

// Null puts the host's services back. The services are borrowed and used on the UI thread only.
void setHostlessServices(HostlessServices *services);
HostlessServices *hostlessServices();

} // namespace funkcje
