// The application's own origin: its pages are served under the "app" scheme.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::shell {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

// The address of a page of the table, e.g. "index.html" -> "app://localhost/index.html";
// a page that starts with "/" gets no second one.
std::string app_url(std::string_view page);

// True for an address of the application's own origin: "app://localhost" followed by
// nothing, "/", "?" or "#" ("app://localhost.evil" and "app://localhost:80" are others).
bool is_app_url(std::string_view address);

}  // namespace dovrel::shell
