// The read commands through the command channel, each beside the same work done on SQLite's C
// interface, at 1,000, 10,000 and 100,000 stored contracts. Every case runs three sides:
//   command   invoke_handler with the parsed arguments: the command's count and rows, each row
//             mapped to a record, and the reply written as JSON text;
//   raw_rows  the same statements prepared, bound and stepped raw, every column read by
//             position into a record; no JSON;
//   raw_json  raw_rows, then each row put into an nlohmann::json object and the reply written
//             by its dump().
// The cases: the first page of 20 and of 100 contracts, a page of 20 near the end, a search
// that finds one contract in a hundred (at most 50 written), a search that finds nothing (both
// of its queries scan the whole table), and the next serial number. Before timing, each case
// checks that its command's reply and the nlohmann reply hold the same JSON value.
#include <sqlite3.h>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/command_channel.h"
#include "bench_store.h"
#include "commands/contracts/contract_queries.h"
#include "commands/contracts/db_state.h"

namespace dovrel::bench {
namespace {

using nlohmann::json;

constexpr int64_t kSizes[] = {1'000, 10'000, 100'000};

constexpr std::string_view kSearchCondition =
    "WHERE c.vehicle_chassis_no LIKE ?1\n"
    "        OR c.seller_name LIKE ?1\n"
    "        OR c.buyer_name LIKE ?1\n"
    "        OR c.legal_owner_name LIKE ?1\n"
    "        OR c.seller_id_number LIKE ?1\n"
    "        OR c.buyer_id_number LIKE ?1";

// One database per size, so that the sides and sizes can run interleaved in any order.
struct Store {
  TempDir dir;
  shell::StateRegistry registry;
  DbState* state = nullptr;

  explicit Store(int64_t count) {
    db::Connection conn = open_store(dir.path());
    fill_contracts(conn, add_showroom(conn), count);
    auto owned = std::make_unique<DbState>(std::move(conn), false);
    state = owned.get();
    registry.manage(std::move(owned));
  }
};

Store& store(int64_t count) {
  static std::map<int64_t, std::unique_ptr<Store>> stores;
  auto& s = stores[count];
  if (!s) s = std::make_unique<Store>(count);
  return *s;
}

// One statement of a case's raw sides, with its parameters.
struct Query {
  std::string sql;
  std::vector<db::Param> params;
};

// What a case asks: the command and its arguments, and the raw statements that do its work.
// For a list the first query gives its total and the second its contracts; for the next
// serial the first gives the showroom that the second takes as ?1.
struct Case {
  std::string name;
  std::string command;
  std::function<json(int64_t n)> args;
  std::function<std::vector<Query>(int64_t n)> queries;
  bool list = true;
  // The reply's writing is a large part of the work, so it must cost less than nlohmann's;
  // where scans or an OFFSET's skipped rows dominate, that ratio is for information.
  bool reply_bound = false;
};

sqlite3_stmt* prepare(sqlite3* db, const Query& query) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, query.sql.data(), static_cast<int>(query.sql.size()), &stmt,
                         nullptr) != SQLITE_OK) {
    fail(sqlite3_errmsg(db));
  }
  for (size_t i = 0; i < query.params.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, int64_t>) {
            sqlite3_bind_int64(stmt, at, v);
          } else if constexpr (std::is_same_v<T, double>) {
            sqlite3_bind_double(stmt, at, v);
          } else {
            sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
          }
        },
        query.params[i]);
  }
  return stmt;
}

int64_t step_integer(sqlite3* db, const Query& query) {
  sqlite3_stmt* stmt = prepare(db, query);
  const int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return n;
}

std::optional<std::string> optional_text(sqlite3_stmt* stmt, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
  if (p == nullptr) return std::nullopt;
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
}

std::string text(sqlite3_stmt* stmt, int i) { return optional_text(stmt, i).value_or(""); }

// The record's texts in the base query's column order, from column 5 on.
constexpr std::string Contract::*kTexts[] = {&Contract::legal_owner_name,
                                             &Contract::seller_name,
                                             &Contract::seller_id_number,
                                             &Contract::seller_id_issuing_place,
                                             &Contract::seller_phone,
                                             &Contract::seller_address,
                                             &Contract::buyer_name,
                                             &Contract::buyer_id_number,
                                             &Contract::buyer_id_issuing_place,
                                             &Contract::buyer_phone,
                                             &Contract::buyer_address,
                                             &Contract::vehicle_registration_no,
                                             &Contract::vehicle_category,
                                             &Contract::vehicle_type,
                                             &Contract::vehicle_model,
                                             &Contract::vehicle_color,
                                             &Contract::vehicle_engine_no,
                                             &Contract::vehicle_chassis_no};

// Steps every row, reading each column by position with no name lookup and no checks.
std::vector<Contract> raw_rows(sqlite3* db, const Query& query) {
  std::vector<Contract> rows;
  sqlite3_stmt* stmt = prepare(db, query);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    Contract c;
    c.id = sqlite3_column_int64(stmt, 0);
    c.serial_number = sqlite3_column_int64(stmt, 1);
    c.showroom_id = sqlite3_column_int64(stmt, 2);
    c.showroom_name = optional_text(stmt, 3);
    c.showroom_address = optional_text(stmt, 4);
    for (int k = 0; k < 18; ++k) c.*kTexts[k] = text(stmt, 5 + k);
    c.total_amount = sqlite3_column_double(stmt, 23);
    c.paid_amount = sqlite3_column_double(stmt, 24);
    c.remaining_amount = sqlite3_column_double(stmt, 25);
    c.created_at = optional_text(stmt, 26);
    c.updated_at = optional_text(stmt, 27);
    rows.push_back(std::move(c));
  }
  sqlite3_finalize(stmt);
  return rows;
}

template <class T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

json contract_value(const Contract& c) {
  json row = json::object();
  row["id"] = or_null(c.id);
  row["serial_number"] = or_null(c.serial_number);
  row["showroom_id"] = or_null(c.showroom_id);
  row["showroom_name"] = or_null(c.showroom_name);
  row["showroom_address"] = or_null(c.showroom_address);
  row["legal_owner_name"] = c.legal_owner_name;
  row["seller_name"] = c.seller_name;
  row["seller_id_number"] = c.seller_id_number;
  row["seller_id_issuing_place"] = c.seller_id_issuing_place;
  row["seller_phone"] = c.seller_phone;
  row["seller_address"] = c.seller_address;
  row["buyer_name"] = c.buyer_name;
  row["buyer_id_number"] = c.buyer_id_number;
  row["buyer_id_issuing_place"] = c.buyer_id_issuing_place;
  row["buyer_phone"] = c.buyer_phone;
  row["buyer_address"] = c.buyer_address;
  row["vehicle_registration_no"] = c.vehicle_registration_no;
  row["vehicle_category"] = c.vehicle_category;
  row["vehicle_type"] = c.vehicle_type;
  row["vehicle_model"] = c.vehicle_model;
  row["vehicle_color"] = c.vehicle_color;
  row["vehicle_engine_no"] = c.vehicle_engine_no;
  row["vehicle_chassis_no"] = c.vehicle_chassis_no;
  row["total_amount"] = c.total_amount;
  row["paid_amount"] = c.paid_amount;
  row["remaining_amount"] = c.remaining_amount;
  row["created_at"] = or_null(c.created_at);
  row["updated_at"] = or_null(c.updated_at);
  return row;
}

// The raw sides' work: a list's total and rows, or the next serial.
struct RawResult {
  int64_t total = 0;
  std::vector<Contract> rows;
};

RawResult run_raw(sqlite3* db, const Case& c, const std::vector<Query>& queries) {
  RawResult result;
  if (c.list) {
    result.total = step_integer(db, queries[0]);
    result.rows = raw_rows(db, queries[1]);
  } else {
    Query next = queries[1];
    next.params = {step_integer(db, queries[0])};
    result.total = step_integer(db, next);
  }
  return result;
}

std::string raw_reply(const Case& c, const RawResult& raw) {
  if (!c.list) return json(raw.total).dump();
  json contracts = json::array();
  for (const Contract& row : raw.rows) contracts.push_back(contract_value(row));
  json reply = json::object();
  reply["contracts"] = std::move(contracts);
  reply["total"] = raw.total;
  return reply.dump();
}

// A call to invoke_handler that keeps the reply, as the shell's answer would take it.
struct Call {
  shell::Invoke invoke;
  std::string reply;
  bool rejected = false;

  Call(Store& s, const Case& c, int64_t n) {
    invoke.command = c.command;
    invoke.args = c.args(n);
    invoke.state = &s.registry;
    invoke.resolve = [this](std::string text) { reply = std::move(text); };
    invoke.reject = [this](std::string text) {
      reply = std::move(text);
      rejected = true;
    };
  }
};

// Both replies must hold the same value; otherwise the sides would not do the same work.
void check_same_work(Store& s, const Case& c, int64_t n) {
  Call call(s, c, n);
  if (!invoke_handler(call.invoke) || call.rejected) fail(c.name + ": " + call.reply);
  ConnGuard guard = must(s.state->lock());
  const std::string reference = raw_reply(c, run_raw(guard.conn().handle(), c, c.queries(n)));
  if (json::parse(call.reply) != json::parse(reference)) {
    fail(c.name + ": the command's reply and the nlohmann reply differ");
  }
}

void BM_Command(::benchmark::State& state, const Case* c) {
  const int64_t n = state.range(0);
  Store& s = store(n);
  Call call(s, *c, n);
  for (auto _ : state) {
    invoke_handler(call.invoke);
    ::benchmark::DoNotOptimize(call.reply.data());
  }
  if (call.rejected) state.SkipWithError(call.reply.c_str());
  state.counters["reply_bytes"] = static_cast<double>(call.reply.size());
  state.SetLabel("invoke_handler, reply written");
}

void BM_RawRows(::benchmark::State& state, const Case* c) {
  const int64_t n = state.range(0);
  Store& s = store(n);
  const std::vector<Query> queries = c->queries(n);
  ConnGuard guard = must(s.state->lock());
  for (auto _ : state) {
    RawResult raw = run_raw(guard.conn().handle(), *c, queries);
    ::benchmark::DoNotOptimize(raw);
  }
  state.SetLabel("same SQL stepped raw, no JSON");
}

void BM_RawJson(::benchmark::State& state, const Case* c) {
  const int64_t n = state.range(0);
  Store& s = store(n);
  const std::vector<Query> queries = c->queries(n);
  ConnGuard guard = must(s.state->lock());
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string reply = raw_reply(*c, run_raw(guard.conn().handle(), *c, queries));
    bytes = reply.size();
    ::benchmark::DoNotOptimize(reply.data());
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  state.SetLabel("same SQL stepped raw, nlohmann::json dump");
}

std::string page_sql() {
  return fmt::format("{} ORDER BY c.id DESC LIMIT ?1 OFFSET ?2", kBaseContractQuery);
}

Case list_case(std::string name, int64_t limit, bool near_end) {
  auto offset = [=](int64_t n) { return near_end ? n - limit : 0; };
  return {std::move(name),
          "get_contracts_list",
          [=](int64_t n) {
            return json{{"offset", offset(n)}, {"limit", limit}};
          },
          [=](int64_t n) {
            return std::vector<Query>{{"SELECT COUNT(*) FROM contracts", {}},
                                      {page_sql(), {limit, offset(n)}}};
          },
          true,
          !near_end};
}

Case search_case(std::string name, std::string query, bool hits) {
  // The pattern lives in the case, so that the raw sides bind it without copying.
  auto pattern = std::make_shared<std::string>(fmt::format("%{}%", query));
  return {
      std::move(name),
      "search_contracts",
      [query](int64_t) {
        return json{{"query", query}};
      },
      [pattern](int64_t) {
        const std::string_view p = *pattern;
        return std::vector<Query>{
            {fmt::format("SELECT COUNT(*) FROM contracts c {}", kSearchCondition), {p}},
            {fmt::format("{} {} ORDER BY c.id DESC LIMIT 50", kBaseContractQuery, kSearchCondition),
             {p}}};
      },
      true,
      hits};
}

Case next_serial_case() {
  Case c{"next_serial", "get_next_serial", [](int64_t) { return json::object(); },
         [](int64_t) {
           return std::vector<Query>{
               {"SELECT id FROM showrooms ORDER BY id DESC LIMIT 1", {}},
               {"SELECT COALESCE(MAX(serial_number), 0) + 1 FROM contracts WHERE showroom_id = ?1",
                {}}};
         }};
  c.list = false;
  return c;
}

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  using namespace dovrel::bench;
  static const std::vector<Case> cases = {
      list_case("list_first_20", 20, false),
      list_case("list_first_100", 100, false),
      list_case("list_near_end_20", 20, true),
      search_case("search_1_in_100", "seller 42 karim", true),
      search_case("search_no_hit", "no such contract", false),
      next_serial_case(),
  };
  std::vector<RatioReporter::Pair> pairs;
  for (int64_t n : kSizes) {
    store(n);  // fill before the clock starts
    for (const Case& c : cases) {
      check_same_work(store(n), c, n);
      using Fn = void (*)(::benchmark::State&, const Case*);
      for (const auto& [side, fn] : {std::pair<const char*, Fn>{"command", BM_Command},
                                     {"raw_rows", BM_RawRows},
                                     {"raw_json", BM_RawJson}}) {
        const std::string name = fmt::format("{}/{}", c.name, side);
        ::benchmark::RegisterBenchmark(name.c_str(), [fn, &c](auto& st) { fn(st, &c); })
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
      }
      const std::string at = fmt::format("/{}", n);
      pairs.push_back({c.name + "/command" + at, c.name + "/raw_rows" + at, c.list ? 1.25 : 0});
      pairs.push_back(
          {c.name + "/command" + at, c.name + "/raw_json" + at, c.reply_bound ? 1.0 : 0});
    }
  }
  run_with_ratios(argc, argv, std::move(pairs), 7, /*interleave=*/true);
  return 0;
}
