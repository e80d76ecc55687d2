/*
 * Resolves capabilities against a catalogue of permission sets and checks the resulting grant
 * table. A capability names windows and sets; a set grants operations of one service or includes
 * other sets. The table then holds one row for each window and command, which find() looks up by
 * exact name and origin, and a scope for each service.
 */
#include "shell/permissions.h"

#include <set>

#include <gtest/gtest.h>

namespace dovrel::shell {
namespace {

std::vector<PermissionSet> small_catalogue() {
  // Each entry gives its name, service, operations, included sets and scope. The set all has no
  // service and only includes others.
  return {
      {"all", "", {}, {"a:default", "b:default"}, {}},
      {"a:default", "a", {"zeta", "alpha"}, {}, {}},
      {"b:default", "b", {"open"}, {}, {"https://*"}},
      {"b:wide", "b", {"open"}, {}, {"mailto:*"}},
      {"a:allow-extra", "a", {"extra"}, {}, {}},
  };
}

TEST(Permissions, ResolvesIncludedSetsIntoSortedRowsWithoutRepeats) {
  // The set all is named twice and b:wide grants open a second time, yet each command gets one
  // row. The scopes of b:default and b:wide are pooled for service b.
  auto table = resolve_capabilities(
      small_catalogue(), {{"cap", {"main"}, true, {"all", "a:allow-extra", "b:wide", "all"}}});
  ASSERT_TRUE(table.has_value()) << table.error();
  std::vector<std::string> commands;
  for (const auto& row : table->rows()) {
    commands.push_back(row.command);
    EXPECT_EQ(row.window, "main");
    EXPECT_TRUE(row.local);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"plugin:a|alpha", "plugin:a|extra", "plugin:a|zeta",
                                                "plugin:b|open"}));
  EXPECT_EQ(table->scope("b"), (std::vector<std::string>{"https://*", "mailto:*"}));
  EXPECT_TRUE(table->scope("a").empty());
}

TEST(Permissions, UnknownPermissionFailsTheResolution) {
  auto table = resolve_capabilities(small_catalogue(), {{"cap", {"main"}, true, {"c:default"}}});
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error(), "Permission c:default not found");
}

TEST(Permissions, FindsOnlyForTheGrantedWindowAndTheApplicationsOwnPages) {
  auto table = resolve_capabilities(small_catalogue(), {{"cap", {"main"}, true, {"a:default"}}});
  ASSERT_TRUE(table.has_value());
  EXPECT_NE(table->find("plugin:a|alpha", {"main", true}), nullptr);
  EXPECT_EQ(table->find("plugin:a|alpha", {"main", false}), nullptr);
  EXPECT_EQ(table->find("plugin:a|alpha", {"other", true}), nullptr);
  EXPECT_EQ(table->find("plugin:a|extra", {"main", true}), nullptr);
  // Neither a shortened name nor one in other letter case matches.
  EXPECT_EQ(table->find("plugin:a|alph", {"main", true}), nullptr);
  EXPECT_EQ(table->find("plugin:A|alpha", {"main", true}), nullptr);
}

TEST(Permissions, CatalogueCoreDefaultStandsForTheNineCoreServices) {
  auto table =
      resolve_capabilities(permission_catalogue(), {{"c", {"main"}, true, {"core:default"}}});
  ASSERT_TRUE(table.has_value());
  std::set<std::string> services;
  for (const auto& row : table->rows()) {
    // Cuts out the service name after the 7 characters of plugin: and before the bar. In
    // plugin:window|close the bar is at 13, so 6 characters remain: window.
    services.insert(row.command.substr(7, row.command.find('|') - 7));
  }
  EXPECT_EQ(services, (std::set<std::string>{"app", "event", "image", "menu", "path", "resources",
                                             "tray", "webview", "window"}));
  EXPECT_EQ(table->find("plugin:window|close", {"main", true}), nullptr);
}

}  // namespace
}  // namespace dovrel::shell
