// Linux: the machine id that systemd writes at installation, with the older D-Bus copy as
// the second choice.
#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "services/machine_uid.h"

namespace dovrel {

namespace {

constexpr const char* kSources[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

std::string_view trim(std::string_view s) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  const size_t first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

Result<std::string> get_machine_uid() {
  for (const char* path : kSources) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::ostringstream content;
    content << in.rdbuf();
    const std::string_view id = trim(content.view());
    if (!id.empty()) return std::string(id);
  }
  return Error(fmt::format("Failed to get machine UID: no machine id in {} or {}", kSources[0],
                           kSources[1]));
}

}  // namespace dovrel
