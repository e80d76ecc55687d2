/*
 * Runs a seeded random mix of contract commands against a database and compares the replies with
 * an in-memory model of what the table must hold. run_load builds a Load, which opens the
 * database, creates contracts by command, fills the table by SQL, makes mixed calls until the time
 * is up and then checks the stored rows. Commands and direct SQL share one connection, held in
 * registry_. A change enters the model only after its write has succeeded, so code that adds a
 * write must update the model too. Mismatches are gathered as fault texts, and ten of them end the
 * work early.
 */
#include "reliability/load.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/command_channel.h"
#include "commands/contracts/contract_json.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "db/sqlite.h"
#include "reliability/contract_args.h"
#include "services/db_integrity.h"
#include "shell/state_registry.h"

namespace dovrel::reliability {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A tag that no other tag contains, so a search for it finds its own contract only.
std::string tag_of(int64_t n) { return fmt::format("k{:08}q", n); }

// What the model expects of one live contract. The tag is stored as the seller name, so one unique
// string serves both as search term and as proof that the right row came back.
struct Entry {
  int64_t serial;
  std::string tag;
};

// One object serves one run. open() must succeed before the other steps, since conn() and the
// command handler rely on the DbState it puts in registry_. The options and the report are held by
// reference and must outlive the object.
class Load {
 public:
  Load(const LoadOptions& options, LoadReport& report)
      : options_(options), report_(report), rng_(options.seed) {}

  void run() {
    if (!open()) return;
    auto t = Clock::now();
    for (int64_t i = 0; i < options_.channel_creates && ok(); ++i) create();
    // create() counts into the same field in both phases; moving the figure here and zeroing it
    // leaves creates for the mixed run alone.
    report_.channel_created = report_.creates;
    report_.creates = 0;
    report_.channel_seconds = since(t);
    t = Clock::now();
    if (ok()) fill();
    report_.fill_seconds = since(t);
    report_.contracts_at_start = static_cast<int64_t>(live_.size());

    // The clock is read between calls, so a slow last call can carry mixed_seconds past the length
    // asked for.
    t = Clock::now();
    while (ok() && since(t) < options_.seconds) mixed_call();
    report_.mixed_seconds = since(t);

    t = Clock::now();
    if (ok()) verify();
    report_.verify_seconds = since(t);
    report_.contracts_at_end = static_cast<int64_t>(live_.size());
  }

 private:
  // Turns false with the tenth fault: loops that test it stop, phases not yet begun are skipped,
  // and fault() drops further texts, so the list holds ten at most.
  bool ok() const { return report_.faults.size() < 10; }

  void fault(std::string text) {
    if (ok()) report_.faults.push_back(std::move(text));
  }

  bool open() {
    auto conn = open_program_database(options_.dir);
    if (!conn) {
      fault("cannot open the database");
      return false;
    }
    if (!conn->execute_script("INSERT INTO showrooms (hwid, name, address) VALUES ('load-hw', "
                              "'معرض الحمل', 'Baghdad')")) {
      fault("cannot add the showroom");
      return false;
    }
    // The registry takes over the connection, so the commands and the SQL in fill() and verify()
    // see the same database state.
    registry_.manage(std::make_unique<DbState>(std::move(*conn), false));
    return true;
  }

  db::Connection& conn() {
    // The commands run one at a time on this thread, so the connection is only borrowed.
    return registry_.try_get<DbState>()->lock()->conn();
  }

  // One call through the dispatcher; the reply, parsed, or nothing after recording a fault.
  struct Reply {
    bool resolved = false;
    json value;
  };
  std::optional<Reply> call(std::string_view command, json args) {
    std::optional<std::string> resolved, rejected;
    int answers = 0;
    shell::Invoke invoke;
    invoke.command = std::string(command);
    invoke.args = std::move(args);
    invoke.state = &registry_;
    invoke.resolve = [&](std::string text) {
      ++answers;
      resolved = std::move(text);
    };
    invoke.reject = [&](std::string text) {
      ++answers;
      rejected = std::move(text);
    };
    // The callbacks write to locals of this function and the count is tested as soon as the
    // handler returns, so a command has to answer before that. No answer or a second one is a
    // fault, and so is a handler that returns false.
    if (!invoke_handler(invoke) || answers != 1) {
      fault(fmt::format("{}: answered {} times", command, answers));
      return std::nullopt;
    }
    // A rejection's text must be JSON as well, such as a quoted string. With exceptions off, bad
    // text parses to a discarded value, which is recorded as a fault below.
    Reply reply{resolved.has_value(),
                json::parse(resolved ? *resolved : *rejected, nullptr, false)};
    if (reply.value.is_discarded()) {
      fault(fmt::format("{}: reply is not JSON: {}", command, resolved ? *resolved : *rejected));
      return std::nullopt;
    }
    ++report_.replies_parsed;
    return reply;
  }

  // A contract reply: it must read back as a record, and carry what the model says.
  bool check_contract(std::string_view what, const json& value, int64_t id, const Entry& want) {
    auto c = deserialize_contract(value);
    if (!c) {
      fault(fmt::format("{}: contract does not read back: {}", what, c.error()));
      return false;
    }
    // These three are what the model knows; the other fields are tested only by the record reading
    // back.
    if (c->id != id || c->serial_number != want.serial || c->seller_name != want.tag) {
      fault(fmt::format("{}: got {} expected id {} serial {} tag {}", what, value.dump(), id,
                        want.serial, want.tag));
      return false;
    }
    return true;
  }

  // One above the highest live serial, so only a delete at the top frees a number. With serials 1,
  // 2 and 3, deleting 3 makes the next one 3 again, while deleting 2 makes it 4.
  int64_t next_serial() const { return serials_.empty() ? 1 : *serials_.rbegin() + 1; }

  // The index is taken before the push, when the size of ids_ is still the place the new id will
  // get.
  void add_live(int64_t id, Entry entry) {
    serials_.insert(entry.serial);
    index_[id] = ids_.size();
    ids_.push_back(id);
    live_[id] = std::move(entry);
  }

  // Removes in constant time by moving the last id into the gap: with ids_ 7, 8, 9, removing 7
  // leaves 9, 8 and index_[9] = 0. If the id is itself the last, its index entry is rewritten and
  // then erased, so that order matters. The serial has to be read before the live_ entry goes.
  void remove_live(int64_t id) {
    const size_t at = index_.at(id);
    index_[ids_.back()] = at;
    std::swap(ids_[at], ids_.back());
    ids_.pop_back();
    index_.erase(id);
    serials_.erase(live_.at(id).serial);
    live_.erase(id);
    deleted_.push_back(id);
  }

  void create() {
    const std::string tag = tag_of(tags_++);
    auto reply = call("create_contract", {{"contract", contract_args(tag)}});
    if (!reply) return;
    if (!reply->resolved) return fault("create refused: " + reply->value.dump());
    const int64_t id = reply->value.value("id", int64_t{0});
    const Entry want{next_serial(), tag};
    // Unlike serials, ids must keep rising even after deletes; get() relies on this when it
    // expects a deleted id to stay unknown.
    if (id <= last_id_) fault(fmt::format("create: id {} after {}", id, last_id_));
    if (check_contract("create", reply->value, id, want)) add_live(id, want);
    last_id_ = id;
    ++report_.creates;
  }

  // The rest of the table straight through SQL in one transaction, then sealed.
  void fill() {
    db::Connection& c = conn();
    if (!c.execute_script("BEGIN")) return fault("fill: cannot begin");
    // ?1 is the serial, ?2 to ?19 take the 18 texts in order and ?20 to ?22 the amounts, where
    // total less paid equals remaining. The second text lands in seller_name and so has to be the
    // tag. Showroom 1 is the row that open() inserted.
    auto stmt = db::Statement::prepare(
        c,
        "INSERT INTO contracts (serial_number, showroom_id, legal_owner_name, seller_name, "
        "seller_id_number, seller_id_issuing_place, seller_phone, seller_address, buyer_name, "
        "buyer_id_number, buyer_id_issuing_place, buyer_phone, buyer_address, "
        "vehicle_registration_no, vehicle_category, vehicle_type, vehicle_model, "
        "vehicle_color, vehicle_engine_no, vehicle_chassis_no, total_amount, paid_amount, "
        "remaining_amount) VALUES (?1, 1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
        "?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)");
    if (!stmt) return fault("fill: " + stmt.error());
    while (static_cast<int64_t>(live_.size()) < options_.contracts) {
      const std::string tag = tag_of(tags_++);
      const auto t = contract_texts(tag);
      const int64_t serial = next_serial();
      auto bound = stmt->bind({serial, t[0],  t[1],  t[2],      t[3],      t[4],    t[5],  t[6],
                               t[7],   t[8],  t[9],  t[10],     t[11],     t[12],   t[13], t[14],
                               t[15],  t[16], t[17], 1500000.0, 1000000.0, 500000.0});
      // A failed bind is passed on as a failed step, so one test covers both.
      auto step = bound ? stmt->step() : Result<db::Step>(Error(bound.error()));
      if (!step) return fault("fill: " + step.error());
      // SQLite needs a stepped statement reset before it can be bound again for the next row.
      stmt->reset();
      last_id_ = c.last_insert_rowid();
      add_live(last_id_, {serial, tag});
    }
    // These inserts bypass the commands, so the seal is renewed here, once for the whole batch;
    // otherwise the check in verify() would not cover the new rows.
    if (!c.execute_script("COMMIT") || !update_db_hash(c)) fault("fill: cannot commit or seal");
  }

  // Needs at least one live contract, as the remainder by zero is undefined; mixed_call() sees to
  // that by creating when ids_ is empty.
  int64_t random_live() { return ids_[rng_() % ids_.size()]; }

  // Scans the whole model, which is acceptable only because few calls come here. serials_ must not
  // be empty.
  int64_t highest_serial_id() {
    const int64_t serial = *serials_.rbegin();
    for (const auto& [id, entry] : live_) {
      if (entry.serial == serial) return id;
    }
    return ids_.back();
  }

  // Out of 100 calls, about 5 create, 30 list, 25 search, 25 get, 10 update and 5 delete. Creates
  // and deletes balance, so the table keeps roughly its size.
  void mixed_call() {
    ++report_.calls;
    const uint64_t dice = rng_() % 100;
    if (ids_.empty() || dice < 5) return create();
    if (dice < 35) return list();
    if (dice < 60) return search();
    if (dice < 85) return get();
    if (dice < 95) return update();
    return remove();
  }

  void list() {
    ++report_.lists;
    const int64_t total = static_cast<int64_t>(live_.size());
    // Offsets run from -5 to total + 4 and limits from -2 to 121, so both reach past the valid
    // ends.
    const int64_t offset = static_cast<int64_t>(rng_() % (total + 10)) - 5;
    const int64_t limit = static_cast<int64_t>(rng_() % 124) - 2;
    auto reply = call("get_contracts_list", {{"offset", offset}, {"limit", limit}});
    if (!reply) return;
    const json& v = reply->value;
    if (!reply->resolved || !v.is_object() || !v["contracts"].is_array() || v["total"] != total) {
      return fault(
          fmt::format("list {} {}: {} (total {})", offset, limit, v.dump().substr(0, 300), total));
    }
    // The expected page treats a negative offset as 0 and holds the limit to 1 to 100. With 2000
    // contracts, offset 1995 and limit 121 give min(100, 5) = 5, and offset 2004 gives -4, held to
    // 0.
    const int64_t from = std::max<int64_t>(offset, 0);
    const int64_t want = std::clamp<int64_t>(
        std::min<int64_t>(std::clamp<int64_t>(limit, 1, 100), total - from), 0, 100);
    if (static_cast<int64_t>(v["contracts"].size()) != want) {
      return fault(fmt::format("list {} {}: {} contracts, expected {}", offset, limit,
                               v["contracts"].size(), want));
    }
    // Ids must fall strictly, newest first, which also catches a contract listed twice.
    int64_t previous = INT64_MAX;
    for (const json& c : v["contracts"]) {
      const int64_t id = c.value("id", int64_t{0});
      auto it = live_.find(id);
      if (it == live_.end() || id >= previous) return fault("list: unexpected id " + c.dump());
      if (!check_contract("list", c, id, it->second)) return;
      previous = id;
    }
  }

  void search() {
    ++report_.searches;
    // Now and then a tag that an update or a delete took away: it must be found nowhere.
    const bool gone = !gone_tags_.empty() && rng_() % 5 == 0;
    const std::string tag =
        gone ? gone_tags_[rng_() % gone_tags_.size()] : live_.at(random_live()).tag;
    auto reply = call("search_contracts", {{"query", tag}});
    if (!reply) return;
    const json& v = reply->value;
    const int64_t want = gone ? 0 : 1;
    if (!reply->resolved || !v.is_object() || v["total"] != want || !v["contracts"].is_array() ||
        static_cast<int64_t>(v["contracts"].size()) != want) {
      return fault(fmt::format("search {}: {}", tag, v.dump().substr(0, 300)));
    }
    if (want == 1 && v["contracts"][0]["seller_name"] != tag) {
      fault(fmt::format("search {}: found {}", tag, v["contracts"][0].dump()));
    }
  }

  void get() {
    ++report_.gets;
    // About one get in ten asks for a deleted id, which must be rejected with exactly this text.
    if (!deleted_.empty() && rng_() % 10 == 0) {
      const int64_t id = deleted_[rng_() % deleted_.size()];
      auto reply = call("get_contract", {{"id", id}});
      if (reply && (reply->resolved || reply->value != "Query returned no rows")) {
        fault(fmt::format("get of deleted {}: {}", id, reply->value.dump()));
      }
      return;
    }
    const int64_t id = random_live();
    auto reply = call("get_contract", {{"id", id}});
    if (!reply) return;
    if (!reply->resolved) return fault("get refused: " + reply->value.dump());
    check_contract("get", reply->value, id, live_.at(id));
  }

  void update() {
    ++report_.updates;
    const int64_t id = random_live();
    const std::string tag = tag_of(tags_++);
    json contract = contract_args(tag, 2000000.0, 500000.0);
    contract["id"] = id;
    auto reply = call("update_contract", {{"contract", contract}});
    if (!reply) return;
    if (!reply->resolved) return fault("update refused: " + reply->value.dump());
    // The old tag is saved before it is overwritten so that search() can later ask for it. The
    // serial stays as it was, so the check also proves that an update does not renumber.
    Entry& entry = live_.at(id);
    gone_tags_.push_back(entry.tag);
    entry.tag = tag;
    check_contract("update", reply->value, id, entry);
  }

  void remove() {
    ++report_.deletes;
    // A third of the deletes take the highest serial, which the next create gives again.
    const int64_t id = rng_() % 3 == 0 ? highest_serial_id() : random_live();
    auto reply = call("delete_contract", {{"id", id}});
    if (!reply) return;
    if (!reply->resolved || !reply->value.is_null()) {
      return fault("delete: " + reply->value.dump());
    }
    // The tag has to be read before remove_live() erases the entry.
    gone_tags_.push_back(live_.at(id).tag);
    remove_live(id);
  }

  // Every contract is there as the model says, by SQL and page by page through the channel;
  // the file is sound and the seal holds.
  void verify() {
    {
      db::Connection& c = conn();
      auto stmt = db::Statement::prepare(c, "SELECT id, serial_number, seller_name FROM contracts");
      size_t rows = 0;
      while (stmt && *stmt->step() == db::Step::kRow) {
        ++rows;
        auto it = live_.find(*stmt->get_i64(0));
        if (it == live_.end() || it->second.serial != *stmt->get_i64(1) ||
            it->second.tag != *stmt->get_text(2)) {
          return fault(fmt::format("stored row {} is not as written", *stmt->get_i64(0)));
        }
      }
      // Ids are unique and each row was found in the model, so equal counts mean that no contract
      // is missing either.
      if (rows != live_.size())
        fault(fmt::format("{} rows stored, {} written", rows, live_.size()));
      auto check = db::Statement::prepare(c, "PRAGMA integrity_check");
      if (!check || *check->step() != db::Step::kRow || *check->get_text(0) != "ok") {
        fault("integrity_check failed");
      }
      if (!verify_db_integrity(c)) fault("the seal does not hold");
    }
    if (!options_.page_through_all) return;
    std::vector<int64_t> paged;
    // Steps by the largest page allowed and stops at the first short one: 250 contracts take pages
    // of 100, 100 and 50, while 200 take a third, empty page.
    for (int64_t offset = 0; ok(); offset += 100) {
      auto reply = call("get_contracts_list", {{"offset", offset}, {"limit", 100}});
      if (!reply) return;
      const json& page = reply->value["contracts"];
      for (const json& c : page) paged.push_back(c.value("id", int64_t{0}));
      if (page.size() < 100) break;
    }
    std::vector<int64_t> want(ids_);
    std::sort(want.rbegin(), want.rend());
    if (paged != want) fault(fmt::format("paging gave {} ids, {} live", paged.size(), want.size()));
  }

  const LoadOptions& options_;
  LoadReport& report_;
  std::mt19937_64 rng_;
  shell::StateRegistry registry_;
  // live_, index_, ids_ and serials_ describe the same set of contracts and change together in
  // add_live() and remove_live(). ids_ exists for picking at random, which a map cannot do
  // cheaply.
  std::unordered_map<int64_t, Entry> live_;
  std::unordered_map<int64_t, size_t> index_;  // id -> place in ids_
  std::vector<int64_t> ids_;
  std::vector<int64_t> deleted_;
  std::vector<std::string> gone_tags_;
  // Ordered, so that the highest live serial is at the end.
  std::set<int64_t> serials_;
  // Only grows, so a tag in gone_tags_ is never given to another contract.
  int64_t tags_ = 0;
  int64_t last_id_ = 0;
};

}  // namespace

// When the database cannot be opened, the report comes back with that fault and its counts at
// zero.
LoadReport run_load(const LoadOptions& options) {
  LoadReport report;
  Load(options, report).run();
  return report;
}

// The creates shown are those of the mixed run, and the fault count stops at ten however many went
// wrong.
std::string describe(const LoadReport& r) {
  return fmt::format(
      "{} contracts ({} first through the channel in {:.1f} s, the rest filled in {:.1f} s); "
      "{} mixed calls in {:.1f} s ({} creates, {} updates, {} deletes, {} gets, {} lists, {} "
      "searches); {} replies parsed; {} contracts at the end, verified in {:.1f} s; {} faults",
      r.contracts_at_start, r.channel_created, r.channel_seconds, r.fill_seconds, r.calls,
      r.mixed_seconds, r.creates, r.updates, r.deletes, r.gets, r.lists, r.searches,
      r.replies_parsed, r.contracts_at_end, r.verify_seconds, r.faults.size());
}

}  // namespace dovrel::reliability
