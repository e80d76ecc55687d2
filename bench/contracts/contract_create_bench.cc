// Creating one contract at 1,000, 10,000 and 100,000 stored contracts, three ways, each ending
// in the same durable commit of the write-ahead log on the same connection:
//   command      create_contract: BEGIN IMMEDIATE, the current showroom, the next serial, the
//                insert, the read-back, the seal renewed over the whole table, COMMIT;
//   raw_sealed   the same statements on SQLite's C interface, the seal as its definition
//                gives it (the two GROUP_CONCAT queries, HMAC-SHA256 and Base64 by OpenSSL)
//                stored by the same statement, in one transaction;
//   raw_unsealed the same without the seal: what the write costs when nothing is sealed.
// Renewing the seal over the whole table on every write is the defined algorithm, so the
// command is held to raw_sealed; raw_unsealed shows how much of the cost that algorithm is.
// The contract a run creates is removed outside the clock, so the size holds.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sqlite3.h>

#include <memory>

#include "bench_store.h"
#include "commands/contracts/contract_queries.h"
#include "commands/contracts/write_commands.h"
#include "services/db_integrity.h"
#include "services/seal_input.h"
#include "services/secrets.h"
#include "support/sample_contract.h"
#include "support/test_secrets.h"

namespace dovrel::bench {
namespace {

struct Store {
  TempDir dir;
  std::unique_ptr<DbState> state;
  int64_t showroom = 0;

  Store() {
    must(testing_support::ensure_secrets());
    db::Connection conn = open_store(dir.path());
    showroom = add_showroom(conn);
    state = std::make_unique<DbState>(std::move(conn), false);
  }

  // Grows the table to `count` contracts (the sizes run in ascending order).
  void fill(int64_t count) {
    ConnGuard guard = must(state->lock());
    fill_contracts(guard.conn(), showroom, count);
    must(update_db_hash(guard.conn()));
  }

  void remove(int64_t id) {
    ConnGuard guard = must(state->lock());
    must(guard.conn().execute_script(fmt::format("DELETE FROM contracts WHERE id = {}", id)));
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
  c.total_amount = 18500000.5;
  c.paid_amount = 10000000.25;
  c.remaining_amount = 8500000.25;
  return c;
}

// The statements of the raw sides: the command's own insert, and the seal store as the seal
// module runs it.
constexpr const char* kStoreSealSql =
    "INSERT OR REPLACE INTO db_integrity (id, hash, tamper_count, updated_at) VALUES (1, ?1, 0, "
    "datetime('now'))";

sqlite3_stmt* prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    fail(sqlite3_errmsg(db));
  }
  return stmt;
}

void run(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail(sqlite3_errmsg(db));
  }
}

int64_t single_integer(sqlite3* db, std::string_view sql, std::optional<int64_t> param) {
  sqlite3_stmt* stmt = prepare(db, sql);
  if (param) sqlite3_bind_int64(stmt, 1, *param);
  const int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return value;
}

// The seal as defined: the two queries' texts joined, HMAC-SHA256, padded Base64, stored.
void raw_seal(sqlite3* db) {
  std::string input;
  for (std::string_view sql : {kShowroomsSealSql, kContractsSealSql}) {
    sqlite3_stmt* stmt = prepare(db, sql);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      input.append(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }
  const std::vector<uint8_t>& key = secrets().secret_3;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest, &length);
  unsigned char text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int text_length = EVP_EncodeBlock(text, digest, static_cast<int>(length));
  sqlite3_stmt* store = prepare(db, kStoreSealSql);
  sqlite3_bind_text(store, 1, reinterpret_cast<const char*>(text), text_length, SQLITE_STATIC);
  if (sqlite3_step(store) != SQLITE_DONE) fail(sqlite3_errmsg(db));
  sqlite3_finalize(store);
}

// One creation through the C interface; answers the new row's id.
int64_t raw_create(sqlite3* db, const Contract& c, bool sealed) {
  run(db, "BEGIN IMMEDIATE");
  const int64_t showroom =
      single_integer(db, "SELECT id FROM showrooms ORDER BY id DESC LIMIT 1", std::nullopt);
  const int64_t serial = single_integer(
      db, "SELECT COALESCE(MAX(serial_number), 0) + 1 FROM contracts WHERE showroom_id = ?1",
      showroom);
  sqlite3_stmt* insert = prepare(db, kInsertContract);
  sqlite3_bind_int64(insert, 1, serial);
  sqlite3_bind_int64(insert, 2, showroom);
  int param = 3;  // after the serial and the showroom
  testing_support::for_each_entered(
      c,
      [&](std::string_view, const std::string& text) {
        sqlite3_bind_text(insert, param++, text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
      },
      [&](std::string_view, double amount) { sqlite3_bind_double(insert, param++, amount); });
  if (sqlite3_step(insert) != SQLITE_DONE) fail(sqlite3_errmsg(db));
  sqlite3_finalize(insert);
  const int64_t id = sqlite3_last_insert_rowid(db);

  // The read-back: every column of the joined row, each read once.
  sqlite3_stmt* back = prepare(db, kSingleContractQuery);
  sqlite3_bind_int64(back, 1, id);
  size_t seen = 0;
  if (sqlite3_step(back) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(back); ++i) {
      seen += static_cast<size_t>(sqlite3_column_bytes(back, i));
    }
  }
  sqlite3_finalize(back);
  ::benchmark::DoNotOptimize(seen);

  if (sealed) raw_seal(db);
  run(db, "COMMIT");
  return id;
}

void BM_Command(::benchmark::State& state) {
  Store& s = store();
  s.fill(state.range(0));
  const Contract contract = sample();
  for (auto _ : state) {
    auto created = create_contract(*s.state, contract);
    if (!created) {
      state.SkipWithError(created.error().c_str());
      break;
    }
    state.PauseTiming();
    s.remove(*created->id);
    state.ResumeTiming();
  }
  state.SetLabel("create_contract, sealed, committed");
}

void raw_side(::benchmark::State& state, bool sealed) {
  Store& s = store();
  s.fill(state.range(0));
  const Contract contract = sample();
  for (auto _ : state) {
    int64_t id = 0;
    {
      ConnGuard guard = must(s.state->lock());
      id = raw_create(guard.conn().handle(), contract, sealed);
    }
    state.PauseTiming();
    s.remove(id);
    state.ResumeTiming();
  }
  state.SetLabel(sealed ? "same statements in raw SQLite, seal by GROUP_CONCAT, committed"
                        : "same statements in raw SQLite, no seal, committed");
}

void BM_RawSealed(::benchmark::State& state) { raw_side(state, true); }
void BM_RawUnsealed(::benchmark::State& state) { raw_side(state, false); }

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  using namespace dovrel::bench;
  store();
  std::vector<RatioReporter::Pair> pairs;
  for (int64_t n : {1'000, 10'000, 100'000}) {
    using Fn = void (*)(::benchmark::State&);
    for (const auto& [name, fn] : {std::pair<const char*, Fn>{"create/command", BM_Command},
                                   {"create/raw_sealed", BM_RawSealed},
                                   {"create/raw_unsealed", BM_RawUnsealed}}) {
      ::benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    const std::string at = fmt::format("/{}", n);
    pairs.push_back({"create/command" + at, "create/raw_sealed" + at, 1.25});
    pairs.push_back({"create/command" + at, "create/raw_unsealed" + at, 0});
  }
  run_with_ratios(argc, argv, std::move(pairs), 3, /*interleave=*/false);
  return 0;
}
