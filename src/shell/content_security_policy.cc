/*
 * Renders a policy as header text in the order of its directives, adding the script hashes to
 * `script-src` on the way.
 */
#include "shell/content_security_policy.h"

namespace dovrel::shell {

namespace {

void append_directive(std::string& out, const std::string& name,
                      std::span<const std::string> sources, std::span<const std::string> hashes) {
  // The separator goes before each directive but the first. `script-src` with the source 'self'
  // and the hash sha256-x gives "script-src 'self' 'sha256-x'".
  if (!out.empty()) out += "; ";
  out += name;
  for (const auto& source : sources) out += " " + source;
  for (const auto& hash : hashes) out += " '" + hash + "'";
}

}  // namespace

std::string render_csp(const ContentSecurityPolicy& policy,
                       std::span<const std::string> script_hashes) {
  std::string out;
  bool has_script_src = false;
  for (const auto& directive : policy) {
    bool is_script_src = directive.name == "script-src";
    has_script_src = has_script_src || is_script_src;
    append_directive(out, directive.name, directive.sources,
                     is_script_src ? script_hashes : std::span<const std::string>{});
  }
  if (!has_script_src && !script_hashes.empty()) {
    append_directive(out, "script-src", {}, script_hashes);
  }
  // An empty policy without hashes stays an empty string, not a lone ";".
  if (!out.empty()) out += ";";
  return out;
}

}  // namespace dovrel::shell
