// The native end of the page-side invoke entry: the message handler in the shell's own
// script world, and the scripts put into the top frame of every page.
#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/call_router.h"

namespace dovrel::shell {

class Bridge {
 public:
  // Registers the handler and the scripts on `content`; `service_scripts` run in the shell's
  // world after the bridge's own. Calls reach `router` on the main thread.
  Bridge(WebKitUserContentManager* content, CallRouter& router,
         const std::vector<std::string>& service_scripts);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The view whose page is asking, for the origin and window checks. Calls before it is set
  // are refused.
  void set_view(WebKitWebView* view, std::string window_label);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);

  CallRouter& router_;
  WebKitWebView* view_ = nullptr;
  std::string window_label_;
};

}  // namespace dovrel::shell
