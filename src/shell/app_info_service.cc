#include "shell/app_info_service.h"

namespace dovrel::shell {

void AppInfoService::call(ServiceCall call) {
  const std::string& op = call.operation;
  if (op == "name") return call.answer->resolve_value(identity_.product_name);
  if (op == "version") return call.answer->resolve_value(identity_.version);
  if (op == "identifier") return call.answer->resolve_value(identity_.identifier);
  if (op == "shell_version") return call.answer->resolve_value(std::string(kShellVersion));
  // The program runs unpackaged here: there is no bundle kind to report.
  if (op == "bundle_type") return call.answer->resolve_value(nullptr);
  // The shell shows exactly one window.
  if (op == "supports_multiple_windows") return call.answer->resolve_value(false);
  call.answer->reject_text(unavailable_text(name(), op));
}

}  // namespace dovrel::shell
