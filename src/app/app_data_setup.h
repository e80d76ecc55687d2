// Creating the application-data directory, shared by the start-up hook and the showroom tool.
#pragma once

#include <filesystem>
#include <optional>

#include "common/result.h"

namespace dovrel {

// The application-data directory that the shell's path resolver gave (`resolved`), created
// with any missing parents, or the existing one. It holds the secrets and the contracts, so it
// is made private to the user: mode 0700, and no entry below it (links aside) keeps a group or
// other permission. Where the system refuses a change of mode (a read-only file system, an
// entry of another user) the entry stays as it is. Fails with "No app data dir: " and why the
// platform has none when `resolved` is empty, or with "Failed to create app data dir: " and
// the system's reason when the directory cannot be made.
Result<std::filesystem::path> prepare_app_data_dir(
    const std::optional<std::filesystem::path>& resolved);

}  // namespace dovrel
