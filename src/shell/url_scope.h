// Address patterns of a service's scope ("https://*"): "*" stands for any run of characters,
// every other character for itself.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dovrel::shell {

// True when `pattern` matches the whole of `text`, case-sensitively; there is no escape, so a
// pattern cannot ask for a literal "*".
bool matches_pattern(std::string_view pattern, std::string_view text);

// True when `address` matches one of `patterns`; an empty scope allows nothing.
bool in_scope(std::span<const std::string> patterns, std::string_view address);

}  // namespace dovrel::shell
