// The seal joins rows itself for speed; these tests hold it to the bytes of the two
// GROUP_CONCAT queries that define the seal, over ordinary rows and over every kind of value
// a file changed from outside could hold.
#include "services/seal_input.h"

#include <gtest/gtest.h>

#include <string>

#include "services/db_integrity.h"
#include "services_fixture.h"
#include "support/seal_input_by_query.h"

namespace dovrel {
namespace {

using testing::add_showroom;
using testing::exec;
using testing::insert_contract_row;
using testing::must;
using testing::open_store;
using testing::sample_contract;
using testing::seal_input_by_query;
using testing::TempDir;

// The secrets are needed because some tests go on from the joined input to the keyed hash.
class SealInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::ensure_secrets().has_value()); }
};

TEST_F(SealInput, IsEmptyForEmptyTables) {
  TempDir dir;
  db::Connection conn = open_store(dir.path());
  // Both sides are compared with the literal and not just with each other, so a shared mistake
  // cannot pass.
  EXPECT_EQ(seal_input(conn), "");
  EXPECT_EQ(seal_input_by_query(conn), "");
}

TEST_F(SealInput, MatchesTheQueriesOverOrdinaryRows) {
  TempDir dir;
  db::Connection conn = open_store(dir.path());
  // The name holds a comma, which is also the separator between rows, and it must go into the seal
  // as it stands.
  const int64_t a = add_showroom(conn, "3d1219c7", "معرض الأمل, فرع 2", "أربيل");
  // A showroom with empty texts is still a row and must still bring its separator.
  const int64_t b = add_showroom(conn, "", "", "");
  // These values test how numbers turn into text: whole numbers, fractions with no exact binary
  // form, very small and very large values, both sides of the 15-digit limit, and negative zero.
  const double amounts[] = {
      0.0,  1.0,      250000.0, 1500000.5, 0.1,  1e-7,   123.456789, 999999999999999.0,
      1e15, 1e15 + 5, -2500.0,  1.0 / 3.0, 7e22, 2.5e-6, -0.0};
  int64_t serial = 1;
  for (double total : amounts) {
    Contract c = sample_contract(std::to_string(serial));
    c.total_amount = total;
    c.paid_amount = total / 2;
    c.remaining_amount = total - total / 2;
    if (serial % 4 == 0) c.vehicle_chassis_no = "";
    // Serials 3, 6, 9, 12 and 15 go to the showroom with empty texts, and 4, 8 and 12 have an
    // empty chassis number, so 12 combines both.
    insert_contract_row(conn, serial % 3 == 0 ? b : a, serial, c);
    ++serial;
  }
  const std::string input = seal_input(conn);
  EXPECT_EQ(input, seal_input_by_query(conn));
  // Guards against both sides agreeing on a wrong form, such as an exponent or a lost fraction.
  EXPECT_NE(input.find("1500000.5"), std::string::npos) << input;
}

// Untyped tables without constraints, so that rows can carry NULLs, texts, blobs and numbers
// of any kind in every sealed column.
db::Connection open_loose_store(const std::filesystem::path& dir) {
  auto conn = must(open_database(dir), "open_database");
  // Columns without a declared type have no affinity, so SQLite keeps each value in the kind it
  // was written as instead of converting it.
  exec(conn,
       "CREATE TABLE showrooms (id INTEGER PRIMARY KEY, hwid, name, address, created_at);"
       "CREATE TABLE contracts (id INTEGER PRIMARY KEY, serial_number, showroom_id, "
       "vehicle_chassis_no, total_amount, paid_amount, remaining_amount, seller_name, "
       "buyer_name)");
  return conn;
}

TEST_F(SealInput, MatchesTheQueriesOverAnyValue) {
  TempDir dir;
  db::Connection conn = open_loose_store(dir.path());
  // These are pieces of SQL, not values: 1e15 + 5.0 is worked out by SQLite, and 9e999 overflows
  // to infinity. The blob holds a zero byte and a byte that is not valid UTF-8.
  const std::vector<std::string_view> values = {"NULL",
                                                "0",
                                                "0.0",
                                                "-0.0",
                                                "0.1",
                                                "1.5",
                                                "-2.5",
                                                "1e15",
                                                "1e15 + 5.0",
                                                "999999999999999.0",
                                                "-999999999999999.0",
                                                "123456789.123",
                                                "1e-7",
                                                "1e300",
                                                "9e999",
                                                "-9e999",
                                                "'text'",
                                                "x'00ff41'",
                                                "''",
                                                "42",
                                                "-9223372036854775808",
                                                "'a,b'",
                                                "CAST(3 AS REAL)",
                                                "'١٢٣'",
                                                "4503599627370497.0"};
  // Every sealed column meets every value, with the columns out of step with one another.
  const size_t n = values.size();
  for (size_t i = 0; i < 3 * n; ++i) {
    // Each column steps through the list at its own pace k, starting at index k. With 25 values,
    // row i = 1 and k = 7 give index 14, so paid_amount is 9e999 there. One row in five gets a
    // NULL showroom_id instead, which takes the whole contract out of the seal.
    auto v = [&](size_t k) { return std::string(values[(i * k + k) % n]); };
    exec(conn,
         "INSERT INTO contracts (serial_number, showroom_id, vehicle_chassis_no, "
         "total_amount, paid_amount, remaining_amount) VALUES (" +
             v(1) + ", " + (i % 5 == 0 ? std::string("NULL") : v(2)) + ", " + v(3) + ", " + v(5) +
             ", " + v(7) + ", " + v(11) + ")");
    exec(conn, "INSERT INTO showrooms (hwid, name, address) VALUES (" + v(1) + ", " + v(2) + ", " +
                   v(3) + ")");
  }
  EXPECT_EQ(seal_input(conn), seal_input_by_query(conn));
  EXPECT_EQ(compute_db_hash(conn), testing::expected_seal(seal_input_by_query(conn)));
}

TEST_F(SealInput, StreamsLargeTablesInPiecesOfWholeRows) {
  TempDir dir;
  db::Connection conn = open_store(dir.path());
  const int64_t showroom = add_showroom(conn, "m", "n", "a");
  // One transaction around the 4000 inserts saves a separate commit for each row.
  testing::exec(conn, "BEGIN");
  for (int64_t i = 1; i <= 4000; ++i) {
    Contract c = sample_contract(std::to_string(i));
    c.total_amount = 1000.25 * static_cast<double>(i);
    insert_contract_row(conn, showroom, i, c);
  }
  testing::exec(conn, "COMMIT");

  std::vector<std::string> pieces;
  // Each piece is copied, since the view handed to the callback need not outlive the call.
  ASSERT_TRUE(stream_seal_input(conn, [&](std::string_view p) { pieces.emplace_back(p); }));
  // One piece for each of the two tables would give two, so a third shows that a table itself was
  // split.
  EXPECT_GT(pieces.size(), 2u);
  std::string joined;
  for (const auto& piece : pieces) joined += piece;
  // The pieces are joined with nothing in between, so they must carry the row separators
  // themselves.
  EXPECT_EQ(joined, seal_input_by_query(conn));
  EXPECT_EQ(seal_input(conn), joined);
  EXPECT_EQ(compute_db_hash(conn), testing::expected_seal(joined));
}

TEST_F(SealInput, LeavesOutNullRowsWithoutASeparator) {
  TempDir dir;
  db::Connection conn = open_loose_store(dir.path());
  // Joining a NULL text gives NULL, and GROUP_CONCAT skips it. So a NULL hwid, name or showroom_id
  // drops the row, whereas a NULL serial or amount counts as 0 and a NULL chassis number as empty:
  // (NULL, 2) becomes 0, 2 and three zeros.
  exec(conn,
       "INSERT INTO showrooms (hwid, name, address) VALUES (NULL, 'n', 'a'), ('', '', ''), "
       "('h', NULL, 'a'), ('h', 'n', 'a'), ('', '', '');"
       "INSERT INTO contracts (serial_number, showroom_id) VALUES (1, NULL), (NULL, 2), "
       "(3, NULL), (4, 5)");
  // Showrooms "", "hna", ""; contracts "02000", "45000".
  EXPECT_EQ(seal_input_by_query(conn), ",hna,02000,45000");
  EXPECT_EQ(seal_input(conn), seal_input_by_query(conn));

  // The contracts are still in the table here, but without a showroom_id none of them adds
  // anything, not even a separator.
  exec(conn, "DELETE FROM showrooms; UPDATE contracts SET showroom_id = NULL");
  EXPECT_EQ(seal_input(conn), "");
  EXPECT_EQ(seal_input_by_query(conn), "");
}

}  // namespace
}  // namespace dovrel
