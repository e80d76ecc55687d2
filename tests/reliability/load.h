// The program's commands under load: many contracts, then a bounded run of mixed calls, all
// through invoke_handler with JSON in and JSON out, checked against a model of what must be
// stored.
//
// Every write renews the seal over the whole table, so creating contracts one by one costs in
// proportion to the table's size: the first `channel_creates` contracts come through the
// channel, and the table is then filled up to `contracts` rows straight through SQL and
// sealed, as a long-used database would be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::reliability {

struct LoadOptions {
  std::filesystem::path dir;       // an empty directory for the database
  int64_t contracts = 100000;      // rows before the mixed run
  int64_t channel_creates = 2000;  // of those, created through the channel
  double seconds = 20;             // length of the mixed run
  bool page_through_all = true;    // at the end, read every contract back by list pages
  uint64_t seed = 1;
};

struct LoadReport {
  std::vector<std::string> faults;  // empty when everything held
  int64_t contracts_at_start = 0;
  int64_t channel_created = 0;  // created through the channel before the fill
  int64_t contracts_at_end = 0;
  int64_t calls = 0;  // mixed calls made
  int64_t creates = 0, updates = 0, deletes = 0, gets = 0, lists = 0, searches = 0;
  int64_t replies_parsed = 0;  // every reply of every phase
  double fill_seconds = 0, channel_seconds = 0, mixed_seconds = 0, verify_seconds = 0;
};

// Needs the process-wide secrets installed.
LoadReport run_load(const LoadOptions& options);

// "12,345 calls in 20.0 s: ..." — the report's figures on one line.
std::string describe(const LoadReport& report);

}  // namespace dovrel::reliability
