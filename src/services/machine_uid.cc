#include "services/machine_uid.h"

namespace dovrel {

std::string machine_uid_or_fallback() {
  auto uid = get_machine_uid();
  return uid ? std::move(*uid) : std::string(kFallbackMachineUid);
}

}  // namespace dovrel
