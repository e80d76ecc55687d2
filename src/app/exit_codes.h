// How the program `dovrel` ends when its start fails; a run that ends with the window's close
// exits with 0.
#pragma once

namespace dovrel {

// A fatal step of the start-up hook: no data directory, one that cannot be made, or a
// database that cannot be opened or initialised (setup_app.h).
inline constexpr int kExitSetupStepFailed = 1;

// Every other failure of the start: the configuration thread cannot be made, the
// configuration fails on it, or the shell cannot build or run the application, a start-up
// hook that returns its error (the secrets) among them.
inline constexpr int kExitStartFailed = 101;

}  // namespace dovrel
