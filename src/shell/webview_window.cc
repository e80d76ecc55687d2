/*
 * Builds a GTK window around one WebKit view and starts loading its page. The window's size, state
 * and icon are set first, then the view is created from its settings, and its signal handlers are
 * connected before the load begins. Those handlers decide on navigation, new windows, permissions,
 * closing and the end of the web process, and they keep no state of their own. GTK owns both
 * widgets, and the returned pointers are valid only until the window is destroyed.
 */
#include "shell/webview_window.h"

#include <cstdio>

#include "shell/app_origin.h"
#include "shell/print_page.h"

namespace dovrel::shell {

namespace {

// Returning TRUE tells WebKit that the decision has been made here; FALSE leaves it to WebKit's
// default handler. Each branch that returns TRUE must therefore have called use or ignore on the
// decision.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A request without an address is refused like a foreign one.
      if (uri != nullptr && is_app_url(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses: WebKit's own handling
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // A null return makes WebKit open no new view.
  return nullptr;  // the application has one window
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

// Nothing reloads the page, so the window stays as the ended process left it; the line on
// standard error is what says why.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  // Covers the remaining reasons, such as a termination asked for through WebKit's API.
  const char* why = "it was ended";
  if (reason == WEBKIT_WEB_PROCESS_CRASHED) why = "it crashed";
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) why = "it exceeded its memory limit";
  std::fprintf(stderr, "dovrel: the page's web process ended: %s\n", why);
}

// Wraps the icon's bytes without copying them, and the null destroy function means the pixbuf
// never frees them. `icon.rgba` must therefore stay alive and unchanged while anything still holds
// the pixbuf, including the window it is set on. The caller owns the returned reference.
GdkPixbuf* icon_pixbuf(const RgbaImage& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return nullptr;
  }
  return gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                  icon.height, icon.width * 4, nullptr, nullptr);
}

}  // namespace

WebviewWindow create_webview_window(const WindowConfig& config, const RgbaImage& icon,
                                    WebKitWebContext* context, WebKitUserContentManager* content,
                                    bool automated) {
  WebviewWindow out;
  out.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = out.window;
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  // One configured minimum is enough to enter here; -1 leaves the other axis without a request.
  if (config.min_width || config.min_height) {
    // Holds even without a window manager, unlike geometry hints alone.
    gtk_widget_set_size_request(GTK_WIDGET(window), config.min_width.value_or(-1),
                                config.min_height.value_or(-1));
  }
  if (config.max_width || config.max_height) {
    GdkGeometry hints{};
    // GDK_HINT_MAX_SIZE applies to both axes, so an axis without a configured maximum gets the
    // largest int instead of the zero from `hints{}`.
    hints.max_width = config.max_width.value_or(G_MAXINT);
    hints.max_height = config.max_height.value_or(G_MAXINT);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MAX_SIZE);
  }
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_focus_on_map(window, config.focus);
  if (GdkPixbuf* pixbuf = icon_pixbuf(icon)) {
    gtk_window_set_icon(window, pixbuf);
    // The window holds its own reference, so this one can go.
    g_object_unref(pixbuf);
  }
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (automated) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  // Where the GL is software (no GPU driver, a virtual machine, Xvfb), WebKit's compositor and
  // Skia GPU threads crash the web process at random inside the rasteriser. Painting on the CPU
  // uses no GL at all; shadows then cost more to paint (about 0.2 s more for the dashboard).
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The context, the content manager and the automation flag can be set only during construction,
  // hence g_object_new with properties. The final null ends the property list.
  out.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                          "user-content-manager", content, "settings", settings,
                                          "is-controlled-by-automation", automated, nullptr));
  g_object_unref(settings);
  // Connected before the load below, because the first navigation also passes through
  // on_decide_policy. app_url must give an address that is_app_url accepts, or the page would be
  // refused.
  g_signal_connect(out.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(out.view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(out.view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(out.view, "close", G_CALLBACK(on_close), window);
  g_signal_connect(out.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   nullptr);
  // Must also come before the load: in the end-to-end build it adds a script that runs at document
  // start.
  handle_print_requests(out.view);
  // The container takes over the view's floating reference, so the view is released with the
  // window.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(out.view));

  webkit_web_view_load_uri(out.view, app_url(config.url).c_str());
  // The view is shown even if the window is not, so a hidden window needs only its own show later.
  gtk_widget_show(GTK_WIDGET(out.view));
  if (config.visible) gtk_widget_show(GTK_WIDGET(window));
  return out;
}

}  // namespace dovrel::shell
