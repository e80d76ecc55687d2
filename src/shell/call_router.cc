/*
 * Parses the text of a call, refuses foreign origins, then sends the call down one of two paths.
 * Names with the service prefix go through the grant table to a registered service; other names go
 * to the program's dispatcher. Both paths share one `Answer`, which is passed on so that the reply
 * can come after `route` has returned. Refusals and exceptions end as rejection texts made by the
 * small functions below.
 */
#include "shell/call_router.h"

#include <algorithm>

#include <fmt/format.h>

namespace dovrel::shell {

namespace {

constexpr std::string_view kServicePrefix = "plugin:";

}  // namespace

std::string not_found_text(std::string_view command) {
  return fmt::format("Command {} not found", command);
}

std::string failed_text(std::string_view command, std::string_view why) {
  return fmt::format("Command {} failed: {}", command, why);
}

std::string not_allowed_text(std::string_view command, std::string_view window) {
  return fmt::format("Command {} not allowed on window \"{}\"", command, window);
}

CallRouter::CallRouter(const GrantTable& grants, Dispatcher dispatcher, StateRegistry& state)
    : grants_(grants), dispatcher_(std::move(dispatcher)), state_(state) {}

void CallRouter::add_service(Service& service) { services_.push_back(&service); }

void CallRouter::route(std::string_view message, const CallOrigin& origin,
                       std::shared_ptr<Answer> answer) {
  // With `false` as the last argument bad JSON yields a discarded value instead of an exception.
  nlohmann::json call = nlohmann::json::parse(message, nullptr, false);
  if (call.is_discarded() || !call.is_object() || !call.contains("cmd") ||
      !call["cmd"].is_string()) {
    answer->reject_text("Malformed command call");
    return;
  }
  std::string command = call["cmd"].get<std::string>();
  // Only a missing key gives the empty object; an explicit null is passed on as null.
  nlohmann::json args = call.contains("args") ? std::move(call["args"]) : nlohmann::json::object();

  // Checked ahead of the split, so it covers the program's commands as well as the services, and
  // after parsing, so the text can name the command.
  if (!origin.local) {
    answer->reject_text(not_allowed_text(command, origin.window));
    return;
  }
  if (command.starts_with(kServicePrefix)) {
    route_service(command, std::move(args), origin, std::move(answer));
    return;
  }

  Invoke invoke;
  invoke.command = command;
  invoke.args = std::move(args);
  invoke.state = &state_;
  // The callbacks hold the answer by shared pointer: a command handler may keep a copy and answer
  // later.
  invoke.resolve = [answer](std::string text) { answer->resolve(std::move(text)); };
  invoke.reject = [answer](std::string text) { answer->reject(std::move(text)); };
  bool handled = false;
  try {
    // An empty dispatcher counts as not handling the command. True means the command was taken on,
    // even if its answer is still to come.
    handled = dispatcher_ && dispatcher_(invoke);
  } catch (const std::exception& error) {
    // A dispatcher that throws does not end the program: the call, unless already answered,
    // is rejected with the exception's text, and later calls are routed as before.
    answer->reject_text(failed_text(command, error.what()));
    return;
  } catch (...) {
    answer->reject_text(failed_text(command, "unknown error"));
    return;
  }
  if (!handled) answer->reject_text(not_found_text(command));
}

void CallRouter::route_service(const std::string& command, nlohmann::json args,
                               const CallOrigin& origin, std::shared_ptr<Answer> answer) {
  // For "plugin:app|version" the rest is "app|version", the bar is at 3, and the parts are "app"
  // and "version". The views point into `command`, which must outlive them.
  std::string_view rest = std::string_view(command).substr(kServicePrefix.size());
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) {
    answer->reject_text(not_found_text(command));
    return;
  }
  std::string_view service_name = rest.substr(0, bar);
  std::string_view operation = rest.substr(bar + 1);

  // The grant is looked up under the full command, before the service. An ungranted call to an
  // unknown service therefore reads as not allowed, not as unavailable.
  if (grants_.find(command, origin) == nullptr) {
    answer->reject_text(not_allowed_text(command, origin.window));
    return;
  }
  auto it = std::find_if(services_.begin(), services_.end(),
                         [&](Service* s) { return s->name() == service_name; });
  if (it == services_.end()) {
    answer->reject_text(unavailable_text(service_name, operation));
    return;
  }
  // The operation is copied into a string, since the call may outlive `command`. `answer` is
  // copied, not moved, because the catch below still needs it.
  ServiceCall call{std::string(operation), std::move(args), &grants_.scope(service_name), answer};
  try {
    (*it)->call(std::move(call));
  } catch (const std::exception& error) {
    // Arguments of the wrong shape make the JSON library throw; the page gets the reason.
    if (!answer->answered()) answer->reject_text(failed_text(command, error.what()));
  }
}

}  // namespace dovrel::shell
