#include "shell/permissions.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace dovrel::shell {

namespace {

PermissionSet ops(std::string id, std::string service, std::vector<std::string> operations,
                  std::vector<std::string> scope = {}) {
  return {std::move(id), std::move(service), std::move(operations), {}, std::move(scope)};
}

PermissionSet group(std::string id, std::vector<std::string> includes) {
  return {std::move(id), "", {}, std::move(includes), {}};
}

std::vector<PermissionSet> make_catalogue() {
  std::vector<PermissionSet> c;
  c.push_back(
      group("core:default", {"core:app:default", "core:event:default", "core:window:default",
                             "core:webview:default", "core:path:default", "core:image:default",
                             "core:resources:default", "core:menu:default", "core:tray:default"}));
  c.push_back(ops("core:app:default", "app",
                  {"version", "name", "shell_version", "identifier", "bundle_type",
                   "register_listener", "remove_listener", "supports_multiple_windows"}));
  c.push_back(ops("core:event:default", "event", {"listen", "unlisten", "emit", "emit_to"}));
  c.push_back(
      ops("core:window:default", "window", {"get_all_windows",    "scale_factor",
                                            "inner_position",     "outer_position",
                                            "inner_size",         "outer_size",
                                            "is_fullscreen",      "is_minimized",
                                            "is_maximized",       "is_focused",
                                            "is_decorated",       "is_resizable",
                                            "is_maximizable",     "is_minimizable",
                                            "is_closable",        "is_visible",
                                            "is_enabled",         "title",
                                            "current_monitor",    "primary_monitor",
                                            "monitor_from_point", "available_monitors",
                                            "cursor_position",    "theme",
                                            "is_always_on_top",   "activity_name",
                                            "scene_identifier",   "internal_toggle_maximize"}));
  c.push_back(
      ops("core:webview:default", "webview",
          {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}));
  c.push_back(ops("core:path:default", "path",
                  {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                   "resolve_directory"}));
  c.push_back(
      ops("core:image:default", "image", {"new", "from_bytes", "from_path", "rgba", "size"}));
  c.push_back(ops("core:resources:default", "resources", {"close"}));
  c.push_back(ops("core:menu:default", "menu",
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
                   "text"}));
  c.push_back(ops("core:tray:default", "tray",
                  {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                   "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
                   "set_icon_with_as_template", "set_show_menu_on_left_click"}));
  // Window operations outside the window's default set, one permission each.
  for (const char* op : {"close", "minimize", "set_size", "set_title", "maximize", "unmaximize",
                         "show", "hide", "set_position", "set_fullscreen", "destroy"}) {
    std::string name = op;
    std::replace(name.begin(), name.end(), '_', '-');
    c.push_back(ops("core:window:allow-" + name, "window", {op}));
  }
  c.push_back(ops("dialog:default", "dialog", {"message", "open", "save"}));
  c.push_back(ops("opener:default", "opener", {"open_url", "reveal_item_in_dir"},
                  {"mailto:*", "tel:*", "http://*", "https://*"}));
  c.push_back(ops("store:default", "store",
                  {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys",
                   "values", "entries", "length", "reload", "save"}));
  return c;
}

const PermissionSet* find_set(const std::vector<PermissionSet>& catalogue, std::string_view id) {
  auto it = std::find_if(catalogue.begin(), catalogue.end(),
                         [&](const PermissionSet& set) { return set.id == id; });
  return it == catalogue.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<PermissionSet>& permission_catalogue() {
  static const std::vector<PermissionSet> catalogue = make_catalogue();
  return catalogue;
}

GrantTable::GrantTable(std::vector<Grant> rows,
                       std::map<std::string, std::vector<std::string>> scopes)
    : rows_(std::move(rows)), scopes_(scopes.begin(), scopes.end()) {}

const Grant* GrantTable::find(std::string_view command, const CallOrigin& origin) const {
  auto it = std::lower_bound(
      rows_.begin(), rows_.end(), command,
      [](const Grant& row, std::string_view wanted) { return row.command < wanted; });
  for (; it != rows_.end() && it->command == command; ++it) {
    if (it->window == origin.window && (!it->local || origin.local)) return &*it;
  }
  return nullptr;
}

const std::vector<std::string>& GrantTable::scope(std::string_view service) const {
  static const std::vector<std::string> kNone;
  auto it = scopes_.find(service);
  return it == scopes_.end() ? kNone : it->second;
}

Result<GrantTable> resolve_capabilities(const std::vector<PermissionSet>& catalogue,
                                        const std::vector<Capability>& capabilities) {
  std::set<std::pair<std::string, std::string>> seen;  // (command, window)
  std::vector<Grant> rows;
  std::map<std::string, std::vector<std::string>> scopes;

  for (const auto& capability : capabilities) {
    std::vector<std::string> pending(capability.permissions.rbegin(),
                                     capability.permissions.rend());
    std::set<std::string> expanded;
    while (!pending.empty()) {
      std::string id = std::move(pending.back());
      pending.pop_back();
      if (!expanded.insert(id).second) continue;
      const PermissionSet* set = find_set(catalogue, id);
      if (set == nullptr) return Error(fmt::format("Permission {} not found", id));
      for (auto it = set->includes.rbegin(); it != set->includes.rend(); ++it) {
        pending.push_back(*it);
      }
      for (const auto& op : set->operations) {
        std::string command = fmt::format("plugin:{}|{}", set->service, op);
        for (const auto& window : capability.windows) {
          if (seen.emplace(command, window).second) {
            rows.push_back({command, window, capability.local});
          }
        }
      }
      auto& scope = scopes[set->service];
      for (const auto& pattern : set->scope) {
        if (std::find(scope.begin(), scope.end(), pattern) == scope.end()) {
          scope.push_back(pattern);
        }
      }
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Grant& a, const Grant& b) { return a.command < b.command; });
  std::erase_if(scopes, [](const auto& entry) { return entry.second.empty(); });
  return GrantTable(std::move(rows), std::move(scopes));
}

}  // namespace dovrel::shell
