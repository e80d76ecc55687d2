#include "shell/dialog_service.h"

#include <memory>

namespace dovrel::shell {

namespace {

std::string text_arg(const nlohmann::json& args, const char* key) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) {
    return args[key].get<std::string>();
  }
  return {};
}

bool bool_arg(const nlohmann::json& args, const char* key) {
  return args.is_object() && args.contains(key) && args[key].is_boolean() && args[key].get<bool>();
}

GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                          const std::string& title, const std::string& message) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
      "%s", message.c_str());
  std::string heading = title;
  if (heading.empty() && parent != nullptr) heading = gtk_window_get_title(parent);
  gtk_window_set_title(GTK_WINDOW(dialog), heading.c_str());
  return dialog;
}

// Runs `dialog` without blocking the loop; `done` gets the response, then it is destroyed.
template <class Done>
void show_async(GtkWidget* dialog, Done done) {
  auto* callback = new Done(std::move(done));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        (*static_cast<Done*>(data))(GTK_DIALOG(d), response);
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      callback, +[](gpointer data, GClosure*) { delete static_cast<Done*>(data); },
      GConnectFlags(0));
  gtk_widget_show(dialog);
}

void message(GtkWindow* parent, const ServiceCall& call) {
  const auto& args = call.args;
  std::string kind = text_arg(args, "kind");
  GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                        : kind == "error" ? GTK_MESSAGE_ERROR
                                          : GTK_MESSAGE_INFO;
  std::string buttons = text_arg(args, "buttons");
  if (buttons.empty()) buttons = "Ok";
  if (buttons != "Ok" && buttons != "OkCancel" && buttons != "YesNo" && buttons != "YesNoCancel") {
    return call.answer->reject_text("Unknown buttons " + buttons);
  }
  bool question = buttons.starts_with("YesNo");
  GtkWidget* dialog =
      message_dialog(parent, question ? GTK_MESSAGE_QUESTION : type, GTK_BUTTONS_NONE,
                     text_arg(args, "title"), text_arg(args, "message"));
  if (question) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO);
    if (buttons == "YesNoCancel")
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  } else {
    if (buttons == "OkCancel")
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  }
  show_async(dialog, [answer = call.answer](GtkDialog*, gint response) {
    switch (response) {
      case GTK_RESPONSE_OK:
        return answer->resolve_value("Ok");
      case GTK_RESPONSE_YES:
        return answer->resolve_value("Yes");
      case GTK_RESPONSE_NO:
        return answer->resolve_value("No");
      default:
        return answer->resolve_value("Cancel");
    }
  });
}

void add_filters(GtkFileChooser* chooser, const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return;
  for (const auto& entry : args["filters"]) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_arg(entry, "name").c_str());
    if (entry.is_object() && entry.contains("extensions") && entry["extensions"].is_array()) {
      for (const auto& extension : entry["extensions"]) {
        if (extension.is_string()) {
          gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
        }
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void file_chooser(GtkWindow* parent, const ServiceCall& call, bool save) {
  const auto& args = call.args;
  bool directory = !save && bool_arg(args, "directory");
  bool multiple = !save && bool_arg(args, "multiple");
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_arg(args, "title");
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                  save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  if (std::string path = text_arg(args, "defaultPath"); !path.empty()) {
    if (save && !g_path_is_absolute(path.c_str())) {
      gtk_file_chooser_set_current_name(chooser, path.c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
  }
  add_filters(chooser, args);
  show_async(dialog, [answer = call.answer, multiple](GtkDialog* d, gint response) {
    if (response != GTK_RESPONSE_ACCEPT) return answer->resolve_value(nullptr);
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
    nlohmann::json paths = nlohmann::json::array();
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.push_back(static_cast<char*>(item->data));
    }
    g_slist_free_full(files, g_free);
    if (multiple) return answer->resolve_value(paths);
    answer->resolve_value(paths.empty() ? nlohmann::json() : paths[0]);
  });
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script_dialog, gpointer data) {
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  auto* parent = static_cast<GtkWindow*>(data);
  std::string text = webkit_script_dialog_get_message(script_dialog);
  switch (webkit_script_dialog_get_dialog_type(script_dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: {
      // The page goes on at once; the dialog stays until the clerk closes it.
      GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "", text);
      show_async(dialog, [](GtkDialog*, gint) {});
      return TRUE;
    }
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
      GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "", text);
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO);
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES);
      // Return answers the question with yes rather than falling to the first button.
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
      webkit_script_dialog_ref(script_dialog);
      show_async(dialog, [script_dialog](GtkDialog*, gint response) {
        webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_YES);
        webkit_script_dialog_close(script_dialog);
        webkit_script_dialog_unref(script_dialog);
      });
      return TRUE;
    }
    default:
      return FALSE;  // prompts and leave-page questions: WebKit's own dialogs
  }
}

}  // namespace

void DialogService::attach_window(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), window);
}

void DialogService::call(ServiceCall call) {
  if (call.operation == "message") return message(window_, call);
  if (call.operation == "open") return file_chooser(window_, call, false);
  if (call.operation == "save") return file_chooser(window_, call, true);
  call.answer->reject_text(unavailable_text(name(), call.operation));
}

}  // namespace dovrel::shell
