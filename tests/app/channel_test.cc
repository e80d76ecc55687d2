/*
 * Sends named commands with JSON arguments through invoke_handler against an in-memory SQLite
 * database and compares the JSON text that comes back. deliver() builds one call, hands it a state
 * registry and collects the answers in an Outcome; ChannelTest::call() does this with the
 * fixture's own registry. The DbState in that registry is also where the fixture writes its rows,
 * so a row added by sql() is there for the next call. A call is checked in stages: the name must
 * match, then the arguments are read, then the state is looked up, and only then does the
 * command's body run.
 */
#include "app/command_channel.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/contracts/contract_json.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "db/sqlite.h"
#include "shell/state_registry.h"
#include "support/contract_array.h"
#include "support/sample_contract.h"
#include "support/test_secrets.h"

namespace dovrel {
namespace {

using nlohmann::json;

// What one delivered call came to.
struct Outcome {
  // What invoke_handler returned: false when the name is not one it serves.
  bool handled = false;
  // Counts both callbacks together, so a call that resolves and also rejects shows as 2 even
  // though each text is kept separately.
  int answers = 0;
  std::optional<std::string> resolved;  // the reply's JSON text
  std::optional<std::string> rejected;  // the error value's JSON text

  // The rejection's error value, which the program always sends as a JSON string.
  std::string error() const {
    // A call that was not rejected gives this marker instead of reading an empty optional, so a
    // comparison fails with a readable text. It also lets error() be streamed into the message of
    // an assertion on resolved.
    if (!rejected) return "<not rejected>";
    return json::parse(*rejected).get<std::string>();
  }
};

// The callbacks write into the local outcome by reference, so the handler has to answer before
// invoke_handler returns. The registry may be null, which stands for a call that arrives with no
// state at all.
Outcome deliver(std::string_view command, const json& args, shell::StateRegistry* registry) {
  Outcome outcome;
  shell::Invoke call;
  call.command = std::string(command);
  call.args = args;
  call.state = registry;
  call.resolve = [&](std::string text) {
    ++outcome.answers;
    outcome.resolved = std::move(text);
  };
  call.reject = [&](std::string text) {
    ++outcome.answers;
    outcome.rejected = std::move(text);
  };
  outcome.handled = invoke_handler(call);
  return outcome;
}

// What the contract form sends for a new contract. The page writes whole amounts without a
// fraction, so they arrive as JSON integers.
json form_record(std::string_view tag = "1") {
  // The three amounts replace whatever the sample holds with integer literals, which nlohmann
  // stores as integers and not as floats. They agree with each other: 1000000 paid plus 500000
  // remaining is the total of 1500000.
  json record = testing_support::entered_json(testing_support::sample_contract(tag));
  record["total_amount"] = 1500000;
  record["paid_amount"] = 1000000;
  record["remaining_amount"] = 500000;
  return record;
}

// The write commands renew the seal, which needs the process-wide secrets.
void install_secrets_once() { ASSERT_TRUE(testing_support::ensure_secrets().has_value()); }

// Gives each test a fresh database with the program's tables but no showroom and no contract.
// Tests that need either add it themselves, and several rely on the empty start.
class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() {
    // ASSERT macros return from the enclosing function and cannot be used in a constructor, hence
    // the separate void helper. If it fails, the failure is recorded and the constructor carries
    // on.
    install_secrets_once();
    registry_.manage(make_state(false));
  }

  std::unique_ptr<DbState> make_state(bool tampered) {
    // Every open of ":memory:" yields a separate database, so tests share no rows. NOMUTEX leaves
    // out SQLite's own locking on the connection; the lock in DbState is what callers take before
    // using it.
    auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                     SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    EXPECT_TRUE(conn.has_value());
    EXPECT_TRUE(init_program_database(*conn).has_value());
    auto state = std::make_unique<DbState>(std::move(*conn), tampered);
    // The raw pointer is taken before ownership moves to the registry and is set just for the
    // untampered state, the one the fixture registers.
    if (!tampered) db_ = state.get();
    return state;
  }

  Outcome call(std::string_view command, const json& args = json::object()) {
    return deliver(command, args, &registry_);
  }

  // The guard lives until this function returns, so the lock is free again before the test makes
  // its next call; holding it across a call would have the command wait for the same lock. A
  // failed ASSERT leaves this helper but not the test that called it.
  void sql(std::string_view text) {
    auto guard = db_->lock();
    ASSERT_TRUE(guard.has_value());
    auto status = guard->conn().execute_script(text);
    ASSERT_TRUE(status.has_value()) << status.error();
  }

  // The statement is declared after the guard, so it is destroyed first, while the lock is still
  // held. The function returns a value, which rules out ASSERT macros and is why EXPECT is used.
  int64_t count_contracts() {
    auto guard = db_->lock();
    auto stmt = db::Statement::prepare(guard->conn(), "SELECT COUNT(*) FROM contracts");
    EXPECT_EQ(stmt->step().value(), db::Step::kRow);
    return stmt->get_i64(0).value();
  }

  // The argument is one or more parenthesised rows of SQL literals in the order hwid, name,
  // address, pasted in as written, so the caller does any quoting.
  void add_showroom(std::string_view values) {
    sql("INSERT INTO showrooms (hwid, name, address) VALUES " + std::string(values));
  }

  // A contract row with fixed times, so that replies can be compared as whole texts.
  void add_fixed_contract() {
    // The table must be empty here: the first row gets id 1, which the contract below names as its
    // showroom_id. The double quotes in the name make the reply show how it escapes them.
    add_showroom(R"(('hw-1', 'Al "Noor"', 'Baghdad'))");
    // The amounts cover three ways a number is written in the reply: 1500000 comes back as
    // 1500000.0, 250.5 unchanged, and 1e16 as 1e+16. The serial number 4 differs from the id 5, so
    // mixing up the two columns would show.
    sql("INSERT INTO contracts (id, serial_number, showroom_id, legal_owner_name, seller_name, "
        "seller_id_number, seller_id_issuing_place, seller_phone, seller_address, buyer_name, "
        "buyer_id_number, buyer_id_issuing_place, buyer_phone, buyer_address, "
        "vehicle_registration_no, vehicle_category, vehicle_type, vehicle_model, vehicle_color, "
        "vehicle_engine_no, vehicle_chassis_no, total_amount, paid_amount, remaining_amount, "
        "created_at, updated_at) VALUES (5, 4, 1, '', 'Ali', 's1', 'Basra', '077', 'a', 'Omar', "
        "'b1', 'Najaf', '078', 'b', 'R9', 'taxi', 'Kia', '2019', 'أبيض', 'E1', 'CH-77', "
        "1500000, 250.5, 1e16, '2024-05-01 10:00:00', '2024-05-02 11:30:00')");
  }

  // The registry owns the DbState; db_ merely points into it and is valid as long as the registry
  // keeps that state.
  shell::StateRegistry registry_;
  DbState* db_ = nullptr;
};

// The full reply for the row from add_fixed_contract(). Comparing text and not parsed JSON also
// pins the key order, the number format and the unescaped Arabic. showroom_name and
// showroom_address are not columns of the inserted row; they come from the showroom it refers to.
// An empty legal_owner_name stays an empty string and does not become null.
constexpr std::string_view kFixedContract =
    R"({"id":5,"serial_number":4,"showroom_id":1,"showroom_name":"Al \"Noor\"",)"
    R"("showroom_address":"Baghdad","legal_owner_name":"","seller_name":"Ali",)"
    R"("seller_id_number":"s1","seller_id_issuing_place":"Basra","seller_phone":"077",)"
    R"("seller_address":"a","buyer_name":"Omar","buyer_id_number":"b1",)"
    R"("buyer_id_issuing_place":"Najaf","buyer_phone":"078","buyer_address":"b",)"
    R"("vehicle_registration_no":"R9","vehicle_category":"taxi","vehicle_type":"Kia",)"
    R"("vehicle_model":"2019","vehicle_color":"أبيض","vehicle_engine_no":"E1",)"
    R"("vehicle_chassis_no":"CH-77","total_amount":1500000.0,"paid_amount":250.5,)"
    R"("remaining_amount":1e+16,"created_at":"2024-05-01 10:00:00",)"
    R"("updated_at":"2024-05-02 11:30:00"})";

// The names miss a real command by letter case, a space, a line break or a plural, so any trimming
// or case folding in the lookup would fail here. The arguments would suit get_contract and
// get_contracts_list, so they cannot be the cause of a refusal. An unhandled call must leave both
// callbacks untouched.
TEST_F(ChannelTest, NamesMatchExactlyOrAreLeftToTheShell) {
  for (const char* name :
       {"Get_contract", "get_Contract", "GET_NEXT_SERIAL", "get_contract ", " get_contract",
        "get_contract\n", "get_contracts", "get_contract_list", "search_contract",
        "get_current_Showroom", "get_current_showroom ", "register_showroom", ""}) {
    const Outcome outcome = call(name, json{{"id", 5}, {"offset", 0}, {"limit", 1}});
    EXPECT_FALSE(outcome.handled) << '"' << name << '"';
    EXPECT_EQ(outcome.answers, 0) << '"' << name << '"';
  }
}

// Valid arguments for every command the channel serves.
const std::pair<const char*, const char*> kEveryCommand[] = {
    {"get_contract", R"({"id":5})"},
    {"create_contract", nullptr},
    {"update_contract", nullptr},
    {"delete_contract", R"({"id":5})"},
    {"get_next_serial", "{}"},
    {"search_contracts", R"({"query":"x"})"},
    {"get_contracts_list", R"({"offset":0,"limit":20})"},
    {"get_current_showroom", "{}"},
};

// A null args pointer marks the commands that take a whole contract, which is built at run time
// and so cannot sit in the table. update_contract also gets an id, because its body turns down a
// record without one.
json valid_args(const char* name, const char* args) {
  if (args != nullptr) return json::parse(args);
  json record = form_record();
  if (std::string_view(name) == "update_contract") record["id"] = 5;
  return json{{"contract", record}};
}

TEST(Channel, EveryCommandNeedsTheDatabaseState) {
  shell::StateRegistry empty;
  for (const auto& [name, args] : kEveryCommand) {
    // An empty registry and no registry at all must give the same message. The cast is needed
    // because a bare nullptr would leave the braced list without a single element type.
    for (shell::StateRegistry* registry : {&empty, static_cast<shell::StateRegistry*>(nullptr)}) {
      // The arguments have to be valid here: they are read before the state is looked up, so a bad
      // one would produce a different error.
      const Outcome outcome = deliver(name, valid_args(name, args), registry);
      EXPECT_TRUE(outcome.handled) << name;
      EXPECT_EQ(outcome.answers, 1) << name;
      EXPECT_EQ(outcome.error(),
                fmt::format("state not managed for field `db` on command `{}`. You must call "
                            "`.manage()` before using this command",
                            name));
    }
  }
}

// Two things are wrong at once, the text "5" where an integer belongs and a registry without
// state. The message about the argument shows which check comes first.
TEST(Channel, ArgumentsAreReadBeforeTheStateIsLookedUp) {
  shell::StateRegistry empty;
  const Outcome outcome = deliver("get_contract", json{{"id", "5"}}, &empty);
  EXPECT_EQ(outcome.error(), R"(invalid args `id` for command `get_contract`: invalid type: )"
                             R"(string "5", expected i64)");
}

// Holds borrowed pointers, so any text built at run time must outlive the table.
struct ArgCase {
  const char* command;
  const char* args;
  const char* error;
};

TEST_F(ChannelTest, UnreadableArgumentsRejectTheCallBeforeTheBody) {
  // The row with id 5 is what a delete would remove if it wrongly read [5] as 5; the final count
  // of 1 would then be 0.
  add_fixed_contract();
  json bad_seller = form_record();
  bad_seller["seller_name"] = nullptr;
  json bad_update = form_record();
  bad_update["id"] = 5.5;
  // Named strings and not temporaries, since the table keeps the pointers from c_str() until the
  // loop ends.
  const std::string bad_seller_args = json{{"contract", bad_seller}}.dump();
  const std::string bad_update_args = json{{"contract", bad_update}}.dump();

  // Nothing is converted: 5.0 is refused although it is whole, and 9223372036854775808 is one
  // above the largest int64. Arguments that are null or an array count as lacking the key. Only
  // the first problem is reported, in parameter order, so {"limit":"x"} complains of the absent
  // offset and not of the bad limit. A contract given as an array has its length checked before
  // its elements, so [null,null] is "invalid length 2" and not a null error.
  const ArgCase cases[] = {
      {"get_contract", R"({"id":5.0})",
       "invalid args `id` for command `get_contract`: invalid type: floating point `5.0`, "
       "expected i64"},
      {"get_contract", R"({"id":"5"})",
       R"(invalid args `id` for command `get_contract`: invalid type: string "5", expected i64)"},
      {"get_contract", R"({"id":null})",
       "invalid args `id` for command `get_contract`: invalid type: null, expected i64"},
      {"get_contract", R"({"id":9223372036854775808})",
       "invalid args `id` for command `get_contract`: invalid value: integer "
       "`9223372036854775808`, expected i64"},
      {"get_contract", R"({"ID":5})",
       "invalid args `id` for command `get_contract`: command get_contract missing required key "
       "id"},
      {"get_contract", "null",
       "invalid args `id` for command `get_contract`: command get_contract missing required key "
       "id"},
      {"get_contract", "[5]",
       "invalid args `id` for command `get_contract`: command get_contract missing required key "
       "id"},
      {"delete_contract", R"({"id":true})",
       "invalid args `id` for command `delete_contract`: invalid type: boolean `true`, expected "
       "i64"},
      {"delete_contract", R"({"id":[5]})",
       "invalid args `id` for command `delete_contract`: invalid type: sequence, expected i64"},
      {"get_contracts_list", R"({"offset":0})",
       "invalid args `limit` for command `get_contracts_list`: command get_contracts_list "
       "missing required key limit"},
      {"get_contracts_list", R"({"limit":"x"})",
       "invalid args `offset` for command `get_contracts_list`: command get_contracts_list "
       "missing required key offset"},
      {"get_contracts_list", R"({"offset":1.5,"limit":"x"})",
       "invalid args `offset` for command `get_contracts_list`: invalid type: floating point "
       "`1.5`, expected i64"},
      {"get_contracts_list", R"({"offset":0,"limit":{}})",
       "invalid args `limit` for command `get_contracts_list`: invalid type: map, expected i64"},
      {"search_contracts", R"({"query":5})",
       "invalid args `query` for command `search_contracts`: invalid type: integer `5`, "
       "expected a string"},
      {"search_contracts", R"({"query":null})",
       "invalid args `query` for command `search_contracts`: invalid type: null, expected a "
       "string"},
      {"search_contracts", R"({"query":["a"]})",
       "invalid args `query` for command `search_contracts`: invalid type: sequence, expected a "
       "string"},
      {"search_contracts", "{}",
       "invalid args `query` for command `search_contracts`: command search_contracts missing "
       "required key query"},
      {"create_contract", R"({"contract":null})",
       "invalid args `contract` for command `create_contract`: invalid type: null, expected "
       "struct Contract"},
      {"create_contract", R"({"contract":true})",
       "invalid args `contract` for command `create_contract`: invalid type: boolean `true`, "
       "expected struct Contract"},
      {"create_contract", R"({"contract":"x"})",
       R"(invalid args `contract` for command `create_contract`: invalid type: string "x", )"
       "expected struct Contract"},
      {"create_contract", R"({"contract":12.5})",
       "invalid args `contract` for command `create_contract`: invalid type: floating point "
       "`12.5`, expected struct Contract"},
      {"create_contract", R"({"contract":[]})",
       "invalid args `contract` for command `create_contract`: invalid length 0, expected "
       "struct Contract with 28 elements"},
      {"create_contract", R"({"contract":{}})",
       "invalid args `contract` for command `create_contract`: missing field `legal_owner_name`"},
      {"create_contract", "{}",
       "invalid args `contract` for command `create_contract`: command create_contract missing "
       "required key contract"},
      {"create_contract", bad_seller_args.c_str(),
       "invalid args `contract` for command `create_contract`: invalid type: null, expected a "
       "string"},
      {"update_contract", bad_update_args.c_str(),
       "invalid args `contract` for command `update_contract`: invalid type: floating point "
       "`5.5`, expected i64"},
      {"update_contract", R"({"contract":[null,null]})",
       "invalid args `contract` for command `update_contract`: invalid length 2, expected struct "
       "Contract with 28 elements"},
  };
  for (const auto& c : cases) {
    // Parsing keeps the kinds apart that the messages depend on: 5.0 stays a floating-point value
    // and 9223372036854775808 becomes an unsigned integer.
    const Outcome outcome = call(c.command, json::parse(c.args));
    EXPECT_TRUE(outcome.handled) << c.command << " " << c.args;
    EXPECT_EQ(outcome.answers, 1) << c.command << " " << c.args;
    EXPECT_FALSE(outcome.resolved) << c.command << " " << c.args;
    EXPECT_EQ(outcome.error(), c.error) << c.command << " " << c.args;
  }
  // No body ran: nothing was created or deleted.
  EXPECT_EQ(count_contracts(), 1);
}

// Quoting happens twice. The value a"b is first quoted inside the message as "a\"b", then the
// whole message becomes a JSON string, which turns each quote into \" and the inner backslash into
// \\. This test looks at the raw text, where error() would undo the outer layer.
TEST_F(ChannelTest, RejectionIsTheErrorAsAJsonString) {
  const Outcome outcome = call("get_contract", json{{"id", "a\"b"}});
  EXPECT_EQ(outcome.rejected,
            R"("invalid args `id` for command `get_contract`: invalid type: string \"a\\\"b\", )"
            R"(expected i64")");
}

TEST_F(ChannelTest, GetContractAnswersTheRecordText) {
  add_fixed_contract();
  Outcome outcome = call("get_contract", json{{"id", 5}});
  EXPECT_TRUE(outcome.handled);
  EXPECT_EQ(outcome.answers, 1);
  EXPECT_EQ(outcome.resolved, kFixedContract);

  // An id with no row is an error and not a null reply. The additional key is ignored and does not
  // reject the call.
  outcome = call("get_contract", json{{"id", 6}, {"extra", "ignored"}});
  EXPECT_EQ(outcome.rejected, R"("Query returned no rows")");
}

TEST_F(ChannelTest, ListAndSearchAnswerTheContractList) {
  add_fixed_contract();
  const std::string one = R"({"contracts":[)" + std::string(kFixedContract) + R"(],"total":1})";
  EXPECT_EQ(call("get_contracts_list", json{{"offset", 0}, {"limit", 20}}).resolved, one);
  // Values outside the useful range are not errors: offset -3 with limit 0 still returns the row.
  EXPECT_EQ(call("get_contracts_list", json{{"offset", -3}, {"limit", 0}}).resolved, one);
  // One row exists, so offset 1 skips past it. The page is empty while total stays 1, because
  // total counts the stored contracts and not those on the page.
  EXPECT_EQ(call("get_contracts_list", json{{"offset", 1}, {"limit", 20}}).resolved,
            R"({"contracts":[],"total":1})");
  // "ch-7" finds the chassis number CH-77, so the search ignores case and accepts part of a value.
  // For a search, total counts the matches, hence 0 below.
  EXPECT_EQ(call("search_contracts", json{{"query", "ch-7"}}).resolved, one);
  EXPECT_EQ(call("search_contracts", json{{"query", "nothing"}}).resolved,
            R"({"contracts":[],"total":0})");
}

TEST_F(ChannelTest, CurrentShowroomIsTheNewestRowOrNull) {
  Outcome outcome = call("get_current_showroom", json{{"ignored", true}});
  EXPECT_TRUE(outcome.handled);
  EXPECT_EQ(outcome.answers, 1);
  // No showroom is a normal answer here, whereas get_next_serial rejects the call in the same
  // situation.
  EXPECT_EQ(outcome.resolved, "null");

  add_showroom(R"(('hw-1', 'Old', 'Street 1'))");
  // SQL literals give the backslash no special meaning, so the address ends in exactly one. The
  // reply doubles it and escapes the quotes in the name, but leaves the Arabic letters as they
  // are.
  add_showroom(R"(('hw-2', 'معرض "النور"', 'بغداد\'))");
  EXPECT_EQ(call("get_current_showroom").resolved,
            R"({"name":"معرض \"النور\"","address":"بغداد\\"})");
}

TEST_F(ChannelTest, WriteCommandsAnswerTheStoredRecordAndNull) {
  // Must come first: create_contract is rejected while no showroom is registered, and the new
  // record takes its showroom name from this row.
  add_showroom(R"(('hw-1', 'Noor', 'Baghdad'))");
  Outcome created = call("create_contract", json{{"contract", form_record("a")}});
  ASSERT_TRUE(created.resolved) << created.error();
  const Contract first = deserialize_contract(json::parse(*created.resolved)).value();
  EXPECT_EQ(first.serial_number, 1);
  EXPECT_EQ(first.showroom_name, "Noor");
  EXPECT_EQ(first.total_amount, 1500000.0);
  // The reply is the writer's text of the stored record.
  EXPECT_EQ(call("get_contract", json{{"id", *first.id}}).resolved, created.resolved);

  // The array form carries the same record.
  json array = testing_support::contract_array(json::parse(*created.resolved));
  // Positions follow the key order of the reply, counted from 0: id, serial_number, showroom_id,
  // showroom_name, showroom_address, legal_owner_name, then seller_name at 6.
  array[6] = "changed seller";
  const Outcome updated = call("update_contract", json{{"contract", array}});
  ASSERT_TRUE(updated.resolved) << updated.error();
  EXPECT_EQ(json::parse(*updated.resolved).at("seller_name"), "changed seller");

  const Outcome serial = call("get_next_serial");
  // The reply is a bare JSON number, one above the serial 1 that the first contract took.
  EXPECT_EQ(serial.resolved, "2");

  const Outcome deleted = call("delete_contract", json{{"id", *first.id}});
  EXPECT_TRUE(deleted.handled);
  EXPECT_EQ(deleted.answers, 1);
  // A successful delete resolves with the text null. It still counts as one answer, unlike a call
  // that never answers.
  EXPECT_EQ(deleted.resolved, "null");
  EXPECT_EQ(call("get_contract", json{{"id", *first.id}}).error(), "Query returned no rows");
  // Deleting what is not there still succeeds.
  EXPECT_EQ(call("delete_contract", json{{"id", 999}}).resolved, "null");
}

TEST_F(ChannelTest, BodyErrorsAreRejectedUnchanged) {
  // get_next_serial and create_contract word the same condition differently, so the two texts must
  // not be merged.
  EXPECT_EQ(call("get_next_serial").rejected, R"("No showroom registered.")");
  EXPECT_EQ(call("create_contract", json{{"contract", form_record()}}).error(),
            "No showroom registered. Please register first.");
  // With a showroom in place the earlier error can no longer arise, and the two calls below reach
  // the checks on the record itself.
  add_showroom(R"(('hw-1', 'Noor', 'Baghdad'))");
  json negative = form_record();
  negative["paid_amount"] = -20;
  EXPECT_EQ(call("create_contract", json{{"contract", negative}}).error(),
            "Invalid amount: cannot be negative");
  // A record without an id is readable as an argument; the body is what demands one, so the
  // message lacks the "invalid args" prefix.
  EXPECT_EQ(call("update_contract", json{{"contract", form_record()}}).error(),
            "Contract ID is required for update");
  EXPECT_EQ(count_contracts(), 0);
}

TEST_F(ChannelTest, NextSerialIgnoresItsArguments) {
  add_showroom(R"(('hw-1', 'Noor', 'Baghdad'))");
  // The command reads no arguments, so even a bare string or an array is accepted. The answer
  // stays "1" over five calls, which shows that asking for the next serial does not use it up.
  for (const char* args : {"{}", "null", "[1]", R"({"id":"bad","limit":null})", R"("text")"}) {
    const Outcome outcome = call("get_next_serial", json::parse(args));
    EXPECT_TRUE(outcome.handled) << args;
    EXPECT_EQ(outcome.answers, 1) << args;
    EXPECT_EQ(outcome.resolved, "1") << args;
  }
}

// Builds its own registry because the fixture registers an untampered state. The showroom goes in
// before the connection moves into DbState, as conn must not be used afterwards.
TEST(Channel, TamperedStateRefusesChangesButStillReads) {
  install_secrets_once();
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(run_schema(*conn).has_value());
  ASSERT_TRUE(
      conn->execute_script("INSERT INTO showrooms (hwid, name, address) VALUES ('hw', 'N', 'A')")
          .has_value());
  shell::StateRegistry registry;
  registry.manage(std::make_unique<DbState>(std::move(*conn), true));
  constexpr std::string_view kRefused = "Database integrity check failed. Please contact support.";
  json update = form_record();
  update["id"] = 1;
  EXPECT_EQ(deliver("create_contract", json{{"contract", form_record()}}, &registry).error(),
            kRefused);
  EXPECT_EQ(deliver("update_contract", json{{"contract", update}}, &registry).error(), kRefused);
  // There is no contract with id 1, and on an untampered state deleting a missing row answers
  // null. The refusal therefore comes from the tampered flag and not from the lookup.
  EXPECT_EQ(deliver("delete_contract", json{{"id", 1}}, &registry).error(), kRefused);
  // Reading commands ignore the flag, so the stored data stays visible.
  EXPECT_EQ(deliver("get_next_serial", json::object(), &registry).resolved, "1");
  EXPECT_EQ(deliver("get_contracts_list", json{{"offset", 0}, {"limit", 20}}, &registry).resolved,
            R"({"contracts":[],"total":0})");
  EXPECT_EQ(deliver("get_current_showroom", json::object(), &registry).resolved,
            R"({"name":"N","address":"A"})");
}

TEST_F(ChannelTest, BrokenLockAnswersItsText) {
  try {
    // The exception leaves the block while the guard is alive, so its destructor runs during
    // unwinding, and that marks the lock as poisoned. Releasing the guard before the throw would
    // leave the lock usable.
    auto guard = db_->lock();
    ASSERT_TRUE(guard.has_value());
    throw std::runtime_error("command failed");
  } catch (const std::runtime_error&) {
  }
  // The mark is permanent: each command in the table, reading or writing, is rejected with the
  // same text, and none of them clears it for the next.
  for (const auto& [name, args] : kEveryCommand) {
    EXPECT_EQ(call(name, valid_args(name, args)).error(),
              "DB lock error: poisoned lock: another task failed inside")
        << name;
  }
}

}  // namespace
}  // namespace dovrel
