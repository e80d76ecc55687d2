// Serving the page table under the application's own "app" scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/app_context.h"

namespace dovrel::shell {

// Registers the "app" scheme on `context`, answering from `app.pages` with `app.csp` (which
// must outlive the context). Missing pages answer 404.
void register_page_scheme(WebKitWebContext* context, const AppContext& app);

}  // namespace dovrel::shell
