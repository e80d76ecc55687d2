#include "shell/page_scheme.h"

#include "shell/app_origin.h"
#include "shell/page_server.h"

namespace dovrel::shell {

namespace {

void finish(WebKitURISchemeRequest* request, int status, std::string body, const char* media_type,
            const std::optional<std::string>& policy) {
  gsize size = body.size();
  gpointer bytes = g_malloc(size == 0 ? 1 : size);
  if (size != 0) memcpy(bytes, body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, size, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, media_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& app = *static_cast<const AppContext*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto page = serve_page(app.pages, app.csp, path ? path : "");
  if (!page) {
    finish(request, 404, "", "text/plain", std::nullopt);
    return;
  }
  finish(request, 200, std::move(page->body), page->media_type.c_str(),
         page->content_security_policy);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const AppContext& app) {
  webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(), on_request,
                                         const_cast<AppContext*>(&app), nullptr);
}

}  // namespace dovrel::shell
