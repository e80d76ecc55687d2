// One named call of a page, as the shell delivers it to the program's dispatcher.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/state_registry.h"

namespace dovrel::shell {

struct Invoke {
  std::string command;  // the command name exactly as the page sent it
  nlohmann::json args;  // the argument object, already parsed
  StateRegistry* state = nullptr;
  // Answer the call once: `resolve` with the reply's JSON text, `reject` with the JSON text
  // of the error value (for the program's own errors, a JSON string).
  std::function<void(std::string json_text)> resolve;
  std::function<void(std::string json_text)> reject;
};

// Answers whether it handled the call; an unhandled call is rejected by the shell as unknown.
using Dispatcher = std::function<bool(Invoke& call)>;

}  // namespace dovrel::shell
