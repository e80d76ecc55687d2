// The application's compiled-in configuration.
#pragma once

#include "common/result.h"
#include "shell/app_context.h"
#include "shell/page_table.h"

namespace dovrel {

// The whole configuration around `pages`: identity, the window "main", the content security
// policy, the window icon and the granted service operations. Reads nothing at run time.
// Fails with the permission resolver's text when a capability names an unknown permission.
Result<shell::AppContext> build_app_context(shell::PageTable pages);

}  // namespace dovrel
