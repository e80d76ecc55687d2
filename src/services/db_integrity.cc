#include "services/db_integrity.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <memory>
#include <vector>

#include "common/fatal.h"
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

// Streaming HMAC-SHA256. It cannot fail for SHA-256 with any key; if OpenSSL still refuses,
// the process stops rather than store a wrong seal.
class Hmac {
 public:
  explicit Hmac(const std::vector<uint8_t>& key)
      : ctx_(EVP_MAC_CTX_new(hmac()), &EVP_MAC_CTX_free) {
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    // A null key would mean "keep the previous key"; an empty key needs a real pointer.
    static const uint8_t kNoKey = 0;
    if (!ctx_ ||
        EVP_MAC_init(ctx_.get(), key.empty() ? &kNoKey : key.data(), key.size(), params) != 1) {
      fatal("HMAC-SHA256 failed", FatalEnd::kAbort);
    }
  }

  void update(std::string_view data) {
    if (EVP_MAC_update(ctx_.get(), reinterpret_cast<const uint8_t*>(data.data()), data.size()) !=
        1) {
      fatal("HMAC-SHA256 failed", FatalEnd::kAbort);
    }
  }

  std::vector<uint8_t> final() {
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    size_t len = 0;
    if (EVP_MAC_final(ctx_.get(), out.data(), &len, out.size()) != 1)
      fatal("HMAC-SHA256 failed", FatalEnd::kAbort);
    out.resize(len);
    return out;
  }

 private:
  static EVP_MAC* hmac() {
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
  }
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx_;
};

bool has_rows(const db::Connection& conn, std::string_view count_sql) {
  return conn.query_i64(count_sql).value_or(0) != 0;
}

}  // namespace

void pin_real_text_digits(const db::Connection& conn) { conn.set_real_text_digits(15); }

std::string compute_db_hash(const db::Connection& conn) {
  const std::vector<uint8_t>& key = secrets().secret_3;
  pin_real_text_digits(conn);
  Hmac mac(key);
  if (!stream_seal_input(conn, [&](std::string_view piece) { mac.update(piece); })) {
    // A query failed (a missing table, or an I/O error part-way through a scan): start again
    // from the buffered form, in which a failing table contributes nothing.
    mac = Hmac(key);
    mac.update(seal_input(conn));
  }
  return base64_encode(mac.final());
}

Status store_db_hash(const db::Connection& conn, std::string_view hash) {
  return conn.run(kStoreSql, {hash});
}

Status update_db_hash(const db::Connection& conn) {
  return store_db_hash(conn, compute_db_hash(conn));
}

bool verify_db_integrity(const db::Connection& conn) {
  const std::string current = compute_db_hash(conn);
  const bool empty = !has_rows(conn, "SELECT COUNT(*) FROM contracts") &&
                     !has_rows(conn, "SELECT COUNT(*) FROM showrooms");

  // The counter is part of the row read but takes no part in the verdict.
  auto stored = conn.query_text(kSealRowSql);
  if (!stored || (*stored != current && empty)) {
    (void)store_db_hash(conn, current);
    return true;
  }
  return *stored == current;
}

void bump_tamper_count(const db::Connection& conn) { (void)conn.run(kBumpSql); }

int64_t get_tamper_count(const db::Connection& conn) {
  return conn.query_i64(kTamperCountSql).value_or(0);
}

}  // namespace dovrel
