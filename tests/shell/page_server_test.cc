/*
 * Serves requests from a page table generated from the fixture directory and compares the results
 * with the files on disk. serve_page() turns the request into a key of the table, falling back to
 * other keys when there is no such page, and returns the decompressed body with its media type.
 * HTML pages also carry a policy that combines kPolicy with the hashes from the table. Tests that
 * need a special table change their own copy, so no change reaches another test.
 */
#include "shell/page_server.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace dovrel::test {
shell::PageTable fixture_pages();  // generated from tests/shell/pages
}

namespace dovrel::shell {
namespace {

const ContentSecurityPolicy kPolicy{{"default-src", {"'self'"}}, {"script-src", {"'self'"}}};

// A file that cannot be opened reads as an empty string, without an error of its own.
std::string fixture_file(const std::string& relative) {
  std::ifstream in(std::string(DOVREL_FIXTURE_PAGES) + "/" + relative, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct LookupCase {
  std::string request;
  std::string key;
};

class PageLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(PageLookup, AnswersWithTheFallbackPage) {
  PageTable table = test::fixture_pages();
  auto page = serve_page(table, kPolicy, GetParam().request);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->key, GetParam().key);
  // The key starts with a slash and fixture_file() adds one, so the first character is cut:
  // /about.html reads about.html.
  EXPECT_EQ(page->body, fixture_file(GetParam().key.substr(1)));
}

// A request may leave out the leading slash, the .html ending or the index.html of a directory:
// /about finds /about.html and /guide finds /guide/index.html. Whatever matches nothing gets
// /index.html, even a missing script, so a wrong asset path shows up as an HTML body and not as a
// failed lookup.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, PageLookup,
    testing::Values(LookupCase{"/", "/index.html"}, LookupCase{"", "/index.html"},
                    LookupCase{"/index.html", "/index.html"},
                    LookupCase{"index.html", "/index.html"}, LookupCase{"/logo.svg", "/logo.svg"},
                    LookupCase{"/assets/entry-a1b2c3d4.js", "/assets/entry-a1b2c3d4.js"},
                    LookupCase{"/about", "/about.html"}, LookupCase{"/guide", "/guide/index.html"},
                    LookupCase{"/guide/index.html", "/guide/index.html"},
                    LookupCase{"/no/such/page", "/index.html"},
                    LookupCase{"/assets/missing.js", "/index.html"},
                    // Only one leading "/" is removed.
                    LookupCase{"//about", "/index.html"}));

TEST(PageServer, HtmlCarriesThePolicyWithEveryModuleHash) {
  PageTable table = test::fixture_pages();
  auto page = serve_page(table, kPolicy, "/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->media_type, "text/html");
  EXPECT_EQ(page->content_security_policy,
            "default-src 'self'; script-src 'self' "
            "'sha256-JtzRiBbi25hIJOKebvOnSe5bz/L7q0viB2kZAcYD2+0=' "
            "'sha256-hLUavn6aEb79Ct6U2fR9NBn7Q1vN2CPxCSdFPTZMmBs=';");
}

TEST(PageServer, GeneratedTableHashesModulesInPathOrderAndListsIndexHtml) {
  PageTable table = test::fixture_pages();
  EXPECT_EQ(table.pages.size(), 7u);
  EXPECT_EQ(table.script_hashes,
            (std::vector<std::string>{"sha256-JtzRiBbi25hIJOKebvOnSe5bz/L7q0viB2kZAcYD2+0=",
                                      "sha256-hLUavn6aEb79Ct6U2fR9NBn7Q1vN2CPxCSdFPTZMmBs="}));
  // The page has an entry although its list of hashes is empty.
  ASSERT_EQ(table.page_hashes.size(), 1u);
  EXPECT_TRUE(table.page_hashes.at("/index.html").empty());
  // Stored compressed: the stored bytes are not the file itself.
  EXPECT_NE(std::string(table.pages.at("/index.html")), fixture_file("index.html"));
}

TEST(PageServer, OtherPagesCarryNoPolicyAndTheirMediaType) {
  PageTable table = test::fixture_pages();
  struct {
    const char* path;
    const char* type;
  } cases[] = {{"/logo.svg", "image/svg+xml"},
               {"/assets/entry-a1b2c3d4.js", "text/javascript"},
               {"/assets/index-9a8b7c6d.css", "text/css"}};
  for (const auto& c : cases) {
    auto page = serve_page(table, kPolicy, c.path);
    ASSERT_TRUE(page.has_value()) << c.path;
    EXPECT_EQ(page->media_type, c.type) << c.path;
    EXPECT_FALSE(page->content_security_policy.has_value()) << c.path;
  }
}

TEST(PageServer, PageHashesOfThePageJoinTheModuleHashes) {
  PageTable table = test::fixture_pages();
  // The hashes are stored under the key of the page found, not under the request: /about picks up
  // those of /about.html. They follow the module hashes in script-src.
  table.page_hashes["/about.html"] = {"sha256-inline"};
  auto page = serve_page(table, kPolicy, "/about");
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->content_security_policy->ends_with(
      "'sha256-hLUavn6aEb79Ct6U2fR9NBn7Q1vN2CPxCSdFPTZMmBs=' 'sha256-inline';"));
}

TEST(PageServer, UndecodablePageCountsAsMissing) {
  PageTable table = test::fixture_pages();
  static const std::string kGarbage = "\x1b\xff\xff\xff not brotli";
  table.pages["/about.html"] = kGarbage;
  auto page = serve_page(table, kPolicy, "/about");
  ASSERT_TRUE(page.has_value());
  // The entry for /about.html exists but cannot be decompressed, so the lookup goes on to the last
  // fallback. Once that page is broken too, nothing is left to serve and the result is empty.
  EXPECT_EQ(page->key, "/index.html");

  table.pages["/index.html"] = kGarbage;
  EXPECT_FALSE(serve_page(table, kPolicy, "/about").has_value());
  EXPECT_FALSE(serve_page(table, kPolicy, "/").has_value());
}

TEST(PageServer, EmptyTableFindsNothing) {
  EXPECT_FALSE(serve_page(PageTable{}, kPolicy, "/").has_value());
}

}  // namespace
}  // namespace dovrel::shell
