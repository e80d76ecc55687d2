// Fuzzes the page server's lookup: any request path against a small page table, and any
// stored bytes as a page.
//
// Input: the first byte chooses the case; the rest is the request path or the stored page.
//   0: a path against a table that holds "/index.html" (so every request must be answered);
//   1: a path against a table without it (a request may find nothing);
//   2: the bytes stored as "/index.html", requested as "/".
//
// Besides the sanitizers it checks the answer against the lookup rule itself: the first of
// the path, the path + ".html", the path + "/index.html" and "index.html" that is stored and
// decompresses; the body is the page as it was stored, with a policy for HTML pages only;
// stored bytes decompress exactly when Brotli's own one-pass decoder takes them.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shell/content_security_policy.h"
#include "shell/page_server.h"
#include "shell/page_table.h"

namespace {

using namespace dovrel::shell;

[[noreturn]] void finding(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "FINDING: %.*s [%.*s]\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string compress(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             text.size(), reinterpret_cast<const uint8_t*>(text.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    finding("compress failed");
  }
  out.resize(size);
  return out;
}

// Brotli's own decoder over the whole input at once, up to `limit` bytes of output: nothing
// when the bytes are not one complete stream or expand beyond the limit (`too_big`).
std::optional<std::string> reference_decode(std::string_view in, size_t limit, bool& too_big) {
  BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string out;
  size_t avail_in = in.size();
  const auto* next_in = reinterpret_cast<const uint8_t*>(in.data());
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  too_big = false;
  while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    if (out.size() >= limit) {
      too_big = true;
      break;
    }
    const size_t had = out.size();
    out.resize(had + 65536);
    size_t avail_out = 65536;
    auto* next_out = reinterpret_cast<uint8_t*>(out.data() + had);
    r = BrotliDecoderDecompressStream(s, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.resize(out.size() - avail_out);
  }
  BrotliDecoderDestroyInstance(s);
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

struct Site {
  std::map<std::string, std::string> plain;       // what each stored path holds
  std::map<std::string, std::string> compressed;  // its stored bytes
  PageTable table;
};

Site* g_with_index = nullptr;
Site* g_without_index = nullptr;
const ContentSecurityPolicy* g_policy = nullptr;

Site* make_site(bool with_index) {
  auto* site = new Site;
  const std::map<std::string, std::string> pages = {
      {"/about.html", "<p>about</p>"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/assets/app.js", "console.log(1)"},
      {"/logo.svg", "<svg/>"},
      {"/empty", ""},
      {"/a b/é.css", "x{}"},
  };
  for (const auto& [path, text] : pages) {
    site->plain[path] = text;
    site->compressed[path] = compress(text);
  }
  if (with_index) {
    site->plain["/index.html"] = "<!doctype html><title>index</title>";
    site->compressed["/index.html"] = compress(site->plain["/index.html"]);
  }
  site->compressed["/broken.html"] = "\xff\x00 not brotli";  // never answers
  site->compressed["/cut.html"] = compress("<p>cut</p>").substr(0, 5);
  for (const auto& [path, bytes] : site->compressed) site->table.pages[path] = bytes;
  site->table.script_hashes = {"sha256-AAAA"};
  site->table.page_hashes["/about.html"] = {"sha256-BBBB"};
  return site;
}

void check_path(const Site& site, std::string_view request) {
  std::string_view path = request;
  if (path.starts_with('/')) path.remove_prefix(1);
  const std::string base = path.empty() ? "index.html" : std::string(path);
  std::optional<std::string> expected;
  for (const std::string& c :
       {base, base + ".html", base + "/index.html", std::string("index.html")}) {
    if (site.plain.contains("/" + c)) {
      expected = "/" + c;
      break;
    }
  }
  auto page = serve_page(site.table, *g_policy, request);
  if (page.has_value() != expected.has_value()) finding("found or missed the wrong way", request);
  if (!page) return;
  if (page->key != *expected) finding("answered from the wrong path", request);
  if (page->body != site.plain.at(page->key)) finding("body differs from the stored page", request);
  if (page->content_security_policy.has_value() != page->key.ends_with(".html")) {
    finding("policy on the wrong page", request);
  }
  if (page->media_type.empty()) finding("no media type", request);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_with_index = make_site(true);
  g_without_index = make_site(false);
  g_policy = new ContentSecurityPolicy{{"default-src", {"'self'"}}, {"script-src", {"'self'"}}};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      check_path(*g_with_index, rest);
      break;
    case 1:
      check_path(*g_without_index, rest);
      break;
    default: {
      // The table is compiled in and trusted; expansions past the limit are not looked at.
      bool too_big = false;
      const auto want = reference_decode(rest, 1 << 22, too_big);
      if (too_big) return -1;
      PageTable table;
      table.pages["/index.html"] = rest;
      auto page = serve_page(table, *g_policy, "/");
      if (page.has_value() != want.has_value()) finding("decoded where Brotli does not, or not");
      if (page && page->body != *want) finding("decoded to other bytes");
    }
  }
  return 0;
}
