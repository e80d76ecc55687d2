// Test helper: the process-wide secrets, installed once for everything that seals.
#pragma once

#include "common/result.h"
#include "services/secrets.h"
#include "support/temp_dir.h"

namespace dovrel::testing_support {

// Installs the secrets from a file in a directory of its own (removed again: the secrets stay
// in memory); succeeds also when they are installed already, by this or by earlier calls.
inline Status ensure_secrets() {
  TempDir dir("dovrel-secrets");
  auto status = init_secrets(dir.path(), "test-machine");
  if (!status && status.error() == "Secrets already initialized") return {};
  return status;
}

}  // namespace dovrel::testing_support
