// The application's window: a GTK window holding one webview that shows the page table.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app_context.h"

namespace dovrel::shell {

struct WebviewWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Creates the window of `config` with its webview on `context` and `content`, and starts
// loading its page. Navigation is held to the application's own origin; new windows and
// permission requests are refused. The page is painted on the CPU, without GL, and an end of
// its web process is written to standard error. `automated` makes the view one that WebDriver
// controls.
WebviewWindow create_webview_window(const WindowConfig& config, const RgbaImage& icon,
                                    WebKitWebContext* context, WebKitUserContentManager* content,
                                    bool automated);

}  // namespace dovrel::shell
