#include "framework/module_exports.h"

#include "funkcje/host_settings.h"
#include "platform/ostoja/dbengine.h"

namespace framework {

void useHostSession()
{
    TDBEngine::UstawSesje(PobierzIdu(), PobierzIdJezyka());
}

} // namespace framework
