// The program's dispatcher of the pages' named calls.
#pragma once

#include "shell/invoke.h"

namespace dovrel {

// Handles the program's own commands: true when it answered or rejected the call, false when
// the name is none of them (the shell then rejects it as unknown).
bool invoke_handler(shell::Invoke& call);

}  // namespace dovrel
