/*
 * Turns contracts into JSON text and parsed JSON back into contracts, with kContractFields
 * deciding names, kinds and order in both directions. An object goes from deserialize_contract
 * through a list of borrowed entries to visit_contract_map, which matches by key; an array goes to
 * visit_contract_seq, which matches by position. Both store values through read_field. On the way
 * out the two serialize functions first reserve the space size_hint estimates, then append through
 * write_contract and write_field, which depend on kKeys having the same order as the field table.
 */
#include "commands/contracts/contract_json.h"

#include <array>
#include <bitset>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/contracts/contract_fields.h"
#include "commands/contracts/json_read.h"
#include "commands/contracts/json_text.h"

namespace dovrel {
namespace {

// Each field's name as a JSON key followed by ':', in field order.
const std::array<std::string, kContractFields.size()> kKeys = [] {
  std::array<std::string, kContractFields.size()> keys;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Names go in unescaped, so a field name in the table must not need JSON escaping. `id`
    // becomes the five bytes "id": with its quotes and colon.
    keys[i] = fmt::format("\"{}\":", kContractFields[i].name);
  }
  return keys;
}();

// Reads `value` into `field` of `contract` by the field's kind.
Status read_field(const ContractField& field, const nlohmann::json& value, Contract& contract) {
  // One overload for each alternative of ContractMember. A kind added to the variant without an
  // overload here, in Writer and in Size stops the build at std::visit.
  struct Reader {
    const nlohmann::json& value;
    Contract& contract;

    Status operator()(std::optional<int64_t> Contract::*member) const {
      // Null is handled before read_i64 and clears the field, so an explicit null and a missing
      // key give equal records. The entered texts and amounts have no such branch: their null goes
      // to the json_read function.
      if (value.is_null()) {
        (contract.*member).reset();
        return {};
      }
      auto number = json_read::read_i64(value);
      if (!number) return Error(std::move(number.error()));
      contract.*member = *number;
      return {};
    }
    Status operator()(std::optional<std::string> Contract::*member) const {
      if (value.is_null()) {
        (contract.*member).reset();
        return {};
      }
      auto text = json_read::read_string(value);
      if (!text) return Error(std::move(text.error()));
      contract.*member = std::move(*text);
      return {};
    }
    Status operator()(std::string Contract::*member) const {
      auto text = json_read::read_string(value);
      if (!text) return Error(std::move(text.error()));
      contract.*member = std::move(*text);
      return {};
    }
    Status operator()(double Contract::*member) const {
      auto number = json_read::read_f64(value);
      if (!number) return Error(std::move(number.error()));
      contract.*member = *number;
      return {};
    }
  };
  return std::visit(Reader{value, contract}, field.member);
}

// Appends one member, key and value, without a comma; `index` selects from both kKeys and
// kContractFields.
void write_field(size_t index, const Contract& contract, std::string& out) {
  struct Writer {
    const Contract& contract;
    std::string& out;

    void operator()(std::optional<int64_t> Contract::*member) const {
      const auto& value = contract.*member;
      if (value) {
        json_text::append_i64(out, *value);
      } else {
        out += "null";
      }
    }
    void operator()(std::optional<std::string> Contract::*member) const {
      const auto& value = contract.*member;
      if (value) {
        json_text::append_string(out, *value);
      } else {
        out += "null";
      }
    }
    void operator()(std::string Contract::*member) const {
      json_text::append_string(out, contract.*member);
    }
    void operator()(double Contract::*member) const {
      json_text::append_double(out, contract.*member);
    }
  };
  out += kKeys[index];
  std::visit(Writer{contract, out}, kContractFields[index].member);
}

// The bytes a number takes at most: "-1.7976931348623157e+308" and any 64-bit integer fit.
constexpr size_t kNumberBytes = 24;

// The size of the record's JSON text when nothing needs an escape, or a little more: what
// the writer reserves so that a reply is not copied as it grows.
size_t size_hint(const Contract& contract) {
  // Computed on the first call and kept, since it depends on the field table alone: 2 braces and
  // 27 commas make 29 bytes, plus the keys.
  static const size_t fixed = [] {
    size_t bytes = 2 + kContractFields.size() - 1;  // the braces and the commas
    for (const std::string& key : kKeys) bytes += key.size();
    return bytes;
  }();
  struct Size {
    const Contract& contract;
    size_t operator()(std::optional<int64_t> Contract::*) const { return kNumberBytes; }
    size_t operator()(std::optional<std::string> Contract::*member) const {
      const auto& value = contract.*member;
      // Two quotes around the text, or the four letters of null. Escapes are not counted; text
      // that needs them only makes the string grow past the reservation.
      return value ? value->size() + 2 : 4;
    }
    size_t operator()(std::string Contract::*member) const { return (contract.*member).size() + 2; }
    size_t operator()(double Contract::*) const { return kNumberBytes; }
  };
  size_t bytes = fixed;
  for (const ContractField& field : kContractFields) {
    bytes += std::visit(Size{contract}, field.member);
  }
  return bytes;
}

// The record's object, into room the caller has reserved.
void write_contract(const Contract& contract, std::string& out) {
  out.push_back('{');
  for (size_t i = 0; i < kContractFields.size(); ++i) {
    if (i != 0) out.push_back(',');
    write_field(i, contract, out);
  }
  out.push_back('}');
}

}  // namespace

std::optional<int> contract_field_visitor(std::string_view key) {
  for (size_t i = 0; i < kContractFields.size(); ++i) {
    // Numbers start at 1, so `serial_number` at index 1 gives 2. visit_contract_map subtracts the
    // 1 again before indexing.
    if (kContractFields[i].name == key) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

Result<Contract> visit_contract_map(std::span<const ContractEntry> entries) {
  Contract contract;
  // Marks the fields whose key has appeared, even with a null value, which the contract itself
  // could not tell from a missing one.
  std::bitset<kContractFields.size()> given;
  for (const ContractEntry& entry : entries) {
    const auto number = contract_field_visitor(entry.key);
    if (!number) continue;
    const auto index = static_cast<size_t>(*number - 1);
    const ContractField& field = kContractFields[index];
    // Tested before the value is read, so a repeated key is reported as a duplicate even when its
    // second value is also unreadable.
    if (given[index]) return Error(fmt::format("duplicate field `{}`", field.name));
    given[index] = true;
    if (auto status = read_field(field, *entry.value, contract); !status) {
      return Error(std::move(status.error()));
    }
  }
  for (size_t i = 0; i < kContractFields.size(); ++i) {
    // Runs only after all entries were read, so a bad value is reported ahead of a missing field.
    // With both `seller_name` and `buyer_name` absent, the error names `seller_name`, which comes
    // first in the table.
    if (!given[i] && is_entered(kContractFields[i])) {
      return Error(fmt::format("missing field `{}`", kContractFields[i].name));
    }
  }
  return contract;
}

Result<Contract> deserialize_contract(const nlohmann::json& object) {
  if (!object.is_object()) return Error(json_read::invalid_type(object, contract_expecting()));
  std::vector<ContractEntry> entries;
  entries.reserve(object.size());
  // The entries point at keys and values inside `object`, which must stay unchanged until
  // visit_contract_map returns. A parsed object holds each key once, so the duplicate error can
  // arise only for callers that build entries themselves.
  for (auto it = object.begin(); it != object.end(); ++it) entries.push_back({it.key(), &*it});
  return visit_contract_map(entries);
}

Result<Contract> visit_contract_seq(const nlohmann::json& array) {
  if (!array.is_array()) return Error(json_read::invalid_type(array, contract_expecting()));
  Contract contract;
  const size_t length = array.size();
  // Stops at the shorter of the two lengths, which keeps array[i] in range. The length is judged
  // afterwards: 27 readable elements give "invalid length 27", but a bad element among them is
  // reported instead.
  for (size_t i = 0; i < kContractFields.size() && i < length; ++i) {
    if (auto status = read_field(kContractFields[i], array[i], contract); !status) {
      return Error(std::move(status.error()));
    }
  }
  if (length < kContractFields.size()) {
    return Error(
        fmt::format("invalid length {}, expected struct Contract with 28 elements", length));
  }
  if (length > kContractFields.size()) {
    return Error(fmt::format("invalid length {}, expected fewer elements in array", length));
  }
  return contract;
}

// Also used when an array reaches deserialize_contract or an object reaches visit_contract_seq;
// neither function tries the other form.
std::string_view contract_expecting() { return "struct Contract"; }

void serialize_contract(const Contract& contract, std::string& out) {
  // reserve takes a total capacity, so the text already in `out` is added to the estimate.
  out.reserve(out.size() + size_hint(contract));
  write_contract(contract, out);
}

void serialize_contract_list(const ContractList& list, std::string& out) {
  // sizeof counts the literal's closing zero byte, hence the - 1: 25 bytes of frame and 24 for the
  // total make 49.
  constexpr size_t kFrame = sizeof "{\"contracts\":[],\"total\":}" - 1 + kNumberBytes;
  // One byte per contract for the commas, one more than a non-empty list needs.
  size_t bytes = kFrame + list.contracts.size();
  for (const Contract& contract : list.contracts) bytes += size_hint(contract);
  out.reserve(out.size() + bytes);
  out += "{\"contracts\":[";
  for (size_t i = 0; i < list.contracts.size(); ++i) {
    if (i != 0) out.push_back(',');
    // Calls write_contract and not serialize_contract, because the room for the whole list is
    // already reserved and a reservation per record would repeat the size pass.
    write_contract(list.contracts[i], out);
  }
  out += "],\"total\":";
  json_text::append_i64(out, list.total);
  out.push_back('}');
}

}  // namespace dovrel
