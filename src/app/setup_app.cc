// Fatal start-up failures write "<step's text>: <cause>" to standard error and end the
// process with exit status 1; nothing further runs.
#include "app/setup_app.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "app/app_data_setup.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "common/fatal.h"
#include "services/db_integrity.h"
#include "services/machine_uid.h"
#include "services/secrets.h"

namespace dovrel {

namespace {

// A step of the start that failed: "<step's text>: <cause>", exit status 1.
[[noreturn]] void stop(std::string_view what, std::string_view cause) {
  fatal(fmt::format("{}: {}", what, cause), FatalEnd::kExit, 1);
}

}  // namespace

Status setup_app(shell::App& app) {
  const auto dir = app.app_data_dir();
  if (!dir) stop("No app data dir", kNoDataFolderCause);
  if (auto made = create_app_data_dir(*dir); !made) {
    stop("Failed to create app data dir", made.error());
  }

  const std::string machine_uid = machine_uid_or_fallback();
  if (auto ready = init_secrets(*dir, machine_uid); !ready) return ready;

  auto conn = open_database(*dir);
  if (!conn) stop("Failed to open database", conn.error());
  if (auto schema = run_schema(*conn); !schema) {
    stop("Failed to initialize database", schema.error());
  }
  (void)run_seal_table_script(*conn);

  const bool intact = verify_db_integrity(*conn);
  if (!intact) {
    std::fputs("WARNING: Database integrity check failed! Data may have been tampered with.\n",
               stderr);
    bump_tamper_count(*conn);
    fmt::print(stderr, "Tamper attempt count: {}\n", get_tamper_count(*conn));
  }

  app.state().manage(std::make_unique<DbState>(std::move(*conn), !intact));
  return {};
}

}  // namespace dovrel
