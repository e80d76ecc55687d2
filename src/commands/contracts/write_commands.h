// The commands that change contracts, and the serial number the next one will get.
//
// The three changing commands refuse in this order: a tampered database first ("Database
// integrity check failed. Please contact support.", before the lock is taken, so also with
// a broken lock or wrong arguments), then a broken lock (lock_error()), then their own
// checks. Each holds the lock until it returns. A change, its read-back and the seal
// renewal run in one transaction that keeps what ran before a failure, as if each statement
// had committed on its own; only a failed commit undoes the change. A failed seal renewal
// is not reported, unless SQLite rolled the whole transaction back on it: the change is
// gone then, and the seal store's error is the answer. Any other failure is the database
// layer's message.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/contracts/contract.h"
#include "commands/contracts/db_state.h"
#include "common/result.h"

namespace dovrel {

// The insert and the update, with their parameters in field order (?1 serial number, ?2
// showroom, ?3..?23 the entered fields; ?1..?21 the entered fields, ?22 the id).
extern const std::string_view kInsertContract;
extern const std::string_view kUpdateContract;

// Stores the 18 texts and three amounts of `contract` (its id, serial number, showroom
// fields and times are ignored) for the current showroom, with that showroom's next serial
// number, and answers the row as read back. After the lock: an amount below zero fails with
// "Invalid amount: cannot be negative" (total, paid, remaining in that order; the amounts
// are not compared), then no showroom with "No showroom registered. Please register first.".
Result<Contract> create_contract(DbState& state, const Contract& contract);

// Replaces the texts and amounts of the contract `contract.id` and sets its `updated_at`;
// amounts are not checked. No id fails with "Contract ID is required for update"; an id that
// names no contract with "Query returned no rows", and the seal is not renewed.
Result<Contract> update_contract(DbState& state, const Contract& contract);

// Deletes the contract `id`; succeeds and renews the seal also when there is none.
Status delete_contract(DbState& state, int64_t id);

// The serial number create_contract would give now (the current showroom's highest plus
// one, 1 for its first); nothing is reserved. Answers also on a tampered database; no
// showroom fails with "No showroom registered.".
Result<int64_t> get_next_serial(DbState& state);

}  // namespace dovrel
