/*
 * Pins down what build_app_context produces: the identity, the main window, the content policy,
 * the granted operations, the opener's scope and the page table. Each test builds its own context,
 * so they share nothing but the constant origin and can run in any order. The expected values are
 * spelled out in full, so a change to the configuration or to the permission sets has to be
 * repeated here on purpose. Grants are checked both as raw rows and through the lookup by origin.
 */
#include "app/app_config.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "shell/page_server.h"

namespace dovrel {
namespace {

// The one origin expected to hold grants: the application's own page in the window "main".
const shell::CallOrigin kMain{"main", true};

TEST(AppConfig, IdentityAndTheMainWindow) {
  // An empty page table is enough here, because these checks do not look at pages.
  shell::AppContext c = build_app_context({}).value();
  EXPECT_EQ(c.identity.product_name, "Dovrel");
  EXPECT_EQ(c.identity.version, "1.0.5");
  EXPECT_EQ(c.identity.identifier, "com.dovrel.app");
  ASSERT_EQ(c.windows.size(), 1u);
  const shell::WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Dovrel");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1200, 800));
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  // No maximum on either axis, so create_webview_window sets no size hints for this window.
  EXPECT_FALSE(w.max_width.has_value());
  EXPECT_FALSE(w.max_height.has_value());
  // Nine flags share one expectation, so a failure does not say which of them is false.
  EXPECT_TRUE(w.center && w.create && w.resizable && w.maximizable && w.minimizable && w.closable &&
              w.decorations && w.visible && w.focus);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top || w.skip_taskbar);
  EXPECT_FALSE(w.devtools);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_EQ(c.window_icon.width, 16);
  EXPECT_EQ(c.window_icon.height, 16);
  // 16 * 16 pixels of 4 bytes make 1024, the exact size icon_pixbuf requires; with any other size
  // the window would get no icon.
  EXPECT_EQ(c.window_icon.rgba.size(), 1024u);
}

TEST(AppConfig, PolicyTextAndItsModuleHashesOnHtml) {
  shell::AppContext c = build_app_context({}).value();
  const std::string base =
      "default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
      "font-src 'self' https://fonts.gstatic.com; script-src 'self'; img-src 'self' data:; "
      "connect-src 'self';";
  // Without hashes, the policy comes out as the plain configured text.
  EXPECT_EQ(shell::render_csp(c.csp), base);

  std::vector<std::string> hashes;
  // Numbered names make the order visible: the hashes must appear in the order given, each in
  // single quotes, after 'self' in script-src and in no other directive.
  for (int i = 0; i < 7; ++i) hashes.push_back("sha256-module" + std::to_string(i) + "=");
  EXPECT_EQ(shell::render_csp(c.csp, hashes),
            "default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
            "font-src 'self' https://fonts.gstatic.com; script-src 'self' 'sha256-module0=' "
            "'sha256-module1=' 'sha256-module2=' 'sha256-module3=' 'sha256-module4=' "
            "'sha256-module5=' 'sha256-module6='; img-src 'self' data:; connect-src 'self';");
}

// Compares the resolved grants with a list written out by hand, in both directions: an operation
// missing from the table fails, and so does an extra one. The services contribute 8, 4, 31, 4, 8,
// 5, 1, 22, 12, 3, 2 and 14 operations in the order listed, 114 together. A newly granted
// operation needs an entry here and a new total in both size checks and in the test's name.
TEST(AppConfig, TheTableOf114GrantedOperations) {
  const std::map<std::string, std::vector<std::string>> expected{
      {"app",
       {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
        "remove_listener", "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"window",
       {"get_all_windows",
        "scale_factor",
        "inner_position",
        "outer_position",
        "inner_size",
        "outer_size",
        "is_fullscreen",
        "is_minimized",
        "is_maximized",
        "is_focused",
        "is_decorated",
        "is_resizable",
        "is_maximizable",
        "is_minimizable",
        "is_closable",
        "is_visible",
        "is_enabled",
        "title",
        "current_monitor",
        "primary_monitor",
        "monitor_from_point",
        "available_monitors",
        "cursor_position",
        "theme",
        "is_always_on_top",
        "activity_name",
        "scene_identifier",
        "internal_toggle_maximize",
        "close",
        "minimize",
        "set_size"}},
      {"webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"resources", {"close"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
        "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
        "set_show_menu_on_left_click"}},
      {"dialog", {"message", "open", "save"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"store",
       {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values",
        "entries", "length", "reload", "save"}},
  };
  std::set<std::string> wanted;
  for (const auto& [service, ops] : expected) {
    // The same form the grant rows use, for example "plugin:event|listen". The service prefix
    // keeps equal names apart, such as "close" of window and of resources.
    for (const auto& op : ops) wanted.insert("plugin:" + service + "|" + op);
  }
  // Checks the list itself: an operation entered twice under one service would collapse in the set
  // and leave 113.
  ASSERT_EQ(wanted.size(), 114u);

  shell::AppContext c = build_app_context({}).value();
  const auto& rows = c.grants.rows();
  // Counts rows rather than distinct commands, so a repeated grant shows up here although the set
  // below would hide it.
  ASSERT_EQ(rows.size(), 114u);
  std::set<std::string> got;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    got.insert(rows[i].command);
    EXPECT_EQ(rows[i].window, "main");
    EXPECT_TRUE(rows[i].local);
    if (i > 0) {
      // Strictly less, so two neighbouring rows with the same command fail as well.
      EXPECT_LT(rows[i - 1].command, rows[i].command);  // ordered by command
    }
  }
  EXPECT_EQ(got, wanted);
  for (const auto& command : wanted) {
    // The rows being right does not prove the lookup, so every command is also searched for as the
    // page would request it.
    EXPECT_NE(c.grants.find(command, kMain), nullptr) << command;
  }
}

TEST(AppConfig, RefusesWhatTheTableLacksAndGrantsNothingElsewhere) {
  shell::AppContext c = build_app_context({}).value();
  // Three kinds of refusal: operations left out of a service that has other grants, services with
  // no grants at all, and a command without the "plugin:" form.
  for (const char* command : {"plugin:window|set_title", "plugin:window|maximize",
                              "plugin:window|destroy", "plugin:webview|create_webview",
                              "plugin:shell|execute", "plugin:fs|read_file", "get_next_serial"}) {
    EXPECT_EQ(c.grants.find(command, kMain), nullptr) << command;
  }
  // "close" is granted to kMain, so each of these two calls differs from an allowed one in a
  // single field: first the page is not the application's own, then the window is a different one.
  EXPECT_EQ(c.grants.find("plugin:window|close", {"main", false}), nullptr);
  EXPECT_EQ(c.grants.find("plugin:window|close", {"other", true}), nullptr);
}

TEST(AppConfig, OpenerScopeIsWebMailAndPhone) {
  shell::AppContext c = build_app_context({}).value();
  // Vectors compare element by element, so the order of the patterns is checked too.
  EXPECT_EQ(c.grants.scope("opener"),
            (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  // A service without patterns yields an empty list, which in_scope treats as allowing no address.
  EXPECT_TRUE(c.grants.scope("window").empty());
}

TEST(AppConfig, KeepsThePageTable) {
  shell::PageTable pages;
  pages.script_hashes = {"sha256-x"};
  // The page has an entry but no hashes of its own, and the entry must still be kept.
  pages.page_hashes["/index.html"] = {};
  shell::AppContext c = build_app_context(pages).value();
  // The context is built from `pages` as an lvalue, so the original is still there to compare
  // with.
  EXPECT_EQ(c.pages.script_hashes, pages.script_hashes);
  EXPECT_EQ(c.pages.page_hashes.size(), 1u);
}

}  // namespace
}  // namespace dovrel
