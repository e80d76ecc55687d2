// The commands under load through the command channel (see load.h). The sizes are knobs:
// DOVREL_LOAD_CONTRACTS (default 100000), DOVREL_LOAD_CHANNEL_CREATES (default 1000),
// DOVREL_LOAD_SECONDS (default 20) and DOVREL_LOAD_PAGE_ALL (default 0: the final check reads
// the table by SQL only; 1 also pages through every contract by the channel, which costs about
// 40 s here under the sanitizers). `./dev bench` runs the same load optimised, longer and
// paging through all.
#include "reliability/load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/temp_dir.h"
#include "support/test_secrets.h"

namespace dovrel::reliability {
namespace {

using testing_support::ensure_secrets;
using testing_support::memory_temp_root;
using testing_support::TempDir;

double env_number(const char* name, double fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atof(value) : fallback;
}

TEST(Load, ManyContractsAndMixedCallsLoseNothingAndAnswerWellFormed) {
  // A memory-backed folder where there is one: the load is on the program, not on the disk.
  const TempDir db_dir("dovrel-load", memory_temp_root());
  ASSERT_TRUE(ensure_secrets().has_value());

  LoadOptions options;
  options.dir = db_dir.path();
  options.contracts = static_cast<int64_t>(env_number("DOVREL_LOAD_CONTRACTS", 100000));
  options.channel_creates = static_cast<int64_t>(env_number("DOVREL_LOAD_CHANNEL_CREATES", 1000));
  options.seconds = env_number("DOVREL_LOAD_SECONDS", 20);
  options.page_through_all = env_number("DOVREL_LOAD_PAGE_ALL", 0) != 0;
  const LoadReport report = run_load(options);
  std::cout << "[ figures ] load: " << describe(report) << "\n";
  for (const auto& fault : report.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(report.contracts_at_start, options.contracts);
  EXPECT_GT(report.calls, 0);
}

}  // namespace
}  // namespace dovrel::reliability
