// Assembles and runs an application on the shell: services, the start-up hook, the dispatcher
// of the program's commands, and a configuration to run with.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/result.h"
#include "shell/app.h"
#include "shell/app_context.h"
#include "shell/invoke.h"
#include "shell/service.h"

namespace dovrel::shell {

using SetupHook = std::function<Status(App& app)>;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  // Services are offered in the order of registration.
  Builder& service(std::unique_ptr<Service> service);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(Dispatcher dispatcher);

  // Runs the event loop on the calling (main) thread until the window is closed. Once the loop
  // is ready it creates the windows marked `create`, then calls the hook once; no page call is
  // served before the hook has returned. Fails when GTK, the window or the webview cannot be
  // made, or with "Failed to setup app: " and the hook's error.
  Status run(AppContext context);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  Dispatcher dispatcher_;
};

// The opener service with the system's default handler (GIO) behind it.
std::unique_ptr<Service> make_opener_service();
// The dialog service over GTK dialogs.
std::unique_ptr<Service> make_dialog_service();
// The key-value store service.
std::unique_ptr<Service> make_store_service();

}  // namespace dovrel::shell
