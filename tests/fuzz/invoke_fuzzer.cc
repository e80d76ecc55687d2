// Fuzzes the command channel: any command name with any JSON arguments, handed to
// invoke_handler over a real in-memory database, and any bridge message text handed to the
// shell's call router in front of it.
//
// Input: the first byte chooses the way in and the database state; the rest is either
// "NAME\nJSON" (arguments that the JSON reader refuses are skipped) or the bridge's
// {"cmd": ..., "args": ...} text as the page sends it.
//
// Besides the sanitizers it checks: a handled call is answered exactly once and an unhandled
// one never; every answer is JSON text; a rejection is a JSON string; a contract reply reads
// back through the record reader; a list reply keeps its bounds.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_channel.h"
#include "commands/contracts/contract_json.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "db/sqlite.h"
#include "services/secrets.h"
#include "shell/call_router.h"
#include "shell/permissions.h"
#include "shell/service.h"
#include "shell/state_registry.h"
#include "support/test_secrets.h"

namespace {

using nlohmann::json;
using namespace dovrel;

[[noreturn]] void finding(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "FINDING: %.*s %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void must(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) finding(what, detail);
}

void exec(db::Connection& conn, std::string_view sql) {
  if (auto done = conn.execute_script(sql); !done) finding("setup failed", done.error());
}

// A database as the start leaves it, with a showroom and a few contracts, one of them with a
// missing showroom row and odd stored values the pages never send.
db::Connection seeded_database() {
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!conn) finding("open failed", conn.error());
  if (auto ready = init_program_database(*conn); !ready) finding("schema failed", ready.error());
  exec(*conn,
       "INSERT INTO showrooms (hwid, name, address) VALUES ('hw-1', 'معرض النور', 'بغداد');"
       "INSERT INTO contracts (serial_number, showroom_id, legal_owner_name, seller_name, "
       "seller_id_number, seller_id_issuing_place, seller_phone, seller_address, buyer_name, "
       "buyer_id_number, buyer_id_issuing_place, buyer_phone, buyer_address, "
       "vehicle_registration_no, vehicle_category, vehicle_type, vehicle_model, vehicle_color, "
       "vehicle_engine_no, vehicle_chassis_no, total_amount, paid_amount, remaining_amount) "
       "VALUES (1, 1, 'o', 'Ali', 'S1', 'p', '1', 'a', 'Omar', 'B1', 'p', '2', 'a', 'R1', "
       "'private', 't', 'm', 'c', 'E1', 'CH1', 1500000, 1000000, 500000), "
       "(2, 1, '', 'سعد', 'S2', 'p', '1', 'a', 'زيد', 'B2', 'p', '2', 'a', 'R2', 'taxi', 't', "
       "'m', 'c', 'E2', 'CH_%2', 0.1, 1e300, 0), "
       "(3, 1, 'o', 'x\"y\\\\z', 'S3', 'p', '1', 'a', 'b', 'B3', 'p', '2', 'a', 'R3', 'cargo', "
       "'t', 'm', 'c', 'E3', 'CH3', 5, 0, 5);"
       "PRAGMA foreign_keys=OFF;"
       "INSERT INTO contracts (serial_number, showroom_id, seller_name, seller_id_number, "
       "seller_id_issuing_place, seller_phone, seller_address, buyer_name, buyer_id_number, "
       "buyer_id_issuing_place, buyer_phone, buyer_address, vehicle_registration_no, "
       "vehicle_category, vehicle_type, vehicle_model, vehicle_color, vehicle_engine_no, "
       "vehicle_chassis_no) VALUES (1, 99, 's', 'i', 'p', 'f', 'a', 'b', 'i', 'p', 'f', 'a', "
       "'r', 'agricultural', 't', 'm', 'c', 'e', 'orphan');"
       "PRAGMA foreign_keys=ON;");
  return std::move(*conn);
}

struct World {
  shell::StateRegistry intact;    // a sound database
  shell::StateRegistry tampered;  // the seal check failed at start
  shell::StateRegistry empty;     // no database state registered
  shell::GrantTable grants;
};

World* g_world = nullptr;

db::Connection& conn_of(shell::StateRegistry& registry) {
  auto guard = registry.try_get<DbState>()->lock();
  if (!guard) finding("lock broken");
  // The guard is released at once: the fuzzer runs one call at a time on this thread.
  return guard->conn();
}

const std::set<std::string_view> kCommands = {
    "get_contract",    "create_contract",  "update_contract",    "delete_contract",
    "get_next_serial", "search_contracts", "get_contracts_list", "get_current_showroom"};

void check_reply(std::string_view command, const std::string& text) {
  const json reply = json::parse(text, nullptr, false);
  must(!reply.is_discarded(), "reply is not JSON", text);
  if (command == "get_contract" || command == "create_contract" || command == "update_contract") {
    must(reply.is_object(), "contract reply is not an object", text);
    auto back = deserialize_contract(reply);
    must(back.has_value(), "contract reply does not read back", text);
    must(back->id.has_value() && back->serial_number.has_value(), "reply lacks its id", text);
  } else if (command == "search_contracts" || command == "get_contracts_list") {
    must(reply.is_object() && reply.size() == 2 && reply.contains("contracts") &&
             reply["contracts"].is_array() && reply.contains("total") &&
             reply["total"].is_number_integer(),
         "list reply malformed", text);
    const size_t bound = command == "search_contracts" ? 50 : 100;
    must(reply["contracts"].size() <= bound, "list reply too long", text);
  } else if (command == "delete_contract") {
    must(text == "null", "delete reply is not null", text);
  }
}

void run_invoke(shell::StateRegistry& registry, std::string_view name, json args) {
  int answers = 0;
  shell::Invoke call;
  call.command = std::string(name);
  call.args = std::move(args);
  call.state = &registry;
  call.resolve = [&](std::string text) {
    ++answers;
    check_reply(name, text);
  };
  call.reject = [&](std::string text) {
    ++answers;
    const json error = json::parse(text, nullptr, false);
    must(error.is_string(), "rejection is not a JSON string", text);
  };
  const bool handled = invoke_handler(call);
  must(handled == kCommands.contains(name), "handled the wrong names", name);
  must(answers == (handled ? 1 : 0), "answered the wrong number of times", name);
}

void run_router(shell::StateRegistry& registry, std::string_view message) {
  int answers = 0;
  shell::CallRouter router(g_world->grants, dovrel::invoke_handler, registry);
  {
    auto answer = std::make_shared<shell::Answer>([&](bool, std::string text) {
      ++answers;
      must(json::accept(text), "answer is not JSON", text);
    });
    router.route(message, shell::CallOrigin{"main", true}, answer);
  }
  must(answers == 1, "router answered the wrong number of times", message);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The seal of every write needs the process-wide secrets.
  if (auto ready = dovrel::testing_support::ensure_secrets(); !ready) {
    finding("secrets", ready.error());
  }

  g_world = new World;
  g_world->intact.manage(std::make_unique<DbState>(seeded_database(), false));
  g_world->tampered.manage(std::make_unique<DbState>(seeded_database(), true));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const uint8_t selector = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::array<shell::StateRegistry*, 3> registries{&g_world->intact, &g_world->tampered,
                                                  &g_world->empty};
  shell::StateRegistry& registry = *registries[(selector >> 1) % 3];

  // Every input starts from the same database: its changes are rolled back afterwards.
  const bool has_db = registry.try_get<DbState>() != nullptr;
  if (has_db) exec(conn_of(registry), "SAVEPOINT fuzz_input");

  if ((selector & 1) == 0) {
    const size_t eol = rest.find('\n');
    const std::string_view name = rest.substr(0, eol);
    const std::string_view args_text =
        eol == std::string_view::npos ? std::string_view("{}") : rest.substr(eol + 1);
    json args = json::parse(args_text, nullptr, false);
    if (args.is_discarded()) {
      if (has_db) exec(conn_of(registry), "ROLLBACK TO fuzz_input; RELEASE fuzz_input");
      return -1;
    }
    run_invoke(registry, name, std::move(args));
  } else {
    run_router(registry, rest);
  }

  if (has_db) {
    db::Connection& conn = conn_of(registry);
    must(sqlite3_get_autocommit(conn.handle()) == 0, "a command ended the caller's transaction");
    exec(conn, "ROLLBACK TO fuzz_input; RELEASE fuzz_input");
  }
  return 0;
}
