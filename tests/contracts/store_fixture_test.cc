// The store fixture stops a test at a step it cannot go on without, instead of reading a
// value that is not there.
#include "store_fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace dovrel {
namespace {

using testing::open_relaxed_store;
using testing::open_store;
using testing::TempDir;

TEST(StoreFixture, OpeningAStoreThatCannotBeOpenedFailsTheTestAndStopsIt) {
  TempDir dir;
  const auto missing = dir.path() / "no-such-folder";
  for (auto open : {+[](const std::filesystem::path& d) { open_store(d); },
                    +[](const std::filesystem::path& d) { open_relaxed_store(d); }}) {
    bool stopped = false;
    EXPECT_NONFATAL_FAILURE(
        {
          try {
            open(missing);
          } catch (const std::runtime_error&) {
            stopped = true;
          }
        },
        "open_database: unable to open database file");
    EXPECT_TRUE(stopped);
  }
}

}  // namespace
}  // namespace dovrel
