#include "services/db_integrity.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "services/base64.h"
#include "services/seal_input.h"
#include "services/secrets.h"

namespace dovrel {

namespace {

constexpr std::string_view kStoreSql =
    "INSERT OR REPLACE INTO db_integrity (id, hash, tamper_count, updated_at) VALUES (1, ?1, 0, "
    "datetime('now'))";

constexpr std::string_view kBumpSql =
    "INSERT INTO db_integrity (id, hash, tamper_count, updated_at)\n"
    "         VALUES (1, '', 1, datetime('now'))\n"
    "         ON CONFLICT(id) DO UPDATE SET tamper_count = tamper_count + 1";

constexpr std::string_view kTamperCountSql =
    "SELECT COALESCE(tamper_count, 0) FROM db_integrity WHERE id = 1";

constexpr std::string_view kSealRowSql = "SELECT hash, tamper_count FROM db_integrity WHERE id = 1";

// Runs one statement to its end, with `params` bound.
Status run(const db::Connection& conn, std::string_view sql,
           std::initializer_list<db::Param> params = {}) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  if (auto bound = stmt->bind(params); !bound) return bound;
  for (;;) {
    auto step = stmt->step();
    if (!step) return std::unexpected(std::move(step.error()));
    if (*step == db::Step::kDone) return {};
  }
}

// The first column of the first row as an integer, or nothing when the query fails.
std::optional<int64_t> single_i64(const db::Connection& conn, std::string_view sql) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return std::nullopt;
  auto step = stmt->step();
  if (!step || *step != db::Step::kRow) return std::nullopt;
  auto value = stmt->get_i64(0);
  if (!value) return std::nullopt;
  return *value;
}

bool has_rows(const db::Connection& conn, std::string_view count_sql) {
  return single_i64(conn, count_sql).value_or(0) != 0;
}

}  // namespace

void pin_real_text_digits([[maybe_unused]] const db::Connection& conn) {
#ifdef SQLITE_DBCONFIG_FP_DIGITS
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_FP_DIGITS, 15, static_cast<int*>(nullptr));
#endif
}

std::string compute_db_hash(const db::Connection& conn) {
  const std::vector<uint8_t>& key = secrets().secret_3;
  pin_real_text_digits(conn);
  const std::string input = seal_input(conn);

  // HMAC takes no null key pointer, even for an empty key.
  static const uint8_t kNoKey = 0;
  std::array<uint8_t, EVP_MAX_MD_SIZE> mac{};
  unsigned int mac_len = 0;
  if (HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const uint8_t*>(input.data()), input.size(), mac.data(),
           &mac_len) == nullptr) {
    std::fputs("HMAC-SHA256 failed\n", stderr);
    std::abort();
  }
  return base64_encode(std::span<const uint8_t>(mac.data(), mac_len));
}

Status store_db_hash(const db::Connection& conn, std::string_view hash) {
  return run(conn, kStoreSql, {hash});
}

Status update_db_hash(const db::Connection& conn) {
  return store_db_hash(conn, compute_db_hash(conn));
}

bool verify_db_integrity(const db::Connection& conn) {
  const std::string current = compute_db_hash(conn);
  const bool empty = !has_rows(conn, "SELECT COUNT(*) FROM contracts") &&
                     !has_rows(conn, "SELECT COUNT(*) FROM showrooms");

  // The counter is part of the row read but takes no part in the verdict.
  std::optional<std::string> stored;
  if (auto stmt = db::Statement::prepare(conn, kSealRowSql)) {
    if (auto step = stmt->step(); step && *step == db::Step::kRow) {
      if (auto hash = stmt->get_text(0)) stored = std::move(*hash);
    }
  }
  if (!stored || (*stored != current && empty)) {
    (void)store_db_hash(conn, current);
    return true;
  }
  return *stored == current;
}

void bump_tamper_count(const db::Connection& conn) { (void)run(conn, kBumpSql); }

int64_t get_tamper_count(const db::Connection& conn) {
  return single_i64(conn, kTamperCountSql).value_or(0);
}

}  // namespace dovrel
