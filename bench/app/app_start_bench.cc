// The program's start beside a bare WebKitGTK window, and one page call beside a bare message.
//
// With 100,000 stored contracts, it starts the real program (its start, configuration thread,
// start-up hook, seal check and dashboard) and a bare WebKitGTK window with a trivial page,
// in turns, each as a fresh process on its own Xvfb display, and takes the time from the
// process's launch to its first paint. Inside each it then times a page-side round trip:
// `get_contracts_list` {offset 0, limit 10} in the program, a message answered at once in
// the bare window. It prints the medians and the ratios.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_config.h"
#include "app/config_thread.h"
#include "app/embedded_pages.h"
#include "app/run.h"
#include "contracts/bench_store.h"
#include "services/db_integrity.h"
#include "services/machine_uid.h"
#include "services/secrets.h"

extern char** environ;

namespace dovrel::bench {
namespace {

constexpr int kContracts = 100000;
constexpr int kRuns = 7;  // per side, after one warm-up each
constexpr int kRoundTrips = 300;

std::int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The round-trip loop of both sides' pages, with the count filled in.
std::string round_trip_loop();

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Both sides time paint the same way: two animation frames after the content is there.
constexpr const char* kRoundTripLoop = R"JS(
async function __benchRoundTrips(call) {
  const n = ROUND_TRIPS;
  const start = performance.now();
  for (let i = 0; i < n; i++) await call();
  return (performance.now() - start) * 1000 / n;
}
)JS";

std::string round_trip_loop() {
  std::string loop = kRoundTripLoop;
  loop.replace(loop.find("ROUND_TRIPS"), 11, std::to_string(kRoundTrips));
  return loop;
}

// --- the program, with a probe that sees the dashboard's first rows -------------------

class ProbeService : public shell::Service {
 public:
  std::string_view name() const override { return "probe"; }
  void call(shell::ServiceCall call) override {
    if (call.operation == "painted") {
      report(fmt::format("painted {}", now_ns()));
    } else if (call.operation == "finish") {
      report(fmt::format("roundtrip {}", call.args.value("us", 0.0)));
      gtk_main_quit();
    }
    call.answer->resolve_value(nullptr);
  }
  std::string page_script() const override {
    return round_trip_loop() + R"JS(
const seen = () => document.querySelector('#app .table-row');
const measure = () => requestAnimationFrame(() => requestAnimationFrame(async () => {
  await __dovrelNative('plugin:probe|painted');
  const us = await __benchRoundTrips(
      () => __dovrelNative('get_contracts_list', { offset: 0, limit: 10 }));
  await __dovrelNative('plugin:probe|finish', { us });
}));
document.addEventListener('DOMContentLoaded', () => {
  if (seen()) return measure();
  const watch = new MutationObserver(() => {
    if (seen()) { watch.disconnect(); measure(); }
  });
  watch.observe(document.getElementById('app'), { childList: true, subtree: true });
});
)JS";
  }
};

shell::AppContext probed_context(shell::PageTable pages) {
  shell::AppContext context = build_app_context(std::move(pages));
  auto catalogue = shell::permission_catalogue();
  catalogue.push_back({"probe:default", "probe", {"painted", "finish"}, {}, {}});
  context.capabilities[0].permissions.push_back("probe:default");
  auto grants = shell::resolve_capabilities(catalogue, context.capabilities);
  if (!grants) throw std::runtime_error(grants.error());
  context.grants = std::move(*grants);
  return context;
}

int child_program() {
  shell::Builder builder = program_builder();
  builder.service(std::make_unique<ProbeService>());
  auto context = build_on_config_thread(probed_context, embedded_pages());
  if (!context) TempDir::fail(context.error());
  must(builder.run(std::move(*context)));
  return 0;
}

// --- the bare window ---------------------------------------------------------------------

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(message);
  std::string what = text;
  g_free(text);
  if (what == "painted") report(fmt::format("painted {}", now_ns()));
  if (what.starts_with("finish ")) {
    report("roundtrip " + what.substr(7));
    gtk_main_quit();
  }
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), "pong");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

int child_bare() {
  if (!gtk_init_check(nullptr, nullptr)) TempDir::fail("no display");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::string page = "<!doctype html><html><body><p>Dovrel</p><script>" + round_trip_loop() + R"JS(
const post = (m) => window.webkit.messageHandlers.bare.postMessage(m);
requestAnimationFrame(() => requestAnimationFrame(async () => {
  await post('painted');
  const us = await __benchRoundTrips(() => post('ping'));
  await post('finish ' + us);
}));
</script></body></html>)JS";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

// --- the parent ----------------------------------------------------------------------------

struct Sample {
  double start_ms = 0;
  double round_trip_us = 0;
};

// One child process from launch to exit.
Sample run_child(const std::string& mode, const std::vector<std::string>& env_extra) {
  int out[2];
  if (pipe(out) != 0) TempDir::fail("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.insert(env_text.end(), env_extra.begin(), env_extra.end());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", arg = "--child=" + mode;
  char* argv[] = {self.data(), arg.data(), nullptr};

  pid_t pid = 0;
  const std::int64_t launched = now_ns();
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
    TempDir::fail("posix_spawn failed");
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  Sample sample;
  FILE* lines = fdopen(out[0], "r");
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, lines) != nullptr) {
    std::string line = buffer;
    if (line.starts_with("painted ")) {
      sample.start_ms = static_cast<double>(std::stoll(line.substr(8)) - launched) / 1e6;
    } else if (line.starts_with("roundtrip ")) {
      sample.round_trip_us = std::stod(line.substr(10));
    }
  }
  std::fclose(lines);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || sample.start_ms <= 0) {
    TempDir::fail(fmt::format("the {} run failed (status {:#x}, painted after {} ms)", mode, status,
                              sample.start_ms));
  }
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string start_xvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) TempDir::fail("pipe failed");
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                        "1600x1000x24", "-nolisten",  "tcp",      nullptr};
  if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    TempDir::fail("cannot start Xvfb (install xvfb)");
  }
  close(fds[1]);
  char number[16] = {};
  ssize_t got = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (got <= 0) TempDir::fail("Xvfb did not start");
  return ":" + std::string(number, std::strcspn(number, "\n"));
}

// The program's data directory below `data_home`, with its secrets and sealed contracts.
void fill(const std::filesystem::path& data_home) {
  const auto dir = data_home / "com.dovrel.app";
  std::filesystem::create_directories(dir);
  must(init_secrets(dir, machine_uid_or_fallback()));
  db::Connection conn = open_store(dir);
  fill_contracts(conn, add_showroom(conn), kContracts);
  must(update_db_hash(conn));
}

int parent() {
  TempDir data;
  fill(data.path());
  pid_t xvfb = 0;
  const std::string display = start_xvfb(xvfb);
  const std::vector<std::string> env{"DISPLAY=" + display, "XDG_DATA_HOME=" + data.path().string(),
                                     "XDG_CACHE_HOME=" + (data.path() / "cache").string(),
                                     "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"};
  run_child("program", env);  // warm-ups: file caches, fonts, shader caches
  run_child("bare", env);
  std::vector<double> program_start, bare_start, program_rt, bare_rt;
  for (int i = 0; i < kRuns; ++i) {
    // Alternating sides keeps a drift in the machine's load off one side of the ratio.
    for (const char* mode :
         (i % 2 == 0) ? std::vector{"program", "bare"} : std::vector{"bare", "program"}) {
      Sample s = run_child(mode, env);
      (std::string(mode) == "program" ? program_start : bare_start).push_back(s.start_ms);
      (std::string(mode) == "program" ? program_rt : bare_rt).push_back(s.round_trip_us);
    }
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  const double ps = median(program_start), bs = median(bare_start);
  const double pr = median(program_rt), br = median(bare_rt);
  std::printf("start to first paint (median of %d, %d contracts stored)\n", kRuns, kContracts);
  std::printf("  program dashboard   %8.1f ms\n  bare WebKitGTK page %8.1f ms\n", ps, bs);
  std::printf("ratio start program / bare = %.3f (aim <= 1.20)%s\n", ps / bs,
              ps / bs <= 1.2 ? "" : "  above aim");
  std::printf("page-side round trip (mean of %d, median of %d runs)\n", kRoundTrips, kRuns);
  std::printf("  get_contracts_list  %8.1f us\n  bare message        %8.1f us\n", pr, br);
  std::printf("ratio round trip get_contracts_list / bare message = %.3f\n", pr / br);
  return 0;
}

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--child=program") return dovrel::bench::child_program();
  if (mode == "--child=bare") return dovrel::bench::child_bare();
  if (mode.starts_with("--fill=")) {  // for a look by hand: XDG_DATA_HOME=DIR ... --child=program
    dovrel::bench::fill(mode.substr(7));
    return 0;
  }
  return dovrel::bench::parent();
}
