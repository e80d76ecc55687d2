/*
 * Checks the policy text: directives keep their order, are joined by semicolons with one at the
 * end, and script hashes are quoted and appended to script-src.
 */
#include "shell/content_security_policy.h"

#include <gtest/gtest.h>

namespace dovrel::shell {
namespace {

TEST(ContentSecurityPolicy, JoinsDirectivesAndQuotesHashesIntoScriptSrc) {
  ContentSecurityPolicy policy{
      {"default-src", {"'self'"}}, {"script-src", {"'self'"}}, {"img-src", {"'self'", "data:"}}};
  EXPECT_EQ(render_csp(policy), "default-src 'self'; script-src 'self'; img-src 'self' data:;");
  std::vector<std::string> hashes{"sha256-AAA=", "sha256-BBB="};
  EXPECT_EQ(render_csp(policy, hashes),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; "
            "img-src 'self' data:;");
}

TEST(ContentSecurityPolicy, AddsScriptSrcWhenThePolicyHasNone) {
  ContentSecurityPolicy policy{{"default-src", {"'self'"}}};
  std::vector<std::string> hashes{"sha256-AAA="};
  // The added script-src holds the hashes alone; the 'self' of default-src is not copied into it.
  // An empty policy gives an empty text without a semicolon.
  EXPECT_EQ(render_csp(policy, hashes), "default-src 'self'; script-src 'sha256-AAA=';");
  EXPECT_EQ(render_csp({}), "");
}

}  // namespace
}  // namespace dovrel::shell
