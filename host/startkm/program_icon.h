// The program's own icon, for the windows of the host and of its report process (no toolkit's
// logo on any of them).
#pragma once

#include <QIcon>

namespace host {

QIcon ProgramIcon();

} // namespace host
