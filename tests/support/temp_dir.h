// Test helper: a fresh temporary directory, removed with everything in it when the value
// goes. The tests, the benchmarks and the fuzzers all make their directories here.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace dovrel::testing_support {

// A memory-backed folder where the machine has one (/dev/shm), else the system's temporary
// folder: for work that writes and syncs files many times.
inline std::filesystem::path memory_temp_root() {
  std::error_code ec;
  return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::temp_directory_path();
}

class TempDir {
 public:
  // Makes "`parent`/`prefix`-XXXXXX". Throws std::system_error when it cannot: nothing that
  // wants the directory can go on without it, and the exception ends a test body (GoogleTest
  // reports it as the test's failure) or the process of a benchmark or fuzzer.
  explicit TempDir(std::string_view prefix = "dovrel-test",
                   const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / prefix).string() + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace dovrel::testing_support
