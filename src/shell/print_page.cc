#include "shell/print_page.h"

#ifdef DOVREL_E2E
#include "shell/print_to_file.h"
#endif

namespace dovrel::shell {

namespace {

// A4 portrait with zero margins: the page lays itself out on the whole sheet.
GtkPageSetup* sheet_setup() {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
  return setup;
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  GtkPageSetup* setup = sheet_setup();
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
#ifdef DOVREL_E2E
  if (print_to_file_requested()) {
    print_to_file(operation);
    return TRUE;
  }
#endif
  // WebKit's own handling runs the system print dialog with this set-up over the view's
  // window, for the frame that asked, and keeps the operation alive until it has printed.
  return FALSE;
}

}  // namespace

void handle_print_requests(WebKitWebView* view) {
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
#ifdef DOVREL_E2E
  forward_page_print_requests(view);
#endif
}

}  // namespace dovrel::shell
