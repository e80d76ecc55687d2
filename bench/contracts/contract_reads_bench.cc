// The list and search commands over 100,000 stored contracts, each beside the same SQL run
// straight through SQLite (prepared per call as the commands do, rows read by position).
#include <sqlite3.h>

#include <memory>

#include "bench_store.h"
#include "commands/contracts/contract_queries.h"
#include "commands/contracts/read_commands.h"

namespace dovrel::bench {
namespace {

constexpr int64_t kContracts = 100'000;
constexpr int64_t kPage = 20;
constexpr std::string_view kQuery = "seller 42 karim";  // one contract in a hundred

constexpr std::string_view kSearchCondition =
    "WHERE c.vehicle_chassis_no LIKE ?1\n"
    "        OR c.seller_name LIKE ?1\n"
    "        OR c.buyer_name LIKE ?1\n"
    "        OR c.legal_owner_name LIKE ?1\n"
    "        OR c.seller_id_number LIKE ?1\n"
    "        OR c.buyer_id_number LIKE ?1";

struct Store {
  TempDir dir;
  std::unique_ptr<DbState> state;

  Store() {
    db::Connection conn = open_store(dir.path());
    fill_contracts(conn, add_showroom(conn), kContracts);
    state = std::make_unique<DbState>(std::move(conn), false);
  }
};

// The plain runs use the commands' own connection (and so the same page cache), under its lock.
ConnGuard plain_connection(Store& s) { return must(s.state->lock()); }

Store& store() {
  static Store* s = new Store;
  return *s;
}

sqlite3_stmt* prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    TempDir::fail(sqlite3_errmsg(db));
  }
  return stmt;
}

std::string text(sqlite3_stmt* stmt, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : std::string();
}

// Reads every row into a record by column position, with no name lookup and no checks.
ContractList plain_rows(sqlite3_stmt* stmt, int64_t total) {
  ContractList list;
  list.total = total;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    Contract c;
    c.id = sqlite3_column_int64(stmt, 0);
    c.serial_number = sqlite3_column_int64(stmt, 1);
    c.showroom_id = sqlite3_column_int64(stmt, 2);
    c.showroom_name = text(stmt, 3);
    c.showroom_address = text(stmt, 4);
    std::string* texts[] = {&c.legal_owner_name,
                            &c.seller_name,
                            &c.seller_id_number,
                            &c.seller_id_issuing_place,
                            &c.seller_phone,
                            &c.seller_address,
                            &c.buyer_name,
                            &c.buyer_id_number,
                            &c.buyer_id_issuing_place,
                            &c.buyer_phone,
                            &c.buyer_address,
                            &c.vehicle_registration_no,
                            &c.vehicle_category,
                            &c.vehicle_type,
                            &c.vehicle_model,
                            &c.vehicle_color,
                            &c.vehicle_engine_no,
                            &c.vehicle_chassis_no};
    for (int k = 0; k < 18; ++k) *texts[k] = text(stmt, 5 + k);
    c.total_amount = sqlite3_column_double(stmt, 23);
    c.paid_amount = sqlite3_column_double(stmt, 24);
    c.remaining_amount = sqlite3_column_double(stmt, 25);
    c.created_at = text(stmt, 26);
    c.updated_at = text(stmt, 27);
    list.contracts.push_back(std::move(c));
  }
  sqlite3_finalize(stmt);
  return list;
}

int64_t plain_count(sqlite3* db, std::string_view sql, const std::string* pattern) {
  sqlite3_stmt* stmt = prepare(db, sql);
  if (pattern) sqlite3_bind_text(stmt, 1, pattern->data(), -1, SQLITE_TRANSIENT);
  int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return n;
}

void check_total(::benchmark::State& state, int64_t total, int64_t expected) {
  if (total != expected) state.SkipWithError("unexpected total");
}

void BM_ListCommand(::benchmark::State& state) {
  Store& s = store();
  for (auto _ : state) {
    auto list = get_contracts_list(*s.state, 0, kPage);
    if (!list || list->contracts.size() != kPage) state.SkipWithError("list failed");
    check_total(state, list->total, kContracts);
    ::benchmark::DoNotOptimize(list);
  }
}

void BM_ListSqlite(::benchmark::State& state) {
  Store& s = store();
  ConnGuard guard = plain_connection(s);
  sqlite3* raw = guard.conn().handle();
  const std::string rows =
      fmt::format("{} ORDER BY c.id DESC LIMIT ?1 OFFSET ?2", kBaseContractQuery);
  for (auto _ : state) {
    const int64_t total = plain_count(raw, "SELECT COUNT(*) FROM contracts", nullptr);
    sqlite3_stmt* stmt = prepare(raw, rows);
    sqlite3_bind_int64(stmt, 1, kPage);
    sqlite3_bind_int64(stmt, 2, 0);
    auto list = plain_rows(stmt, total);
    check_total(state, list.total, kContracts);
    ::benchmark::DoNotOptimize(list);
  }
}

void BM_SearchCommand(::benchmark::State& state) {
  Store& s = store();
  for (auto _ : state) {
    auto list = search_contracts(*s.state, kQuery);
    if (!list || list->contracts.empty()) state.SkipWithError("search failed");
    check_total(state, list->total, kContracts / 100);
    ::benchmark::DoNotOptimize(list);
  }
}

void BM_SearchSqlite(::benchmark::State& state) {
  Store& s = store();
  ConnGuard guard = plain_connection(s);
  sqlite3* raw = guard.conn().handle();
  const std::string count = fmt::format("SELECT COUNT(*) FROM contracts c {}", kSearchCondition);
  const std::string rows =
      fmt::format("{} {} ORDER BY c.id DESC LIMIT 50", kBaseContractQuery, kSearchCondition);
  const std::string pattern = fmt::format("%{}%", kQuery);
  for (auto _ : state) {
    const int64_t total = plain_count(raw, count, &pattern);
    sqlite3_stmt* stmt = prepare(raw, rows);
    sqlite3_bind_text(stmt, 1, pattern.data(), -1, SQLITE_TRANSIENT);
    auto list = plain_rows(stmt, total);
    check_total(state, list.total, kContracts / 100);
    ::benchmark::DoNotOptimize(list);
  }
}

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  using namespace dovrel::bench;
  store();  // fill the database before the clock starts
  struct Entry {
    const char* name;
    void (*fn)(::benchmark::State&);
  };
  for (const Entry& e :
       {Entry{"list_command", BM_ListCommand}, Entry{"list_sqlite", BM_ListSqlite},
        Entry{"search_command", BM_SearchCommand}, Entry{"search_sqlite", BM_SearchSqlite}}) {
    ::benchmark::RegisterBenchmark(e.name, e.fn)->Arg(kContracts)->Unit(benchmark::kMicrosecond);
  }
  run_with_ratios(argc, argv,
                  {{"list_command/100000", "list_sqlite/100000", 1.3},
                   {"search_command/100000", "search_sqlite/100000", 1.3}},
                  9, /*interleave=*/true);
  return 0;
}
