// The program started and used when its files or its disk fail it: a read-only data
// directory, a full disk, a database file replaced by garbage, a secrets file cut short or
// brought from another machine. Each ends with its own text, and the files that were sound
// are left as they were.
//
// The read-only directory and the full disk are staged in a private mount namespace (as root,
// or inside a user namespace); where the machine allows neither, the case is skipped with the
// reason, and the read-only one falls back to an unprivileged user and file modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "commands/contracts/database.h"
#include "contracts/store_fixture.h"
#include "db/sqlite.h"
#include "reliability/contract_args.h"
#include "reliability/driver_process.h"
#include "services/secrets.h"
#include "support/raw_query.h"

namespace dovrel::reliability {
namespace {

using dovrel::testing::TempDir;
using nlohmann::json;

constexpr int kSkip = 77;
constexpr std::string_view kDecryptionFailed =
    "Decryption failed \u2014 wrong key or corrupted data";

std::string create_call(std::string_view tag) {
  return "call create_contract " + json{{"contract", contract_args(tag)}}.dump();
}

// The one value of `sql` on the database in `data`, opened afresh.
std::string single_text(const std::filesystem::path& data, std::string_view sql) {
  auto conn = open_database(data);
  EXPECT_TRUE(conn.has_value());
  if (!conn) return {};
  return dovrel::testing_support::raw_text(*conn, sql);
}

// A data directory in use: a showroom and two contracts, the program closed cleanly.
class IoFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        run_showroom_tool({"register", "--name", "N", "--address", "A"}, home_, work()).exit_code,
        0);
    auto made = run_driver({home_step(), "start", create_call("one"), create_call("two")}, work());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_FALSE(std::filesystem::exists(data_ / "contracts.db-wal"));
    secrets_ = read_file(data_ / "secrets.bin");
    database_ = read_file(data_ / "contracts.db");
  }

  const std::filesystem::path& work() const { return work_.path(); }
  std::string home_step() const { return "home " + home_.string(); }

  // The data as it was set up: both contracts there, the seal intact at the next start.
  void expect_sound(const std::filesystem::path& data) {
    EXPECT_EQ(single_text(data, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(single_text(data,
                          "SELECT group_concat(seller_name) FROM (SELECT seller_name FROM "
                          "contracts ORDER BY id)"),
              "one,two");
  }

  void expect_next_start_clean(const std::filesystem::path& home) {
    auto start = run_driver({"home " + home.string(), "start"}, work());
    EXPECT_EQ(start.exit_code, 0) << start.err;
    EXPECT_EQ(start.out, "started tampered=0\n") << start.err;
  }

  TempDir work_;
  std::filesystem::path home_ = work_.path() / "home";
  std::filesystem::path data_ = home_ / "com.dovrel.app";
  std::string secrets_;
  std::string database_;
};

// Runs `steps`, skipping the test when the machine cannot stage them.
#define RUN_STAGED(result, steps)              \
  Finished result = run_driver(steps, work()); \
  if (result.exit_code == kSkip) GTEST_SKIP() << result.out;

// A read-only view of the data directory: the steps that put it in place, and the causes the
// database and the file system then give.
struct ReadOnly {
  std::vector<std::string> steps;
  std::string database_cause;
  std::string file_cause;
};

// By a bind mount, or else by file modes and an unprivileged user (root passes by every mode).
ReadOnly read_only(const std::filesystem::path& dir, const std::filesystem::path& work) {
  auto probe = run_driver({"isolate", "bind-ro " + dir.string()}, work);
  if (probe.exit_code == 0) {
    return {{"isolate", "bind-ro " + dir.string()},
            "unable to open database file",
            "Read-only file system"};
  }
  std::cout << "read-only bind mount not available (" << probe.out << "); using file modes\n";
  using std::filesystem::perm_options;
  using std::filesystem::perms;
  for (auto p = dir; p != p.root_path(); p = p.parent_path()) {
    std::filesystem::permissions(p, perms::others_read | perms::others_exec, perm_options::add);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::permissions(entry.path(), perms::others_read, perm_options::add);
  }
  return {{"as-nobody"}, "attempt to write a readonly database", "Permission denied"};
}

TEST_F(IoFaults, ReadOnlyDataDirectoryEndsTheStartAndChangesNothing) {
  ReadOnly ro = read_only(data_, work());
  ro.steps.insert(ro.steps.end(), {home_step(), "start", create_call("three")});
  RUN_STAGED(run, ro.steps);
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Failed to initialize database: " + ro.database_cause + "\n");
  EXPECT_EQ(read_file(data_ / "secrets.bin"), secrets_);
  EXPECT_EQ(read_file(data_ / "contracts.db"), database_);
}

TEST_F(IoFaults, ReadOnlyDataDirectoryAtTheFirstStartFailsOnTheSecrets) {
  const auto fresh = work() / "fresh";
  std::filesystem::create_directories(fresh / "com.dovrel.app");
  ReadOnly ro = read_only(fresh / "com.dovrel.app", work());
  ro.steps.insert(ro.steps.end(), {"home " + fresh.string(), "start"});
  RUN_STAGED(run, ro.steps);
  EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
  EXPECT_EQ(run.err, "Failed to setup app: Failed to write secrets: " + ro.file_cause + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(fresh / "com.dovrel.app"));
}

// A full disk refuses the changes with SQLite's own text while reads go on; once space is
// free again the next change succeeds, and nothing confirmed is lost.
TEST_F(IoFaults, FullDiskRefusesChangesAndLosesNothing) {
  const auto mount = work() / "small";
  const auto home = mount / "home";
  const auto after = work() / "after";
  RUN_STAGED(run, (std::vector<std::string>{
                      "isolate",
                      fmt::format("tmpfs {} 2m", mount.string()),
                      fmt::format("copy {} {}", home_.string(), home.string()),
                      "home " + home.string(),
                      "start",
                      "fill " + (mount / "filler").string(),
                      "call get_contracts_list {\"offset\":0,\"limit\":10}",
                      create_call(std::string(4000, 'x')),
                      "call update_contract " + json{{"contract",
                                                      [] {
                                                        auto c =
                                                            contract_args(std::string(4000, 'y'));
                                                        c["id"] = 1;
                                                        return c;
                                                      }()}}
                                                    .dump(),
                      "call delete_contract {\"id\":1}",
                      "call get_next_serial",
                      "remove " + (mount / "filler").string(),
                      create_call("three"),
                      fmt::format("copy {} {}", home.string(), after.string()),
                  }));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], "started tampered=0");
  EXPECT_TRUE(lines[1].starts_with("resolve {\"contracts\":[")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("\"total\":2}")) << lines[1];
  EXPECT_EQ(lines[2], "reject \"database or disk is full\"");
  EXPECT_EQ(lines[3], "reject \"database or disk is full\"");
  EXPECT_EQ(lines[4], "reject \"database or disk is full\"");
  EXPECT_EQ(lines[5], "resolve 3");
  EXPECT_TRUE(lines[6].starts_with("resolve {\"id\":3,\"serial_number\":3,")) << lines[6];

  const auto data = after / "com.dovrel.app";
  EXPECT_EQ(single_text(data, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(
      single_text(
          data,
          "SELECT group_concat(seller_name) FROM (SELECT seller_name FROM contracts ORDER BY id)"),
      "one,two,three");
  EXPECT_EQ(read_file(data / "secrets.bin"), secrets_);
  expect_next_start_clean(after);
}

// The first start on a full disk cannot write the secrets file and leaves nothing behind.
TEST_F(IoFaults, FullDiskAtTheFirstStartFailsOnTheSecrets) {
  const auto mount = work() / "small";
  RUN_STAGED(run, (std::vector<std::string>{
                      "isolate",
                      fmt::format("tmpfs {} 64k", mount.string()),
                      "fill " + (mount / "filler").string(),
                      "home " + (mount / "home").string(),
                      "start",
                  }));
  EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
  EXPECT_EQ(run.err, "Failed to setup app: Failed to write secrets: No space left on device\n");
}

TEST_F(IoFaults, GarbageDatabaseEndsTheStartAndKeepsTheSecrets) {
  std::string garbage(database_.size(), '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
  write_file(data_ / "contracts.db", garbage);
  auto run = run_driver({home_step(), "start"}, work());
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "Failed to initialize database: file is not a database\n");
  EXPECT_EQ(read_file(data_ / "contracts.db"), garbage);
  EXPECT_EQ(read_file(data_ / "secrets.bin"), secrets_);
}

// A damaged or foreign secrets file ends the start through the hook, before the database is
// opened; neither file is replaced.
TEST_F(IoFaults, DamagedOrForeignSecretsEndTheStartAndKeepTheFiles) {
  Secrets foreign{std::vector<uint8_t>(32, 1), std::vector<uint8_t>(32, 2),
                  std::vector<uint8_t>(32, 3)};
  const auto other = work() / "other-secrets.bin";
  ASSERT_TRUE(write_secrets(other, foreign, "another-machine-id").has_value());
  const struct {
    const char* name;
    std::string file;
    std::string error;
  } cases[] = {
      {"cut to nothing", "", "Invalid secrets file: expected 3 lines"},
      {"cut inside the magic", secrets_.substr(0, 5), "Invalid secrets file: expected 3 lines"},
      {"cut inside the nonce", secrets_.substr(0, 15), std::string(kDecryptionFailed)},
      {"cut inside the text", secrets_.substr(0, 100), std::string(kDecryptionFailed)},
      {"one byte short", secrets_.substr(0, secrets_.size() - 1), std::string(kDecryptionFailed)},
      {"from another machine", read_file(other), std::string(kDecryptionFailed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(data_ / "secrets.bin", c.file);
    auto run = run_driver({home_step(), "start"}, work());
    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    EXPECT_EQ(run.err, "Failed to setup app: " + c.error + "\n");
    EXPECT_EQ(read_file(data_ / "secrets.bin"), c.file);
    EXPECT_EQ(read_file(data_ / "contracts.db"), database_);
  }
  // The sound file put back opens the untouched database as before.
  write_file(data_ / "secrets.bin", secrets_);
  expect_sound(data_);
  expect_next_start_clean(home_);
  std::cout << fmt::format("[ figures ] secrets faults tried: {}\n", std::size(cases));
}

}  // namespace
}  // namespace dovrel::reliability
