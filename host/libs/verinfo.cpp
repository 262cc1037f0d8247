// verinfo: the edition of the installed product.
#include "host/core/session.h"

extern "C" int _getAppVersion()
{
    return host::Session::Instance().Edition();
}

static_assert(contract::Defines(contract::verinfo::getAppVersion, &_getAppVersion));
