// The program killed with SIGKILL at random moments while it writes contracts, and while it
// starts for the first time. After every kill the files must hold everything that had been
// confirmed, nothing half done, and open normally at the next start.
//
// DOVREL_CRASH_KILLS sets the number of kills of the writer (default 200).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "commands/contracts/read_commands.h"
#include "contracts/store_fixture.h"
#include "db/sqlite.h"
#include "reliability/contract_args.h"
#include "reliability/driver_process.h"
#include "support/raw_query.h"

namespace dovrel::reliability {
namespace {

using dovrel::testing::TempDir;
using dovrel::testing_support::raw_text;
using nlohmann::json;

int env_int(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// What the confirmed calls say the database must hold.
struct Expected {
  int64_t serial = 0;
  std::string tag;                   // seller name of the last confirmed write
  std::optional<std::string> maybe;  // a seller name the unconfirmed last call may have written
};

struct Model {
  std::map<int64_t, Expected> live;
  std::set<int64_t> deleted;
  // The call that was under way when the process died, whose effect is unknown.
  std::optional<std::string> in_flight_create;  // its tag
  std::optional<int64_t> in_flight_delete;
  int confirmed = 0;
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Folds one run's log into the model; the last line may be a call that never returned.
void apply_log(Model& model, const std::string& log) {
  std::istringstream in(log);
  std::optional<std::vector<std::string>> open;
  for (std::string line; std::getline(in, line);) {
    auto w = words(line);
    ASSERT_GE(w.size(), 2u) << line;
    if (w[0] == "begin") {
      open = w;
      continue;
    }
    ASSERT_EQ(w[0], "end") << "a write was refused: " << line;
    open.reset();
    ++model.confirmed;
    if (w[1] == "create") {
      model.live[std::stoll(w[3])] = {std::stoll(w[4]), w[2], std::nullopt};
    } else if (w[1] == "update") {
      model.live.at(std::stoll(w[2])).tag = w[3];
    } else if (w[1] == "delete") {
      model.live.erase(std::stoll(w[2]));
      model.deleted.insert(std::stoll(w[2]));
    }
  }
  if (!open) return;
  const auto& w = *open;
  if (w[1] == "create") model.in_flight_create = w[2];
  if (w[1] == "update") model.live.at(std::stoll(w[2])).maybe = w[3];
  if (w[1] == "delete") model.in_flight_delete = std::stoll(w[2]);
}

// Checks the files against the model and settles the unknown call from what is there.
void check_database(const std::filesystem::path& data, Model& model) {
  auto conn = open_database(data);
  ASSERT_TRUE(conn.has_value()) << conn.error();
  EXPECT_EQ(raw_text(*conn, "PRAGMA integrity_check"), "ok");

  // Every live row, in id order: a showroom's serials rise with the id, so none repeats.
  std::map<int64_t, std::pair<int64_t, std::string>> rows;  // id -> (serial, seller)
  {
    auto stmt = db::Statement::prepare(
        *conn, "SELECT id, serial_number, showroom_id, seller_name FROM contracts ORDER BY id");
    ASSERT_TRUE(stmt.has_value());
    std::map<int64_t, int64_t> last_serial;  // showroom -> serial of the previous row
    while (*stmt->step() == db::Step::kRow) {
      const int64_t id = *stmt->get_i64(0);
      const int64_t serial = *stmt->get_i64(1);
      const int64_t showroom = *stmt->get_i64(2);
      EXPECT_GT(serial, last_serial[showroom]) << "serial " << serial << " of contract " << id;
      last_serial[showroom] = serial;
      rows[id] = {serial, *stmt->get_text(3)};
    }
  }

  if (model.in_flight_create) {
    for (const auto& [id, row] : rows) {
      if (row.second == *model.in_flight_create && !model.live.contains(id)) {
        model.live[id] = {row.first, row.second, std::nullopt};
      }
    }
    model.in_flight_create.reset();
  }
  if (model.in_flight_delete) {
    if (!rows.contains(*model.in_flight_delete)) {
      model.live.erase(*model.in_flight_delete);
      model.deleted.insert(*model.in_flight_delete);
    }
    model.in_flight_delete.reset();
  }

  // Read through the program's own command: every confirmed contract is there as written.
  DbState state(std::move(*conn), false);
  for (auto& [id, want] : model.live) {
    auto got = get_contract(state, id);
    ASSERT_TRUE(got.has_value()) << "confirmed contract " << id << ": " << got.error();
    EXPECT_EQ(got->serial_number, want.serial) << id;
    if (want.maybe && got->seller_name == *want.maybe) want.tag = *want.maybe;
    want.maybe.reset();
    EXPECT_EQ(got->seller_name, want.tag) << id;
  }
  for (int64_t id : model.deleted) {
    auto got = get_contract(state, id);
    ASSERT_FALSE(got.has_value()) << "deleted contract " << id << " is back";
    EXPECT_EQ(got.error(), "Query returned no rows");
  }
  EXPECT_EQ(rows.size(), model.live.size()) << "rows that no call wrote";
}

// The next start: the secrets open and the seal holds.
void check_next_start(const std::filesystem::path& home, const std::filesystem::path& work) {
  auto start = run_driver({"home " + home.string(), "start"}, work);
  ASSERT_EQ(start.exit_code, 0) << start.err;
  EXPECT_EQ(start.out, "started tampered=0\n") << start.err;
  EXPECT_EQ(start.err.find("WARNING"), std::string::npos) << start.err;
}

TEST(CrashSafety, WritesKilledAtRandomMomentsLoseNothingConfirmed) {
  const int kills = env_int("DOVREL_CRASH_KILLS", 200);
  TempDir work;
  const auto home = work.path() / "home";
  const auto data = home / "com.dovrel.app";
  auto registered = run_showroom_tool(
      {"register", "--name", "Al-Noor Motors", "--address", "Baghdad, Karrada"}, home, work.path());
  ASSERT_EQ(registered.exit_code, 0) << registered.err;
  const std::string secrets = read_file(data / "secrets.bin");
  ASSERT_FALSE(secrets.empty());

  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delay_ms(0, 100);
  Model model;
  int in_flight = 0;
  int survived = 0;
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE(fmt::format("kill {}", k));
    const auto log = work.path() / fmt::format("writer-{}.log", k);
    Child writer = spawn_driver(
        {"home " + home.string(), "start", fmt::format("writer {} {}", k, log.string())},
        work.path());
    // One kill in five lands anywhere from the spawn on, the start included; the others once
    // the writer has begun, so that a slow machine still kills it while it writes.
    if (k % 5 != 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < deadline &&
             (!std::filesystem::exists(log) || std::filesystem::file_size(log) == 0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
    Finished killed = writer.kill();
    ASSERT_EQ(killed.signal, SIGKILL) << "the writer ended by itself: " << killed.err;

    const std::string text = read_file(log);
    if (!text.empty() && text.substr(text.rfind('\n', text.size() - 2) + 1).starts_with("begin")) {
      ++in_flight;
    }
    ASSERT_NO_FATAL_FAILURE(apply_log(model, text));
    ASSERT_NO_FATAL_FAILURE(check_database(data, model));
    ASSERT_NO_FATAL_FAILURE(check_next_start(home, work.path()));
    ASSERT_EQ(read_file(data / "secrets.bin"), secrets);
    if (::testing::Test::HasFailure()) break;
    ++survived;
    std::filesystem::remove(log);
  }
  std::cout << fmt::format(
      "[ figures ] writer kills survived: {} ({} inside a call), confirmed writes: {}, live "
      "contracts: {}\n",
      survived, in_flight, model.confirmed, model.live.size());
  EXPECT_GT(model.confirmed, kills / 2) << "the writer hardly wrote before it was killed";
  EXPECT_GT(in_flight, 0) << "no kill landed inside a call";
}

// A death at the very moment the seal is being renewed, after the change itself ran: the
// change goes with it, and the next start finds the seal intact.
TEST(CrashSafety, DeathAtTheSealRenewalUndoesTheChangeAndKeepsTheSeal) {
  TempDir work;
  const auto home = work.path() / "home";
  ASSERT_EQ(
      run_showroom_tool({"register", "--name", "N", "--address", "A"}, home, work.path()).exit_code,
      0);
  const std::string home_step = "home " + home.string();
  auto first =
      run_driver({home_step, "start",
                  "call create_contract " + json{{"contract", contract_args("kept")}}.dump()},
                 work.path());
  ASSERT_EQ(first.out.substr(0, 35), "started tampered=0\nresolve {\"id\":1,") << first.err;

  json changed = contract_args("changed");
  changed["id"] = 1;
  const struct {
    const char* name;
    std::string call;
  } cases[] = {
      {"create", "call create_contract " + json{{"contract", contract_args("new")}}.dump()},
      {"update", "call update_contract " + json{{"contract", changed}}.dump()},
      {"delete", "call delete_contract {\"id\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto died = run_driver(
        {home_step, "start", "die-at INSERT OR REPLACE INTO db_integrity", c.call}, work.path());
    ASSERT_EQ(died.exit_code, 137) << died.out << died.err;
    ASSERT_NO_FATAL_FAILURE(check_next_start(home, work.path()));
    auto conn = open_database(home / "com.dovrel.app");
    ASSERT_TRUE(conn.has_value());
    EXPECT_EQ(raw_text(*conn,
                       "SELECT group_concat(id || ':' || seller_name) FROM (SELECT * FROM "
                       "contracts ORDER BY id)"),
              "1:kept");
  }
}

// The first start writes the secrets file and creates the database; a kill at any moment
// leaves either no secrets file or one that opens, and a database the next start accepts.
TEST(CrashSafety, FirstStartKilledAtRandomMomentsLeavesUsableFiles) {
  const int kills = env_int("DOVREL_CRASH_KILLS", 200) / 5;
  TempDir work;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> delay_us(0, 60000);
  int with_secrets = 0;
  int survived = 0;
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE(fmt::format("kill {}", k));
    const auto home = work.path() / fmt::format("home-{}", k);
    Child first = spawn_driver({"home " + home.string(), "start"}, work.path());
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    first.kill();

    const auto secrets_path = home / "com.dovrel.app" / "secrets.bin";
    const bool had_secrets = std::filesystem::exists(secrets_path);
    const std::string before = had_secrets ? read_file(secrets_path) : std::string();
    with_secrets += had_secrets ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(check_next_start(home, work.path()));
    if (had_secrets) {
      EXPECT_EQ(read_file(secrets_path), before) << "the next start replaced it";
    }
    auto conn = open_database(home / "com.dovrel.app");
    ASSERT_TRUE(conn.has_value());
    EXPECT_EQ(raw_text(*conn, "PRAGMA integrity_check"), "ok");
    if (::testing::Test::HasFailure()) break;
    ++survived;
  }
  std::cout << fmt::format(
      "[ figures ] first-start kills survived: {} ({} after the secrets file "
      "was written)\n",
      kills, with_secrets);
}

}  // namespace
}  // namespace dovrel::reliability
