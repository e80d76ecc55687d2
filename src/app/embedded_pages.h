// The pages of web/dist, embedded at build time by tools/page_table_gen.
#pragma once

#include "shell/page_table.h"

namespace dovrel {

shell::PageTable embedded_pages();

}  // namespace dovrel
