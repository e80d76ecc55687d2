// reliability_load_bench: the load of tests/reliability/load_test.cc at full size, optimised.
// Knobs: DOVREL_LOAD_CONTRACTS (100000), DOVREL_LOAD_CHANNEL_CREATES (10000),
// DOVREL_LOAD_SECONDS (60). Prints the figures; exits 1 when anything was lost or malformed.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "reliability/load.h"
#include "support/temp_dir.h"
#include "support/test_secrets.h"

namespace {

double env_number(const char* name, double fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atof(value) : fallback;
}

}  // namespace

int main() {
  // A memory-backed folder where there is one: the load is on the program, not on the disk.
  const dovrel::testing_support::TempDir db_dir("dovrel-load-db",
                                                dovrel::testing_support::memory_temp_root());
  if (auto ready = dovrel::testing_support::ensure_secrets(); !ready) {
    fmt::print(stderr, "{}\n", ready.error());
    return 1;
  }
  dovrel::reliability::LoadOptions options;
  options.dir = db_dir.path();
  options.contracts = static_cast<int64_t>(env_number("DOVREL_LOAD_CONTRACTS", 100000));
  options.channel_creates = static_cast<int64_t>(env_number("DOVREL_LOAD_CHANNEL_CREATES", 10000));
  options.seconds = env_number("DOVREL_LOAD_SECONDS", 60);
  options.page_through_all = true;
  const auto report = dovrel::reliability::run_load(options);
  fmt::print("load: {}\n", dovrel::reliability::describe(report));
  for (const auto& fault : report.faults) fmt::print("fault: {}\n", fault);
  return report.faults.empty() ? 0 : 1;
}
