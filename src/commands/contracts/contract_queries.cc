#include "commands/contracts/contract_queries.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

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

// The column each field is read from, in the order of the mapping.
constexpr std::array<std::string_view, 28> kColumns = {
    "id",
    "serial_number",
    "showroom_id",
    "name",
    "address",
    "legal_owner_name",
    "seller_name",
    "seller_id_number",
    "seller_id_issuing_place",
    "seller_phone",
    "seller_address",
    "buyer_name",
    "buyer_id_number",
    "buyer_id_issuing_place",
    "buyer_phone",
    "buyer_address",
    "vehicle_registration_no",
    "vehicle_category",
    "vehicle_type",
    "vehicle_model",
    "vehicle_color",
    "vehicle_engine_no",
    "vehicle_chassis_no",
    "total_amount",
    "paid_amount",
    "remaining_amount",
    "created_at",
    "updated_at",
};

using ColumnIndexes = std::array<Result<int>, kColumns.size()>;

// Column positions depend on the statement only, so a list resolves them once for all rows.
// A name that is missing keeps the database layer's error, reported when its field's turn
// comes.
ColumnIndexes resolve_columns(const db::Statement& stmt) { return stmt.column_indexes(kColumns); }

constexpr std::array kIntegerFields = {&Contract::id, &Contract::serial_number,
                                       &Contract::showroom_id};
constexpr std::array kShowroomFields = {&Contract::showroom_name, &Contract::showroom_address};
constexpr std::array kTextFields = {
    &Contract::legal_owner_name,
    &Contract::seller_name,
    &Contract::seller_id_number,
    &Contract::seller_id_issuing_place,
    &Contract::seller_phone,
    &Contract::seller_address,
    &Contract::buyer_name,
    &Contract::buyer_id_number,
    &Contract::buyer_id_issuing_place,
    &Contract::buyer_phone,
    &Contract::buyer_address,
    &Contract::vehicle_registration_no,
    &Contract::vehicle_category,
    &Contract::vehicle_type,
    &Contract::vehicle_model,
    &Contract::vehicle_color,
    &Contract::vehicle_engine_no,
    &Contract::vehicle_chassis_no,
};
constexpr std::array kAmountFields = {&Contract::total_amount, &Contract::paid_amount,
                                      &Contract::remaining_amount};
constexpr std::array kTimeFields = {&Contract::created_at, &Contract::updated_at};

static_assert(kIntegerFields.size() + kShowroomFields.size() + kTextFields.size() +
                  kAmountFields.size() + kTimeFields.size() ==
              kColumns.size());

// Reads one column with `read` (one of the Statement getters) once its index is known.
template <class Read>
auto read_column(const Result<int>& index, Read read) -> decltype(read(0)) {
  if (!index) return Error(index.error());
  return read(*index);
}

// Reads the fields in column order; the first failure ends the mapping.
Result<Contract> map_row(const db::Statement& row, const ColumnIndexes& indexes) {
  auto i64 = [&](int i) { return row.get_i64(i); };
  auto text = [&](int i) { return row.get_text(i); };
  auto optional_text = [&](int i) { return row.get_optional_text(i); };
  auto f64 = [&](int i) { return row.get_f64(i); };

  Contract contract;
  auto index = indexes.begin();
  for (auto field : kIntegerFields) {
    auto value = read_column(*index++, i64);
    if (!value) return Error(std::move(value.error()));
    contract.*field = *value;
  }
  for (auto field : kShowroomFields) {
    auto value = read_column(*index++, optional_text);
    if (!value) return Error(std::move(value.error()));
    contract.*field = std::move(*value);
  }
  for (auto field : kTextFields) {
    auto value = read_column(*index++, text);
    if (!value) return Error(std::move(value.error()));
    contract.*field = std::move(*value);
  }
  for (auto field : kAmountFields) {
    auto value = read_column(*index++, f64);
    if (!value) return Error(std::move(value.error()));
    contract.*field = *value;
  }
  for (auto field : kTimeFields) {
    auto value = read_column(*index++, optional_text);
    if (!value) return Error(std::move(value.error()));
    contract.*field = std::move(*value);
  }
  return contract;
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
  return map_row(row, resolve_columns(row));
}

Result<Contract> query_contract_row(db::Statement& stmt, std::initializer_list<db::Param> params) {
  ResetOnExit reset(stmt);
  if (auto row = stmt.first_row(params); !row) return Error(std::move(row.error()));
  return contract_from_row(stmt);
}

std::vector<Contract> collect_contract_rows(db::Statement& stmt) {
  ResetOnExit reset(stmt);
  const ColumnIndexes indexes = resolve_columns(stmt);
  std::vector<Contract> contracts;
  for (;;) {
    auto step = stmt.step();
    if (!step || *step == db::Step::kDone) break;
    auto contract = map_row(stmt, indexes);
    if (!contract) continue;
    if (contracts.empty()) contracts.reserve(4);
    contracts.push_back(std::move(*contract));
  }
  return contracts;
}

}  // namespace dovrel
