// The start-up hook: data folder, secrets, database, integrity verdict, database state.
#pragma once

#include "common/result.h"
#include "shell/app.h"

namespace dovrel {

// Runs once on the main thread after the window exists and before any call is served.
// A secrets failure is returned as its text. The other failures are fatal: the data
// directory (prepare_app_data_dir) or the database (open_program_database) write their
// "<step's text>: <cause>" to standard error and end the process with kExitSetupStepFailed
// (app/exit_codes.h); nothing further runs.
Status setup_app(shell::App& app);

}  // namespace dovrel
