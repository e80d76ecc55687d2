/*
 * Assembles the shell's whole configuration from constants and the caller's pages. The window, the
 * content security policy and the capability come from small helpers, and build_app_context joins
 * them with the identity and the icon. Capabilities are stored before the grants, which are
 * resolved from them, and an error of the resolver is the one failure passed back.
 */
#include "app/app_config.h"

#include "app/identity.h"
#include "app/window_icon.h"

namespace dovrel {

namespace {

// The web-font service: its style sheets and its font files.
constexpr const char* kFontStyleOrigin = "https://fonts.googleapis.com";
constexpr const char* kFontFileOrigin = "https://fonts.gstatic.com";

shell::WindowConfig main_window() {
  shell::WindowConfig w;
  // main_capability names its window by this same string, so the two must change together or the
  // grants no longer apply to this window.
  w.label = "main";
  w.title = std::string(kProductName);
  w.url = "index.html";
  w.width = 1200;
  w.height = 800;
  w.min_width = 900;
  w.min_height = 600;
  w.center = true;
  w.create = true;
  w.resizable = w.maximizable = w.minimizable = w.closable = true;
  w.decorations = w.visible = w.focus = true;
  w.fullscreen = w.maximized = w.always_on_top = w.skip_taskbar = false;
  w.devtools = false;
  w.zoom_hotkeys_enabled = false;
  return w;
}

shell::ContentSecurityPolicy policy() {
  // A style sheet from the first font origin loads its font files from the second, so web fonts
  // need both entries. Scripts have 'self' alone, without the inline allowance that styles get.
  return {
      {"default-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'", kFontStyleOrigin}},
      {"font-src", {"'self'", kFontFileOrigin}},
      {"script-src", {"'self'"}},
      {"img-src", {"'self'", "data:"}},
      {"connect-src", {"'self'"}},
  };
}

// The one capability: the window "main", the application's own pages only.
shell::Capability main_capability() {
  return {"main-capability",
          {"main"},
          true,
          {"core:default", "dialog:default", "opener:default", "store:default",
           "core:window:allow-close", "core:window:allow-minimize", "core:window:allow-set-size"}};
}

}  // namespace

Result<shell::AppContext> build_app_context(shell::PageTable pages) {
  shell::AppContext context;
  context.identity = {std::string(kProductName), std::string(kVersion),
                      std::string(kAppIdentifier)};
  context.windows = {main_window()};
  context.csp = policy();
  context.window_icon = {16, 16, kWindowIconRgba};
  context.capabilities = {main_capability()};
  auto grants = shell::resolve_capabilities(shell::permission_catalogue(), context.capabilities);
  if (!grants) return Error(std::move(grants.error()));
  context.grants = std::move(*grants);
  context.pages = std::move(pages);
  return context;
}

}  // namespace dovrel
