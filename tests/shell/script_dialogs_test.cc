// The page's alert and confirm as native dialogs, in a real webview (run under Xvfb).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

#include "shell/dialog_service.h"

namespace dovrel::shell {
namespace {

// Runs the GTK main loop by hand until `done` holds, for at most 20 seconds. The dialogs and the
// page only make progress while it is iterated. An iteration that finds no work is followed by a 1
// ms sleep, so waiting does not use up a processor.
bool spin_until(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

GtkMessageDialog* open_message_dialog() {
  GtkMessageDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      found = GTK_MESSAGE_DIALOG(w->data);
    }
  }
  // Frees only the list; the windows in it belong to GTK.
  g_list_free(windows);
  return found;
}

std::string dialog_text(GtkMessageDialog* dialog) {
  gchar* text = nullptr;
  // g_object_get() returns a copy of the string, which has to be freed here.
  g_object_get(dialog, "text", &text, nullptr);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

class ScriptDialogs : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  void SetUp() override {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "Dovrel");
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(GTK_WIDGET(window));
    dialogs.attach_window(window, view);
  }
  // Dialogs still open after a failed test go first, or open_message_dialog() would find them in
  // the next test.
  void TearDown() override {
    while (GtkMessageDialog* left = open_message_dialog()) gtk_widget_destroy(GTK_WIDGET(left));
    gtk_widget_destroy(GTK_WIDGET(window));
  }

  std::string title() const {
    // The title is null until a page has set one.
    const char* t = webkit_web_view_get_title(view);
    return t ? t : "";
  }

  // The page starts with the title loading, and the script reports its progress by changing it,
  // which is how the tests see what the script has done.
  void load(const std::string& script) {
    std::string page = "<!doctype html><title>loading</title><script>" + script + "</script>";
    webkit_web_view_load_html(view, page.c_str(), nullptr);
  }

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  DialogService dialogs;
};

TEST_F(ScriptDialogs, ConfirmWaitsForTheAnswerAndReturnAnswersYes) {
  load("document.title = 'asking'; document.title = confirm('Delete?') ? 'yes' : 'no';");
  GtkMessageDialog* dialog = nullptr;
  ASSERT_TRUE(spin_until([&] { return (dialog = open_message_dialog()) != nullptr; }));
  EXPECT_EQ(dialog_text(dialog), "Delete?");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window);
  // Return picks yes, not the first button.
  EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(dialog)),
            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES));
  // Gives a confirm that returned too early time to change the title. No iteration blocks, so the
  // loop ends even when nothing happens.
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_NE(title(), "yes");
  EXPECT_NE(title(), "no");  // still waiting for the clerk
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  ASSERT_TRUE(spin_until([&] { return title() == "yes"; })) << title();
}

TEST_F(ScriptDialogs, ConfirmAnsweredNoOrClosedIsFalse) {
  // GTK sends the delete event response when a dialog is closed without a button.
  for (int response : {GTK_RESPONSE_NO, GTK_RESPONSE_DELETE_EVENT}) {
    load("document.title = confirm('Delete?') ? 'yes' : 'no';");
    GtkMessageDialog* dialog = nullptr;
    ASSERT_TRUE(spin_until([&] { return (dialog = open_message_dialog()) != nullptr; }));
    gtk_dialog_response(GTK_DIALOG(dialog), response);
    ASSERT_TRUE(spin_until([&] { return title() == "no"; })) << response;
  }
}

TEST_F(ScriptDialogs, AlertShowsWithoutHoldingThePage) {
  load("alert('Saved'); document.title = 'went on';");
  // The script gets past the alert before anyone has answered it, and the dialog is still open
  // afterwards.
  ASSERT_TRUE(spin_until([&] { return title() == "went on"; }));
  GtkMessageDialog* dialog = open_message_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog_text(dialog), "Saved");
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  EXPECT_TRUE(spin_until([] { return open_message_dialog() == nullptr; }));
}

}  // namespace
}  // namespace dovrel::shell
