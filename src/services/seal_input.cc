#include "services/seal_input.h"

#include <fmt/format.h>

#include <cmath>

namespace dovrel {

namespace {

// The one text value of a single-row query, or nothing when it fails.
std::string single_text(const db::Connection& conn, std::string_view sql) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return {};
  auto step = stmt->step();
  if (!step || *step != db::Step::kRow) return {};
  const auto* text = sqlite3_column_text(stmt->handle(), 0);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(stmt->handle(), 0)));
}

// Appends column `i` as `||` would render it (the column is not NULL). Integers and
// whole-number reals below 1e15 are written here: SQLite shows such a real with all its
// digits and ".0", whatever its digit setting. Every other value takes SQLite's own text.
void append_value(sqlite3_stmt* stmt, int i, std::string& out) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      out += fmt::format_int(sqlite3_column_int64(stmt, i)).str();
      return;
    case SQLITE_FLOAT: {
      const double x = sqlite3_column_double(stmt, i);
      if (std::fabs(x) < 1e15 && std::trunc(x) == x && !std::signbit(x)) {
        out += fmt::format_int(static_cast<int64_t>(x)).str();
        out += ".0";
        return;
      }
      break;
    }
    default:
      break;
  }
  const auto* text = sqlite3_column_text(stmt, i);
  if (text != nullptr) {
    out.append(reinterpret_cast<const char*>(text),
               static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
  }
}

// Appends column `i`, or `fallback` in place of NULL (the COALESCE of the query).
void append_or(sqlite3_stmt* stmt, int i, std::string_view fallback, std::string& out) {
  if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
    out += fallback;
  } else {
    append_value(stmt, i, out);
  }
}

// GROUP_CONCAT's rules: a row whose concatenation is NULL is left out and gets no comma;
// every other row, even an empty one, is separated from the one before it by a comma.
// `row` appends one row and answers false when it is NULL. A failed step voids the table.
template <class RowFn>
std::string join_rows(const db::Connection& conn, std::string_view sql, RowFn row) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return {};
  std::string out;
  bool first = true;
  for (;;) {
    auto step = stmt->step();
    if (!step) return {};
    if (*step == db::Step::kDone) break;
    const size_t mark = out.size();
    if (!first) out += ',';
    if (row(stmt->handle(), out)) {
      first = false;
    } else {
      out.resize(mark);
    }
  }
  return out;
}

bool any_null(sqlite3_stmt* stmt, std::initializer_list<int> columns) {
  for (int i : columns) {
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return true;
  }
  return false;
}

}  // namespace

std::string seal_input_by_query(const db::Connection& conn) {
  return single_text(conn, kShowroomsSealSql) + single_text(conn, kContractsSealSql);
}

std::string seal_input(const db::Connection& conn) {
  std::string input = join_rows(conn, "SELECT hwid, name, address FROM showrooms",
                                [](sqlite3_stmt* s, std::string& out) {
                                  if (any_null(s, {0, 1, 2})) return false;
                                  for (int i = 0; i < 3; ++i) append_value(s, i, out);
                                  return true;
                                });
  input += join_rows(conn,
                     "SELECT serial_number, showroom_id, vehicle_chassis_no, total_amount, "
                     "paid_amount, remaining_amount FROM contracts",
                     [](sqlite3_stmt* s, std::string& out) {
                       if (any_null(s, {1})) return false;
                       append_or(s, 0, "0", out);
                       append_value(s, 1, out);
                       append_or(s, 2, "", out);
                       for (int i = 3; i < 6; ++i) append_or(s, i, "0", out);
                       return true;
                     });
  return input;
}

}  // namespace dovrel
