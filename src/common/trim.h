// Removing the white space around a text.
#pragma once

#include <string_view>

namespace dovrel {

// `text` without the spaces, tabs, line feeds, carriage returns, form feeds and vertical
// tabs at either end; empty when it holds nothing else.
inline std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

}  // namespace dovrel
