#include "db/sqlite.h"

#include <gtest/gtest.h>

namespace dovrel::db {
namespace {

constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;

Connection memory() {
  auto conn = Connection::open(":memory:", kFlags);
  EXPECT_TRUE(conn.has_value());
  return std::move(*conn);
}

TEST(Sqlite, ScriptRunsEachStatementAndStopsAtTheFirstFailure) {
  Connection conn = memory();
  auto status = conn.execute_script(
      "PRAGMA journal_mode=WAL;\nCREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES (1);\n"
      "INSERT INTO nope VALUES (2);\nINSERT INTO t VALUES (3);");
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "no such table: nope");
  auto stmt = Statement::prepare(conn, "SELECT COUNT(*) FROM t");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_EQ(stmt->step().value(), Step::kRow);
  EXPECT_EQ(stmt->get_i64(0).value(), 1);
}

TEST(Sqlite, BindCountMustMatch) {
  Connection conn = memory();
  auto stmt = Statement::prepare(conn, "SELECT ?1 + ?2");
  ASSERT_TRUE(stmt.has_value());
  auto status = stmt->bind({int64_t{1}});
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "Wrong number of parameters passed to query. Got 1, needed 2");
}

TEST(Sqlite, ColumnsAreFoundByNameIgnoringAsciiCaseFirstMatchWins) {
  Connection conn = memory();
  auto stmt = Statement::prepare(conn, "SELECT 1 AS name, 2 AS NAME, 3 AS \"ÄX\"");
  ASSERT_TRUE(stmt.has_value());
  EXPECT_EQ(stmt->column_index("Name").value(), 0);
  EXPECT_EQ(stmt->column_index("ÄX").value(), 2);
  EXPECT_EQ(stmt->column_index("äx").error(), "Invalid column name: äx");
}

TEST(Sqlite, ReadersAcceptOnlyTheirTypes) {
  Connection conn = memory();
  auto stmt = Statement::prepare(conn, "SELECT 5 AS i, 2.5 AS r, 'x' AS t, NULL AS n");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_EQ(stmt->step().value(), Step::kRow);
  EXPECT_EQ(stmt->get_f64(0).value(), 5.0);  // an INTEGER converts to a double
  EXPECT_EQ(stmt->get_i64(1).error(), "Invalid column type Real at index: 1, name: r");
  EXPECT_EQ(stmt->get_text(3).error(), "Invalid column type Null at index: 3, name: n");
  EXPECT_EQ(stmt->get_text(0).error(), "Invalid column type Integer at index: 0, name: i");
  EXPECT_EQ(stmt->get_optional_text(3).value(), std::nullopt);
  EXPECT_EQ(stmt->get_optional_text(2).value(), "x");
}

TEST(Sqlite, TextThatIsNotUtf8IsAConversionError) {
  Connection conn = memory();
  auto stmt = Statement::prepare(conn, "SELECT CAST(X'41FF' AS TEXT) AS t");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_EQ(stmt->step().value(), Step::kRow);
  EXPECT_EQ(stmt->get_text(0).error(),
            "Conversion error from type Text at index: 0, invalid utf-8 sequence of 1 bytes "
            "from index 1");
}

TEST(Sqlite, Utf8ErrorsAreDescribed) {
  struct Case {
    std::string bytes;
    std::optional<std::string> why;
  };
  const Case cases[] = {
      {"plain", std::nullopt},
      {"\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a", std::nullopt},  // Arabic
      {"a\xc3", "incomplete utf-8 byte sequence from index 1"},
      {"\xe2\x82", "incomplete utf-8 byte sequence from index 0"},
      {"\xe2\x28\xa1", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xf0\x9f\x98\x28", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_error(c.bytes), c.why) << c.bytes;
}

TEST(Sqlite, FailedOpenYieldsTheDatabaseError) {
  auto conn = Connection::open("/nonexistent-dir/x.db", SQLITE_OPEN_READWRITE);
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error(), "unable to open database file");
}

}  // namespace
}  // namespace dovrel::db
