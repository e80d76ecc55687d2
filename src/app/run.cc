/*
 * Starts the program in two stages: the builder is filled with services and hooks, then the
 * configuration is built on its own thread and handed to the builder's event loop.
 */
#include "app/run.h"

#include "app/app_config.h"
#include "app/command_channel.h"
#include "app/config_thread.h"
#include "app/embedded_pages.h"
#include "app/exit_codes.h"
#include "app/setup_app.h"
#include "common/fatal.h"

namespace dovrel {

shell::Builder program_builder() {
  shell::Builder builder;
  builder.service(shell::make_opener_service())
      .service(shell::make_store_service())
      .service(shell::make_dialog_service())
      .setup(setup_app)
      .invoke_handler(invoke_handler);
  return builder;
}

void run() {
  shell::Builder builder = program_builder();

  auto context = build_on_config_thread(build_app_context, embedded_pages());
  if (!context) fatal(context.error(), FatalEnd::kExit, kExitStartFailed);

  // The context surely holds a value here, as a failed build has ended the process; it is moved
  // into the loop, which owns it from then on.
  if (auto ran = builder.run(std::move(*context)); !ran) {
    fatal("error while running the application: " + ran.error(), FatalEnd::kExit, kExitStartFailed);
  }
}

}  // namespace dovrel
