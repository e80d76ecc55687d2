// Runs the built dovrel-showroom with its own data folder, as a clerk would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "commands/contracts/database.h"
#include "contracts/store_fixture.h"
#include "services/db_integrity.h"
#include "services/machine_uid.h"
#include "services/secrets.h"
#include "support/raw_query.h"

namespace dovrel {
namespace {

using testing::Captured;
using testing::must;
using testing::TempDir;
using testing_support::raw_text;

class ShowroomTool : public ::testing::Test {
 protected:
  Captured tool(const std::vector<std::string>& args) {
    return testing::run_program(DOVREL_SHOWROOM_TOOL, args,
                                {{"XDG_DATA_HOME", home_.path().string()}});
  }

  std::filesystem::path dir() const { return home_.path() / "com.dovrel.app"; }

  db::Connection open() { return must(open_database(dir()), "open_database"); }

  // "id|hwid|name|address" of every showroom, one per line, in the order of their ids.
  std::string showrooms() {
    return raw_text(open(),
                    "SELECT group_concat(id || '|' || hwid || '|' || name || '|' || address || "
                    "char(10), '') FROM (SELECT * FROM showrooms ORDER BY id)");
  }

  std::string seal_row() {
    return raw_text(open(), "SELECT hash || ' ' || tamper_count FROM db_integrity");
  }

  // Whether the stored seal verifies under this machine's secrets, checked as the program's
  // next start would check it (in a child, which installs the secrets for itself).
  bool seal_holds() {
    const Captured run = testing::run_in_child({}, [&] {
      if (!init_secrets(dir(), machine_uid_or_fallback())) return 2;
      db::Connection conn = open();
      return verify_db_integrity(conn) ? 0 : 1;
    });
    return run.exit_code == 0;
  }

  const std::string uid_ = machine_uid_or_fallback();
  TempDir home_;
};

TEST_F(ShowroomTool, RegistersThisMachinesShowroomUnderTheSeal) {
  const Captured run = tool({"register", "--name", "  معرض النور ", "--address", "بغداد\t"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Registered showroom 1: معرض النور, بغداد\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(showrooms(), "1|" + uid_ + "|معرض النور|بغداد\n");
  EXPECT_TRUE(seal_holds());

  const Captured shown = tool({"show"});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_TRUE(shown.out.starts_with("Showroom 1\nName: معرض النور\nAddress: بغداد\nRegistered: "))
      << shown.out;
}

// The tool may be the first to make the data directory: it and the database files are the
// user's alone under the usual mask of a session, and a directory left open is closed.
TEST_F(ShowroomTool, KeepsTheDataDirectoryPrivate) {
  // The mask the children inherit, put back however the test ends.
  struct Mask {
    mode_t old = ::umask(022);
    ~Mask() { ::umask(old); }
  } mask;
  const auto mode = [](const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };
  ASSERT_EQ(tool({"register", "--name", "Mine", "--address", "Basra"}).exit_code, 0);
  EXPECT_EQ(mode(dir()), 0700u);
  for (const char* name : {"contracts.db", "secrets.bin"}) EXPECT_EQ(mode(dir() / name), 0600u);

  ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir() / "contracts.db").c_str(), 0644), 0);
  ASSERT_EQ(tool({"register", "--name", "Mine", "--address", "Erbil"}).exit_code, 0);
  EXPECT_EQ(mode(dir()), 0700u);
  EXPECT_EQ(mode(dir() / "contracts.db"), 0600u);
}

TEST_F(ShowroomTool, RegisteringAgainUpdatesTheSameRow) {
  ASSERT_EQ(tool({"register", "--name", "Old", "--address", "Basra"}).exit_code, 0);
  const Captured run = tool({"register", "--address", "Erbil", "--name", "New"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Updated showroom 1: New, Erbil\n");
  EXPECT_EQ(showrooms(), "1|" + uid_ + "|New|Erbil\n");
  EXPECT_TRUE(seal_holds());
}

// Showing only reads: on a computer with no data, or with a data folder but no database yet,
// it creates nothing.
TEST_F(ShowroomTool, ShowWithoutAShowroomFails) {
  const Captured run = tool({"show"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "dovrel-showroom: No showroom registered.\n");
  EXPECT_FALSE(std::filesystem::exists(dir()));

  std::filesystem::create_directory(dir());
  const Captured in_empty = tool({"show"});
  EXPECT_EQ(in_empty.exit_code, 1);
  EXPECT_EQ(in_empty.err, "dovrel-showroom: No showroom registered.\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir()));

  open();  // a database without any showroom
  const Captured no_row = tool({"show"});
  EXPECT_EQ(no_row.exit_code, 1);
  EXPECT_EQ(no_row.err, "dovrel-showroom: No showroom registered.\n");
}

TEST_F(ShowroomTool, RefusesATamperedDatabaseAndLeavesItAsItIs) {
  ASSERT_EQ(tool({"register", "--name", "Mine", "--address", "Basra"}).exit_code, 0);
  {
    db::Connection conn = open();
    testing::exec(conn, "UPDATE showrooms SET address = 'Elsewhere'");
  }
  const std::string seal = seal_row();

  const Captured run = tool({"register", "--name", "Mine", "--address", "Basra"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "dovrel-showroom: The database integrity check failed, so the showroom cannot be "
            "registered. Please contact support.\n");
  EXPECT_EQ(showrooms(), "1|" + uid_ + "|Mine|Elsewhere\n");
  EXPECT_EQ(seal_row(), seal) << "the tampered contents are never resealed";
  EXPECT_FALSE(seal_holds());
}

TEST_F(ShowroomTool, RefusesBadUsageAndBlankValuesBeforeTouchingAnything) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string_view first_line;
  };
  const Case cases[] = {
      {{}, 2, "dovrel-showroom: no command given"},
      {{"add"}, 2, "dovrel-showroom: unknown command 'add'"},
      {{"show", "--all"}, 2, "dovrel-showroom: unknown argument '--all'"},
      {{"register", "--name", "A"}, 2, "dovrel-showroom: --address is required"},
      {{"register", "--address", "A"}, 2, "dovrel-showroom: --name is required"},
      {{"register", "--name", "A", "--address"}, 2, "dovrel-showroom: --address needs a value"},
      {{"register", "--name", "A", "--name", "B", "--address", "C"},
       2,
       "dovrel-showroom: --name given twice"},
      {{"register", "--name=A", "--address", "C"},
       2,
       "dovrel-showroom: unknown argument '--name=A'"},
      {{"register", "--name", "", "--address", "C"},
       1,
       "dovrel-showroom: The showroom name must not be blank."},
      {{"register", "--name", "A", "--address", " \t\n"},
       1,
       "dovrel-showroom: The showroom address must not be blank."},
      {{"register", "--name", "A\xFF", "--address", "C"},
       1,
       "dovrel-showroom: The showroom name is not valid UTF-8."},
  };
  for (const auto& c : cases) {
    const Captured run = tool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.first_line;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir())) << c.first_line;
  }
  EXPECT_NE(tool({}).err.find("usage: dovrel-showroom register --name NAME --address ADDRESS"),
            std::string::npos);
}

TEST_F(ShowroomTool, HelpPrintsTheUsageAndTouchesNothing) {
  for (const std::string flag : {"--help", "-h"}) {
    const Captured run = tool({flag});
    EXPECT_EQ(run.exit_code, 0) << flag;
    EXPECT_EQ(run.out,
              "usage: dovrel-showroom register --name NAME --address ADDRESS\n"
              "       dovrel-showroom show\n")
        << flag;
    EXPECT_EQ(run.err, "") << flag;
    EXPECT_FALSE(std::filesystem::exists(dir())) << flag;
  }
}

// The tool prepares the data folder and the database as the program's start does, and stops
// at the first step that fails with the same text.
TEST_F(ShowroomTool, RegisteringStopsAtAFailedSetupStepWithTheProgramsText) {
  struct Case {
    std::string_view what;
    std::function<testing::EnvChanges(const std::filesystem::path&)> prepare;
    std::string_view message;
  };
  const auto data_home = [](const std::filesystem::path& home) {
    return testing::EnvChanges{{"XDG_DATA_HOME", home.string()}};
  };
  const Case cases[] = {
      {"no data folder",
       [](const auto&) {
         return testing::EnvChanges{{"XDG_DATA_HOME", "relative"}, {"HOME", {}}};
       },
       "No app data dir: no user data folder: neither XDG_DATA_HOME nor HOME is set to an "
       "absolute path"},
      {"data folder is a file",
       [](const std::filesystem::path& home) {
         std::ofstream(home / "file") << "x";
         return testing::EnvChanges{{"XDG_DATA_HOME", (home / "file").string()}};
       },
       "Failed to create app data dir: Not a directory"},
      {"database is a directory",
       [&](const std::filesystem::path& home) {
         std::filesystem::create_directories(home / "com.dovrel.app" / "contracts.db");
         return data_home(home);
       },
       "Failed to open database: unable to open database file"},
      {"database is not a database",
       [&](const std::filesystem::path& home) {
         std::filesystem::create_directories(home / "com.dovrel.app");
         std::ofstream(home / "com.dovrel.app" / "contracts.db") << std::string(4096, 'x');
         return data_home(home);
       },
       "Failed to initialize database: file is not a database"},
  };
  for (const auto& c : cases) {
    TempDir home;
    const Captured run = testing::run_program(DOVREL_SHOWROOM_TOOL,
                                              {"register", "--name", "Mine", "--address", "Basra"},
                                              c.prepare(home.path()));
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.err, "dovrel-showroom: " + std::string(c.message) + "\n") << c.what;
    EXPECT_EQ(run.out, "") << c.what;
  }
}

TEST_F(ShowroomTool, AShowroomOfThisMachineBecomesTheCurrentOne) {
  // A database that already holds another machine's showroom, sealed by the program.
  const Captured seeded = testing::run_in_child({}, [&] {
    std::filesystem::create_directories(dir());
    if (!init_secrets(dir(), uid_)) return 1;
    db::Connection conn = testing::open_store(dir());
    testing::add_showroom(conn, "other-machine", "Theirs", "Mosul");
    return update_db_hash(conn) ? 0 : 1;
  });
  ASSERT_EQ(seeded.exit_code, 0) << seeded.err;

  const Captured run = tool({"register", "--name", "Ours", "--address", "Kirkuk"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Registered showroom 2: Ours, Kirkuk\n");
  EXPECT_EQ(showrooms(), "1|other-machine|Theirs|Mosul\n2|" + uid_ + "|Ours|Kirkuk\n");
  EXPECT_TRUE(seal_holds());
  EXPECT_TRUE(tool({"show"}).out.starts_with("Showroom 2\nName: Ours\n"));
}

}  // namespace
}  // namespace dovrel
