/*
 * Serialises use of the one connection through a guard that unlocks when destroyed, and refuses
 * later locks once an exception has unwound through a holder.
 */
#include "commands/contracts/db_state.h"

#include <fmt/format.h>

namespace dovrel {

Result<ConnGuard> DbState::lock() {
  mutex_.lock();
  if (broken_) {
    mutex_.unlock();
    return Error("poisoned lock: another task failed inside");
  }
  return ConnGuard(this);
}

ConnGuard::~ConnGuard() {
  if (state_ == nullptr) return;
  // More exceptions in flight than at construction means unwinding; set before unlocking.
  if (std::uncaught_exceptions() > exceptions_) state_->broken_ = true;
  state_->mutex_.unlock();
}

db::Connection& ConnGuard::conn() const { return state_->conn_; }

std::string lock_error(std::string_view why) { return fmt::format("DB lock error: {}", why); }

}  // namespace dovrel
