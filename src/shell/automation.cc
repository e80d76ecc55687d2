/*
 * Lets WebKit automation drive a view that already exists. Enabling it puts the view and the name
 * and version to report into one heap record, which both signal handlers receive as their data
 * pointer. The start of a session connects the second handler, which hands out the view when the
 * session asks for one.
 */
#include "shell/automation.h"

#include <cstdio>

namespace dovrel::shell {

namespace {

struct Session {
  WebKitWebView* view;
  std::string name;
  std::string version;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Session*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* wanted = static_cast<Session*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, wanted->name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that do not parse keep their zero: "1.2" gives 1, 2, 0, and text without a leading
  // number gives 0, 0, 0.
  std::sscanf(wanted->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void enable_automation(WebKitWebContext* context, WebKitWebView* view, std::string browser_name,
                       std::string version) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Lives as long as the process: sessions may start at any time.
  auto* session = new Session{view, std::move(browser_name), std::move(version)};
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), session);
}

}  // namespace dovrel::shell
