// What the seal costs and where: the row-by-row input it uses, the GROUP_CONCAT queries that
// define it, the whole seal (input and HMAC), and SQLite stepping through the same columns.
#include <sqlite3.h>

#include "contracts/bench_store.h"
#include "services/db_integrity.h"
#include "services/seal_input.h"
#include "services/secrets.h"
#include "support/seal_input_by_query.h"

namespace dovrel::bench {
namespace {

struct Store {
  TempDir dir;
  db::Connection conn;
  int64_t showroom = 0;

  Store() : conn(open_store(dir.path())) {
    must(init_secrets(dir.path(), "bench-machine"));
    showroom = add_showroom(conn);
  }
};

Store& store() {
  static Store* s = new Store;
  return *s;
}

template <class Fn>
void run(::benchmark::State& state, Fn fn) {
  Store& s = store();
  fill_contracts(s.conn, s.showroom, state.range(0));
  for (auto _ : state) ::benchmark::DoNotOptimize(fn(s.conn));
}

void BM_RowByRow(::benchmark::State& state) { run(state, seal_input); }
void BM_GroupConcat(::benchmark::State& state) { run(state, dovrel::testing::seal_input_by_query); }
void BM_Seal(::benchmark::State& state) { run(state, compute_db_hash); }

void BM_SqliteScan(::benchmark::State& state) {
  run(state, [](const db::Connection& conn) {
    size_t seen = 0;
    for (const char* sql :
         {"SELECT hwid, name, address FROM showrooms",
          "SELECT serial_number, showroom_id, vehicle_chassis_no, total_amount, paid_amount, "
          "remaining_amount FROM contracts"}) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(conn.handle(), sql, -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Each value read in its own type, as any reader of the columns must.
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
              seen += static_cast<size_t>(sqlite3_column_int64(stmt, i) & 1);
              break;
            case SQLITE_FLOAT:
              seen += sqlite3_column_double(stmt, i) > 0;
              break;
            default:
              seen += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
          }
        }
      }
      sqlite3_finalize(stmt);
    }
    return seen;
  });
}

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  using namespace dovrel::bench;
  std::vector<RatioReporter::Pair> pairs;
  for (int64_t n : {1'000, 10'000, 100'000}) {
    using Fn = void (*)(::benchmark::State&);
    const std::pair<const char*, Fn> benches[] = {{"row_by_row", BM_RowByRow},
                                                  {"group_concat", BM_GroupConcat},
                                                  {"seal", BM_Seal},
                                                  {"sqlite_scan", BM_SqliteScan}};
    for (const auto& [name, fn] : benches) {
      ::benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    const std::string size = fmt::format("/{}", n);
    pairs.push_back({"seal" + size, "sqlite_scan" + size, 1.5});
    pairs.push_back({"row_by_row" + size, "group_concat" + size, 1.0});
  }
  run_with_ratios(argc, argv, std::move(pairs), 3, false);
  return 0;
}
