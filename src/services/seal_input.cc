#include "services/seal_input.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace dovrel {

namespace {

// One result row, its columns' storage classes read once (each lookup costs a call into
// SQLite, and a column's class is not stable once it has been converted to text). Holds at
// most kMaxColumns columns; join_rows refuses a query of more.
class Row {
 public:
  static constexpr int kMaxColumns = 6;

  Row(const db::Statement& stmt, int columns) : stmt_(stmt) {
    for (int i = 0; i < columns; ++i) types_[i] = stmt.type(i);
  }

  bool null(int i) const { return types_[i] == db::ValueType::kNull; }

  // Appends column `i` (not NULL) as `||` renders it. Integers and whole-number reals below
  // 1e15 are written here: SQLite shows such a real with all its digits and ".0", whatever
  // its digit setting. Every other value takes SQLite's own text.
  void append(int i, std::string& out) const {
    if (types_[i] == db::ValueType::kInteger) {
      const fmt::format_int digits(stmt_.i64_value(i));
      out.append(digits.data(), digits.size());
      return;
    }
    if (types_[i] == db::ValueType::kReal) {
      const double x = stmt_.f64_value(i);
      if (std::fabs(x) < 1e15 && std::trunc(x) == x && !std::signbit(x)) {
        const fmt::format_int digits(static_cast<int64_t>(x));
        out.append(digits.data(), digits.size());
        out += ".0";
        return;
      }
    }
    out += stmt_.text_value(i);
  }

  // Appends column `i`, or `fallback` in place of NULL (the COALESCE of the query).
  void append_or(int i, std::string_view fallback, std::string& out) const {
    if (null(i)) {
      out += fallback;
    } else {
      append(i, out);
    }
  }

 private:
  const db::Statement& stmt_;
  std::array<db::ValueType, kMaxColumns> types_{};
};

// GROUP_CONCAT's rules: a row whose concatenation is NULL is left out and gets no comma;
// every other row, even an empty one, is separated from the one before it by a comma.
// `row` appends one row and answers false when it is NULL. The text goes to `consume` in
// pieces of whole rows; answers false when the query failed, part-way or at once.
template <class RowFn>
bool join_rows(const db::Connection& conn, std::string_view sql, RowFn row,
               const SealConsumer& consume) {
  constexpr size_t kPiece = 64 * 1024;
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return false;
  const int columns = stmt->column_count();
  if (columns > Row::kMaxColumns) return false;
  std::string out;
  out.reserve(kPiece + 1024);
  bool first = true;
  for (;;) {
    auto step = stmt->step();
    if (!step) return false;
    if (*step == db::Step::kDone) break;
    const size_t mark = out.size();
    if (!first) out += ',';
    if (row(Row(*stmt, columns), out)) {
      first = false;
    } else {
      out.resize(mark);
    }
    if (out.size() >= kPiece) {
      consume(out);
      out.clear();
    }
  }
  if (!out.empty()) consume(out);
  return true;
}

bool join_showrooms(const db::Connection& conn, const SealConsumer& consume) {
  return join_rows(
      conn, "SELECT hwid, name, address FROM showrooms",
      [](const Row& row, std::string& out) {
        if (row.null(0) || row.null(1) || row.null(2)) return false;
        for (int i = 0; i < 3; ++i) row.append(i, out);
        return true;
      },
      consume);
}

bool join_contracts(const db::Connection& conn, const SealConsumer& consume) {
  return join_rows(
      conn,
      "SELECT serial_number, showroom_id, vehicle_chassis_no, total_amount, paid_amount, "
      "remaining_amount FROM contracts",
      [](const Row& row, std::string& out) {
        if (row.null(1)) return false;
        row.append_or(0, "0", out);
        row.append(1, out);
        row.append_or(2, "", out);
        for (int i = 3; i < 6; ++i) row.append_or(i, "0", out);
        return true;
      },
      consume);
}

// One table's part of the input, or nothing when its query fails.
std::string table_text(const db::Connection& conn,
                       bool (*join)(const db::Connection&, const SealConsumer&)) {
  std::string text;
  if (!join(conn, [&](std::string_view piece) { text += piece; })) text.clear();
  return text;
}

}  // namespace

std::string seal_input(const db::Connection& conn) {
  return table_text(conn, join_showrooms) + table_text(conn, join_contracts);
}

bool stream_seal_input(const db::Connection& conn, const SealConsumer& consume) {
  return join_showrooms(conn, consume) && join_contracts(conn, consume);
}

}  // namespace dovrel
