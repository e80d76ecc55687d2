// Routes one call of a page: the program's own commands to the dispatcher, "plugin:" calls to
// the granted service operation. Knows nothing of the webview; the bridge hands it the call's
// text and where it came from.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invoke.h"
#include "shell/permissions.h"
#include "shell/service.h"
#include "shell/state_registry.h"

namespace dovrel::shell {

class CallRouter {
 public:
  CallRouter(const GrantTable& grants, Dispatcher dispatcher, StateRegistry& state);

  // The router does not own its services; they outlive it.
  void add_service(Service& service);

  // `message` is the bridge's JSON text {"cmd": name, "args": value}; missing "args" are the
  // empty object, and text that is not such an object is refused as "Malformed command call".
  // Answers through `answer` (now, or later for asynchronous service operations). A call
  // from a page that is not one of the application's own is refused whatever it names. An
  // exception out of the dispatcher, or a standard one out of a service that has not yet
  // answered, is answered as the call's failure; a command the dispatcher does not handle
  // is answered as not found.
  void route(std::string_view message, const CallOrigin& origin, std::shared_ptr<Answer> answer);

 private:
  void route_service(const std::string& command, nlohmann::json args, const CallOrigin& origin,
                     std::shared_ptr<Answer> answer);

  const GrantTable& grants_;
  Dispatcher dispatcher_;
  StateRegistry& state_;
  std::vector<Service*> services_;
};

// The rejection texts of the router.
std::string not_found_text(std::string_view command);
std::string not_allowed_text(std::string_view command, std::string_view window);
std::string failed_text(std::string_view command, std::string_view why);

}  // namespace dovrel::shell
