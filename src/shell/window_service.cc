/*
 * Serves the page's window operations by comparing the operation name in a chain of tests, where
 * each branch answers and returns. A call naming another window is turned away before any branch
 * runs. State is read live from GTK where GTK knows it and from the stored configuration
 * otherwise. GTK works in logical pixels, so sizes and positions are multiplied by the scale
 * factor on the way out.
 */
#include "shell/window_service.h"

#include <algorithm>

#include <fmt/format.h>

namespace dovrel::shell {

namespace {

// At scale 2, a window of 1200 by 800 is reported as 2400 by 1600.
nlohmann::json size_json(int width, int height, int scale) {
  return {{"width", width * scale}, {"height", height * scale}};
}

// A requested length in whole pixels, held between `floor` and what X11 can show.
int dimension(const nlohmann::json& value, int floor) {
  double length = value.get<double>();
  // Written as a negated comparison because every comparison with NaN is false.
  if (!(length >= floor)) return floor;  // also NaN
  // The cap is tested before the cast, since converting a double outside int's range is undefined.
  // With a floor of 900, 1000.9 gives 1000, 40000 gives 32767 and 20 gives 900.
  return length > 32767 ? 32767 : static_cast<int>(length);
}

bool has_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A window that is not yet realized has no GdkWindow and so counts as having none of these
  // states.
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

}  // namespace

void WindowService::call(ServiceCall call) {
  Answer& answer = *call.answer;
  const std::string& op = call.operation;
  const nlohmann::json& args = call.args;
  // A call without a label is taken to mean this window. A label that is not a string never equals
  // the configured one and is refused too; dump() supplies the quotes in the message.
  if (args.is_object() && args.contains("label") && args["label"] != config_.label) {
    return answer.reject_text(fmt::format("Window {} not found", args["label"].dump()));
  }
  GtkWidget* widget = GTK_WIDGET(window_);
  int scale = gtk_widget_get_scale_factor(widget);

  if (op == "close") {
    answer.resolve_value(nullptr);
    gtk_window_close(window_);
    return;
  }
  if (op == "minimize") {
    gtk_window_iconify(window_);
    return answer.resolve_value(nullptr);
  }
  if (op == "set_size") {
    // {"width": w, "height": h} in logical pixels, no smaller than the window's minimum.
    if (!args.is_object() || !args.contains("width") || !args.contains("height") ||
        !args["width"].is_number() || !args["height"].is_number()) {
      return answer.reject_text("set_size needs the numbers `width` and `height`");
    }
    // GTK accepts only positive sizes, so the floor is 1 where no minimum is configured.
    int width = dimension(args["width"], config_.min_width.value_or(1));
    int height = dimension(args["height"], config_.min_height.value_or(1));
    gtk_window_resize(window_, width, height);
    return answer.resolve_value(nullptr);
  }
  if (op == "internal_toggle_maximize") {
    // On a fixed-size window the call does nothing but still succeeds.
    if (config_.resizable) {
      if (gtk_window_is_maximized(window_))
        gtk_window_unmaximize(window_);
      else
        gtk_window_maximize(window_);
    }
    return answer.resolve_value(nullptr);
  }
  // The reply is a list even for a single window, such as ["main"].
  if (op == "get_all_windows") return answer.resolve_value(nlohmann::json::array({config_.label}));
  if (op == "title") return answer.resolve_value(gtk_window_get_title(window_));
  if (op == "scale_factor") return answer.resolve_value(scale);
  if (op == "inner_size" || op == "outer_size") {
    int width = 0, height = 0;
    // Both names give the same figures here.
    gtk_window_get_size(window_, &width, &height);
    return answer.resolve_value(size_json(width, height, scale));
  }
  if (op == "inner_position" || op == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return answer.resolve_value({{"x", x * scale}, {"y", y * scale}});
  }
  if (op == "is_fullscreen")
    return answer.resolve_value(has_state(window_, GDK_WINDOW_STATE_FULLSCREEN));
  if (op == "is_minimized")
    return answer.resolve_value(has_state(window_, GDK_WINDOW_STATE_ICONIFIED));
  // gboolean is an int, so without the cast the page would receive 1 or 0 instead of true or
  // false.
  if (op == "is_maximized")
    return answer.resolve_value(static_cast<bool>(gtk_window_is_maximized(window_)));
  if (op == "is_focused")
    return answer.resolve_value(static_cast<bool>(gtk_window_is_active(window_)));
  if (op == "is_decorated")
    return answer.resolve_value(static_cast<bool>(gtk_window_get_decorated(window_)));
  if (op == "is_resizable")
    return answer.resolve_value(static_cast<bool>(gtk_window_get_resizable(window_)));
  if (op == "is_closable")
    return answer.resolve_value(static_cast<bool>(gtk_window_get_deletable(window_)));
  if (op == "is_maximizable") return answer.resolve_value(config_.maximizable && config_.resizable);
  if (op == "is_minimizable") return answer.resolve_value(config_.minimizable);
  if (op == "is_visible")
    return answer.resolve_value(static_cast<bool>(gtk_widget_get_visible(widget)));
  if (op == "is_enabled")
    return answer.resolve_value(static_cast<bool>(gtk_widget_get_sensitive(widget)));
  if (op == "is_always_on_top") return answer.resolve_value(config_.always_on_top);
  if (op == "theme") {
    // Must be a gboolean, not a bool: g_object_get writes a whole int through the pointer.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return answer.resolve_value(dark ? "dark" : "light");
  }
  // Reached by operations that are granted but have no branch above, for example
  // "current_monitor", which is rejected with "plugin:window|current_monitor is not available on
  // this platform".
  answer.reject_text(unavailable_text(name(), op));
}

}  // namespace dovrel::shell
