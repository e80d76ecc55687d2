// A contract database in a temporary folder for the benchmarks, filled straight through SQL,
// and a reporter that prints how each command compares with its plain SQLite counterpart.
#pragma once

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/contracts/database.h"
#include "commands/contracts/write_commands.h"
#include "db/sqlite.h"
#include "support/temp_dir.h"

namespace dovrel::bench {

using TempDir = testing_support::TempDir;

// Ends the benchmark with `why`: a run that cannot set itself up measures nothing.
[[noreturn]] inline void fail(const std::string& why) {
  std::fprintf(stderr, "bench: %s\n", why.c_str());
  std::exit(1);
}

template <class T>
T must(Result<T> result) {
  if (!result) fail(result.error());
  return std::move(*result);
}

inline void must(Status status) {
  if (!status) fail(status.error());
}

// Opens `dir`/contracts.db with its schema and seal table, as the start does.
inline db::Connection open_store(const std::filesystem::path& dir) {
  return must(open_program_database(dir));
}

inline int64_t add_showroom(db::Connection& conn) {
  must(conn.execute_script(
      "INSERT INTO showrooms (hwid, name, address) VALUES ('bench-machine', 'معرض النور', "
      "'بغداد - شارع فلسطين')"));
  return conn.last_insert_rowid();
}

// Appends contracts until the table holds `count`, in one transaction. Names vary so that a
// search for "seller 42 karim" matches one contract in a hundred.
inline void fill_contracts(db::Connection& conn, int64_t showroom_id, int64_t count) {
  db::Statement existing = must(db::Statement::prepare(conn, "SELECT COUNT(*) FROM contracts"));
  must(existing.step());
  int64_t have = must(existing.get_i64(0));
  must(conn.execute_script("BEGIN"));
  db::Statement insert = must(db::Statement::prepare(conn, kInsertContract));
  for (int64_t i = have + 1; i <= count; ++i) {
    const std::string owner = fmt::format("مالك {}", i);
    const std::string seller = fmt::format("Seller {} Karim", i % 100);
    const std::string buyer = fmt::format("مشتري {} أحمد", i);
    const std::string sid = fmt::format("{:012}", i * 7);
    const std::string bid = fmt::format("{:012}", i * 11);
    const std::string phone = fmt::format("0770{:07}", i);
    const std::string reg = fmt::format("{} بغداد", i);
    const std::string engine = fmt::format("EN{:08}", i);
    const std::string chassis = fmt::format("JTDBR32E{:09}", i);
    // Three contracts in four carry fractional amounts (dinars and fils), so the seal and the
    // replies meet the text form of a non-integral REAL as often as real data makes them.
    double total = 15000000.0 + static_cast<double>(i % 1000) * 25000.0;
    double paid = total / 2;
    if (i % 4 != 0) {
      total += static_cast<double>(1 + i % 999) / 1000;
      paid = std::floor(total * 400) / 1000;
    }
    must(insert.bind(
        {i,      showroom_id, owner,    seller,  sid,       "بغداد", phone,       "الكرادة",
         buyer,  bid,         "البصرة", phone,   "المنصور", reg,     "private",   "Toyota Corolla",
         "2020", "أبيض",      engine,   chassis, total,     paid,    total - paid}));
    must(insert.step());
    insert.reset();
  }
  must(conn.execute_script("COMMIT"));
}

// Prints the benchmarks as usual, then "name / baseline" for every pair given, from the
// median of the repetitions when there are several.
class RatioReporter : public ::benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string name, baseline;
    double aim;  // 0: printed for information only
  };
  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || run.run_type == Run::RT_Iteration) {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    for (const Pair& p : pairs_) {
      auto a = times_.find(p.name);
      auto b = times_.find(p.baseline);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      const double ratio = a->second / b->second;
      if (p.aim > 0) {
        std::printf("ratio %-24s / %-24s = %.3f (aim <= %.2f)%s\n", p.name.c_str(),
                    p.baseline.c_str(), ratio, p.aim, ratio <= p.aim ? "" : "  above aim");
      } else {
        std::printf("ratio %-24s / %-24s = %.3f\n", p.name.c_str(), p.baseline.c_str(), ratio);
      }
    }
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> times_;
};

// Runs the registered benchmarks `repetitions` times each (unless the command line says
// otherwise), reports the medians and prints the ratios. Interleaving the repetitions in a
// random order keeps a change in the machine's load from landing on one side of a ratio; it
// suits only benchmarks that do not depend on the order they run in.
inline void run_with_ratios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs,
                            int repetitions, bool interleave) {
  std::vector<std::string> extra;
  bool given = false;
  for (int i = 1; i < argc; ++i) {
    given = given || std::string_view(argv[i]).starts_with("--benchmark_repetitions");
  }
  if (!given) {
    extra.push_back(fmt::format("--benchmark_repetitions={}", repetitions));
    extra.push_back("--benchmark_display_aggregates_only=true");
    if (interleave) extra.push_back("--benchmark_enable_random_interleaving=true");
  }
  std::vector<char*> args(argv, argv + argc);
  for (std::string& arg : extra) args.push_back(arg.data());
  int count = static_cast<int>(args.size());
  ::benchmark::Initialize(&count, args.data());
  RatioReporter reporter(std::move(pairs));
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  ::benchmark::Shutdown();
}

}  // namespace dovrel::bench
