// Finding and preparing a requested page from the page table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/content_security_policy.h"
#include "shell/page_table.h"

namespace dovrel::shell {

struct ServedPage {
  std::string key;         // the table path that answered, e.g. "/index.html"
  std::string body;        // decompressed bytes
  std::string media_type;  // e.g. "text/html"
  // The policy header; set for HTML pages only, with the table's script hashes and the page's
  // own inline-script hashes added to `script-src`.
  std::optional<std::string> content_security_policy;
};

// Looks `request_path` up: one leading "/" removed, an empty path read as "index.html"; then
// the path itself, the path + ".html", the path + "/index.html" and finally "index.html".
// A stored page that does not decompress counts as missing. Nothing when none answers.
// Decompresses at every call; nothing is cached.
std::optional<ServedPage> serve_page(const PageTable& table, const ContentSecurityPolicy& policy,
                                     std::string_view request_path);

}  // namespace dovrel::shell
