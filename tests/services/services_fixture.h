// Shared by the seal tests: installed secrets and an independent computation of the seal.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

#include "contracts/store_fixture.h"
#include "db/sqlite.h"
#include "services/secrets.h"
#include "support/test_secrets.h"

namespace dovrel::testing {

// HMAC-SHA256 of `input` keyed with the third secret, Base64 by OpenSSL's own encoder.
inline std::string expected_seal(std::string_view input) {
  const auto& key = secrets().secret_3;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
  unsigned char text[64] = {};
  const int n = EVP_EncodeBlock(text, mac, static_cast<int>(len));
  return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n));
}

// The one value of a single-row query as text (NULL as "NULL").
inline std::string query_text(const db::Connection& conn, std::string_view sql) {
  auto stmt = db::Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.has_value()) << sql;
  if (!stmt) return {};
  auto step = stmt->step();
  EXPECT_TRUE(step.has_value() && *step == db::Step::kRow) << sql;
  const auto* text = sqlite3_column_text(stmt->handle(), 0);
  return text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
}

}  // namespace dovrel::testing
