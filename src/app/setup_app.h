// The start-up hook: data folder, secrets, database, integrity verdict, database state.
#pragma once

#include "common/result.h"
#include "shell/app.h"

namespace dovrel {

// Runs once on the main thread after the window exists and before any call is served.
// Fatal start-up failures end the process; a secrets failure is returned as its text.
Status setup_app(shell::App& app);

}  // namespace dovrel
