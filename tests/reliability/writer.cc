/*
 * Runs an endless loop that picks a command at random, logs it, sends it through the channel and
 * logs the outcome. A local list of (serial, id) pairs, read from the database once and then
 * updated only from successful answers, supplies the targets for updates and deletes. Trouble
 * outside a command's own answer ends the process at once, with code 2 for the log, 3 for the
 * channel and 4 for the first read.
 */
#include "reliability/writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_channel.h"
#include "commands/contracts/db_state.h"
#include "db/sqlite.h"
#include "reliability/contract_args.h"

namespace dovrel::reliability {
namespace {

using nlohmann::json;

// Appends, so lines already in the file stay. The descriptor is never closed, because the loop
// that uses it never returns.
class Log {
 public:
  explicit Log(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {
    if (fd_ < 0) {
      std::perror("writer log");
      std::_Exit(2);
    }
  }
  // Text and newline go out in one write, and a short write counts as a failure. The sync must
  // finish before returning, or a call could take effect with its begin line lost.
  void line(std::string_view text) {
    std::string out(text);
    out += '\n';
    if (::write(fd_, out.data(), out.size()) != static_cast<ssize_t>(out.size()) ||
        ::fdatasync(fd_) != 0) {
      std::perror("writer log");
      std::_Exit(2);
    }
  }

 private:
  int fd_;
};

struct Answer {
  bool ok = false;
  json value;
};

// The callbacks write into a local variable that is returned straight after invoke_handler, so the
// command must answer before that call returns. A rejection leaves ok false and puts the error in
// value.
Answer send(shell::StateRegistry& state, std::string_view command, json args) {
  Answer answer;
  shell::Invoke call;
  call.command = std::string(command);
  call.args = std::move(args);
  call.state = &state;
  call.resolve = [&](std::string text) {
    answer.ok = true;
    answer.value = json::parse(text);
  };
  call.reject = [&](std::string text) { answer.value = json::parse(text); };
  if (!invoke_handler(call)) std::_Exit(3);
  return answer;
}

// The live contracts as (serial, id), read once at the start of the run.
std::vector<std::pair<int64_t, int64_t>> live_contracts(shell::StateRegistry& state) {
  std::vector<std::pair<int64_t, int64_t>> rows;
  // The guard ends with this function, so the lock is not held while commands run.
  auto guard = state.try_get<DbState>()->lock();
  if (!guard) std::_Exit(4);
  auto stmt = db::Statement::prepare(guard->conn(), "SELECT serial_number, id FROM contracts");
  if (!stmt) std::_Exit(4);
  while (true) {
    auto step = stmt->step();
    if (!step) std::_Exit(4);
    if (*step == db::Step::kDone) break;
    rows.emplace_back(*stmt->get_i64(0), *stmt->get_i64(1));
  }
  return rows;
}

}  // namespace

void run_writer(shell::StateRegistry& state, uint64_t seed, const std::string& log_path) {
  Log log(log_path);
  std::mt19937_64 rng(seed);
  auto live = live_contracts(state);  // (serial, id), kept sorted by serial
  std::sort(live.begin(), live.end());
  // Also advances after a failed create, so no tag repeats within a run: seed 7 gives w7-0, w7-1
  // and so on.
  for (uint64_t n = 0;; ++n) {
    const std::string tag = fmt::format("w{}-{}", seed, n);
    const uint64_t dice = rng() % 100;
    // Rolls 0 to 54 create, 55 to 79 update and 80 to 99 delete. An empty list forces a create,
    // since the other branches take a remainder by its size.
    if (live.empty() || dice < 55) {
      log.line(fmt::format("begin create {}", tag));
      Answer a = send(state, "create_contract", {{"contract", contract_args(tag)}});
      if (!a.ok) {
        log.line(fmt::format("fail create {}", tag));
        continue;
      }
      const int64_t id = a.value["id"].get<int64_t>();
      const int64_t serial = a.value["serial_number"].get<int64_t>();
      log.line(fmt::format("end create {} {} {}", tag, id, serial));
      // The delete branch takes the last pair as the highest serial, so appending relies on a new
      // serial being above all live ones.
      live.emplace_back(serial, id);
    } else if (dice < 80) {
      const int64_t id = live[rng() % live.size()].second;
      log.line(fmt::format("begin update {} {}", id, tag));
      json contract = contract_args(tag);
      contract["id"] = id;
      Answer a = send(state, "update_contract", {{"contract", contract}});
      log.line(fmt::format("{} update {} {}", a.ok ? "end" : "fail", id, tag));
    } else {
      // Half the deletes take the highest serial, whose number the next create reuses.
      const size_t at = rng() % 2 == 0 ? live.size() - 1 : rng() % live.size();
      const int64_t id = live[at].second;
      log.line(fmt::format("begin delete {}", id));
      Answer a = send(state, "delete_contract", {{"id", id}});
      log.line(fmt::format("{} delete {}", a.ok ? "end" : "fail", id));
      // Erasing in place keeps the serial order, and a failed delete leaves the contract available
      // as a target.
      if (a.ok) live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

}  // namespace dovrel::reliability
