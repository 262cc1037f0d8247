// The Windows API the system uses, on this platform's stand-ins.
#pragma once

#include "platform/win/events.h"
#include "platform/win/files.h"
#include "platform/win/library.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/version.h"
#include "platform/win/wintypes.h"
