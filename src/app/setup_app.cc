/*
 * Prepares what the commands need, each step building on the last: the folder holds the secrets
 * and the database, and the opened database is checked before it is shared as state.
 */
#include "app/setup_app.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "app/app_data_setup.h"
#include "app/exit_codes.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "common/fatal.h"
#include "services/db_integrity.h"
#include "services/machine_uid.h"
#include "services/secrets.h"

namespace dovrel {

Status setup_app(shell::App& app) {
  const auto dir = prepare_app_data_dir(app.app_data_dir());
  if (!dir) fatal(dir.error(), FatalEnd::kExit, kExitSetupStepFailed);

  const std::string machine_uid = machine_uid_or_fallback();
  if (auto ready = init_secrets(*dir, machine_uid); !ready) return ready;

  auto conn = open_program_database(*dir);
  if (!conn) fatal(conn.error(), FatalEnd::kExit, kExitSetupStepFailed);

  const bool intact = verify_db_integrity(*conn);
  if (!intact) {
    std::fputs("WARNING: Database integrity check failed! Data may have been tampered with.\n",
               stderr);
    // Counted before the connection is moved away below. A failed check does not stop the start;
    // the verdict travels on as the second argument of DbState.
    bump_tamper_count(*conn);
    fmt::print(stderr, "Tamper attempt count: {}\n", get_tamper_count(*conn));
  }

  app.state().manage(std::make_unique<DbState>(std::move(*conn), !intact));
  return {};
}

}  // namespace dovrel
