// Building the configuration on a thread of its own with a large stack.
#pragma once

#include <cstddef>

#include "common/result.h"
#include "shell/app_context.h"

namespace dovrel {

inline constexpr std::size_t kConfigStackBytes = 8 * 1024 * 1024;

using ConfigBuilder = Result<shell::AppContext> (*)(shell::PageTable);

// Runs `build(pages)` on a new thread with a `stack_bytes` stack and waits for it. Fails with
// "unable to create thread with 8MiB stack: " and the system's error when the thread cannot
// be made. When `build` fails, the thread writes "the generated application configuration
// failed while it was being created: " and its error to standard error and ends the process
// at once with kExitStartFailed (app/exit_codes.h).
Result<shell::AppContext> build_on_config_thread(ConfigBuilder build, shell::PageTable pages,
                                                 std::size_t stack_bytes = kConfigStackBytes);

}  // namespace dovrel
