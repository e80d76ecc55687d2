// The whole of the program's start.
#pragma once

#include "shell/builder.h"

namespace dovrel {

// Registers the opener, store and dialog services, the start-up hook and the dispatcher,
// builds the configuration on its own thread, and runs the event loop until the window
// closes. Every failure of the start writes a message to standard error and ends the process
// with one of the exit codes of app/exit_codes.h.
void run();

// The builder as `run` assembles it: the three services in their order, the hook and the
// dispatcher (shared with the start benchmark, which adds its probe).
shell::Builder program_builder();

}  // namespace dovrel
