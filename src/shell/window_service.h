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
  // A `label` argument that names another window is refused with "Window \"x\" not found".
  // Sizes and positions are in device pixels (logical ones times the scale factor);
  // "set_size" takes logical ones, held between the configured minimum and 32767; "close"
  // answers before the window goes.
  void call(ServiceCall call) override;

 private:
  // Owned by GTK. Valid for every call: calls come only from this window's page, and its
  // destruction ends the event loop (Builder::run), so no call is served after it.
  GtkWindow* window_;
  WindowConfig config_;
};

}  // namespace dovrel::shell
