// The "window" service: operations of the page's own window.
#pragma once

#include <gtk/gtk.h>

#include "shell/app_context.h"
#include "shell/service.h"

namespace dovrel::shell {

class WindowService : public Service {
 public:
  WindowService(GtkWindow* window, WindowConfig config)
      : window_(window), config_(std::move(config)) {}
  std::string_view name() const override { return "window"; }
  void call(ServiceCall call) override;

 private:
  GtkWindow* window_;  // owned by GTK; cleared when destroyed
  WindowConfig config_;
};

}  // namespace dovrel::shell
