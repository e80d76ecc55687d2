/*
 * Runs the configuration builder on a thread with a chosen stack size and hands its product back
 * through a Job shared by the two threads. The caller blocks in the join until the builder is
 * done, so the Job needs no lock. Only a failure to make the thread is returned; a failed build
 * ends the process from inside it.
 */
#include "app/config_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app/exit_codes.h"
#include "common/fatal.h"

namespace dovrel {

namespace {

struct Job {
  ConfigBuilder build;
  shell::PageTable pages;
  std::optional<shell::AppContext> result;
};

constexpr std::string_view kFailed =
    "the generated application configuration failed while it was being created";

void* run_job(void* data) {
  auto& job = *static_cast<Job*>(data);
  // An exception must not leave the thread (that would be std::terminate and an abort): an
  // allocation failure while building ends the process as a failed build does.
  try {
    auto built = job.build(std::move(job.pages));
    if (!built) {
      fatal(fmt::format("{}: {}", kFailed, built.error()), FatalEnd::kExitNow, kExitStartFailed);
    }
    job.result = std::move(*built);
  } catch (const std::exception& error) {
    fatal(fmt::format("{}: {}", kFailed, error.what()), FatalEnd::kExitNow, kExitStartFailed);
  } catch (...) {
    fatal(kFailed, FatalEnd::kExitNow, kExitStartFailed);
  }
  return nullptr;
}

}  // namespace

Result<shell::AppContext> build_on_config_thread(ConfigBuilder build, shell::PageTable pages,
                                                 std::size_t stack_bytes) {
  // Lives on this function's stack while the thread uses it, so no path may return between a
  // successful create and the join.
  Job job{build, std::move(pages), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  // Skipped when the stack size was refused, so rc keeps the first error for the message below.
  if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    return Error(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
  }
#if defined(__GLIBC__)
  pthread_setname_np(thread, "dovrel-config");
#endif
  pthread_join(thread, nullptr);
  // The result is set whenever the join returns, because every failing path in run_job ends the
  // process.
  return std::move(*job.result);
}

}  // namespace dovrel
