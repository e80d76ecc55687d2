// What the seal costs and where, at 1,000, 10,000 and 100,000 contracts (three in four with
// fractional amounts):
//   seal          compute_db_hash: the row-by-row input, each number in SQLite's text form,
//                 streamed into HMAC-SHA256, then Base64; nothing stored;
//   scan_hmac     SQLite stepping through the same sealed columns, each value read in its own
//                 type, its bytes (a number's eight) fed to the same HMAC-SHA256: the least any
//                 keyed digest over these columns costs;
//   row_by_row    the seal's input alone, built row by row;
//   group_concat  the same input from the two GROUP_CONCAT queries that define it.
// The seal must write every number as SQLite's text, which a fractional REAL makes dear; that
// is the defined input, which old databases verify against, so the scan is the floor.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <vector>

#include "contracts/bench_store.h"
#include "services/db_integrity.h"
#include "services/seal_input.h"
#include "services/secrets.h"
#include "support/seal_input_by_query.h"
#include "support/test_secrets.h"

namespace dovrel::bench {
namespace {

struct Store {
  TempDir dir;
  db::Connection conn;
  int64_t showroom = 0;

  Store() : conn(open_store(dir.path())) {
    must(testing_support::ensure_secrets());
    showroom = add_showroom(conn);
  }
};

Store& store() {
  static Store* s = new Store;
  return *s;
}

template <class Fn>
void run(::benchmark::State& state, const char* label, Fn fn) {
  Store& s = store();
  fill_contracts(s.conn, s.showroom, state.range(0));
  for (auto _ : state) ::benchmark::DoNotOptimize(fn(s.conn));
  state.SetLabel(label);
}

void BM_RowByRow(::benchmark::State& state) { run(state, "seal input, row by row", seal_input); }
void BM_GroupConcat(::benchmark::State& state) {
  run(state, "seal input, GROUP_CONCAT queries", dovrel::testing::seal_input_by_query);
}
void BM_Seal(::benchmark::State& state) {
  run(state, "compute_db_hash: input as text, HMAC, Base64", compute_db_hash);
}

// HMAC-SHA256 through OpenSSL's EVP_MAC interface, as the seal uses it.
class Mac {
 public:
  Mac() : mac_(EVP_MAC_fetch(nullptr, "HMAC", nullptr)), ctx_(EVP_MAC_CTX_new(mac_)) {
    const std::vector<uint8_t>& key = secrets().secret_3;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                           OSSL_PARAM_construct_end()};
    if (ctx_ == nullptr || EVP_MAC_init(ctx_, key.data(), key.size(), params) != 1) {
      fail("HMAC init failed");
    }
  }
  Mac(const Mac&) = delete;
  Mac& operator=(const Mac&) = delete;
  ~Mac() {
    EVP_MAC_CTX_free(ctx_);
    EVP_MAC_free(mac_);
  }
  void update(const void* data, size_t size) {
    EVP_MAC_update(ctx_, static_cast<const unsigned char*>(data), size);
  }
  std::string final() {
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t size = 0;
    EVP_MAC_final(ctx_, out, &size, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), size);
  }

 private:
  EVP_MAC* mac_;
  EVP_MAC_CTX* ctx_;
};

void BM_ScanHmac(::benchmark::State& state) {
  run(state, "sealed columns stepped raw, values' bytes into HMAC", [](const db::Connection& conn) {
    Mac mac;
    for (const char* sql :
         {"SELECT hwid, name, address FROM showrooms",
          "SELECT serial_number, showroom_id, vehicle_chassis_no, total_amount, paid_amount, "
          "remaining_amount FROM contracts"}) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(conn.handle(), sql, -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: {
              const int64_t value = sqlite3_column_int64(stmt, i);
              mac.update(&value, sizeof value);
              break;
            }
            case SQLITE_FLOAT: {
              const double value = sqlite3_column_double(stmt, i);
              mac.update(&value, sizeof value);
              break;
            }
            default:
              mac.update(sqlite3_column_blob(stmt, i),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
          }
        }
      }
      sqlite3_finalize(stmt);
    }
    return mac.final();
  });
}

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  using namespace dovrel::bench;
  std::vector<RatioReporter::Pair> pairs;
  for (int64_t n : {1'000, 10'000, 100'000}) {
    using Fn = void (*)(::benchmark::State&);
    const std::pair<const char*, Fn> benches[] = {{"seal", BM_Seal},
                                                  {"scan_hmac", BM_ScanHmac},
                                                  {"row_by_row", BM_RowByRow},
                                                  {"group_concat", BM_GroupConcat}};
    for (const auto& [name, fn] : benches) {
      ::benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    const std::string size = fmt::format("/{}", n);
    pairs.push_back({"seal" + size, "scan_hmac" + size, 1.5});
    pairs.push_back({"row_by_row" + size, "group_concat" + size, 1.0});
  }
  run_with_ratios(argc, argv, std::move(pairs), 3, false);
  return 0;
}
