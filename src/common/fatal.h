// Ending the process after a failure it cannot go on from.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace dovrel {

// How a fatal failure ends the process once its message is written.
enum class FatalEnd {
  kExit,     // std::exit(code): exit handlers run (the sanitizers' leak check among them)
  kExitNow,  // std::_Exit(code): nothing else runs; for a thread other than the main one
  kAbort,    // std::abort(): a broken invariant, with a core dump; `code` is not used
};

// Writes `message` and a line feed to standard error, flushed, then ends the process as
// `end` says. The one way this program stops itself; nothing else calls exit or abort.
[[noreturn]] inline void fatal(std::string_view message, FatalEnd end, int code = 1) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  switch (end) {
    case FatalEnd::kExit:
      std::exit(code);
    case FatalEnd::kExitNow:
      std::_Exit(code);
    case FatalEnd::kAbort:
      break;
  }
  std::abort();
}

}  // namespace dovrel
