// Names a deliverable exports although the runtime services are compiled in with hidden symbols.
#pragma once

#define FUNKCJE_EXPORT __attribute__((visibility("default")))
