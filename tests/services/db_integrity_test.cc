/*
 * Exercises the seal on real databases: rows go in, update_db_hash stores the seal, raw SQL
 * changes something, and verify_db_integrity says whether it still holds. The expected seal is
 * built separately from a query, so the code is not compared only with itself. Verification can
 * also write: it stores a seal where there is none or where there is no data, but leaves a
 * mismatched one alone. The tamper counter lives in the same row, is raised by bump_tamper_count
 * and goes back to zero with each new seal.
 */
#include "services/db_integrity.h"

#include <gtest/gtest.h>

#include <string>

#include "services/base64.h"
#include "services/seal_input.h"
#include "services_fixture.h"
#include "support/raw_query.h"
#include "support/seal_input_by_query.h"

namespace dovrel {
namespace {

using testing::add_showroom;
using testing::exec;
using testing::expected_seal;
using testing::insert_contract_row;
using testing::open_store;
using testing::sample_contract;
using testing::seal_input_by_query;
using testing::TempDir;
using testing_support::raw_text;

// The secrets must exist before a seal is computed, because the digest is keyed. Each test gets
// its own fixture object and so its own folder.
class DbIntegrity : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::ensure_secrets().has_value()); }

  // Two showrooms, three contracts, sealed.
  db::Connection sealed_store() { return sealed_store(dir_.path()); }
  // The rows get ids in order of insertion: showrooms 1 and 2, contracts 1 and 2 under the first
  // and 3 under the second. The SQL in the cases relies on these ids. Serial 1 occurs in both
  // showrooms, and the Arabic text puts multi-byte characters into the seal. A failure to seal is
  // only an EXPECT, since ASSERT cannot be used in a function that returns a value.
  db::Connection sealed_store(const std::filesystem::path& dir) {
    db::Connection conn = open_store(dir);
    const int64_t first = add_showroom(conn, "machine-a", "معرض النور", "بغداد، الكرادة");
    const int64_t second = add_showroom(conn, "machine-b", "Second", "Basra");
    insert_contract_row(conn, first, 1, sample_contract("1"));
    insert_contract_row(conn, first, 2, sample_contract("2"));
    insert_contract_row(conn, second, 1, sample_contract("3"));
    EXPECT_TRUE(update_db_hash(conn).has_value());
    return conn;
  }

  std::string stored_hash(const db::Connection& conn) {
    return raw_text(conn, "SELECT hash FROM db_integrity WHERE id = 1");
  }

  TempDir dir_;
};

TEST_F(DbIntegrity, SealIsTheKeyedDigestOfTheSealedColumns) {
  db::Connection conn = sealed_store();
  const std::string seal = compute_db_hash(conn);
  // A digest of 32 bytes is ten groups of three and two bytes over, so Base64 gives 11 times 4
  // characters, the last one '='.
  EXPECT_EQ(seal.size(), 44u);
  EXPECT_TRUE(seal.ends_with("="));
  EXPECT_EQ(base64_decode(seal).value().size(), 32u);
  EXPECT_EQ(seal, expected_seal(seal_input_by_query(conn)));
  EXPECT_EQ(stored_hash(conn), seal);
}

TEST_F(DbIntegrity, MissingTablesContributeNothing) {
  // Opened directly and not through open_store, so the file has no tables at all. Computing a seal
  // then works as for empty input, while storing one fails for want of its table.
  auto conn =
      db::Connection::open(dir_.path() / "bare.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn.has_value());
  EXPECT_EQ(compute_db_hash(*conn), expected_seal(""));

  auto stored = update_db_hash(*conn);
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), "no such table: db_integrity");
  EXPECT_EQ(get_tamper_count(*conn), 0);
  bump_tamper_count(*conn);  // reports nothing
}

TEST_F(DbIntegrity, AFailingTableContributesNothing) {
  auto conn =
      db::Connection::open(dir_.path() / "bare.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn.has_value());
  // No showrooms table: the contracts alone make the input.
  exec(*conn,
       "CREATE TABLE contracts (serial_number, showroom_id, vehicle_chassis_no, total_amount, "
       "paid_amount, remaining_amount); INSERT INTO contracts VALUES (1, 2, 'c', 3.5, 4, NULL)");
  // The row reads 1, 2, c, 3.5, 4 and a final 0, because a NULL amount counts as 0. Nothing
  // separates the columns.
  EXPECT_EQ(compute_db_hash(*conn), expected_seal("12c3.540"));
}

TEST_F(DbIntegrity, FreshDatabaseIsSealedAtFirstCheck) {
  db::Connection conn = open_store(dir_.path());
  EXPECT_EQ(raw_text(conn, "SELECT COUNT(*) FROM db_integrity"), "0");
  // The check itself writes the missing row, which is why the stored hash can be read on the next
  // line.
  EXPECT_TRUE(verify_db_integrity(conn));
  EXPECT_EQ(stored_hash(conn), compute_db_hash(conn));
  EXPECT_EQ(get_tamper_count(conn), 0);
  EXPECT_TRUE(verify_db_integrity(conn));
}

// With no seal to compare against, the first check accepts whatever rows are there and seals them.
// Changes made before that moment cannot be detected.
TEST_F(DbIntegrity, AnUnsealedDatabaseWithDataIsSealedAsItIs) {
  db::Connection conn = open_store(dir_.path());
  insert_contract_row(conn, add_showroom(conn, "m", "n", "a"), 1, sample_contract());
  EXPECT_TRUE(verify_db_integrity(conn));
  EXPECT_EQ(stored_hash(conn), compute_db_hash(conn));
}

TEST_F(DbIntegrity, DetectsEveryChangeToASealedColumn) {
  // The flag is the result expected from verify_db_integrity after the statement: false for a
  // broken seal, true where it must still hold.
  const std::pair<std::string_view, bool> cases[] = {
      {"UPDATE showrooms SET hwid = 'machine-c' WHERE id = 1", false},
      {"UPDATE showrooms SET name = 'Another' WHERE id = 2", false},
      {"UPDATE showrooms SET address = 'Najaf' WHERE id = 1", false},
      {"UPDATE contracts SET serial_number = 9 WHERE id = 2", false},
      {"UPDATE contracts SET showroom_id = 2 WHERE id = 1", false},
      {"UPDATE contracts SET vehicle_chassis_no = 'WVW000' WHERE id = 3", false},
      {"UPDATE contracts SET total_amount = total_amount + 0.5 WHERE id = 1", false},
      {"UPDATE contracts SET paid_amount = 1 WHERE id = 2", false},
      {"UPDATE contracts SET remaining_amount = 0 WHERE id = 3", false},
      {"DELETE FROM contracts WHERE id = 2", false},
      {"INSERT INTO showrooms (hwid, name, address) VALUES ('x', 'y', 'z')", false},
      // Columns outside the seal, and writes that change nothing.
      {"UPDATE contracts SET seller_name = 'Someone else' WHERE id = 1", true},
      {"UPDATE contracts SET seller_phone = '0770' WHERE id = 2", true},
      {"UPDATE contracts SET buyer_name = 'B', legal_owner_name = 'L' WHERE id = 3", true},
      {"UPDATE contracts SET vehicle_engine_no = 'E', updated_at = '2001-01-01' WHERE id = 1",
       true},
      {"UPDATE showrooms SET created_at = '1999-09-09 00:00:00'", true},
      {"UPDATE contracts SET total_amount = total_amount", true},
  };
  for (const auto& [sql, holds] : cases) {
    // Each case needs a newly sealed store, or the first broken seal would make all later cases
    // fail the check. The folder is declared before the connection so that the connection is
    // destroyed first.
    TempDir dir;
    db::Connection conn = sealed_store(dir.path());
    exec(conn, sql);
    EXPECT_EQ(verify_db_integrity(conn), holds) << sql;
    if (!holds) {
      EXPECT_FALSE(verify_db_integrity(conn)) << "a failed check renews nothing: " << sql;
    }
  }
}

TEST_F(DbIntegrity, EmptyDatabaseGetsAFreshSealWithCounterZero) {
  db::Connection conn = open_store(dir_.path());
  // The wrong hash, the count of 4 and the old date each differ from what a new seal writes, so
  // all three replacements can be seen. With no showrooms or contracts, the mismatch is not
  // treated as tampering.
  exec(conn,
       "INSERT INTO db_integrity (id, hash, tamper_count, updated_at) "
       "VALUES (1, 'stale', 4, '2000-01-01 00:00:00')");
  EXPECT_TRUE(verify_db_integrity(conn));
  EXPECT_EQ(stored_hash(conn), compute_db_hash(conn));
  EXPECT_EQ(get_tamper_count(conn), 0);
  EXPECT_NE(raw_text(conn, "SELECT updated_at FROM db_integrity"), "2000-01-01 00:00:00");
}

TEST_F(DbIntegrity, ShowroomsAloneMakeTheDatabaseNonEmpty) {
  db::Connection conn = open_store(dir_.path());
  add_showroom(conn, "m", "n", "a");
  // The same wrong hash as in the empty database, but one showroom is enough to make it a failure
  // and to keep it from being replaced.
  exec(conn, "INSERT INTO db_integrity (id, hash) VALUES (1, 'stale')");
  EXPECT_FALSE(verify_db_integrity(conn));
  EXPECT_EQ(stored_hash(conn), "stale");
}

TEST_F(DbIntegrity, BumpRaisesOnlyTheCounter) {
  db::Connection conn = sealed_store();
  // Setting an old date makes a write to updated_at visible even when the test runs within one
  // second.
  exec(conn, "UPDATE db_integrity SET updated_at = '2000-01-01 00:00:00'");
  const std::string hash = stored_hash(conn);
  bump_tamper_count(conn);
  bump_tamper_count(conn);
  EXPECT_EQ(get_tamper_count(conn), 2);
  EXPECT_EQ(stored_hash(conn), hash);
  EXPECT_EQ(raw_text(conn, "SELECT updated_at FROM db_integrity"), "2000-01-01 00:00:00");

  ASSERT_TRUE(update_db_hash(conn).has_value());
  EXPECT_EQ(get_tamper_count(conn), 0) << "every new seal resets the counter";
}

TEST_F(DbIntegrity, BumpWithoutARowCreatesOne) {
  db::Connection conn = open_store(dir_.path());
  EXPECT_EQ(get_tamper_count(conn), 0);
  // With no row to raise, the bump inserts one that starts at 1, so tampering is counted even
  // before a seal was stored.
  bump_tamper_count(conn);
  EXPECT_EQ(get_tamper_count(conn), 1);
  EXPECT_EQ(stored_hash(conn), "");
}

}  // namespace
}  // namespace dovrel
