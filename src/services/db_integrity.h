// The integrity seal over the sealed columns of `showrooms` and `contracts`.
//
// The seal is the padded Base64 of HMAC-SHA256 over the seal input, keyed with the third
// secret, and lives in the one row (id 1) of `db_integrity`. Every function runs on the
// thread that owns the connection; none takes a lock of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "db/sqlite.h"

namespace dovrel {

// The seal text of the current contents: 44 characters. Never fails; a query that fails
// contributes nothing. Stops the process when the secrets were never installed.
std::string compute_db_hash(const db::Connection& conn);

// Stores `hash` as the seal and sets the tamper counter back to 0; fails with the database
// error's text.
Status store_db_hash(const db::Connection& conn, std::string_view hash);

// Computes and stores the seal of the current contents. Called after every contract write.
Status update_db_hash(const db::Connection& conn);

// True when the stored seal matches, or when there was none or the database is empty (a
// fresh seal is stored then). False when a non-empty database differs from its seal.
bool verify_db_integrity(const db::Connection& conn);

// Counts one failed check; on an existing row only the counter changes. Never reports.
void bump_tamper_count(const db::Connection& conn);

// The stored counter, or 0 when there is no row or the read fails.
int64_t get_tamper_count(const db::Connection& conn);

// Sets SQLite's text form of REAL values to 15 significant digits where the linked
// library lets the connection choose, so seals written by older libraries still verify.
void pin_real_text_digits(const db::Connection& conn);

}  // namespace dovrel
