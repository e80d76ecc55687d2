/*
 * Carries a page's print request to a PDF file without a dialog. When the environment variable
 * names a file, a script turns window.print() into a message, and the message handler emits the
 * view's "print" signal with a fresh operation. print_to_file then starts that operation with a
 * heap-allocated job as its signal data. The job and one extra reference to the operation live
 * until "finished", which moves the partial file into place and releases both.
 */
#include "shell/print_to_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

namespace dovrel::shell {

namespace {

// The signal detail, the registration and the injected script must all use this one name, or the
// page's message reaches no handler.
constexpr const char* kPrintHandler = "dovrelPrintToFile";

struct Job {
  std::string part;
  std::string target;
};

// Only reports. WebKit emits "finished" after "failed" as well, so the job is freed there and must
// not be freed here.
void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<Job*>(data);
  std::fprintf(stderr, "Printing to %s failed: %s\n", job->target.c_str(), error->message);
}

void on_finished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (std::rename(job->part.c_str(), job->target.c_str()) != 0) {
    std::fprintf(stderr, "Printing to %s left no file\n", job->target.c_str());
  }
  // Both handlers hold `job` as their data, so they are cut off before it is deleted.
  g_signal_handlers_disconnect_by_data(operation, data);
  delete job;
  g_object_unref(operation);
}

void on_print_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer view) {
  WebKitPrintOperation* operation = webkit_print_operation_new(WEBKIT_WEB_VIEW(view));
  gboolean handled = FALSE;
  g_signal_emit_by_name(view, "print", operation, &handled);
  if (!handled) std::fprintf(stderr, "Print request left unhandled\n");
  g_object_unref(operation);
}

}  // namespace

bool print_to_file_requested() {
  const char* file = std::getenv(kPrintToFileVariable);
  // A variable set to the empty string counts as unset.
  return file != nullptr && *file != '\0';
}

void forward_page_print_requests(WebKitWebView* view) {
  if (!print_to_file_requested()) return;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  std::string signal = std::string("script-message-received::") + kPrintHandler;
  // Connected before the handler is registered, so that no message can arrive without a listener.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_print_message), view);
  webkit_user_content_manager_register_script_message_handler(content, kPrintHandler);
  std::string source = std::string("window.print = () => window.webkit.messageHandlers.") +
                       kPrintHandler + ".postMessage('');";
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void print_to_file(WebKitPrintOperation* operation) {
  // Callers check print_to_file_requested() first: a std::string cannot be built from a null
  // pointer.
  const std::string target = std::getenv(kPrintToFileVariable);
  auto* job = new Job{target + ".part", target};
  GError* error = nullptr;
  char* uri = g_filename_to_uri(job->part.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::fprintf(stderr, "Printing to %s failed: %s\n", target.c_str(), error->message);
    g_clear_error(&error);
    delete job;
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  // The caller lets go of the operation when the request is answered; the job outlives that.
  g_object_ref(operation);
  g_signal_connect(operation, "failed", G_CALLBACK(on_failed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(on_finished), job);
  webkit_print_operation_print(operation);
}

}  // namespace dovrel::shell
