// The whole of the program's start.
#pragma once

namespace dovrel {

// Registers the opener, store and dialog services, the start-up hook and the dispatcher,
// builds the configuration on its own thread, and runs the event loop until the window
// closes. Every failure of the start writes a message to standard error and ends the process
// with exit code 101.
void run();

}  // namespace dovrel
