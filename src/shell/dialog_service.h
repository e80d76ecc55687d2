// The dialog service: native message dialogs, yes/no questions and file choosers, and the
// page's alert and confirm shown as native dialogs.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/service.h"

namespace dovrel::shell {

class DialogService : public Service {
 public:
  std::string_view name() const override { return "dialog"; }
  // "message", "open" and "save"; each answers when the clerk closes its dialog, which runs
  // without blocking the event loop. Before `attach_window` the dialogs have no parent.
  void call(ServiceCall call) override;

  // Dialogs open over `window`. Also takes over the page's alert (shown without waiting for
  // it to close) and confirm (a yes/no question answered when the clerk picks), unless the
  // view is under automation, where WebKit keeps them so that WebDriver can answer them.
  void attach_window(GtkWindow* window, WebKitWebView* view);

 private:
  GtkWindow* window_ = nullptr;
};

}  // namespace dovrel::shell
