/*
 * Registers this machine's showroom and reads it back, keyed by hwid. A registration checks the
 * database's integrity, updates or inserts the row, renews the seal and reads the row again, all
 * in one transaction. register_showroom stores name and address as given, so a caller that wants
 * them trimmed and not blank passes them through showroom_field first.
 */
#include "app/showroom_registration.h"

#include <fmt/format.h>

#include "commands/contracts/showroom_query.h"
#include "common/trim.h"
#include "common/utf8.h"
#include "services/db_integrity.h"

namespace dovrel {

namespace {

constexpr std::string_view kIntegrityRefusal =
    "The database integrity check failed, so the showroom cannot be registered. Please "
    "contact support.";

// The first row of `sql` as a showroom, or nothing when there is no row.
Result<std::optional<ShowroomRow>> read_showroom(const db::Connection& conn, std::string_view sql,
                                                 std::initializer_list<db::Param> params) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return Error(std::move(stmt.error()));
  if (auto bound = stmt->bind(params); !bound) return Error(std::move(bound.error()));
  auto step = stmt->step();
  if (!step) return Error(std::move(step.error()));
  // An empty result is a success with nothing in it, distinct from a failed query; the caller
  // decides whether a missing row is an error.
  if (*step == db::Step::kDone) return std::optional<ShowroomRow>();
  ShowroomRow row;
  auto id = stmt->get_i64(0);
  if (!id) return Error(std::move(id.error()));
  row.id = *id;
  // The order must match the SELECT list: column 0 is the id, and text i comes from column i + 1,
  // so created_at, at index 3, is column 4. Every query passed in needs these five columns in this
  // order.
  std::string* texts[] = {&row.hwid, &row.name, &row.address, &row.created_at};
  for (int i = 0; i < 4; ++i) {
    auto text = stmt->get_text(i + 1);
    if (!text) return Error(std::move(text.error()));
    *texts[i] = std::move(*text);
  }
  return std::optional<ShowroomRow>(std::move(row));
}

constexpr std::string_view kByHwid =
    "SELECT id, hwid, name, address, created_at FROM showrooms WHERE hwid = ?1";

// The registration's statements, run inside its transaction.
Result<RegisteredShowroom> write_showroom(const db::Connection& conn, std::string_view hwid,
                                          std::string_view name, std::string_view address) {
  // Checked inside the transaction, so no other writer can slip in between the check and
  // the change.
  if (!verify_db_integrity(conn)) return Error(std::string(kIntegrityRefusal));

  // This copy is from before the change. It chooses between update and insert here and is used
  // again at the end to report which of them happened.
  auto existing = read_showroom(conn, kByHwid, {hwid});
  if (!existing) return Error(std::move(existing.error()));
  if (*existing) {
    // The parameters are numbered, so both statements take the same list; ?1 is the hwid that
    // selects the row here and a stored value in the insert.
    auto updated = conn.run("UPDATE showrooms SET name = ?2, address = ?3 WHERE hwid = ?1",
                            {hwid, name, address});
    if (!updated) return Error(std::move(updated.error()));
  } else {
    auto inserted = conn.run("INSERT INTO showrooms (hwid, name, address) VALUES (?1, ?2, ?3)",
                             {hwid, name, address});
    if (!inserted) return Error(std::move(inserted.error()));
  }
  // The seal is renewed after the change and inside the same transaction, so row and seal are
  // committed together. Without it the next integrity check would compare the new row with the old
  // seal and refuse.
  if (auto sealed = update_db_hash(conn); !sealed) return Error(std::move(sealed.error()));

  // Read back because the insert supplies neither id nor created_at; the row returned is what the
  // database holds.
  auto row = read_showroom(conn, kByHwid, {hwid});
  if (!row) return Error(std::move(row.error()));
  if (!*row) return Error("Query returned no rows");
  return RegisteredShowroom{*existing ? Registration::kUpdated : Registration::kInserted,
                            std::move(**row)};
}

}  // namespace

Result<std::string> showroom_field(std::string_view label, std::string_view value) {
  // Encoding is checked before trimming, so invalid bytes get their own message even when the rest
  // is blank.
  if (utf8_error(value)) return Error(fmt::format("The showroom {} is not valid UTF-8.", label));
  const std::string_view trimmed = trim(value);
  if (trimmed.empty()) return Error(fmt::format("The showroom {} must not be blank.", label));
  // The trimmed view points into the caller's text, so it is copied before it is returned.
  return std::string(trimmed);
}

Result<RegisteredShowroom> register_showroom(const db::Connection& conn, std::string_view hwid,
                                             std::string_view name, std::string_view address) {
  // All or nothing: a refused or failed registration leaves the database as it was.
  return conn.transaction("register_showroom", db::OnFailure::kRollBack,
                          [&] { return write_showroom(conn, hwid, name, address); });
}

Result<std::optional<ShowroomRow>> current_showroom(const db::Connection& conn) {
  // The column list passed here is the one read_showroom expects; no parameters are bound.
  return read_showroom(conn, current_showroom_query("id, hwid, name, address, created_at"), {});
}

}  // namespace dovrel
