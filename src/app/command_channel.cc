/*
 * Turns a named call from the pages into a typed command and its result back into JSON text.
 * invoke_handler finds the row for the name; the row reads its arguments, fetches the shared
 * database state, runs the command body and hands the result to a reply helper. Each of these
 * stages may reject the call instead, and the row then stops, so a call gets one answer.
 */
#include "app/command_channel.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/contracts/contract_json.h"
#include "commands/contracts/db_state.h"
#include "commands/contracts/json_read.h"
#include "commands/contracts/json_text.h"
#include "commands/contracts/read_commands.h"
#include "commands/contracts/showroom_query.h"
#include "commands/contracts/write_commands.h"

namespace dovrel {
namespace {

using nlohmann::json;

// The message goes out as a quoted JSON string, because errors, like results, are handed to the
// shell as JSON text.
void reject_text(const shell::Invoke& call, std::string_view text) {
  std::string out;
  json_text::append_string(out, text);
  call.reject(std::move(out));
}

// The shell's argument error: names the argument and the command, carries the reader's text.
std::string invalid_args(const shell::Invoke& call, std::string_view key, std::string_view why) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, call.command, why);
}

// The value under `key` of the argument object. Arguments that are not an object hold no key.
Result<const json*> arg_value(const shell::Invoke& call, std::string_view key) {
  // The pointer returned leads into call.args, so it holds only while the call lives and its
  // arguments stay unchanged. A key present with the value null counts as found; whether null is
  // acceptable is left to the typed reader.
  if (call.args.is_object()) {
    auto it = call.args.find(key);
    if (it != call.args.end()) return &*it;
  }
  // For get_contract called without an id the text is: invalid args `id` for command
  // `get_contract`: command get_contract missing required key id.
  return Error(invalid_args(call, key,
                            fmt::format("command {} missing required key {}", call.command, key)));
}

// A missing key comes back from arg_value with the full argument error already around it, so it is
// passed on as it is. The reader's error is bare and gets wrapped here; wrapping both would put
// the prefix on twice.
Result<int64_t> arg_i64(const shell::Invoke& call, std::string_view key) {
  auto value = arg_value(call, key);
  if (!value) return Error(std::move(value.error()));
  auto number = json_read::read_i64(**value);
  if (!number) return Error(invalid_args(call, key, number.error()));
  return *number;
}

Result<std::string> arg_string(const shell::Invoke& call, std::string_view key) {
  auto value = arg_value(call, key);
  if (!value) return Error(std::move(value.error()));
  auto text = json_read::read_string(**value);
  if (!text) return Error(invalid_args(call, key, text.error()));
  return std::move(*text);
}

// An object goes to the object reader, an array to the array reader; nothing else is a record.
Result<Contract> arg_contract(const shell::Invoke& call) {
  constexpr std::string_view kKey = "contract";
  auto value = arg_value(call, kKey);
  if (!value) return Error(std::move(value.error()));
  const json& given = **value;
  // Starts out as the type error, so a string, number, boolean or null, which takes neither branch
  // below, ends with that error. An object or array overwrites it with its reader's own result.
  Result<Contract> contract = Error(json_read::invalid_type(given, contract_expecting()));
  if (given.is_object()) {
    contract = deserialize_contract(given);
  } else if (given.is_array()) {
    contract = visit_contract_seq(given);
  }
  if (!contract) return Error(invalid_args(call, kKey, contract.error()));
  return contract;
}

// The database state, or nothing after rejecting the call with the shell's state error.
DbState* db_state(const shell::Invoke& call) {
  // A call without a state container and a container without a DbState are treated alike: both
  // give null and the same rejection.
  DbState* state = call.state == nullptr ? nullptr : call.state->try_get<DbState>();
  if (state == nullptr) {
    reject_text(call, fmt::format("state not managed for field `db` on command `{}`. You must "
                                  "call `.manage()` before using this command",
                                  call.command));
  }
  // The pointer is borrowed from the call's state. Null means the call has been rejected already,
  // so the caller must return without answering again.
  return state;
}

// Answers the call once, with the error or with the value. `write` appends the value's JSON to an
// empty string and runs on success only, so it never sees a failed result.
template <class T, class Write>
void reply(const shell::Invoke& call, const Result<T>& result, Write write) {
  if (!result) {
    reject_text(call, result.error());
    return;
  }
  std::string out;
  write(*result, out);
  call.resolve(std::move(out));
}

void reply_contract(const shell::Invoke& call, const Result<Contract>& result) {
  reply(call, result, serialize_contract);
}

void reply_contract_list(const shell::Invoke& call, const Result<ContractList>& result) {
  reply(call, result, serialize_contract_list);
}

void reply_serial(const shell::Invoke& call, const Result<int64_t>& result) {
  reply(call, result, [](int64_t serial, std::string& out) { json_text::append_i64(out, serial); });
}

// A Status carries no value to serialise, so it cannot go through reply; success is answered with
// the JSON literal null.
void reply_unit(const shell::Invoke& call, const Status& result) {
  if (!result) {
    reject_text(call, result.error());
    return;
  }
  call.resolve("null");
}

void reply_showroom(const shell::Invoke& call, const Result<std::optional<ShowroomInfo>>& result) {
  reply(call, result, [](const std::optional<ShowroomInfo>& showroom, std::string& out) {
    // No registered showroom is a successful answer, null, and not a rejection; a failed lookup
    // has been rejected by reply before this runs.
    if (!showroom) {
      out += "null";
      return;
    }
    out += "{\"name\":";
    json_text::append_string(out, showroom->name);
    out += ",\"address\":";
    json_text::append_string(out, showroom->address);
    out += '}';
  });
}

// The commands, one row each: the name, matched exactly, whole and case-sensitive, and what
// serves a call of it. `serve` reads the arguments one after the other and rejects the call at
// the first that cannot be read, then looks up the database state, then runs the body at once
// and answers with its result or its error.
struct CommandRow {
  std::string_view name;
  // A plain function pointer, which keeps the table constexpr; the lambdas in the rows must
  // therefore capture nothing and take all they need from the call.
  void (*serve)(const shell::Invoke& call);
};

// The first row with a matching name wins, so names must be unique. A new command needs only a row
// here, written in the same order of steps.
constexpr CommandRow kCommands[] = {
    {"get_contract",
     [](const shell::Invoke& call) {
       auto id = arg_i64(call, "id");
       if (!id) return reject_text(call, id.error());
       if (DbState* db = db_state(call)) reply_contract(call, get_contract(*db, *id));
     }},
    {"create_contract",
     [](const shell::Invoke& call) {
       // The whole record is read before the state is looked up, so a malformed contract is
       // reported as such even when no database state exists.
       auto contract = arg_contract(call);
       if (!contract) return reject_text(call, contract.error());
       if (DbState* db = db_state(call)) reply_contract(call, create_contract(*db, *contract));
     }},
    {"update_contract",
     [](const shell::Invoke& call) {
       auto contract = arg_contract(call);
       if (!contract) return reject_text(call, contract.error());
       if (DbState* db = db_state(call)) reply_contract(call, update_contract(*db, *contract));
     }},
    {"delete_contract",
     [](const shell::Invoke& call) {
       auto id = arg_i64(call, "id");
       if (!id) return reject_text(call, id.error());
       if (DbState* db = db_state(call)) reply_unit(call, delete_contract(*db, *id));
     }},
    {"get_next_serial",
     [](const shell::Invoke& call) {
       if (DbState* db = db_state(call)) reply_serial(call, get_next_serial(*db));
     }},
    {"search_contracts",
     [](const shell::Invoke& call) {
       auto query = arg_string(call, "query");
       if (!query) return reject_text(call, query.error());
       if (DbState* db = db_state(call)) reply_contract_list(call, search_contracts(*db, *query));
     }},
    {"get_contracts_list",
     [](const shell::Invoke& call) {
       // The order decides which error is seen: with both arguments missing, the rejection names
       // offset and limit is never read.
       auto offset = arg_i64(call, "offset");
       if (!offset) return reject_text(call, offset.error());
       auto limit = arg_i64(call, "limit");
       if (!limit) return reject_text(call, limit.error());
       if (DbState* db = db_state(call)) {
         reply_contract_list(call, get_contracts_list(*db, *offset, *limit));
       }
     }},
    {"get_current_showroom",
     [](const shell::Invoke& call) {
       if (DbState* db = db_state(call)) reply_showroom(call, get_current_showroom(*db));
     }},
};

}  // namespace

bool invoke_handler(shell::Invoke& call) {
  // True means the name was known, not that the command succeeded: a row that rejected its call
  // still returns true, which keeps the shell from rejecting it a second time.
  for (const CommandRow& row : kCommands) {
    if (row.name == call.command) {
      row.serve(call);
      return true;
    }
  }
  return false;
}

}  // namespace dovrel
