// Creating the application-data directory, shared by the start-up hook and the showroom tool.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace dovrel {

// Why there is no application-data directory on this platform.
inline constexpr std::string_view kNoDataFolderCause =
    "no user data folder: neither XDG_DATA_HOME nor HOME is set to an absolute path";

// Creates `dir` with any missing parents. The directory itself is made private to the user
// (mode 0700) since it holds the secrets; an existing directory is used as it is. Fails
// with the system's reason.
Status create_app_data_dir(const std::filesystem::path& dir);

}  // namespace dovrel
