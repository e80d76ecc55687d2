// The pages compiled into the program, as the build's page table generator emits them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dovrel::shell {

struct PageTable {
  // URL path with a leading "/" -> the whole file, Brotli-compressed. The bytes live in the
  // program's read-only data (or, in tests, in storage that outlives the table).
  std::unordered_map<std::string, std::string_view> pages;
  // "sha256-" + Base64 of each script module's uncompressed bytes, in the order of the paths.
  // Every HTML page allows these scripts.
  std::vector<std::string> script_hashes;
  // HTML page path -> the hashes of that page's own inline scripts.
  std::unordered_map<std::string, std::vector<std::string>> page_hashes;
};

}  // namespace dovrel::shell
