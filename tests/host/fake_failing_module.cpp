// A stand-in module library for the host's tests whose entry point fails the first time it is
// called, with an exception that is none of the runtime's.
#include "contract/exports.h"

#include <stdexcept>

extern "C" {

int _wywolania = 0;

void _Execute(TComponent *, int)
{
    if (++_wywolania == 1)
        throw std::runtime_error("module start-up failed: missing table");
}

} // extern "C"

static_assert(contract::Defines(contract::module::Execute, &_Execute));
