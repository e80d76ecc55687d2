// reliability_load_bench: the load of tests/reliability/load_test.cc at full size, optimised.
// Knobs: DOVREL_LOAD_CONTRACTS (100000), DOVREL_LOAD_CHANNEL_CREATES (10000),
// DOVREL_LOAD_SECONDS (60). Prints the figures; exits 1 when anything was lost or malformed.
#include <fmt/format.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "reliability/load.h"
#include "services/secrets.h"

namespace {

double env_number(const char* name, double fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atof(value) : fallback;
}

std::filesystem::path temp_dir(const char* name) {
  const auto base = std::filesystem::is_directory("/dev/shm")
                        ? std::filesystem::path("/dev/shm")
                        : std::filesystem::temp_directory_path();
  std::string pattern = (base / name).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

}  // namespace

int main() {
  const auto secrets_dir = temp_dir("dovrel-load-secrets");
  const auto db_dir = temp_dir("dovrel-load-db");
  if (auto ready = dovrel::init_secrets(secrets_dir, "load-machine"); !ready) {
    fmt::print(stderr, "{}\n", ready.error());
    return 1;
  }
  dovrel::reliability::LoadOptions options;
  options.dir = db_dir;
  options.contracts = static_cast<int64_t>(env_number("DOVREL_LOAD_CONTRACTS", 100000));
  options.channel_creates = static_cast<int64_t>(env_number("DOVREL_LOAD_CHANNEL_CREATES", 10000));
  options.seconds = env_number("DOVREL_LOAD_SECONDS", 60);
  options.page_through_all = true;
  const auto report = dovrel::reliability::run_load(options);
  fmt::print("load: {}\n", dovrel::reliability::describe(report));
  for (const auto& fault : report.faults) fmt::print("fault: {}\n", fault);
  std::filesystem::remove_all(secrets_dir);
  std::filesystem::remove_all(db_dir);
  return report.faults.empty() ? 0 : 1;
}
