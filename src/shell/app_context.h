// Everything the shell runs an application with: identity, windows, policy, icon, grants
// and the embedded pages. Built once per start and kept for the whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/content_security_policy.h"
#include "shell/page_table.h"
#include "shell/permissions.h"

namespace dovrel::shell {

struct Identity {
  std::string product_name;  // also what the app service reports as the name
  std::string version;
  std::string identifier;  // names the per-user data directory
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // a path of the page table, e.g. "index.html"
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  bool center = false;
  bool create = true;  // created when the application starts
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool devtools = false;
  // WebKitGTK binds no zoom keys of its own, so "off" needs nothing from the shell.
  bool zoom_hotkeys_enabled = false;
};

// An image of 8-bit RGBA pixels, row by row; the bytes live in the program's read-only data.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;
  ContentSecurityPolicy csp;
  RgbaImage window_icon;
  std::vector<Capability> capabilities;
  GrantTable grants;  // resolved from `capabilities`
  PageTable pages;
};

}  // namespace dovrel::shell
