// A thin RAII layer over SQLite's C interface.
//
// Every failure is the text that reaches the caller unchanged: SQLite's own message for
// a refused prepare or step, and the fixed texts below for the checks this layer makes.
// A Statement is finalised when it goes out of scope, so none outlives its call. Code outside
// this folder reaches SQLite only through these types; `handle()` is for tests that observe
// SQLite itself and for the benchmarks' raw side.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"

namespace dovrel::db {

// One positional parameter: integers as 64-bit integers, amounts as doubles, texts as UTF-8.
// A text is bound as given, except that a view with no data (`std::string_view{}`) binds SQL
// NULL; an empty text with data ("") binds the empty text.
using Param = std::variant<int64_t, double, std::string_view>;

// What a transaction does with the effects of a body that failed.
enum class OnFailure {
  kRollBack,  // undo them all: the transaction is all or nothing
  kCommit,    // keep them, as if each statement had committed on its own
};

class Connection {
 public:
  // Opens `path` with SQLite's `flags`. A failed open closes the handle and yields its error.
  static Result<Connection> open(const std::filesystem::path& path, int flags);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Splits `sql` with SQLite's own parser and prepares and steps each statement once, in
  // order (a statement that yields a row counts as done). The first failure ends the script;
  // the statements before it stay in effect.
  Status execute_script(std::string_view sql);

  // Prepares `sql`, binds `params` and steps it to its end. The first failure is the answer.
  Status run(std::string_view sql, std::span<const Param> params) const;
  Status run(std::string_view sql, std::initializer_list<Param> params = {}) const {
    return run(sql, std::span<const Param>(params.begin(), params.size()));
  }

  // Prepares `sql`, binds `params`, steps once and reads column 0 of the first row as an
  // INTEGER (Statement::get_i64). No row fails with "Query returned no rows".
  Result<int64_t> query_i64(std::string_view sql, std::initializer_list<Param> params = {}) const;

  // As query_i64, reading a TEXT (Statement::get_text).
  Result<std::string> query_text(std::string_view sql,
                                 std::initializer_list<Param> params = {}) const;

  // Runs `body` in one transaction whose rule for a failed body is `rule`, and answers what
  // `body` answered (a Status or a Result). At the outermost level the transaction is
  // "BEGIN IMMEDIATE" ... "COMMIT"; inside an open transaction it nests as the savepoint
  // `savepoint`. A failed begin is the answer and `body` does not run. A failed commit rolls
  // the transaction back and is the answer instead of the body's. When `body` failed and
  // SQLite has already ended the transaction itself (a full disk, an I/O error,
  // RAISE(ROLLBACK)), the body's error is the answer and nothing more is run.
  template <class Body>
  auto transaction(std::string_view savepoint, OnFailure rule, Body body) const -> decltype(body());

  // The connection's settings. Extended result codes: SQLite's errors carry the detailed
  // code. Busy timeout: a statement waits up to `milliseconds` for another connection's lock.
  // Real text digits: REAL values turned into text (by `||`, CAST or GROUP_CONCAT) get
  // `digits` significant digits; only where the linked library offers the setting
  // (SQLITE_DBCONFIG_FP_DIGITS), elsewhere the library's own rule stays.
  void use_extended_result_codes() const;
  void set_busy_timeout(int milliseconds) const;
  void set_real_text_digits(int digits) const;

  // True while a transaction is open (SQLite is not in autocommit mode).
  bool in_transaction() const;

  int64_t last_insert_rowid() const;
  int changes() const;
  std::string error_message() const;
  sqlite3* handle() const { return handle_; }

 private:
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  sqlite3* handle_ = nullptr;
};

// Outcome of one step: a row is ready, or the statement has run to its end.
enum class Step { kRow, kDone };

// A value's storage class.
enum class ValueType {
  kInteger = SQLITE_INTEGER,
  kReal = SQLITE_FLOAT,
  kText = SQLITE_TEXT,
  kBlob = SQLITE_BLOB,
  kNull = SQLITE_NULL,
};

class Statement {
 public:
  static Result<Statement> prepare(const Connection& conn, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds ?1, ?2, … in order. The count must equal the statement's parameter count:
  // "Wrong number of parameters passed to query. Got {}, needed {}".
  Status bind(std::span<const Param> params);
  Status bind(std::initializer_list<Param> params) {
    return bind(std::span<const Param>(params.begin(), params.size()));
  }

  Result<Step> step();
  void reset();

  // Binds `params` and steps once; success means the first row is ready. No row fails with
  // "Query returned no rows". The single-row readers start with it.
  Status first_row(std::initializer_list<Param> params);

  int column_count() const;
  std::string column_name(int index) const;

  // The first column whose name equals `name`, ignoring ASCII case: "Invalid column name: {}".
  Result<int> column_index(std::string_view name) const;

  // column_index of each of `names`, in one pass over the statement's columns: the same
  // indexes and the same errors, for readers that look up many columns.
  template <size_t N>
  std::array<Result<int>, N> column_indexes(const std::array<std::string_view, N>& names) const {
    std::array<Result<int>, N> indexes;
    find_columns(names, indexes);
    return indexes;
  }

  // Column readers by index. A value of a type they do not take fails with
  // "Invalid column type {} at index: {}, name: {}"; a text that is not UTF-8 with
  // "Conversion error from type {} at index: {}, {}".
  Result<int64_t> get_i64(int index) const;       // INTEGER only
  Result<double> get_f64(int index) const;        // REAL, or INTEGER converted
  Result<std::string> get_text(int index) const;  // TEXT only

  // Text readers into a caller's string, with get_text's checks and errors, for readers that
  // fill a record in place: a TEXT, or for the optional one also a NULL (which empties it).
  // On an error `out` is left as it was.
  Status read_text(int index, std::string& out) const;
  Status read_optional_text(int index, std::optional<std::string>& out) const;

  // The unchecked readers, for code that reads the storage class first and takes each value
  // in it. Once a column has been read in another class (its text of a number, say), its
  // storage class may have changed: read all classes of a row before any value.
  ValueType type(int index) const {
    return static_cast<ValueType>(sqlite3_column_type(handle_, index));
  }
  int64_t i64_value(int index) const { return sqlite3_column_int64(handle_, index); }
  double f64_value(int index) const { return sqlite3_column_double(handle_, index); }
  // SQLite's text of the value, its bytes not checked; empty for NULL.
  std::string_view text_value(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, index));
    if (text == nullptr) return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(handle_, index))};
  }

  sqlite3_stmt* handle() const { return handle_; }

 private:
  Statement(sqlite3_stmt* handle, sqlite3* db) : handle_(handle), db_(db) {}
  void find_columns(std::span<const std::string_view> names, std::span<Result<int>> out) const;
  std::string type_error(int index) const;
  sqlite3_stmt* handle_ = nullptr;
  sqlite3* db_ = nullptr;
};

// SQLite's word for a value's storage class as the error texts name it: Null, Integer, …
std::string_view value_type_word(int sqlite_type);

template <class Body>
auto Connection::transaction(std::string_view savepoint, OnFailure rule, Body body) const
    -> decltype(body()) {
  const bool outermost = !in_transaction();
  auto sql = [&](std::string_view statement) {
    return std::string(statement) + " " + std::string(savepoint);
  };
  if (auto begun = run(outermost ? "BEGIN IMMEDIATE" : sql("SAVEPOINT")); !begun) {
    return Error(std::move(begun.error()));
  }
  auto roll_back = [&] {
    if (outermost) {
      (void)run("ROLLBACK");
    } else {
      (void)run(sql("ROLLBACK TO"));
      (void)run(sql("RELEASE"));
    }
  };
  auto result = body();
  if (!result) {
    if (!in_transaction()) return result;
    if (rule == OnFailure::kRollBack) {
      roll_back();
      return result;
    }
  }
  if (auto done = run(outermost ? "COMMIT" : sql("RELEASE")); !done) {
    roll_back();
    return Error(std::move(done.error()));
  }
  return result;
}

}  // namespace dovrel::db
