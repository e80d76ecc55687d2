// The media type a page is served with, from its path's extension.
#pragma once

#include <string_view>

namespace dovrel::shell {

// "text/html", "text/javascript", ... or "application/octet-stream" for an unknown extension.
// The extension is matched at the end of the path, case-sensitively (".HTML" is unknown).
std::string_view media_type_for(std::string_view path);

}  // namespace dovrel::shell
