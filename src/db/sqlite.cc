#include "db/sqlite.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "common/utf8.h"

namespace dovrel::db {

namespace {

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view value_type_word(int sqlite_type) {
  switch (sqlite_type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    return Error(std::move(message));
  }
  return Connection(handle);
}

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    sqlite3_close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Connection::~Connection() { sqlite3_close(handle_); }

Status Connection::execute_script(std::string_view sql) {
  const char* tail = sql.data();
  const char* end = sql.data() + sql.size();
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(handle_, tail, static_cast<int>(end - tail), &raw, &next) != SQLITE_OK) {
      return Error(error_message());
    }
    tail = next;
    if (raw == nullptr) continue;  // blank text or a comment between statements
    const int rc = sqlite3_step(raw);
    sqlite3_finalize(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Error(error_message());
  }
  return {};
}

int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }

int Connection::changes() const { return sqlite3_changes(handle_); }

std::string Connection::error_message() const { return sqlite3_errmsg(handle_); }

Status Connection::run(std::string_view sql, std::span<const Param> params) const {
  auto stmt = Statement::prepare(*this, sql);
  if (!stmt) return Error(std::move(stmt.error()));
  if (auto bound = stmt->bind(params); !bound) return bound;
  for (;;) {
    auto step = stmt->step();
    if (!step) return Error(std::move(step.error()));
    if (*step == Step::kDone) return {};
  }
}

namespace {

// Prepares `sql` and steps it to its first row.
Result<Statement> first_row(const Connection& conn, std::string_view sql,
                            std::initializer_list<Param> params) {
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return stmt;
  if (auto row = stmt->first_row(params); !row) return Error(std::move(row.error()));
  return stmt;
}

}  // namespace

Result<int64_t> Connection::query_i64(std::string_view sql,
                                      std::initializer_list<Param> params) const {
  auto stmt = first_row(*this, sql, params);
  if (!stmt) return Error(std::move(stmt.error()));
  return stmt->get_i64(0);
}

Result<std::string> Connection::query_text(std::string_view sql,
                                           std::initializer_list<Param> params) const {
  auto stmt = first_row(*this, sql, params);
  if (!stmt) return Error(std::move(stmt.error()));
  return stmt->get_text(0);
}

void Connection::use_extended_result_codes() const { sqlite3_extended_result_codes(handle_, 1); }

void Connection::set_busy_timeout(int milliseconds) const {
  sqlite3_busy_timeout(handle_, milliseconds);
}

void Connection::set_real_text_digits([[maybe_unused]] int digits) const {
#ifdef SQLITE_DBCONFIG_FP_DIGITS
  sqlite3_db_config(handle_, SQLITE_DBCONFIG_FP_DIGITS, digits, static_cast<int*>(nullptr));
#endif
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(handle_) == 0; }

Result<Statement> Statement::prepare(const Connection& conn, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    return Error(conn.error_message());
  }
  return Statement(raw, conn.handle());
}

Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), db_(other.db_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(handle_); }

Status Statement::bind(std::span<const Param> params) {
  const int needed = sqlite3_bind_parameter_count(handle_);
  if (static_cast<int>(params.size()) != needed) {
    return Error(fmt::format("Wrong number of parameters passed to query. Got {}, needed {}",
                             params.size(), needed));
  }
  int position = 1;
  for (const Param& param : params) {
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<int64_t>(&param)) {
      rc = sqlite3_bind_int64(handle_, position, *i);
    } else if (const auto* d = std::get_if<double>(&param)) {
      rc = sqlite3_bind_double(handle_, position, *d);
    } else {
      const auto text = std::get<std::string_view>(param);
      rc = sqlite3_bind_text64(handle_, position, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) return Error(sqlite3_errmsg(db_));
    ++position;
  }
  return {};
}

Result<Step> Statement::step() {
  const int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW) return Step::kRow;
  if (rc == SQLITE_DONE) return Step::kDone;
  return Error(sqlite3_errmsg(db_));
}

void Statement::reset() { sqlite3_reset(handle_); }

Status Statement::first_row(std::initializer_list<Param> params) {
  if (auto bound = bind(params); !bound) return bound;
  auto stepped = step();
  if (!stepped) return Error(std::move(stepped.error()));
  if (*stepped == Step::kDone) return Error("Query returned no rows");
  return {};
}

int Statement::column_count() const { return sqlite3_column_count(handle_); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(handle_, index);
  return name ? name : "";
}

Result<int> Statement::column_index(std::string_view name) const {
  const int count = column_count();
  for (int i = 0; i < count; ++i) {
    if (ascii_iequal(column_name(i), name)) return i;
  }
  return Error(fmt::format("Invalid column name: {}", name));
}

void Statement::find_columns(std::span<const std::string_view> names,
                             std::span<Result<int>> out) const {
  std::vector<bool> found(names.size());
  const int count = column_count();
  for (int i = 0; i < count; ++i) {
    const char* text = sqlite3_column_name(handle_, i);
    if (text == nullptr) continue;
    const std::string_view name(text);  // measured once, not once per name compared
    for (size_t k = 0; k < names.size(); ++k) {
      if (!found[k] && ascii_iequal(name, names[k])) {
        out[k] = i;
        found[k] = true;
      }
    }
  }
  for (size_t k = 0; k < names.size(); ++k) {
    if (!found[k]) out[k] = column_index(names[k]);
  }
}

std::string Statement::type_error(int index) const {
  return fmt::format("Invalid column type {} at index: {}, name: {}",
                     value_type_word(sqlite3_column_type(handle_, index)), index,
                     column_name(index));
}

Result<int64_t> Statement::get_i64(int index) const {
  if (sqlite3_column_type(handle_, index) != SQLITE_INTEGER) return Error(type_error(index));
  return sqlite3_column_int64(handle_, index);
}

Result<double> Statement::get_f64(int index) const {
  switch (sqlite3_column_type(handle_, index)) {
    case SQLITE_FLOAT:
      return sqlite3_column_double(handle_, index);
    case SQLITE_INTEGER:
      return static_cast<double>(sqlite3_column_int64(handle_, index));
    default:
      return Error(type_error(index));
  }
}

namespace {

// A TEXT value's bytes, checked. The column's value is taken once and read through the value
// interface: one call into the statement instead of three for its class, text and size. The
// value is unprotected, which SQLite allows on a connection used by one thread at a time, as
// every Connection is.
Status read_text_value(sqlite3_value* value, int index, std::string& out) {
  const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const std::string_view text(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(value)));
  if (auto why = utf8_error(text)) {
    return Error(fmt::format("Conversion error from type Text at index: {}, {}", index, *why));
  }
  out.assign(text);
  return {};
}

}  // namespace

Status Statement::read_text(int index, std::string& out) const {
  sqlite3_value* value = sqlite3_column_value(handle_, index);
  if (sqlite3_value_type(value) != SQLITE_TEXT) return Error(type_error(index));
  return read_text_value(value, index, out);
}

Status Statement::read_optional_text(int index, std::optional<std::string>& out) const {
  sqlite3_value* value = sqlite3_column_value(handle_, index);
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      out.reset();
      return {};
    case SQLITE_TEXT:
      break;
    default:
      return Error(type_error(index));
  }
  if (out) return read_text_value(value, index, *out);
  std::string text;
  if (auto read = read_text_value(value, index, text); !read) return read;
  out = std::move(text);
  return {};
}

Result<std::string> Statement::get_text(int index) const {
  std::string text;
  if (auto read = read_text(index, text); !read) return Error(std::move(read.error()));
  return text;
}

}  // namespace dovrel::db
