// WebDriver control of the window. Compiled into the end-to-end test build only.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace dovrel::shell {

// Allows WebKit automation on `context`; a session that starts names itself `browser_name`
// and is handed `view` (which must be controlled by automation) as its browsing context.
void enable_automation(WebKitWebContext* context, WebKitWebView* view, std::string browser_name,
                       std::string version);

}  // namespace dovrel::shell
