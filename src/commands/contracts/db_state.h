// The shared database state: the one connection behind a lock, and the integrity verdict.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "db/sqlite.h"

namespace dovrel {

class DbState;

// Holds the lock while alive. If it is destroyed while an exception escapes the command that
// took it, the lock is marked broken for the rest of the run.
class ConnGuard {
 public:
  ConnGuard(ConnGuard&& other) noexcept
      : state_(std::exchange(other.state_, nullptr)), exceptions_(other.exceptions_) {}
  ConnGuard(const ConnGuard&) = delete;
  ConnGuard& operator=(const ConnGuard&) = delete;
  ConnGuard& operator=(ConnGuard&&) = delete;
  ~ConnGuard();

  db::Connection& conn() const;

 private:
  friend class DbState;
  explicit ConnGuard(DbState* state) : state_(state), exceptions_(std::uncaught_exceptions()) {}
  DbState* state_;
  int exceptions_;
};

class DbState {
 public:
  DbState(db::Connection conn, bool tampered) : conn_(std::move(conn)), tampered_(tampered) {}

  // Takes the lock. A broken lock fails with "poisoned lock: another task failed inside";
  // the commands answer lock_error() of it.
  Result<ConnGuard> lock();

  // True when the seal check at start-up failed; fixed for the whole run.
  bool tampered() const { return tampered_; }

 private:
  friend class ConnGuard;
  std::mutex mutex_;
  bool broken_ = false;
  db::Connection conn_;
  const bool tampered_;
};

// What a command answers when it cannot take the lock: "DB lock error: {why}".
std::string lock_error(std::string_view why);

}  // namespace dovrel
