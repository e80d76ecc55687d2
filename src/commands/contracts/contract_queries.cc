#include "commands/contracts/contract_queries.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "commands/contracts/contract_fields.h"

namespace dovrel {

#define DOVREL_BASE_CONTRACT_QUERY                                                        \
  "SELECT c.id, c.serial_number, c.showroom_id, s.name, s.address,\n"                     \
  "    c.legal_owner_name,\n"                                                             \
  "    c.seller_name, c.seller_id_number, c.seller_id_issuing_place, c.seller_phone, "    \
  "c.seller_address,\n"                                                                   \
  "    c.buyer_name, c.buyer_id_number, c.buyer_id_issuing_place, c.buyer_phone, "        \
  "c.buyer_address,\n"                                                                    \
  "    c.vehicle_registration_no, c.vehicle_category, c.vehicle_type, c.vehicle_model,\n" \
  "    c.vehicle_color, c.vehicle_engine_no, c.vehicle_chassis_no,\n"                     \
  "    c.total_amount, c.paid_amount, c.remaining_amount, c.created_at, c.updated_at\n"   \
  " FROM contracts c LEFT JOIN showrooms s ON s.id = c.showroom_id"

const std::string_view kBaseContractQuery = DOVREL_BASE_CONTRACT_QUERY;
const std::string_view kSingleContractQuery = DOVREL_BASE_CONTRACT_QUERY " WHERE c.id = ?1";

#undef DOVREL_BASE_CONTRACT_QUERY

namespace {

// The column each field is read from, in field order.
constexpr std::array<std::string_view, kContractFields.size()> kColumns = [] {
  std::array<std::string_view, kContractFields.size()> columns{};
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = kContractFields[i].column;
  return columns;
}();

using ColumnIndexes = std::array<Result<int>, kColumns.size()>;

// Column positions depend on the statement only, so a list resolves them once for all rows.
// A name that is missing keeps the database layer's error, reported when its field's turn
// comes.
ColumnIndexes resolve_columns(const db::Statement& stmt) { return stmt.column_indexes(kColumns); }

// Reads column `index` of `row` into its field by the field's kind: an identifier must be an
// INTEGER, a text a TEXT, an amount a REAL or an INTEGER; an optional text may be NULL.
struct ColumnReader {
  const db::Statement& row;
  int index;
  Contract& contract;

  Status operator()(std::optional<int64_t> Contract::*member) const {
    auto value = row.get_i64(index);
    if (!value) return Error(std::move(value.error()));
    contract.*member = *value;
    return {};
  }
  Status operator()(std::optional<std::string> Contract::*member) const {
    return row.read_optional_text(index, contract.*member);
  }
  Status operator()(std::string Contract::*member) const {
    return row.read_text(index, contract.*member);
  }
  Status operator()(double Contract::*member) const {
    auto value = row.get_f64(index);
    if (!value) return Error(std::move(value.error()));
    contract.*member = *value;
    return {};
  }
};

// Reads the fields in column order into `contract`; the first failure ends the mapping.
Status map_row(const db::Statement& row, const ColumnIndexes& indexes, Contract& contract) {
  for (size_t k = 0; k < kContractFields.size(); ++k) {
    if (!indexes[k]) return Error(indexes[k].error());
    const ColumnReader read{row, *indexes[k], contract};
    if (auto done = std::visit(read, kContractFields[k].member); !done) return done;
  }
  return {};
}

// Resets the statement on every way out of a query function.
class ResetOnExit {
 public:
  explicit ResetOnExit(db::Statement& stmt) : stmt_(stmt) {}
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;
  ~ResetOnExit() { stmt_.reset(); }

 private:
  db::Statement& stmt_;
};

}  // namespace

Result<Contract> contract_from_row(const db::Statement& row) {
  Contract contract;
  if (auto mapped = map_row(row, resolve_columns(row), contract); !mapped) {
    return Error(std::move(mapped.error()));
  }
  return contract;
}

Result<Contract> query_contract_row(db::Statement& stmt, std::initializer_list<db::Param> params) {
  ResetOnExit reset(stmt);
  if (auto row = stmt.first_row(params); !row) return Error(std::move(row.error()));
  return contract_from_row(stmt);
}

std::vector<Contract> collect_contract_rows(db::Statement& stmt, size_t expected_rows) {
  ResetOnExit reset(stmt);
  const ColumnIndexes indexes = resolve_columns(stmt);
  std::vector<Contract> contracts;
  contracts.reserve(expected_rows);
  for (;;) {
    auto step = stmt.step();
    if (!step || *step == db::Step::kDone) break;
    // Each row is mapped in its place in the list, and taken out again if it fails.
    if (!map_row(stmt, indexes, contracts.emplace_back())) contracts.pop_back();
  }
  return contracts;
}

}  // namespace dovrel
