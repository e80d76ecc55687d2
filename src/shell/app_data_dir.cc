#include "shell/app_data_dir.h"

#include <cstdlib>

namespace dovrel::shell {

namespace {

// An unset, empty or relative value is ignored, as the XDG base-directory rules require.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir(std::string_view identifier) {
  if (auto data_home = absolute_env("XDG_DATA_HOME")) return *data_home / identifier;
  if (auto home = absolute_env("HOME")) return *home / ".local" / "share" / identifier;
  return std::nullopt;
}

}  // namespace dovrel::shell
