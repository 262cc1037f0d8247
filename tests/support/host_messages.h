// Messages a host window received, as tests record and compare them, printed readably in test
// failures.
#pragma once

#include "tests/support/printers.h"

#include <cstdint>
#include <ostream>

namespace km::test {

// One message the host's main window received.
struct HostMessage
{
    unsigned msg;
    uintptr_t wParam;
    bool operator==(const HostMessage &) const = default;
};

inline void PrintTo(const HostMessage &m, std::ostream *os)
{
    *os << std::hex << "{0x" << m.msg << ", 0x" << m.wParam << "}";
}

} // namespace km::test
