#include "shell/app_origin.h"

#include <gtest/gtest.h>

namespace dovrel::shell {
namespace {

TEST(AppOrigin, PageAddresses) {
  EXPECT_EQ(app_url("index.html"), "app://localhost/index.html");
  EXPECT_EQ(app_url("/logo.svg"), "app://localhost/logo.svg");
}

TEST(AppOrigin, OnlyTheApplicationsOwnOriginIsLocal) {
  struct {
    const char* address;
    bool own;
  } cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost", true},
      {"app://localhost/", true},
      {"app://localhost?x", true},
      {"app://localhost.evil/", false},
      {"app://localhost:8080/", false},
      {"app://other/index.html", false},
      {"https://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_url(c.address), c.own) << c.address;
}

}  // namespace
}  // namespace dovrel::shell
