#include "app/app_data_setup.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace dovrel {

Status create_app_data_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  if (dir.has_parent_path()) {
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return Error(ec.message());
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    const int err = errno;
    if (err == EEXIST && std::filesystem::is_directory(dir, ec)) return {};
    return Error(std::system_category().message(err));
  }
  return {};
}

}  // namespace dovrel
