// `create_contract`, which renews the seal over the whole table, and the seal renewal alone,
// at 1,000, 10,000 and 100,000 stored contracts, beside SQLite's own scan of the sealed
// columns (the aim: a renewal within 1.5 times that scan) and beside the seal's defining
// GROUP_CONCAT queries. The contract a run creates is removed outside the clock, so the
// size holds.
#include <sqlite3.h>

#include <memory>

#include "bench_store.h"
#include "commands/contracts/write_commands.h"
#include "services/db_integrity.h"
#include "services/seal_input.h"
#include "services/secrets.h"

namespace dovrel::bench {
namespace {

struct Store {
  TempDir dir;
  std::unique_ptr<DbState> state;
  int64_t showroom = 0;

  Store() {
    must(init_secrets(dir.path(), "bench-machine"));
    db::Connection conn = open_store(dir.path());
    showroom = add_showroom(conn);
    state = std::make_unique<DbState>(std::move(conn), false);
  }

  // Grows the table to `count` contracts (benchmarks run in ascending size).
  void fill(int64_t count) {
    ConnGuard guard = must(state->lock());
    fill_contracts(guard.conn(), showroom, count);
    must(update_db_hash(guard.conn()));
  }
};

Store& store() {
  static Store* s = new Store;
  return *s;
}

Contract sample() {
  Contract c;
  c.legal_owner_name = "مالك جديد";
  c.seller_name = "Seller 7 Karim";
  c.seller_id_number = "000000000049";
  c.seller_id_issuing_place = "بغداد";
  c.seller_phone = "07701234567";
  c.seller_address = "الكرادة";
  c.buyer_name = "مشتري أحمد";
  c.buyer_id_number = "000000000077";
  c.buyer_id_issuing_place = "البصرة";
  c.buyer_phone = "07707654321";
  c.buyer_address = "المنصور";
  c.vehicle_registration_no = "12345 بغداد";
  c.vehicle_category = "private";
  c.vehicle_type = "Toyota Corolla";
  c.vehicle_model = "2020";
  c.vehicle_color = "أبيض";
  c.vehicle_engine_no = "EN99999999";
  c.vehicle_chassis_no = "JTDBR32E999999999";
  c.total_amount = 18500000;
  c.paid_amount = 10000000;
  c.remaining_amount = 8500000;
  return c;
}

void BM_CreateCommand(::benchmark::State& state) {
  Store& s = store();
  s.fill(state.range(0));
  const Contract contract = sample();
  for (auto _ : state) {
    auto created = create_contract(*s.state, contract);
    if (!created) state.SkipWithError(created.error().c_str());
    state.PauseTiming();
    ConnGuard guard = must(s.state->lock());
    must(guard.conn().execute_script(
        fmt::format("DELETE FROM contracts WHERE id = {}", *created->id)));
    state.ResumeTiming();
  }
}

void BM_SealRenewal(::benchmark::State& state) {
  Store& s = store();
  s.fill(state.range(0));
  ConnGuard guard = must(s.state->lock());
  for (auto _ : state) {
    auto renewed = update_db_hash(guard.conn());
    if (!renewed) state.SkipWithError(renewed.error().c_str());
  }
}

// Steps through every sealed column of both tables, reading each value in its own type.
void BM_SqliteScan(::benchmark::State& state) {
  Store& s = store();
  s.fill(state.range(0));
  ConnGuard guard = must(s.state->lock());
  sqlite3* db = guard.conn().handle();
  for (auto _ : state) {
    size_t bytes = 0;
    for (const char* sql :
         {"SELECT hwid, name, address FROM showrooms",
          "SELECT serial_number, showroom_id, vehicle_chassis_no, total_amount, paid_amount, "
          "remaining_amount FROM contracts"}) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int n = sqlite3_column_count(stmt);
        for (int i = 0; i < n; ++i) {
          switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
              bytes += static_cast<size_t>(sqlite3_column_int64(stmt, i) & 1);
              break;
            case SQLITE_FLOAT:
              bytes += sqlite3_column_double(stmt, i) > 0;
              break;
            default:
              bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
          }
        }
      }
      sqlite3_finalize(stmt);
    }
    ::benchmark::DoNotOptimize(bytes);
  }
}

// The seal's defining queries: SQLite joins every sealed value into one text itself.
void BM_SqliteConcat(::benchmark::State& state) {
  Store& s = store();
  s.fill(state.range(0));
  ConnGuard guard = must(s.state->lock());
  sqlite3* db = guard.conn().handle();
  for (auto _ : state) {
    size_t bytes = 0;
    for (std::string_view sql : {kShowroomsSealSql, kContractsSealSql}) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
      if (sqlite3_step(stmt) == SQLITE_ROW) bytes += sqlite3_column_bytes(stmt, 0);
      sqlite3_finalize(stmt);
    }
    ::benchmark::DoNotOptimize(bytes);
  }
}

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  using namespace dovrel::bench;
  store();
  std::vector<RatioReporter::Pair> pairs;
  for (int64_t n : {1'000, 10'000, 100'000}) {
    ::benchmark::RegisterBenchmark("create_command", BM_CreateCommand)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    ::benchmark::RegisterBenchmark("seal_renewal", BM_SealRenewal)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    ::benchmark::RegisterBenchmark("sqlite_scan", BM_SqliteScan)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    ::benchmark::RegisterBenchmark("sqlite_concat", BM_SqliteConcat)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    const std::string size = fmt::format("/{}", n);
    pairs.push_back({"seal_renewal" + size, "sqlite_scan" + size, 1.5});
    pairs.push_back({"create_command" + size, "sqlite_scan" + size, 0});
    pairs.push_back({"seal_renewal" + size, "sqlite_concat" + size, 0});
  }
  run_with_ratios(argc, argv, std::move(pairs), 3, /*interleave=*/false);
  return 0;
}
