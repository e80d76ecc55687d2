#include "app/showroom_registration.h"

#include <fmt/format.h>

#include "services/db_integrity.h"

namespace dovrel {

namespace {

constexpr std::string_view kIntegrityRefusal =
    "The database integrity check failed, so the showroom cannot be registered. Please "
    "contact support.";

Status run(const db::Connection& conn, std::string_view sql,
           std::initializer_list<db::Param> params = {}) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  if (auto bound = stmt->bind(params); !bound) return bound;
  while (true) {
    auto step = stmt->step();
    if (!step) return std::unexpected(std::move(step.error()));
    if (*step == db::Step::kDone) return {};
  }
}

// The first row of `sql` as a showroom, or nothing when there is no row.
Result<std::optional<ShowroomRow>> read_showroom(const db::Connection& conn, std::string_view sql,
                                                 std::initializer_list<db::Param> params) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  if (auto bound = stmt->bind(params); !bound) return std::unexpected(std::move(bound.error()));
  auto step = stmt->step();
  if (!step) return std::unexpected(std::move(step.error()));
  if (*step == db::Step::kDone) return std::optional<ShowroomRow>();
  ShowroomRow row;
  auto id = stmt->get_i64(0);
  if (!id) return std::unexpected(std::move(id.error()));
  row.id = *id;
  std::string* texts[] = {&row.hwid, &row.name, &row.address, &row.created_at};
  for (int i = 0; i < 4; ++i) {
    auto text = stmt->get_text(i + 1);
    if (!text) return std::unexpected(std::move(text.error()));
    *texts[i] = std::move(*text);
  }
  return std::optional<ShowroomRow>(std::move(row));
}

constexpr std::string_view kByHwid =
    "SELECT id, hwid, name, address, created_at FROM showrooms WHERE hwid = ?1";

// Runs `body` inside one write transaction: committed when it succeeds, rolled back when it
// fails.
template <class Body>
auto in_transaction(const db::Connection& conn, Body body) -> decltype(body()) {
  if (auto begun = run(conn, "BEGIN IMMEDIATE"); !begun) {
    return std::unexpected(std::move(begun.error()));
  }
  auto result = body();
  if (result) {
    if (auto committed = run(conn, "COMMIT"); !committed) {
      (void)run(conn, "ROLLBACK");
      return std::unexpected(std::move(committed.error()));
    }
  } else {
    (void)run(conn, "ROLLBACK");
  }
  return result;
}

}  // namespace

Result<std::string> showroom_field(std::string_view label, std::string_view value) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  if (db::utf8_error(value))
    return Error(fmt::format("The showroom {} is not valid UTF-8.", label));
  const size_t first = value.find_first_not_of(kBlank);
  if (first == std::string_view::npos) {
    return Error(fmt::format("The showroom {} must not be blank.", label));
  }
  return std::string(value.substr(first, value.find_last_not_of(kBlank) - first + 1));
}

Result<RegisteredShowroom> register_showroom(const db::Connection& conn, std::string_view hwid,
                                             std::string_view name, std::string_view address) {
  return in_transaction(conn, [&]() -> Result<RegisteredShowroom> {
    // Checked inside the transaction, so no other writer can slip in between the check and
    // the change.
    if (!verify_db_integrity(conn)) return Error(std::string(kIntegrityRefusal));

    auto existing = read_showroom(conn, kByHwid, {hwid});
    if (!existing) return std::unexpected(std::move(existing.error()));
    if (*existing) {
      auto updated = run(conn, "UPDATE showrooms SET name = ?2, address = ?3 WHERE hwid = ?1",
                         {hwid, name, address});
      if (!updated) return std::unexpected(std::move(updated.error()));
    } else {
      auto inserted = run(conn, "INSERT INTO showrooms (hwid, name, address) VALUES (?1, ?2, ?3)",
                          {hwid, name, address});
      if (!inserted) return std::unexpected(std::move(inserted.error()));
    }
    if (auto sealed = update_db_hash(conn); !sealed) {
      return std::unexpected(std::move(sealed.error()));
    }

    auto row = read_showroom(conn, kByHwid, {hwid});
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return Error("Query returned no rows");
    return RegisteredShowroom{*existing ? Registration::kUpdated : Registration::kInserted,
                              std::move(**row)};
  });
}

Result<std::optional<ShowroomRow>> current_showroom(const db::Connection& conn) {
  return read_showroom(
      conn, "SELECT id, hwid, name, address, created_at FROM showrooms ORDER BY id DESC LIMIT 1",
      {});
}

}  // namespace dovrel
