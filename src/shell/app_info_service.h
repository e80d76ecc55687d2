// The "app" service: what a page may ask about the application itself.
#pragma once

#include "shell/app_context.h"
#include "shell/service.h"

namespace dovrel::shell {

// The shell's own version, as "plugin:app|shell_version" reports it.
inline constexpr std::string_view kShellVersion = "1.0.0";

class AppInfoService : public Service {
 public:
  explicit AppInfoService(Identity identity) : identity_(std::move(identity)) {}
  std::string_view name() const override { return "app"; }
  // Answers from the identity alone; "bundle_type" is null (the program runs unpackaged) and
  // "supports_multiple_windows" false.
  void call(ServiceCall call) override;

 private:
  Identity identity_;
};

}  // namespace dovrel::shell
