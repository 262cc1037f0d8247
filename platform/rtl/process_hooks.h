// Starting and ending programs held by a pidfd: the hooks of hooks.h, with a handle that names
// the started process alone, even after it ends and its id goes to another.
#pragma once

#include <QStringList>

#include <cstdint>

namespace rtl::hooks {

// As startProgram; *pidfd gets a handle on the started process (the caller closes it), -1 when
// a test's recorder started it.
int64_t startProgram(const QStringList &argv, bool hidden, int *pidfd);
// As terminateProcess, for a process held by a pidfd (when >= 0): the signal reaches that
// process only.
bool terminateProcess(int64_t pid, int exitCode, int pidfd);

} // namespace rtl::hooks
