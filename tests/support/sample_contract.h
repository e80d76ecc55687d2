// Test helper: the sample contract the tests store and send, built over the table of the
// contract's fields, and its entered fields as the contract form sends them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "commands/contracts/contract.h"
#include "commands/contracts/contract_fields.h"

namespace dovrel::testing_support {

// Calls `on_text(name, text)` for each of the 18 texts of `c` and `on_amount(name, amount)`
// for each of its three amounts, in field order: the 21 fields the clerk enters. `Record` is
// `Contract` or `const Contract`, and the values are references into `c` of that constness.
template <class Record, class OnText, class OnAmount>
void for_each_entered(Record& c, OnText on_text, OnAmount on_amount) {
  for (const ContractField& field : kContractFields) {
    if (const auto* text = std::get_if<std::string Contract::*>(&field.member)) {
      on_text(field.name, c.**text);
    } else if (const auto* amount = std::get_if<double Contract::*>(&field.member)) {
      on_amount(field.name, c.**amount);
    }
  }
}

// A contract as the clerk enters it: `texts` in field order and the three amounts. The fields
// the store assigns (the ids, the serial number, the showroom's name and address, the times)
// are left empty.
inline Contract entered_contract(const std::array<std::string, 18>& texts, double total,
                                 double paid, double remaining) {
  const std::array<double, 3> amounts = {total, paid, remaining};
  Contract c;
  size_t next_text = 0;
  size_t next_amount = 0;
  for_each_entered(
      c, [&](std::string_view, std::string& text) { text = texts[next_text++]; },
      [&](std::string_view, double& amount) { amount = amounts[next_amount++]; });
  return c;
}

// The sample: every text but the category carries `tag` ("seller-<tag>"), so that rows are
// told apart; 1,500,000 total, 1,000,000 paid, 500,000 remaining.
inline Contract sample_contract(std::string_view tag = "1") {
  auto text = [&](std::string_view field) { return std::string(field) + "-" + std::string(tag); };
  const std::array<std::string, 18> texts = {
      text("owner"), text("seller"), text("sid"),    text("splace"), text("sphone"),
      text("saddr"), text("buyer"),  text("bid"),    text("bplace"), text("bphone"),
      text("baddr"), text("reg"),    "private",      text("type"),   text("model"),
      text("color"), text("engine"), text("chassis")};
  return entered_contract(texts, 1500000.0, 1000000.0, 500000.0);
}

// The entered fields of `c` by name, as the `contract` argument of a new contract: the texts
// as strings and the amounts as floating-point numbers.
inline nlohmann::json entered_json(const Contract& c) {
  nlohmann::json args = nlohmann::json::object();
  auto put = [&](std::string_view name, const auto& value) { args[std::string(name)] = value; };
  for_each_entered(c, put, put);
  return args;
}

}  // namespace dovrel::testing_support
