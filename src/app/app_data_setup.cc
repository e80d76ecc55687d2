#include "app/app_data_setup.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace dovrel {

namespace {

namespace fs = std::filesystem;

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

}  // namespace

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

}  // namespace dovrel
