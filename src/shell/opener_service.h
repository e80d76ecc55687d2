// The opener service: hands an address to the system's default handler, within its scope.
#pragma once

#include <functional>

#include "common/result.h"
#include "shell/service.h"

namespace dovrel::shell {

class OpenerService : public Service {
 public:
  // `launch` opens one address with the system's default handler.
  using Launcher = std::function<Status(const std::string& address)>;
  explicit OpenerService(Launcher launch) : launch_(std::move(launch)) {}

  std::string_view name() const override { return "opener"; }
  // "open_url" only: the address must match the window's scope for this service (an empty
  // scope allows nothing), and a named application (`with`) is refused.
  void call(ServiceCall call) override;
  // The link handling: a click on a link that opens in a new window (target "_blank", or Ctrl
  // or Shift held) with a web, mail or telephone address goes to the opener.
  std::string page_script() const override;

 private:
  Launcher launch_;
};

}  // namespace dovrel::shell
