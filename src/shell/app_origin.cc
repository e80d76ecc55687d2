/*
 * Builds addresses under the application's origin and checks others against it, both from the
 * constant `kAppOrigin`.
 */
#include "shell/app_origin.h"

namespace dovrel::shell {

std::string app_url(std::string_view page) {
  std::string url(kAppOrigin);
  if (!page.starts_with('/')) url += '/';
  url += page;
  return url;
}

bool is_app_url(std::string_view address) {
  if (!address.starts_with(kAppOrigin)) return false;
  std::string_view rest = address.substr(kAppOrigin.size());
  // "app://localhost.evil" or "app://localhost:80" are other origins.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace dovrel::shell
