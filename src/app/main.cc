// The program `dovrel`: reads no options; everything it needs is compiled in.
#include "app/run.h"

int main() {
  dovrel::run();
  return 0;
}
