/*
 * Carries calls from the page to the router and the answers back. The constructor installs the
 * message handler and the scripts; after that each message is turned into a call text plus an
 * origin and handed to the router. The reply travels inside an `Answer`, which may be used long
 * after the handler has returned. `set_view` has to come before the first call, since the origin
 * is read from that view.
 */
#include "shell/bridge.h"

#include <memory>

#include "shell/app_origin.h"
#include "shell/bridge_scripts.h"

namespace dovrel::shell {

namespace {

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

Bridge::Bridge(WebKitUserContentManager* content, CallRouter& router,
               const std::vector<std::string>& service_scripts)
    : router_(router) {
  const std::string world(kBridgeWorld);
  const std::string handler(kBridgeHandler);
  std::string signal = "script-message-with-reply-received::" + handler;
  // Connected before the handler is registered, so that no message can arrive while nothing
  // listens. `this` is the signal's data, so the bridge must stay at one address and outlive the
  // messages.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                         world.c_str());
  add_script(content, std::string(kPageInvokeScript), nullptr);
  std::string shell_world_script(kNativeBridgeScript);
  for (const auto& script : service_scripts) {
    // The braces give each service script its own block: two services may declare the same
    // `const`, and both still see the bridge's functions above.
    shell_world_script += "\n{\n" + script + "\n}\n";
  }
  add_script(content, shell_world_script, world.c_str());
}

void Bridge::set_view(WebKitWebView* view, std::string window_label) {
  view_ = view;
  window_label_ = std::move(window_label);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  // WebKit's own reference ends with this handler; ours keeps the reply usable for an answer that
  // comes later.
  webkit_script_message_reply_ref(reply);
  // The reply must be made in the message's own context: a value of another context corrupts
  // the JavaScript heap once it is collected.
  auto* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  auto answer = std::make_shared<Answer>([reply, context](bool ok, std::string json_text) {
    // `json_text` is pasted in unquoted, so it must already be JSON: 7 becomes {"ok":7}.
    std::string envelope = (ok ? "{\"ok\":" : "{\"err\":") + json_text + "}";
    JSCValue* value = jsc_value_new_string(context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    // These releases pair with the two references taken above, so the callback must not run twice.
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
  });

  CallOrigin origin;
  if (self->view_ != nullptr) {
    const char* uri = webkit_web_view_get_uri(self->view_);
    origin.window = self->window_label_;
    origin.local = uri != nullptr && is_app_url(uri);
  }
  if (!jsc_value_is_string(message)) {
    answer->reject_text("Malformed command call");
    return TRUE;
  }
  char* text = jsc_value_to_string(message);
  std::string call(text);
  g_free(text);
  self->router_.route(call, origin, std::move(answer));
  return TRUE;
}

}  // namespace dovrel::shell
