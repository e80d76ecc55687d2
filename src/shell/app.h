// The application handle that the shell passes to the start-up hook.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "shell/app_data_dir.h"
#include "shell/state_registry.h"

namespace dovrel::shell {

class App {
 public:
  explicit App(std::string identifier) : identifier_(std::move(identifier)) {}

  // The application-data directory: the user's data folder joined with the identifier,
  // worked out anew at each call and not created here; nothing when the platform has none.
  std::optional<std::filesystem::path> app_data_dir() const {
    return shell::app_data_dir(identifier_);
  }
  const std::string& identifier() const { return identifier_; }
  // The values kept for the whole run; used on the main thread only.
  StateRegistry& state() { return state_; }

 private:
  std::string identifier_;
  StateRegistry state_;
};

}  // namespace dovrel::shell
