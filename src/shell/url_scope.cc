/*
 * Matches addresses against "*" patterns in one loop, without recursion or allocation.
 */
#include "shell/url_scope.h"

#include <algorithm>

namespace dovrel::shell {

bool matches_pattern(std::string_view pattern, std::string_view text) {
  // Greedy matching with one backtrack point: the last "*" seen.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the last "*" swallow one more character and retries behind it. With "*ab" on "aab",
      // the "b" fails at t = 1, so matching restarts at p = 1, t = 1 and then succeeds.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only trailing stars may be left over, since they match an empty run.
  return p == pattern.size();
}

bool in_scope(std::span<const std::string> patterns, std::string_view address) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return matches_pattern(pattern, address); });
}

}  // namespace dovrel::shell
