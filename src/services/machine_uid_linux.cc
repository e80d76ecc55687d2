// Linux: the machine id that systemd writes at installation, with the older D-Bus copy as
// the second choice.
#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "common/trim.h"
#include "services/machine_uid.h"

namespace dovrel {

namespace {

constexpr const char* kSources[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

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
