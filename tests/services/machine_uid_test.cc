/*
 * Checks the machine id against the first word of /etc/machine-id, and the fixed fallback by its
 * shape.
 */
#include "services/machine_uid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace dovrel {
namespace {

TEST(MachineUid, IsTheTrimmedMachineIdOfThisComputer) {
  std::ifstream in("/etc/machine-id");
  std::stringstream content;
  content << in.rdbuf();
  std::string id;
  // Reading one word drops the trailing newline. A missing or empty file leaves id empty, which
  // skips the test.
  content >> id;
  if (id.empty()) GTEST_SKIP() << "no /etc/machine-id here";
  EXPECT_EQ(get_machine_uid().value(), id);
  EXPECT_EQ(machine_uid_or_fallback(), id);
}

TEST(MachineUid, FallbackIsThreeLowerCaseWordsOfTwentyCharacters) {
  const std::string fallback(kFallbackMachineUid);
  EXPECT_EQ(fallback.size(), 20u);
  EXPECT_TRUE(std::regex_match(fallback, std::regex("[a-z]+-[a-z]+-[a-z]+"))) << fallback;
}

}  // namespace
}  // namespace dovrel
