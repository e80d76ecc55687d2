// The program `dovrel`: reads no options; everything it needs is compiled in.
#include <sys/stat.h>

#include "app/run.h"

int main() {
  // Everything the program, SQLite and the webview create is the user's alone, whichever of
  // them makes the data directory first. The mask is the process's, so a file saved from the
  // print dialog is private too.
  ::umask(077);
  dovrel::run();
  return 0;
}
