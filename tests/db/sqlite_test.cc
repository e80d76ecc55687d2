/*
 * Checks the SQLite wrapper against real databases, and the UTF-8 check against fixed cases and a
 * second, table-driven implementation. The database tests take a fresh in-memory connection, apart
 * from the one that makes an open fail, so no rows or schema pass between tests. Reads of a row
 * follow one path: prepare a statement, bind its parameters if it has any, step to a row, then
 * read columns by index. Failures come back as results holding SQLite's or the wrapper's own
 * message, and the tests compare that text exactly, so rewording an error breaks them.
 */
#include "db/sqlite.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "support/must.h"

namespace dovrel::db {
namespace {

constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;

// Each call opens a separate private database, which SQLite discards when its connection closes.
Connection memory() { return testing_support::must(Connection::open(":memory:", kFlags), "open"); }

TEST(Sqlite, ScriptRunsEachStatementAndStopsAtTheFirstFailure) {
  Connection conn = memory();
  // The first statement returns a row, so the script has to step past results as well as run
  // statements that have none. The fourth fails because its table is missing. The count of 1 below
  // shows both that the earlier insert stays and that the fifth statement never ran.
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
  // One value for two parameters has to be refused: SQLite itself would treat the unbound ?2 as
  // NULL, and the sum would quietly become NULL.
  auto status = stmt->bind({int64_t{1}});
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "Wrong number of parameters passed to query. Got 1, needed 2");
}

TEST(Sqlite, ColumnsAreFoundByNameIgnoringAsciiCaseFirstMatchWins) {
  Connection conn = memory();
  // Names are looked up without stepping first. "Name" matches both of the first two columns and
  // answers 0. In "äx" the x would fold to X, but ä and Ä are different non-ASCII bytes, so the
  // lookup fails.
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
  // The stored type decides. SQLite's own column reader would cut 2.5 down to 2 without an error,
  // and would turn the integer 5 below into the text "5".
  EXPECT_EQ(stmt->get_i64(1).error(), "Invalid column type Real at index: 1, name: r");
  EXPECT_EQ(stmt->get_text(3).error(), "Invalid column type Null at index: 3, name: n");
  EXPECT_EQ(stmt->get_text(0).error(), "Invalid column type Integer at index: 0, name: i");
}

// The in-place readers: NULL empties an optional text, a TEXT fills the string whether or not
// the optional held one, and a value of another type is refused with `out` left as it was.
TEST(Sqlite, InPlaceTextReadersFillOrLeaveTheirString) {
  Connection conn = memory();
  // The cast relabels the byte FF as TEXT without checking it, giving a value of the right type
  // with bad content. That column has no alias; its conversion error names only the index.
  auto stmt = Statement::prepare(conn, "SELECT 5 AS i, 'x' AS t, NULL AS n, CAST(X'FF' AS TEXT)");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_EQ(stmt->step().value(), Step::kRow);
  for (const std::optional<std::string>& before : {std::optional<std::string>(), {"old"}}) {
    std::optional<std::string> out = before;
    EXPECT_TRUE(stmt->read_optional_text(1, out).has_value());
    EXPECT_EQ(out, "x");
    EXPECT_TRUE(stmt->read_optional_text(2, out).has_value());
    EXPECT_EQ(out, std::nullopt);
    // Reading the NULL has just emptied `out`, so it is restored here; otherwise the comparison
    // after the two refusals would fail for the "old" pass.
    out = before;
    EXPECT_EQ(stmt->read_optional_text(0, out).error(),
              "Invalid column type Integer at index: 0, name: i");
    EXPECT_EQ(stmt->read_optional_text(3, out).error(),
              "Conversion error from type Text at index: 3, invalid utf-8 sequence of 1 bytes "
              "from index 0");
    // Covers both refusals above: the wrong type and the bytes that are not UTF-8. A reader that
    // assigned the text before validating it would fail here.
    EXPECT_EQ(out, before);
  }
  std::string text = "old";
  // A plain string cannot represent NULL, so here NULL is an error, where the optional reader
  // takes it as a value.
  EXPECT_EQ(stmt->read_text(2, text).error(), "Invalid column type Null at index: 2, name: n");
  EXPECT_EQ(text, "old");
  EXPECT_TRUE(stmt->read_text(1, text).has_value());
  EXPECT_EQ(text, "x");
}

TEST(Sqlite, TextThatIsNotUtf8IsAConversionError) {
  Connection conn = memory();
  // 0x41 is a valid "A" at index 0, so the error has to point at the 0xFF at index 1.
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
    // "Incomplete" means the text ended inside a sequence that more bytes could still finish.
    // "Invalid sequence of N bytes" counts the bytes that were acceptable before the one that
    // broke it: F0 9F 98 28 gives 3, while ED A0 80 gives 1 because A0 may not follow ED. The
    // index is where the sequence starts, not where it broke.
    std::optional<std::string> why;
  };
  // The last case is split into several literals because a hex escape takes every hex digit after
  // it, so "\xb9" followed directly by "0" would be read as one escape. Its index is 2 + 8 = 10.
  const Case cases[] = {
      {"plain", std::nullopt},
      {"\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a", std::nullopt},  // Arabic
      {"a\xc3", "incomplete utf-8 byte sequence from index 1"},
      {"\xe2\x82", "incomplete utf-8 byte sequence from index 0"},
      {"\xe2\x28\xa1", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xf0\x9f\x98\x28", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      // ASCII is skipped eight bytes at a time: the index stays exact across those steps.
      {"0123456\xff", "invalid utf-8 sequence of 1 bytes from index 7"},
      {"01234567\xc3", "incomplete utf-8 byte sequence from index 8"},
      {"0123456789abcdef\xd8\xb9 \xd8", "incomplete utf-8 byte sequence from index 19"},
      {"\xd8\xb9"
       "01234567"
       "\xd8\x28",
       "invalid utf-8 sequence of 1 bytes from index 10"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_error(c.bytes), c.why) << c.bytes;
}

// Whether `bytes` are well-formed UTF-8, by the table of well-formed byte sequences in the
// Unicode standard (chapter 3, table 3-7): the oracle the word-at-a-time check must agree with.
bool well_formed_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    // The cast matters: with a signed char, bytes from 0x80 up would be negative and miss every
    // range below. There is no bounds check here, so offsets past 0 go through `in`, which tests
    // the length first.
    const auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    const auto in = [&](size_t k, int lo, int hi) {
      return i + k < bytes.size() && at(k) >= lo && at(k) <= hi;
    };
    // Stays 0 when no row of the table matches, which also covers a sequence cut off by the end of
    // the text.
    size_t len = 0;
    // The narrowed second-byte ranges do the exclusions: A0 after E0 and 90 after F0 shut out
    // overlong forms, 9F after ED shuts out surrogates, and 8F after F4 stops at U+10FFFF. C0, C1
    // and F5 to FF match no branch.
    if (at(0) <= 0x7F)
      len = 1;
    else if (at(0) >= 0xC2 && at(0) <= 0xDF && in(1, 0x80, 0xBF))
      len = 2;
    else if (at(0) == 0xE0 && in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF))
      len = 3;
    else if (((at(0) >= 0xE1 && at(0) <= 0xEC) || at(0) == 0xEE || at(0) == 0xEF) &&
             in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF))
      len = 3;
    else if (at(0) == 0xED && in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF))
      len = 3;
    else if (at(0) == 0xF0 && in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF))
      len = 4;
    else if (at(0) >= 0xF1 && at(0) <= 0xF3 && in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) &&
             in(3, 0x80, 0xBF))
      len = 4;
    else if (at(0) == 0xF4 && in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF))
      len = 4;
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Every text of up to three bytes drawn from the bytes at the edges of each kind (ASCII,
// continuations, two-, three- and four-byte leads, the overlong and the never-valid), after
// 0 to 9 bytes of valid ASCII or Arabic and before valid text or nothing: the check accepts
// exactly what the standard calls well-formed, wherever the word boundaries fall.
TEST(Sqlite, Utf8CheckAgreesWithTheStandardAcrossWords) {
  // With 21 edge bytes there are 1 + 21 + 441 + 9261 = 9724 middles. Two head units, ten head
  // lengths and two tails make 40 settings, so about 389,000 texts are compared; another edge byte
  // raises that steeply.
  const std::vector<unsigned char> edges = {0x00, 0x20, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                            0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xD8, 0xDF,
                                            0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::vector<std::string> middles = {""};
  for (size_t length = 1; length <= 3; ++length) {
    // Fixed before the inner loop, which appends to the same vector; testing against the live size
    // would also extend the strings being added.
    const size_t from = middles.size();
    for (size_t k = 0; k < from; ++k) {
      // Only the strings of the previous length are extended. The shorter ones had their turn in
      // an earlier pass and would produce duplicates.
      if (middles[k].size() != length - 1) continue;
      for (const unsigned char byte : edges) middles.push_back(middles[k] + char(byte));
    }
  }
  for (const char* head_unit : {"a", "\xd8\xb9"}) {
    for (size_t head_length = 0; head_length <= 9; ++head_length) {
      std::string head;
      while (head.size() + std::strlen(head_unit) <= head_length) head += head_unit;
      // Fills the byte a two-byte unit cannot: a head of 5 becomes two Arabic letters and one "a",
      // so the head stays valid at odd lengths.
      head.append(head_length - head.size(), 'a');
      for (const char* tail : {"", "\xd8\xb9 ok \xd8\xb9\xd8\xb9"}) {
        for (const std::string& middle : middles) {
          const std::string text = head + middle + tail;
          // ASSERT stops at the first disagreement, where EXPECT could report many thousands.
          ASSERT_EQ(!utf8_error(text).has_value(), well_formed_utf8(text))
              << testing::PrintToString(text);
        }
      }
    }
  }
}

// Text is passed a word of eight bytes at a time when the word is all ASCII or four whole
// two-byte sequences. Each kind of bad sequence, placed at every offset from 0 to 17 after
// valid ASCII, Arabic or mixed text and followed by valid text, is found at its exact index.
TEST(Sqlite, Utf8ErrorsAreFoundAtTheirIndexAcrossWords) {
  struct Bad {
    std::string bytes;
    size_t at;  // the index of the bad sequence within `bytes`
    std::string why;
    bool at_end;  // only an error when nothing follows
  };
  const Bad kinds[] = {
      {"\x80", 0, "invalid utf-8 sequence of 1 bytes", false},          // lone continuation
      {"\xbf\xd8\xb9", 0, "invalid utf-8 sequence of 1 bytes", false},  // in a lead's place
      {"\xc0\xaf", 0, "invalid utf-8 sequence of 1 bytes", false},      // overlong of '/'
      {"\xc1\xbf", 0, "invalid utf-8 sequence of 1 bytes", false},      // overlong of U+007F
      {"\xd8\xb9\xc1\xbf", 2, "invalid utf-8 sequence of 1 bytes", false},
      {"\xd8\x28", 0, "invalid utf-8 sequence of 1 bytes", false},      // lead, then ASCII
      {"\xd8\xd8\xb9", 0, "invalid utf-8 sequence of 1 bytes", false},  // lead, then lead
      {"\xe0\x80\x80", 0, "invalid utf-8 sequence of 1 bytes", false},  // overlong 3 bytes
      {"\xed\xa0\x80", 0, "invalid utf-8 sequence of 1 bytes", false},  // surrogate
      {"\xe2\x82\x28", 0, "invalid utf-8 sequence of 2 bytes", false},
      {"\xf0\x80\x80\x80", 0, "invalid utf-8 sequence of 1 bytes", false},  // overlong 4 bytes
      {"\xf4\x90\x80\x80", 0, "invalid utf-8 sequence of 1 bytes", false},  // above U+10FFFF
      {"\xf0\x9f\x98\x28", 0, "invalid utf-8 sequence of 3 bytes", false},
      {"\xf5\x80\x80\x80", 0, "invalid utf-8 sequence of 1 bytes", false},
      {"\xff", 0, "invalid utf-8 sequence of 1 bytes", false},
      {"\xd8", 0, "incomplete utf-8 byte sequence", true},
      {"\xe2\x82", 0, "incomplete utf-8 byte sequence", true},
      {"\xf0\x9f\x98", 0, "incomplete utf-8 byte sequence", true},
  };
  // Valid text of any length from parts of one, two, three and four bytes.
  const auto prefix = [](size_t length, int style) {
    // The part at index i is i + 1 bytes long, and the selection below depends on that.
    static const std::string kParts[] = {"a", "\xd8\xb9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    std::string text;
    for (size_t k = 0; text.size() < length; ++k) {
      const size_t left = length - text.size();
      // Style 2 cycles through part lengths 1 to 4, capped by the room left. For length 7 it takes
      // 1, 2 and 3 bytes, then "a" because one byte remains. Style 1 uses "a" only when a single
      // byte is left.
      const std::string& part = style == 0   ? kParts[0]
                                : style == 1 ? kParts[left >= 2 ? 1 : 0]
                                             : kParts[std::min<size_t>(left, 1 + k % 4) - 1];
      text += part;
    }
    return text;
  };
  // Opens with four two-byte sequences, exactly one word, and ends in a long ASCII run, so the
  // text after the bad bytes could itself qualify for either word-sized step.
  const std::string tail = "\xd8\xb9\xd8\xb9\xd8\xb9\xd8\xb9 ok 12345678";
  for (const Bad& bad : kinds) {
    for (size_t length = 0; length <= 17; ++length) {
      for (int style = 0; style < 3; ++style) {
        const std::string head = prefix(length, style);
        // These two checks vouch for the helper: if the head had another length or were invalid
        // itself, the index expected below would mean nothing.
        ASSERT_EQ(head.size(), length);
        ASSERT_EQ(utf8_error(head + tail), std::nullopt) << style << " " << length;
        // A truncated sequence must end the text. With the tail behind it, it would meet 0xD8,
        // which is no continuation byte, and be reported as invalid instead of incomplete.
        const std::string text = head + bad.bytes + (bad.at_end ? "" : tail);
        EXPECT_EQ(utf8_error(text), fmt::format("{} from index {}", bad.why, length + bad.at))
            << "kind " << &bad - kinds << ", style " << style << ", offset " << length;
      }
    }
  }
}

struct I64Case {
  const char* sql;
  std::vector<int64_t> params;
  // Holds either a number or an error, so one comparison covers success and failure.
  Result<int64_t> expected;
};

TEST(Sqlite, QueryI64) {
  Connection conn = memory();
  // An unaliased column is named after its expression, hence the quotes in the name 'x'. The abs
  // case prepares without trouble and overflows only when stepped, so errors from stepping must be
  // passed on too.
  const std::vector<I64Case> cases = {
      {"SELECT 42", {}, 42},
      {"SELECT ?1 + 1", {41}, 42},
      {"SELECT 1 WHERE 0", {}, Error("Query returned no rows")},
      {"SELECT 'x'", {}, Error("Invalid column type Text at index: 0, name: 'x'")},
      {"SELECT NULL AS n", {}, Error("Invalid column type Null at index: 0, name: n")},
      {"SELECT 1.5 AS r", {}, Error("Invalid column type Real at index: 0, name: r")},
      {"SELECT ?1", {}, Error("Wrong number of parameters passed to query. Got 0, needed 1")},
      {"SELECT abs(-9223372036854775807 - 1)", {}, Error("integer overflow")},
  };
  for (const I64Case& c : cases) {
    // Only the first parameter is handed over, so a case may list at most one.
    auto got = c.params.empty() ? conn.query_i64(c.sql) : conn.query_i64(c.sql, {c.params[0]});
    EXPECT_EQ(got, c.expected) << c.sql;
  }
}

TEST(Sqlite, QueryTextReadsOnlyAText) {
  Connection conn = memory();
  EXPECT_EQ(conn.query_text("SELECT ?1 || 'b'", {std::string_view("a")}), "ab");
  EXPECT_EQ(conn.query_text("SELECT 7 AS n"),
            Error("Invalid column type Integer at index: 0, name: n"));
  EXPECT_EQ(conn.query_text("SELECT 'x' WHERE 0"), Error("Query returned no rows"));
  EXPECT_EQ(conn.query_text("SELECT x FROM nope"), Error("no such table: nope"));
}

TEST(Sqlite, RunStepsToTheEndAndAnswersTheFirstFailure) {
  Connection conn = memory();
  ASSERT_TRUE(conn.run("CREATE TABLE t (a INTEGER NOT NULL)").has_value());
  const std::vector<Param> three = {int64_t{1}, int64_t{2}, int64_t{3}};
  ASSERT_TRUE(conn.run("INSERT INTO t VALUES (?1), (?2), (?3)", three).has_value());
  EXPECT_EQ(conn.query_i64("SELECT SUM(a) FROM t"), 6);
  EXPECT_EQ(conn.run("INSERT INTO nope VALUES (1)"), Error("no such table: nope"));
  EXPECT_EQ(conn.run("INSERT INTO t VALUES (?1)"),
            Error("Wrong number of parameters passed to query. Got 0, needed 1"));
  // Each of the three failures arises at a different stage: the missing table when preparing, the
  // missing value when binding, and this constraint only when stepping. The count below shows that
  // none of them left a row.
  EXPECT_EQ(conn.run("INSERT INTO t VALUES (NULL)"), Error("NOT NULL constraint failed: t.a"));
  EXPECT_EQ(conn.query_i64("SELECT COUNT(*) FROM t"), 3);
}

TEST(Sqlite, ATextWithoutDataBindsNull) {
  Connection conn = memory();
  // The view's pointer decides, not its length: a default view has a null pointer, while "" and an
  // empty std::string have a real one with length 0. A caller passing a default-constructed view
  // therefore stores NULL, not an empty text.
  EXPECT_EQ(conn.query_text("SELECT typeof(?1)", {std::string_view{}}), "null");
  EXPECT_EQ(conn.query_text("SELECT typeof(?1)", {std::string_view("")}), "text");
  const std::string empty;
  EXPECT_EQ(conn.query_text("SELECT typeof(?1)", {std::string_view(empty)}), "text");
}

TEST(Sqlite, ColumnIndexesAreThoseOfColumnIndex) {
  Connection conn = memory();
  auto stmt = Statement::prepare(conn, "SELECT 1 AS a, 2 AS B, 3 AS b, 4 AS \"Ä\"");
  ASSERT_TRUE(stmt.has_value());
  // Expected in order: 1, because B comes before b; 0; an error, because ä is not folded to Ä; 3;
  // and an error.
  const std::array<std::string_view, 5> names = {"b", "A", "ä", "Ä", "missing"};
  const auto indexes = stmt->column_indexes(names);
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(indexes[k], stmt->column_index(names[k])) << names[k];
  }
  // Fixed answers as well, since the loop alone would pass if both lookups were wrong in the same
  // way.
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[4], Error("Invalid column name: missing"));
}

TEST(Sqlite, UncheckedReadersGiveTheStorageClassAndSqlitesOwnText) {
  Connection conn = memory();
  auto stmt = Statement::prepare(conn, "SELECT 5, 2.5, 'x', NULL, CAST(X'41FF' AS TEXT)");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_EQ(stmt->step().value(), Step::kRow);
  const ValueType types[] = {ValueType::kInteger, ValueType::kReal, ValueType::kText,
                             ValueType::kNull, ValueType::kText};
  // Types are read before any text. SQLite leaves a column's reported type undefined once a read
  // has converted its value, as asking for 2.5 as text does.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stmt->type(i), types[i]) << i;
  EXPECT_EQ(stmt->i64_value(0), 5);
  EXPECT_EQ(stmt->f64_value(1), 2.5);
  EXPECT_EQ(stmt->text_value(1), "2.5");
  // NULL reads as an empty text here, so only the type tells the two apart.
  EXPECT_EQ(stmt->text_value(3), "");
  EXPECT_EQ(stmt->text_value(4), "A\xff");  // not checked for UTF-8
}

// One row of `t` is written in the body, which then answers `fails`.
struct TransactionCase {
  OnFailure rule;
  bool fails;
  // Counted on the same connection after the call; in the nested pass that is still inside the
  // caller's open transaction.
  int64_t rows_kept;
};

TEST(Sqlite, TransactionKeepsOrUndoesAFailedBodyByItsRule) {
  // The rules differ only when the body fails: kCommit keeps the row and still answers the error.
  const TransactionCase cases[] = {
      {OnFailure::kRollBack, false, 1},
      {OnFailure::kRollBack, true, 0},
      {OnFailure::kCommit, false, 1},
      {OnFailure::kCommit, true, 1},
  };
  for (const TransactionCase& c : cases) {
    // SQLite refuses a BEGIN inside an open transaction, so in the nested pass the body has to be
    // undone on its own while the outer transaction survives.
    for (const bool nested : {false, true}) {
      Connection conn = memory();
      ASSERT_TRUE(conn.run("CREATE TABLE t (a)").has_value());
      if (nested) {
        ASSERT_TRUE(conn.run("BEGIN").has_value());
      }
      // Starts false, so the check below also fails if the body was never called.
      bool ran_inside = false;
      const Status got = conn.transaction("sp", c.rule, [&]() -> Status {
        ran_inside = conn.in_transaction();
        if (auto done = conn.run("INSERT INTO t VALUES (1)"); !done) return done;
        if (c.fails) return Error("body failed");
        return {};
      });
      const std::string label =
          fmt::format("rule {} fails {} nested {}", static_cast<int>(c.rule), c.fails, nested);
      EXPECT_TRUE(ran_inside) << label;
      EXPECT_EQ(got, c.fails ? Status(Error("body failed")) : Status()) << label;
      EXPECT_EQ(conn.in_transaction(), nested) << label;  // the caller's stays open
      EXPECT_EQ(conn.query_i64("SELECT COUNT(*) FROM t"), c.rows_kept) << label;
    }
  }
}

TEST(Sqlite, TransactionWithAFailedCommitIsUndoneAndAnswersTheCommit) {
  for (const OnFailure rule : {OnFailure::kRollBack, OnFailure::kCommit}) {
    Connection conn = memory();
    ASSERT_TRUE(conn.execute_script("PRAGMA foreign_keys=ON; CREATE TABLE p (id INTEGER PRIMARY "
                                    "KEY); CREATE TABLE c (p REFERENCES p(id) DEFERRABLE "
                                    "INITIALLY DEFERRED);")
                    .has_value());
    const Status got =
        conn.transaction("sp", rule, [&] { return conn.run("INSERT INTO c VALUES (7)"); });
    EXPECT_EQ(got, Error("FOREIGN KEY constraint failed"));
    // SQLite keeps a transaction open when its COMMIT fails on a deferred key, so this holds only
    // if the wrapper rolls back itself, even under kCommit.
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(conn.query_i64("SELECT COUNT(*) FROM c"), 0);
  }
}

TEST(Sqlite, TransactionEndedBySqliteAnswersTheBodysError) {
  for (const OnFailure rule : {OnFailure::kRollBack, OnFailure::kCommit}) {
    Connection conn = memory();
    ASSERT_TRUE(conn.run("CREATE TABLE t (a)").has_value());
    // The body ends the transaction before it fails, so a later commit or rollback has nothing to
    // act on. An error from that attempt must not replace "disk full", which is the real cause.
    const Status got = conn.transaction("sp", rule, [&]() -> Status {
      (void)conn.run("INSERT INTO t VALUES (1)");
      (void)conn.run("ROLLBACK");  // as SQLite does itself after a full disk
      return Error("disk full");
    });
    EXPECT_EQ(got, Error("disk full"));
    EXPECT_FALSE(conn.in_transaction());
    // Zero under both rules: kCommit cannot bring back a row that was already rolled back. The
    // table remains because it was created before the transaction.
    EXPECT_EQ(conn.query_i64("SELECT COUNT(*) FROM t"), 0);
  }
}

TEST(Sqlite, FailedOpenYieldsTheDatabaseError) {
  // The directory does not exist and the flags do not ask for creation, so SQLite cannot open the
  // file.
  auto conn = Connection::open("/nonexistent-dir/x.db", SQLITE_OPEN_READWRITE);
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error(), "unable to open database file");
}

}  // namespace
}  // namespace dovrel::db
