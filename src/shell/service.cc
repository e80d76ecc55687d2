/*
 * Passes one reply per call to a stored sink, which is empty once the call is answered. Values and
 * error sentences are first turned into JSON text, and the destructor uses the same rejecting path
 * when no reply was sent.
 */
#include "shell/service.h"

#include <fmt/format.h>

namespace dovrel::shell {

Answer::Answer(Sink sink, std::string command)
    : sink_(std::move(sink)), command_(std::move(command)) {}

Answer::~Answer() {
  if (sink_) {
    reject_text(fmt::format("Command {} ended without an answer", command_));
  }
}

void Answer::resolve(std::string json_text) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  // Cleared before the sink runs, so a sink that calls back into this object finds it answered.
  // The explicit null is needed because a moved-from std::function has an unspecified state.
  sink_ = nullptr;
  sink(true, std::move(json_text));
}

void Answer::reject(std::string json_text) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink_ = nullptr;
  sink(false, std::move(json_text));
}

void Answer::resolve_value(const nlohmann::json& value) { resolve(to_json_text(value)); }

void Answer::reject_text(std::string_view text) { reject(to_json_text(std::string(text))); }

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string unavailable_text(std::string_view service, std::string_view operation) {
  return fmt::format("plugin:{}|{} is not available on this platform", service, operation);
}

}  // namespace dovrel::shell
