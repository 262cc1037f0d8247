// A module whose _Execute takes another type than the host calls it with: the build must stop
// here (built only by the test that expects that).
#include "contract/exports.h"

extern "C" void _Execute(TComponent *, long) { }

static_assert(contract::Defines(contract::module::Execute, &_Execute));
