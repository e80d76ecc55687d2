// Printing of the page: the webview's print request (the page's window.print()).
#pragma once

#include <webkit2/webkit2.h>

namespace dovrel::shell {

// Answers every print request of `view` with the system print dialog over the view's window,
// set up for one A4 portrait sheet without margins, so that the page's own print rules decide
// what goes on the sheet.
void handle_print_requests(WebKitWebView* view);

}  // namespace dovrel::shell
