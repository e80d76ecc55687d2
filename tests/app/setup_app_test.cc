/*
 * Runs setup_app in child processes on temporary data folders and checks its output, its exit code
 * and the files it leaves. start() performs one launch and prints the outcome; the parent then
 * opens the same database file to inspect the rows. The later-start tests first do a normal
 * launch, because they build on the directory, secrets and seal it creates. An error the hook
 * returns is printed with exit code 0, while a failure that ends the process gives exit code 1.
 */
#include "app/setup_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "contracts/store_fixture.h"
#include "services/db_integrity.h"
#include "services/machine_uid.h"
#include "services/secrets.h"
#include "shell/app.h"
#include "support/raw_query.h"

namespace dovrel {
namespace {

using testing::Captured;
using testing::must;
using testing::TempDir;
using testing_support::raw_text;

constexpr std::string_view kWarning =
    "WARNING: Database integrity check failed! Data may have been tampered with.\n";

// One start of the program's hook with XDG_DATA_HOME at `data_home` (or with no data folder
// at all). Its standard output reports the outcome: "ok tampered=<0|1>" or "error: <text>".
Captured start(std::optional<std::filesystem::path> data_home) {
  // The variable is removed by default so that the tester's own data folder is never used. Without
  // data_home, HOME goes too, since it would otherwise serve as the fallback.
  testing::EnvChanges env{{"XDG_DATA_HOME", std::nullopt}};
  if (data_home) {
    env["XDG_DATA_HOME"] = data_home->string();
  } else {
    env["HOME"] = std::nullopt;
  }
  return testing::run_in_child(env, [] {
    shell::App app("com.dovrel.app");
    auto status = setup_app(app);
    if (!status) {
      std::printf("error: %s\n", status.error().c_str());
      // Returns 0 even after an error, so that a non-zero exit code can only mean that the process
      // ended before the hook returned.
      return 0;
    }
    DbState* state = app.state().try_get<DbState>();
    if (state == nullptr) {
      std::printf("no state\n");
      return 0;
    }
    std::printf("ok tampered=%d\n", state->tampered() ? 1 : 0);
    return 0;
  });
}

// The mask drops the file type and keeps the permission bits along with setuid, setgid and sticky.
// stat follows links, so a link would report the mode of its target.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

db::Connection open_existing(const std::filesystem::path& dir) {
  return must(open_database(dir), "open_database");
}

// A showroom and a contract written the way the program writes them: sealed. The secrets are
// installed in a child, so that every start still installs its own.
void add_sealed_contract(const std::filesystem::path& dir) {
  const Captured run = testing::run_in_child({}, [&] {
    // dir must already hold the secrets file of an earlier start, so that the seal made here is
    // one that later starts can confirm. The secrets have to be in place before update_db_hash.
    if (!init_secrets(dir, machine_uid_or_fallback())) return 1;
    db::Connection conn = open_existing(dir);
    testing::insert_contract_row(conn, testing::add_showroom(conn, "hw", "Showroom", "Erbil"), 1,
                                 testing::sample_contract());
    // Sealing comes last: a seal taken before the insert would not cover the new rows, and the
    // next start would report tampering.
    return update_db_hash(conn) ? 0 : 1;
  });
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

TEST(SetupApp, FirstStartCreatesDirectorySecretsDatabaseAndSeal) {
  TempDir home;
  // Neither folder exists yet, so the hook has to create the whole chain.
  const auto data_home = home.path() / "not" / "yet";
  const auto dir = data_home / "com.dovrel.app";

  const Captured run = start(data_home);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "ok tampered=0\n");
  EXPECT_EQ(run.err, "") << "no warning on a fresh database";

  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "secrets.bin"), 0600u);
  // The sum is 8 + 12 + 135 + 16 = 171 bytes, so any change to the file's layout fails here.
  EXPECT_EQ(std::filesystem::file_size(dir / "secrets.bin"), 8u + 12 + 3 * 45 + 16);
  db::Connection conn = open_existing(dir);
  // Tables that SQLite keeps for itself are left out, and the inner ORDER BY fixes the order in
  // which the names are joined.
  EXPECT_EQ(raw_text(conn,
                     "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
                     "type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name)"),
            "contracts,db_integrity,showrooms");
  EXPECT_EQ(raw_text(conn, "SELECT length(hash) || ' ' || tamper_count FROM db_integrity"), "44 0");
  // WAL mode is stored in the database file, so a new connection reports it too.
  EXPECT_EQ(raw_text(conn, "PRAGMA journal_mode"), "wal");
}

TEST(SetupApp, LaterStartsUseWhatExistsAsItIs) {
  TempDir home;
  const auto dir = home.path() / "com.dovrel.app";
  ASSERT_EQ(start(home.path()).out, "ok tampered=0\n");
  const std::string secrets_file = testing::slurp(dir / "secrets.bin");
  add_sealed_contract(dir);
  // Read after the contract is added, because adding it renews the seal. The next start must leave
  // this value unchanged.
  const std::string seal = raw_text(open_existing(dir), "SELECT hash FROM db_integrity");

  const Captured again = start(home.path());
  EXPECT_EQ(again.out, "ok tampered=0\n");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(testing::slurp(dir / "secrets.bin"), secrets_file);
  db::Connection conn = open_existing(dir);
  EXPECT_EQ(raw_text(conn, "SELECT hash FROM db_integrity"), seal);
  EXPECT_EQ(raw_text(conn, "SELECT COUNT(*) FROM contracts"), "1");
  EXPECT_EQ(raw_text(conn, "SELECT name FROM showrooms"), "Showroom");
}

// A data directory that an earlier start left open to others (or that another program made)
// is closed at the next start: the directory 0700, nothing below it open to group or others.
// A link is left alone, and so is what it points to.
TEST(SetupApp, AnOpenDirectoryIsClosedAtTheNextStart) {
  TempDir home;
  const auto dir = home.path() / "com.dovrel.app";
  ASSERT_EQ(start(home.path()).out, "ok tampered=0\n");
  std::filesystem::create_directories(dir / "webview" / "storage");
  std::ofstream(dir / "webview" / "storage" / "local.db") << "x";
  std::ofstream(home.path() / "elsewhere") << "x";
  std::filesystem::create_symlink(home.path() / "elsewhere", dir / "webview" / "link");
  // Each entry gives the mode set before the start and the one expected after it. The owner's bits
  // stay and the rest are cleared: 0751 becomes 0700 and 0604 becomes 0600. The file "elsewhere"
  // keeps 0644, as it is reached only through the link.
  const struct {
    std::filesystem::path path;
    mode_t open, closed;
  } entries[] = {
      {dir, 0755, 0700},
      {dir / "contracts.db", 0644, 0600},
      {dir / "secrets.bin", 0666, 0600},
      {dir / "webview", 0777, 0700},
      {dir / "webview" / "storage", 0751, 0700},
      {dir / "webview" / "storage" / "local.db", 0604, 0600},
      {home.path() / "elsewhere", 0644, 0644},
  };
  for (const auto& e : entries) ASSERT_EQ(::chmod(e.path.c_str(), e.open), 0) << e.path;

  const Captured again = start(home.path());
  EXPECT_EQ(again.out, "ok tampered=0\n");
  EXPECT_EQ(again.err, "");
  for (const auto& e : entries) EXPECT_EQ(mode_of(e.path), e.closed) << e.path;
}

TEST(SetupApp, TamperedDatabaseWarnsAtEveryStartWithARisingCount) {
  TempDir home;
  const auto dir = home.path() / "com.dovrel.app";
  ASSERT_EQ(start(home.path()).out, "ok tampered=0\n");
  add_sealed_contract(dir);
  db::Connection conn = open_existing(dir);
  // Changes a row without renewing the seal, so the stored hash no longer matches the contents.
  testing::exec(conn, "UPDATE contracts SET total_amount = 1");

  // The second start warns again with count 2: the count is kept in the database, and a start that
  // finds tampering does not reseal it.
  for (int count = 1; count <= 2; ++count) {
    const Captured run = start(home.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "ok tampered=1\n");
    EXPECT_EQ(run.err,
              std::string(kWarning) + "Tamper attempt count: " + std::to_string(count) + "\n");
  }
}

TEST(SetupApp, SecretsFailureEndsTheHookBeforeTheDatabase) {
  TempDir home;
  const auto dir = home.path() / "com.dovrel.app";
  std::filesystem::create_directories(dir);
  // The first line has three characters, which is the length the error names. The database file
  // must be absent afterwards, since the secrets are handled before it is opened.
  std::ofstream(dir / "secrets.bin") << "not\nbase64\nat all\n";

  const Captured run = start(home.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "error: Invalid Base64 length 3: padded Base64 has a multiple of 4 "
            "characters\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "contracts.db"));
}

TEST(SetupApp, FatalFailuresNameTheStepAndEndTheProcess) {
  struct Case {
    std::string_view what;
    // Receives the test's temporary folder, sets up the obstacle in it and returns the data folder
    // for start(), or nothing to launch without one.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> prepare;
    std::string_view message;
  };
  const Case cases[] = {
      {"no data folder", [](const auto&) { return std::nullopt; },
       "No app data dir: no user data folder: neither XDG_DATA_HOME nor HOME is set to an "
       "absolute path\n"},
      {"data folder is a file",
       [](const std::filesystem::path& home) {
         std::ofstream(home / "file") << "x";
         // The path runs through a regular file, so creating a directory below it fails.
         return std::optional(home / "file" / "below");
       },
       "Failed to create app data dir: Not a directory\n"},
      {"database is a directory",
       [](const std::filesystem::path& home) {
         // A directory occupies the name of the database file, so the open itself fails.
         std::filesystem::create_directories(home / "com.dovrel.app" / "contracts.db");
         return std::optional(home);
       },
       "Failed to open database: unable to open database file\n"},
      {"database is not a database",
       [](const std::filesystem::path& home) {
         std::filesystem::create_directories(home / "com.dovrel.app");
         // SQLite does not read the file's header when opening, so 4096 bytes of x pass that step
         // and the failure appears at initialization, under a different message.
         std::ofstream(home / "com.dovrel.app" / "contracts.db") << std::string(4096, 'x');
         return std::optional(home);
       },
       "Failed to initialize database: file is not a database\n"},
  };
  for (const auto& c : cases) {
    TempDir home;
    const Captured run = start(c.prepare(home.path()));
    EXPECT_EQ(run.exit_code, 1) << c.what;
    // The whole error output is compared, so a second message after the fatal one would fail too.
    EXPECT_EQ(run.err, c.message) << c.what;
    EXPECT_EQ(run.out, "") << c.what << ": nothing runs after a fatal failure";
  }
}

}  // namespace
}  // namespace dovrel
