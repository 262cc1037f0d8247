// The shift state and mouse button a Qt input event gives the original's handlers.
#pragma once

#include "platform/vcl/controls.h"

namespace vcl {
TShiftState shiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);
TMouseButton buttonOf(Qt::MouseButton button);
} // namespace vcl
