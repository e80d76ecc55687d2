#include "commands/contracts/write_commands.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "commands/contracts/contract_fields.h"
#include "commands/contracts/contract_queries.h"
#include "commands/contracts/showroom_query.h"
#include "services/db_integrity.h"

namespace dovrel {

const std::string_view kInsertContract =
    "INSERT INTO contracts (\n"
    "            serial_number, showroom_id, legal_owner_name,\n"
    "            seller_name, seller_id_number, seller_id_issuing_place, seller_phone, "
    "seller_address,\n"
    "            buyer_name, buyer_id_number, buyer_id_issuing_place, buyer_phone, "
    "buyer_address,\n"
    "            vehicle_registration_no, vehicle_category, vehicle_type, vehicle_model,\n"
    "            vehicle_color, vehicle_engine_no, vehicle_chassis_no,\n"
    "            total_amount, paid_amount, remaining_amount\n"
    "        ) VALUES (\n"
    "            ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "?19, ?20, ?21, ?22, ?23\n"
    "        )";

const std::string_view kUpdateContract =
    "UPDATE contracts SET\n"
    "            legal_owner_name = ?1,\n"
    "            seller_name = ?2, seller_id_number = ?3, seller_id_issuing_place = ?4,\n"
    "            seller_phone = ?5, seller_address = ?6,\n"
    "            buyer_name = ?7, buyer_id_number = ?8, buyer_id_issuing_place = ?9,\n"
    "            buyer_phone = ?10, buyer_address = ?11,\n"
    "            vehicle_registration_no = ?12, vehicle_category = ?13, vehicle_type = ?14,\n"
    "            vehicle_model = ?15, vehicle_color = ?16, vehicle_engine_no = ?17,\n"
    "            vehicle_chassis_no = ?18,\n"
    "            total_amount = ?19, paid_amount = ?20, remaining_amount = ?21,\n"
    "            updated_at = datetime('now')\n"
    "         WHERE id = ?22";

namespace {

constexpr std::string_view kTamperedText =
    "Database integrity check failed. Please contact support.";

constexpr std::string_view kNextSerial =
    "SELECT COALESCE(MAX(serial_number), 0) + 1 FROM contracts WHERE showroom_id = ?1";

constexpr std::string_view kDelete = "DELETE FROM contracts WHERE id = ?1";

// The 18 texts and the three amounts the clerk enters, in field order: the values that
// both the insert and the update bind, after and before their own parameters. The texts are
// views into `c`, which must outlive the statement's binding.
std::vector<db::Param> entered_values(const Contract& c) {
  std::vector<db::Param> values;
  values.reserve(kContractFields.size());
  for (const ContractField& field : kContractFields) {
    if (const auto* text = std::get_if<std::string Contract::*>(&field.member)) {
      values.emplace_back(std::string_view(c.**text));
    } else if (const auto* amount = std::get_if<double Contract::*>(&field.member)) {
      values.emplace_back(c.**amount);
    }
  }
  return values;
}

Result<Contract> read_back(const db::Connection& conn, int64_t id) {
  auto stmt = db::Statement::prepare(conn, kSingleContractQuery);
  if (!stmt) return Error(std::move(stmt.error()));
  return query_contract_row(*stmt, {id});
}

// The showroom's next serial number: one above its highest, 1 when it has none.
Result<int64_t> next_serial(const db::Connection& conn, int64_t showroom_id) {
  return conn.query_i64(kNextSerial, {showroom_id});
}

// The seal renewal's failure is not reported: the change stands, and a stale seal is what the
// next start-up check finds. Unless SQLite rolled the whole transaction back on it (a full disk,
// an I/O error, RAISE(ROLLBACK)): the change is gone then, and the seal store's error is the
// answer.
Status renew_seal(const db::Connection& conn) {
  auto renewed = update_db_hash(conn);
  if (!renewed && !conn.in_transaction()) return renewed;
  return {};
}

// Runs `body` (a change, its read-back and the seal renewal) as one transaction. It guards
// against a process that dies between the change and the seal renewal: then neither is
// stored, where a change committed without its seal would be taken for tampering at every
// later start. It does not undo a failed step: what ran before it is committed all the same,
// as if each statement had committed on its own (a change whose read-back fails stays, under
// the old seal), and the step's error is returned. Only a failed commit, or a seal store that
// SQLite rolled back (see renew_seal), undoes the change, and is returned. Inside a caller's
// transaction it nests.
template <class Body>
auto sealed_change(const db::Connection& conn, Body body) -> decltype(body()) {
  return conn.transaction("sealed_change", db::OnFailure::kCommit, body);
}

}  // namespace

Result<Contract> create_contract(DbState& state, const Contract& contract) {
  if (state.tampered()) return Error(std::string(kTamperedText));
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  const db::Connection& conn = guard->conn();

  for (double amount : {contract.total_amount, contract.paid_amount, contract.remaining_amount}) {
    if (amount < 0.0) return Error("Invalid amount: cannot be negative");
  }
  return sealed_change(conn, [&]() -> Result<Contract> {
    auto showroom = current_showroom_id(conn);
    if (!showroom) return Error("No showroom registered. Please register first.");
    auto serial = next_serial(conn, *showroom);
    if (!serial) return Error(std::move(serial.error()));

    std::vector<db::Param> params = {*serial, *showroom};
    std::ranges::move(entered_values(contract), std::back_inserter(params));
    auto inserted = conn.run(kInsertContract, params);
    if (!inserted) return Error(std::move(inserted.error()));

    auto stored = read_back(conn, conn.last_insert_rowid());
    if (!stored) return stored;
    if (auto sealed = renew_seal(conn); !sealed) return Error(std::move(sealed.error()));
    return stored;
  });
}

Result<Contract> update_contract(DbState& state, const Contract& contract) {
  if (state.tampered()) return Error(std::string(kTamperedText));
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  const db::Connection& conn = guard->conn();

  if (!contract.id) return Error("Contract ID is required for update");
  return sealed_change(conn, [&]() -> Result<Contract> {
    std::vector<db::Param> params = entered_values(contract);
    params.emplace_back(*contract.id);
    auto updated = conn.run(kUpdateContract, params);
    if (!updated) return Error(std::move(updated.error()));

    // An id that names no contract changed nothing and ends here with "Query returned no rows".
    auto stored = read_back(conn, *contract.id);
    if (!stored) return stored;
    if (auto sealed = renew_seal(conn); !sealed) return Error(std::move(sealed.error()));
    return stored;
  });
}

Status delete_contract(DbState& state, int64_t id) {
  if (state.tampered()) return Error(std::string(kTamperedText));
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  const db::Connection& conn = guard->conn();

  return sealed_change(conn, [&]() -> Status {
    if (auto deleted = conn.run(kDelete, {id}); !deleted) return deleted;
    return renew_seal(conn);  // also when no row matched
  });
}

Result<int64_t> get_next_serial(DbState& state) {
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  const db::Connection& conn = guard->conn();

  auto showroom = current_showroom_id(conn);
  if (!showroom) return Error("No showroom registered.");
  return next_serial(conn, *showroom);
}

}  // namespace dovrel
