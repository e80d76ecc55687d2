// Printing to a PDF file without the dialog, for the end-to-end tests: the same print request
// and page set-up as the dialog's, with the file printer in place of the clerk's choice.
// Compiled into the end-to-end test build only.
#pragma once

#include <webkit2/webkit2.h>

namespace dovrel::shell {

// The environment variable that names the PDF file every print request writes.
inline constexpr const char* kPrintToFileVariable = "DOVREL_E2E_PRINT_TO";

// True when the variable names a file.
bool print_to_file_requested();

// WebKit drops the page's window.print() while WebDriver controls the view. When the variable
// names a file, the page's print request is therefore carried to `view`'s "print" signal by a
// script of the top frame, as WebKit would emit it.
void forward_page_print_requests(WebKitWebView* view);

// Prints `operation` (its page set-up already made) to "<file>.part" and renames that to the
// named file once the job has finished, so that the file appears whole; a failure is written
// to standard error.
void print_to_file(WebKitPrintOperation* operation);

}  // namespace dovrel::shell
