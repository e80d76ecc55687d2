// The write load that the crash test kills: random creates, updates and deletes through the
// command channel, each one logged before it is sent and after it has returned.
#pragma once

#include <cstdint>
#include <string>

#include "shell/state_registry.h"

namespace dovrel::reliability {

// Runs until the process is killed. Every line of the log at `log_path` is flushed to disk
// before the next step, so the log always tells which calls had returned:
//   begin create TAG          end create TAG ID SERIAL        fail create TAG
//   begin update ID TAG       end update ID TAG               fail update ID TAG
//   begin delete ID           end delete ID                   fail delete ID
// TAG is the seller name the call wrote. `state` must hold the started program's DbState.
[[noreturn]] void run_writer(shell::StateRegistry& state, uint64_t seed,
                             const std::string& log_path);

}  // namespace dovrel::reliability
