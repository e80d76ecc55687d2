#include "shell/page_server.h"

#include <array>
#include <vector>

#include "shell/brotli_decode.h"
#include "shell/media_type.h"

namespace dovrel::shell {

std::optional<ServedPage> serve_page(const PageTable& table, const ContentSecurityPolicy& policy,
                                     std::string_view request_path) {
  std::string_view path = request_path;
  if (path.starts_with('/')) path.remove_prefix(1);
  std::string base = path.empty() ? std::string("index.html") : std::string(path);

  const std::array<std::string, 4> candidates{base, base + ".html", base + "/index.html",
                                              "index.html"};
  for (const auto& candidate : candidates) {
    std::string key = "/" + candidate;
    auto it = table.pages.find(key);
    if (it == table.pages.end()) continue;
    auto body = brotli_decompress(it->second);
    if (!body) continue;

    ServedPage page{key, std::move(*body), std::string(media_type_for(key)), std::nullopt};
    if (key.ends_with(".html")) {
      std::vector<std::string> hashes = table.script_hashes;
      if (auto own = table.page_hashes.find(key); own != table.page_hashes.end()) {
        hashes.insert(hashes.end(), own->second.begin(), own->second.end());
      }
      page.content_security_policy = render_csp(policy, hashes);
    }
    return page;
  }
  return std::nullopt;
}

}  // namespace dovrel::shell
