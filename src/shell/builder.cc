/*
 * Brings up GTK, wires the services to the router and runs the event loop until the window goes
 * away. `run` prepares what needs no window, then queues `start`, which builds the web context,
 * the bridge and the window from inside the loop and finally calls the hook. Both share one
 * `Running` object on the stack of `run`. A failure in `start` is stored there and the loop is
 * stopped; `run` turns it into its result once the loop has returned.
 */
#include "shell/builder.h"

#include <filesystem>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include "shell/app_info_service.h"
#include "shell/bridge.h"
#include "shell/call_router.h"
#include "shell/dialog_service.h"
#include "shell/key_value_store.h"
#include "shell/opener_service.h"
#include "shell/page_scheme.h"
#include "shell/webview_window.h"
#include "shell/window_service.h"
#ifdef DOVREL_E2E
#include "shell/automation.h"
#endif

namespace dovrel::shell {

namespace {

#ifdef DOVREL_E2E
constexpr bool kAutomated = true;
#else
constexpr bool kAutomated = false;
#endif

Status launch_default_handler(const std::string& address) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    // The message is copied into the text before the error that owns it is freed.
    std::string text = fmt::format("Failed to open {}: {}", address,
                                   error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return Error(text);
  }
  return {};
}

// Everything that lives while the event loop runs.
struct Running {
  // The order of the members matters. `context` comes first because the members below are
  // initialised from it, and the router keeps a reference to its grants. Destruction goes the
  // other way round, so the bridge is gone before the router it refers to.
  AppContext context;
  App app;
  CallRouter router;
  AppInfoService app_info;
  std::unique_ptr<WindowService> window_service;
  std::unique_ptr<Bridge> bridge;
  // Borrowed from the builder's own list, which outlives the loop; the built-in services above are
  // not in it.
  std::vector<Service*> services;
  SetupHook setup;
  std::optional<std::string> failure;

  Running(AppContext c, Dispatcher dispatcher)
      : context(std::move(c)),
        app(context.identity.identifier),
        router(context.grants, std::move(dispatcher), app.state()),
        app_info(context.identity) {}
};

// The webview's own storage goes below the data directory, beside but apart from the
// program's files; without a data directory nothing of it is kept.
WebKitWebContext* make_web_context(const App& app) {
  auto dir = app.app_data_dir();
  // The path temporaries live until the end of this whole expression, so the `c_str()` pointers
  // are still valid while the manager is constructed.
  WebKitWebsiteDataManager* data =
      dir ? webkit_website_data_manager_new(
                "base-data-directory", (*dir / "webview").c_str(), "base-cache-directory",
                (std::filesystem::path(g_get_user_cache_dir()) / app.identifier() / "webview")
                    .c_str(),
                nullptr)
          : webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  return context;
}

void on_window_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

// Once the loop is ready: the windows, then the hook, before any page call is served (calls
// arrive through this same loop, so none can be handled while the hook runs).
gboolean start(gpointer data) {
  // Returning `G_SOURCE_REMOVE` on each path makes this idle callback run a single time.
  auto& run = *static_cast<Running*>(data);
  WebKitWebContext* web_context = make_web_context(run.app);
  register_page_scheme(web_context, run.context);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::vector<std::string> scripts;
  for (Service* service : run.services) {
    // Collected before the bridge is made, because its constructor installs the scripts. Services
    // without a page script return an empty string and are skipped.
    if (std::string script = service->page_script(); !script.empty()) scripts.push_back(script);
  }
  run.bridge = std::make_unique<Bridge>(content, run.router, scripts);

  int windows = 0;
  for (const WindowConfig& config : run.context.windows) {
    if (!config.create) continue;
    // Counts just the windows marked `create`, so further entries without the mark do no harm. The
    // second marked one ends the start with a failure, and the hook is not called.
    if (++windows > 1) {
      run.failure = "this shell shows one window";
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }
    WebviewWindow made =
        create_webview_window(config, run.context.window_icon, web_context, content, kAutomated);
    g_signal_connect(made.window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
    // From here on the bridge can tell the page's address and window label; calls made earlier
    // would be refused.
    run.bridge->set_view(made.view, config.label);
    // The window service needs the finished window, which is why it joins the router here and not
    // in `run` with the others.
    run.window_service = std::make_unique<WindowService>(made.window, config);
    run.router.add_service(*run.window_service);
    for (Service* service : run.services) {
      if (auto* dialogs = dynamic_cast<DialogService*>(service)) {
        dialogs->attach_window(made.window, made.view);
      }
    }
#ifdef DOVREL_E2E
    std::string browser = run.context.identity.product_name;
    // Lowers ASCII letters and leaves other bytes alone: "My App" becomes "my app".
    for (char& c : browser) c = static_cast<char>(g_ascii_tolower(c));
    enable_automation(web_context, made.view, browser, run.context.identity.version);
#endif
  }
  g_object_unref(content);
  g_object_unref(web_context);  // the views hold it

  if (run.setup) {
    if (Status hook = run.setup(run.app); !hook) {
      // Quitting does not leave this function; the loop ends after the callback has returned, and
      // `run` then reads `failure`.
      run.failure = "Failed to setup app: " + hook.error();
      gtk_main_quit();
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

Builder::Builder() = default;
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(Dispatcher dispatcher) {
  dispatcher_ = std::move(dispatcher);
  return *this;
}

// Moves the hook and the dispatcher out of the builder, so a builder serves for one run.
Status Builder::run(AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error("cannot open a display: GTK could not be initialised");
  }
  g_set_prgname(context.identity.identifier.c_str());
  g_set_application_name(context.identity.product_name.c_str());

  Running run(std::move(context), std::move(dispatcher_));
  run.setup = std::move(setup_);
  // Added first, and the router takes the first service whose name matches, so a registered
  // service that is also called "app" would not be reached.
  run.router.add_service(run.app_info);
  for (auto& service : services_) {
    // Each service gets the application before the router can pass it a call.
    service->attach(run.app);
    run.router.add_service(*service);
    run.services.push_back(service.get());
  }
  // `start` may call `gtk_main_quit`, which needs a running loop, so it is queued here and not
  // called directly. The pointer to the local `run` stays valid because `gtk_main` blocks until
  // the loop ends.
  g_idle_add(start, &run);
  gtk_main();
  if (run.failure) return Error(*run.failure);
  return {};
}

std::unique_ptr<Service> make_opener_service() {
  return std::make_unique<OpenerService>(launch_default_handler);
}

std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

std::unique_ptr<Service> make_store_service() { return std::make_unique<KeyValueStoreService>(); }

}  // namespace dovrel::shell
