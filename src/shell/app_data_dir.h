// Where the per-user data of an application lives on this platform.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace dovrel::shell {

// The user's data folder joined with `identifier`, or nothing when the platform has none.
// On Linux that is $XDG_DATA_HOME (when set to an absolute path) or else $HOME/.local/share,
// the platform's counterpart of the roaming application-data known folder on Windows.
std::optional<std::filesystem::path> app_data_dir(std::string_view identifier);

}  // namespace dovrel::shell
