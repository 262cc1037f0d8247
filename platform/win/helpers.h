// Short-lived work off the UI thread (a socket's exchange, a peer's request, the start of a
// report process) on threads kept for the next piece of work.
#pragma once

#include <functional>

namespace win::helpers {

// Runs `work` on a helper thread at once: an idle one if there is one, else a new one. Helpers
// left without work end after a while; work is never queued behind other work.
void Run(std::function<void()> work);

// Helpers alive now and how many of them wait for work (for tests).
struct Count
{
    int alive = 0;
    int idle = 0;
};
Count Counted();

} // namespace win::helpers
