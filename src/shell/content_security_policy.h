// The content security policy that the page server attaches to HTML pages.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace dovrel::shell {

struct CspDirective {
  std::string name;                  // e.g. "script-src"
  std::vector<std::string> sources;  // e.g. "'self'", "data:"
};

using ContentSecurityPolicy = std::vector<CspDirective>;

// The header text: each directive as its name, a blank and its sources separated by blanks,
// the directives joined by "; ", the whole ending with ";". `script_hashes` ("sha256-...")
// are appended to `script-src` as quoted hash sources (a `script-src` is added if missing).
std::string render_csp(const ContentSecurityPolicy& policy,
                       std::span<const std::string> script_hashes = {});

}  // namespace dovrel::shell
