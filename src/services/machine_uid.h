// The identity of this computer, which keys the secrets file and names its showroom row.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace dovrel {

// The platform's machine identifier with surrounding white space removed, or
// "Failed to get machine UID: {}" with the platform's reason. Each platform has its own
// source file (machine_uid_linux.cc reads the systemd/D-Bus machine id).
Result<std::string> get_machine_uid();

// Stands in for the identifier when the platform cannot give one. Secrets files written
// under it depend on it: it must never change.
inline constexpr std::string_view kFallbackMachineUid = "silent-cedar-harbour";
static_assert(kFallbackMachineUid.size() == 20);

// get_machine_uid(), or the fallback when that fails; the failure's text is discarded.
std::string machine_uid_or_fallback();

}  // namespace dovrel
