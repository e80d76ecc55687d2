#include "shell/opener_service.h"

#include <fmt/format.h>

#include "shell/url_scope.h"

namespace dovrel::shell {

void OpenerService::call(ServiceCall call) {
  Answer& answer = *call.answer;
  if (call.operation != "open_url")
    return answer.reject_text(unavailable_text(name(), call.operation));

  const nlohmann::json& args = call.args;
  if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
    return answer.reject_text("Missing text argument `url`");
  }
  std::string url = args["url"].get<std::string>();
  if (args.contains("with") && !args["with"].is_null()) {
    return answer.reject_text("Opening with a named application is not available on this platform");
  }
  static const std::vector<std::string> kNone;
  if (!in_scope(call.scope ? *call.scope : kNone, url)) {
    return answer.reject_text(fmt::format("Not allowed to open url {}", url));
  }
  if (auto opened = launch_(url); !opened) return answer.reject_text(opened.error());
  answer.resolve_value(nullptr);
}

std::string OpenerService::page_script() const {
  return R"JS(
window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.composedPath().find(
      (node) => node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
  if (!link || typeof link.href !== 'string' || link.href === '') return;
  if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
  let address;
  try { address = new URL(link.href); } catch (_) { return; }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(address.protocol)) return;
  event.preventDefault();
  __dovrelNative('plugin:opener|open_url', { url: address.href })
      .catch((error) => console.error('Failed to open', address.href, error));
});
)JS";
}

}  // namespace dovrel::shell
