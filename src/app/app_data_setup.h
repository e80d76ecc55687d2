// Creating the application-data directory, shared by the start-up hook and the showroom tool.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace dovrel {

// Why there is no application-data directory on this platform.
inline constexpr std::string_view kNoDataFolderCause =
    "no user data folder: neither XDG_DATA_HOME nor HOME is set to an absolute path";

// Creates `dir` with any missing parents, or uses the existing one. The directory holds the
// secrets and the contracts, so it is made private to the user: mode 0700, and no entry below
// it (links aside) keeps a group or other permission. Where the system refuses a change of
// mode (a read-only file system, an entry of another user) the entry stays as it is. Fails,
// with the system's reason, only when the directory cannot be made.
Status create_app_data_dir(const std::filesystem::path& dir);

}  // namespace dovrel
