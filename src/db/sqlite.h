// A thin RAII layer over SQLite's C interface.
//
// Every failure is the text that reaches the caller unchanged: SQLite's own message for
// a refused prepare or step, and the fixed texts below for the checks this layer makes.
// A Statement is finalised when it goes out of scope, so none outlives its call.
#pragma once

#include <sqlite3.h>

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

  int64_t last_insert_rowid() const;
  int changes() const;
  std::string error_message() const;
  sqlite3* handle() const { return handle_; }

 private:
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  sqlite3* handle_ = nullptr;
};

// One positional parameter: integers as 64-bit integers, amounts as doubles, texts as UTF-8.
using Param = std::variant<int64_t, double, std::string_view>;

// Outcome of one step: a row is ready, or the statement has run to its end.
enum class Step { kRow, kDone };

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

  int column_count() const;
  std::string column_name(int index) const;

  // The first column whose name equals `name`, ignoring ASCII case: "Invalid column name: {}".
  Result<int> column_index(std::string_view name) const;

  // Column readers by index. A value of a type they do not take fails with
  // "Invalid column type {} at index: {}, name: {}"; a text that is not UTF-8 with
  // "Conversion error from type {} at index: {}, {}".
  Result<int64_t> get_i64(int index) const;       // INTEGER only
  Result<double> get_f64(int index) const;        // REAL, or INTEGER converted
  Result<std::string> get_text(int index) const;  // TEXT only
  Result<std::optional<std::string>> get_optional_text(int index) const;  // TEXT or NULL

  sqlite3_stmt* handle() const { return handle_; }

 private:
  Statement(sqlite3_stmt* handle, sqlite3* db) : handle_(handle), db_(db) {}
  std::string type_error(int index) const;
  sqlite3_stmt* handle_ = nullptr;
  sqlite3* db_ = nullptr;
};

// SQLite's word for a value's storage class as the error texts name it: Null, Integer, …
std::string_view value_type_word(int sqlite_type);

// Describes why `bytes` are not UTF-8, or nothing when they are.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace dovrel::db
