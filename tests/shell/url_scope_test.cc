#include "shell/url_scope.h"

#include <gtest/gtest.h>

namespace dovrel::shell {
namespace {

const std::vector<std::string> kOpenerScope{"mailto:*", "tel:*", "http://*", "https://*"};

TEST(UrlScope, OpenerScopeAllowsWebMailAndPhoneOnly) {
  struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://example.com/a/b?c=d#e", true},
      {"http://example.com", true},
      {"https://", true},
      {"mailto:someone@example.com", true},
      {"tel:+9647700000000", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"app://localhost/index.html", false},
      {"HTTPS://example.com", false},  // pages send normalised, lower-case schemes
      {" https://example.com", false},
      {"httpx://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(in_scope(kOpenerScope, c.address), c.allowed) << c.address;
  }
  EXPECT_FALSE(in_scope({}, "https://example.com"));
}

TEST(UrlScope, StarMatchesAnyRunIncludingNone) {
  EXPECT_TRUE(matches_pattern("*", ""));
  EXPECT_TRUE(matches_pattern("a*b*c", "abc"));
  EXPECT_TRUE(matches_pattern("a*b*c", "a-b--b-c"));
  EXPECT_FALSE(matches_pattern("a*b*c", "a-b--b-cd"));
  EXPECT_TRUE(matches_pattern("exact", "exact"));
  EXPECT_FALSE(matches_pattern("exact", "exactly"));
}

}  // namespace
}  // namespace dovrel::shell
