#include "app/app_data_setup.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace dovrel {

namespace {

namespace fs = std::filesystem;

// Why there is no application-data directory on this platform.
constexpr std::string_view kNoDataFolderCause =
    "no user data folder: neither XDG_DATA_HOME nor HOME is set to an absolute path";

constexpr fs::perms kShared = fs::perms::group_all | fs::perms::others_all;

// Takes every group and other permission off the entries below `dir` that have one. Links are
// neither followed nor changed. What cannot be changed (an entry that went away meanwhile, a
// read-only file system, an entry of another user) is passed over.
void close_entries(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (fs::is_symlink(status)) continue;
    if ((status.permissions() & kShared) != fs::perms::none) {
      fs::permissions(it->path(), kShared, fs::perm_options::remove, ec);
      ec.clear();
    }
    if (fs::is_directory(status)) close_entries(it->path());
  }
}

// Creates `dir` with mode 0700, or closes the existing one; fails only when it cannot be made.
Status create_app_data_dir(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (dir.has_parent_path()) {
      fs::create_directories(dir.parent_path(), ec);
      if (ec) return Error(ec.message());
    }
    if (::mkdir(dir.c_str(), 0700) != 0) {
      const int err = errno;
      if (err != EEXIST || !fs::is_directory(dir, ec)) {
        return Error(std::system_category().message(err));
      }
    }
  }
  // A directory left open by an earlier start, or made by another program, is closed now, as
  // far as the system allows; what it refuses stays as it was, and the start goes on.
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 07777) != 0700) {
    (void)::chmod(dir.c_str(), 0700);
  }
  close_entries(dir);
  return {};
}

}  // namespace

Result<fs::path> prepare_app_data_dir(const std::optional<fs::path>& resolved) {
  if (!resolved) return Error(fmt::format("No app data dir: {}", kNoDataFolderCause));
  if (auto made = create_app_data_dir(*resolved); !made) {
    return Error(fmt::format("Failed to create app data dir: {}", made.error()));
  }
  return *resolved;
}

}  // namespace dovrel
