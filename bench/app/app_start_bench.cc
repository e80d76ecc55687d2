// The program's start beside bare WebKitGTK windows, and one page call beside a bare message.
//
// The start, at 0 and at 100,000 stored contracts: the shipped `dovrel` (built in this tree as
// `./dev run` builds it) and two bare WebKitGTK windows of this binary are launched in turns,
// each as a fresh process on one Xvfb display, and timed from the launch to the first frame on
// the screen that shows what the side shows when it is done. The bare windows show
//   - a trivial page (one line of text), and
//   - the same content as the program's first paint: the dashboard's markup as the program drew
//     it, without its scripts, with the style sheet inline and the logo as a data address, so
//     that it costs WebKit the same style, layout and painting and nothing of the program's own
//     machinery (start, hook, page server, modules, command calls).
// Each side's expected frame is grabbed in a warm-up run; the program's comes from its build
// with a probe service in this binary, which draws the same pixels.
//
// Inside the program's build with the probe (100,000 contracts) it then times where the start
// goes and a page-side round trip: `get_contracts_list` {offset 0, limit 10} once through the
// page's own `getContractsList` in the page's script world and once straight through the
// shell's native half; in the bare windows a message answered at once, with "pong" beside the
// trivial page and with the program's own reply text (parsed as the shell's half parses it)
// beside the copied content. It prints the medians and the ratios.
#include <brotli/encode.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_config.h"
#include "app/config_thread.h"
#include "app/embedded_pages.h"
#include "app/run.h"
#include "app/screen.h"
#include "app/setup_app.h"
#include "contracts/bench_store.h"
#include "services/base64.h"
#include "services/db_integrity.h"
#include "services/machine_uid.h"
#include "services/secrets.h"
#include "shell/brotli_decode.h"

extern char** environ;

namespace dovrel::bench {
namespace {

constexpr int kContracts = 100000;
constexpr int kRuns = 7;  // per side, after one warm-up each
// Few enough that both loops end well before WebKit's overlay scrollbar starts fading out
// (about 1.5 s after the first paint), which repaints the whole page for seconds.
constexpr int kRoundTrips = 300;
constexpr const char* kListArgs = "{ offset: 0, limit: 10 }";
constexpr const char* kPageProbePath = "/bench/page-probe.js";

std::int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) fail("cannot write " + path.string());
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string with(std::string text, std::string_view name, std::string_view value) {
  replace_all(text, name, value);
  return text;
}

// The loop of every side, timed by the page itself; paint is taken the same way on every
// side: two animation frames after the content is there.
std::string round_trip_loop() {
  return with(R"JS(
async function __benchRoundTrips(call) {
  const start = performance.now();
  for (let i = 0; i < ROUND_TRIPS; i++) await call();
  return (performance.now() - start) * 1000 / ROUND_TRIPS;
}
)JS",
              "ROUND_TRIPS", std::to_string(kRoundTrips));
}

// --- the program, with a probe that sees the dashboard's first rows -------------------

// Runs in the page's own script world, loaded after the first paint: the page's own
// `getContractsList` (its time-out included), found through the module preload that the entry
// module writes for the dashboard's imports.
std::string page_probe_module() {
  return round_trip_loop() + with(R"JS(
const done = (args) => window.__DOVREL__.invoke('plugin:probe|finish', args);
try {
  const api = document.querySelector('link[rel="modulepreload"][href*="/assets/api-"]');
  // The build shortens the chunk's export names; the call is the one that names its command.
  const getContractsList = Object.values(await import(api.href)).find(
      (f) => typeof f === 'function' && String(f).includes('get_contracts_list'));
  done({ us: await __benchRoundTrips(() => getContractsList(LIST_ARGS)) });
} catch (error) {
  done({ error: String(error) });
}
)JS",
                                  "LIST_ARGS", kListArgs);
}

// The probe's part in the shell's script world (the DOM is shared): marks, the paint, the
// copy of what was painted, the native half's round trip, then the page world's.
std::string probe_script(bool capture) {
  return round_trip_loop() + with(with(R"JS(
// The list is filled when its rows are there, or when a reply has replaced the list's content:
// with no contracts the same "no contracts" line stands before and after the reply.
const seen = (records = []) => document.querySelector('#app .table-row') ||
    records.some((record) => record.target.id === 'contracts-list');
let rowsAt = null;
// What was painted, without what makes it run: the style sheet goes back in as a marker.
function staticCopy() {
  const copy = document.documentElement.cloneNode(true);
  for (const e of copy.querySelectorAll(
      'script, link[rel="modulepreload"], link[rel="stylesheet"][href^="/assets/"]')) e.remove();
  copy.querySelector('head').append(document.createElement('bench-sheet'));
  return '<!doctype html>' + copy.outerHTML;
}
const measure = () => requestAnimationFrame(() => requestAnimationFrame(async () => {
  const nav = performance.getEntriesByType('navigation')[0];
  const fcp = performance.getEntriesByName('first-contentful-paint')[0];
  await __dovrelNative('plugin:probe|painted', {
    now: performance.now(), navigation: 0, fetch: nav ? nav.fetchStart : null,
    loading: fcp ? fcp.startTime : null, rows: rowsAt });
  if (CAPTURE) {
    const reply = await __dovrelPost('get_contracts_list', LIST_ARGS);
    await __dovrelNative('plugin:probe|capture', { page: staticCopy(), reply });
  }
  const us = await __benchRoundTrips(() => __dovrelNative('get_contracts_list', LIST_ARGS));
  await __dovrelNative('plugin:probe|native', { us });
  const module = document.createElement('script');
  module.type = 'module';
  module.src = 'PAGE_PROBE';
  document.head.append(module);
}));
const rowsSeen = () => { rowsAt = performance.now(); measure(); };
document.addEventListener('DOMContentLoaded', () => {
  if (seen()) return rowsSeen();
  const watch = new MutationObserver((records) => {
    if (seen(records)) { watch.disconnect(); rowsSeen(); }
  });
  watch.observe(document.getElementById('app'), { childList: true, subtree: true });
});
)JS",
                                       "CAPTURE", capture ? "true" : "false"),
                                  "LIST_ARGS", kListArgs);
}

class ProbeService : public shell::Service {
 public:
  explicit ProbeService(std::string capture_dir) : capture_dir_(std::move(capture_dir)) {}
  std::string_view name() const override { return "probe"; }
  void call(shell::ServiceCall call) override {
    const auto& a = call.args;
    if (call.operation == "painted") {
      report(fmt::format("painted {}", now_ns()));
      // Each mark as milliseconds before the paint, which the parent places after launch.
      const double now = a.value("now", 0.0);
      for (const char* mark : {"navigation", "fetch", "loading", "rows"}) {
        if (a.contains(mark) && a[mark].is_number()) {
          report(fmt::format("mark {} {}", mark, now - a[mark].get<double>()));
        }
      }
    } else if (call.operation == "capture") {
      write_file(std::filesystem::path(capture_dir_) / "page.html", a.value("page", ""));
      write_file(std::filesystem::path(capture_dir_) / "reply.json", a.value("reply", ""));
    } else if (call.operation == "native") {
      report(fmt::format("native {}", a.value("us", 0.0)));
    } else if (call.operation == "finish") {
      if (a.contains("error")) report("error " + a.value("error", ""));
      report(fmt::format("page {}", a.value("us", 0.0)));
      gtk_main_quit();
    }
    call.answer->resolve_value(nullptr);
  }
  std::string page_script() const override {
    return with(probe_script(!capture_dir_.empty()), "PAGE_PROBE", kPageProbePath);
  }

 private:
  std::string capture_dir_;
};

std::string brotli(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    fail("brotli failed");
  }
  out.resize(size);
  return out;
}

// The program's own configuration, with the probe granted and its page-world module served.
Result<shell::AppContext> probed_context(shell::PageTable pages) {
  static const std::string page_probe = brotli(page_probe_module());
  pages.pages.emplace(kPageProbePath, page_probe);
  auto built = build_app_context(std::move(pages));
  if (!built) return built;
  shell::AppContext context = std::move(*built);
  auto catalogue = shell::permission_catalogue();
  catalogue.push_back(
      {"probe:default", "probe", {"painted", "capture", "native", "finish"}, {}, {}});
  context.capabilities[0].permissions.push_back("probe:default");
  auto grants = shell::resolve_capabilities(catalogue, context.capabilities);
  if (!grants) return Error(std::move(grants.error()));
  context.grants = std::move(*grants);
  return context;
}

int child_program(std::string capture_dir) {
  shell::Builder builder = program_builder();
  builder.service(std::make_unique<ProbeService>(std::move(capture_dir)));
  builder.setup([](shell::App& app) {
    const std::int64_t start = now_ns();
    Status status = setup_app(app);
    report(fmt::format("hook {} {}", start, now_ns()));
    return status;
  });
  auto context = build_on_config_thread(probed_context, embedded_pages());
  if (!context) fail(context.error());
  must(builder.run(std::move(*context)));
  return 0;
}

// --- the bare windows --------------------------------------------------------------------

struct BareReply {
  std::string text = "pong";
};

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
  const auto& answer = *static_cast<const BareReply*>(data);
  char* text = jsc_value_to_string(message);
  std::string what = text;
  g_free(text);
  if (what.starts_with("painted ")) {
    report(fmt::format("painted {}", now_ns()));
    report("mark navigation " + what.substr(8));  // the page's clock starts with its navigation
  }
  if (what.starts_with("finish ")) {
    report("page " + what.substr(7));
    gtk_main_quit();
  }
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

// `page_file`: the document to show (its body's end is where the probe goes), else a trivial
// page. `reply_file`: the text to answer with, parsed on arrival as the shell's native half
// parses its replies, else "pong", taken as it is.
int child_bare(const std::string& page_file, const std::string& reply_file) {
  if (!gtk_init_check(nullptr, nullptr)) fail("no display");
  BareReply answer;
  if (!reply_file.empty()) answer.text = read_file(reply_file);
  std::string page = page_file.empty() ? "<!doctype html><html><body><p>Dovrel</p></body></html>"
                                       : read_file(page_file);
  const std::size_t end = page.rfind("</body>");
  if (end == std::string::npos) fail("the page has no </body>");
  page.insert(end, "<script>" + round_trip_loop() +
                       with(R"JS(
const post = (m) => window.webkit.messageHandlers.bare.postMessage(m);
const decode = (text) => {
  const outcome = JSON.parse(text);
  if ('ok' in outcome) return outcome.ok;
  throw outcome.err;
};
const ping = PARSE ? () => post('ping').then(decode) : () => post('ping');
requestAnimationFrame(() => requestAnimationFrame(async () => {
  await post('painted ' + performance.now());
  const us = await __benchRoundTrips(ping);
  await post('finish ' + us);
}));
)JS",
                            "PARSE", reply_file.empty() ? "false" : "true") +
                       "</script>");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_bare_message),
                   &answer);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  // Painted on the CPU, as the program's own window is.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                            "settings", settings, nullptr));
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

// --- the parent ----------------------------------------------------------------------------

// One run of one side, in milliseconds after launch (start, marks) and microseconds (trips).
using Sample = std::map<std::string, double>;

// Starts `exe` with `args`, this process's environment plus `env_extra`, and its standard
// output on `out`; `out_to_close` (unless -1) is closed in the child.
pid_t spawn(const std::string& exe, const std::vector<std::string>& args,
            const std::vector<std::string>& env_extra, int out, int out_to_close) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (out_to_close >= 0) posix_spawn_file_actions_addclose(&actions, out_to_close);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.insert(env_text.end(), env_extra.begin(), env_extra.end());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_text{exe};
  arg_text.insert(arg_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    fail("posix_spawn failed: " + exe);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// One child process of this binary from launch to exit. `on_done` runs when it reports its
// last measure: its content has then been on screen through all its round trips, whereas at
// the moment it reports its paint the compositor may not have put that frame on screen yet.
Sample run_child(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
                 const std::function<void()>& on_done = {}) {
  int out[2];
  if (pipe(out) != 0) fail("pipe failed");
  const std::int64_t launched = now_ns();
  const pid_t pid = spawn("/proc/self/exe", args, env_extra, out[1], out[0]);
  close(out[1]);

  const auto after_launch = [&](const std::string& ns) {
    return static_cast<double>(std::stoll(ns) - launched) / 1e6;
  };
  Sample sample;
  std::vector<std::pair<std::string, double>> marks;  // ms before the paint
  std::string error;
  FILE* lines = fdopen(out[0], "r");
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, lines) != nullptr) {
    std::istringstream line(buffer);
    std::string word, a, b;
    line >> word >> a >> b;
    if (word == "painted") sample["start"] = after_launch(a);
    if (word == "native" || word == "page") sample[word] = std::stod(a);
    if (word == "page" && on_done) on_done();
    if (word == "hook") {
      sample["hook begins"] = after_launch(a);
      sample["hook ends"] = after_launch(b);
    }
    if (word == "mark") marks.emplace_back(a, std::stod(b));
    if (word == "error") error = buffer;
  }
  std::fclose(lines);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !sample.contains("start") ||
      !error.empty()) {
    fail(fmt::format("the {} run failed (status {:#x}) {}", args[0], status, error));
  }
  for (const auto& [name, before] : marks) sample[name] = sample["start"] - before;
  return sample;
}

// A frame shows the expected content when it differs from the reference frame in at most
// this many pixels (2 % of the window): room for a blinking caret and an overlay scrollbar
// that fades, none for a page still loading or drawn in part.
constexpr size_t kSameFrame = 20000;

// Starts `exe` and watches the screen from its launch until a frame shows `reference`;
// answers the milliseconds from the launch to that frame, then ends the process.
double time_to_frame(Screen& screen, const std::string& exe, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::vector<uint32_t>& reference) {
  const int quiet = open("/dev/null", O_WRONLY);
  const std::int64_t launched = now_ns();
  const pid_t pid = spawn(exe, args, env, quiet, -1);
  close(quiet);
  double ms = -1;
  size_t closest = reference.size();
  while (ms < 0) {
    const auto frame = screen.grab();
    const std::int64_t seen = now_ns();
    const size_t differ = differing_pixels(frame, reference);
    closest = std::min(closest, differ);
    if (differ <= kSameFrame) {
      ms = static_cast<double>(seen - launched) / 1e6;
    } else if (seen - launched > std::int64_t{60} * 1000000000) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      fail(fmt::format("{} {} never showed its expected frame (at closest {} pixels differ)", exe,
                       fmt::join(args, " "), closest));
    } else {
      usleep(2000);  // leaves the display server to the side being drawn
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The display server of the run; a failing run ends through exit(), which must not leave it.
pid_t xvfb_pid = 0;

void stop_xvfb() {
  if (xvfb_pid <= 0) return;
  kill(xvfb_pid, SIGTERM);
  waitpid(xvfb_pid, nullptr, 0);
  xvfb_pid = 0;
}

std::string start_xvfb() {
  pid_t& pid = xvfb_pid;
  int fds[2];
  if (pipe(fds) != 0) fail("pipe failed");
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                        "1600x1000x24", "-nolisten",  "tcp",      nullptr};
  if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    fail("cannot start Xvfb (install xvfb)");
  }
  close(fds[1]);
  char number[16] = {};
  ssize_t got = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  std::atexit(stop_xvfb);
  if (got <= 0) fail("Xvfb did not start");
  return ":" + std::string(number, std::strcspn(number, "\n"));
}

// The program's data directory below `data_home`, with its secrets, its showroom and
// `contracts` sealed contracts.
void fill(const std::filesystem::path& data_home, int contracts) {
  const auto dir = data_home / "com.dovrel.app";
  std::filesystem::create_directories(dir);
  // This process holds one set of secrets: the first directory's, copied into the others.
  static std::filesystem::path first;
  if (first.empty()) {
    must(init_secrets(dir, machine_uid_or_fallback()));
    first = dir / "secrets.bin";
  } else {
    std::filesystem::copy_file(first, dir / "secrets.bin");
  }
  db::Connection conn = open_store(dir);
  fill_contracts(conn, add_showroom(conn), contracts);
  must(update_db_hash(conn));
}

std::string embedded(const shell::PageTable& pages, const std::string& path) {
  auto it = pages.pages.find(path);
  if (it == pages.pages.end()) fail("no embedded " + path);
  auto text = shell::brotli_decompress(it->second);
  if (!text) fail("cannot decompress " + path);
  return *text;
}

// The captured markup made self-contained: the program's own style sheet inline and its logo
// as a data address, both taken from the embedded pages.
std::string self_contained(std::string page) {
  const shell::PageTable pages = embedded_pages();
  std::string sheet;
  for (const auto& [path, bytes] : pages.pages) {
    if (path.starts_with("/assets/") && path.ends_with(".css")) sheet = embedded(pages, path);
  }
  if (sheet.empty()) fail("no embedded style sheet");
  const std::string logo = embedded(pages, "/logo.svg");
  const std::string logo_address =
      "data:image/svg+xml;base64," +
      base64_encode({reinterpret_cast<const std::uint8_t*>(logo.data()), logo.size()});
  if (page.find("<bench-sheet></bench-sheet>") == std::string::npos) {
    fail("the captured page has no place for the style sheet");
  }
  replace_all(page, "<bench-sheet></bench-sheet>", "<style>" + sheet + "</style>");
  replace_all(page, "\"/logo.svg\"", "\"" + logo_address + "\"");
  return page;
}

void print_ratio(const char* what, double ratio, bool aim) {
  std::printf("ratio %s = %.3f%s\n", what, ratio,
              !aim ? "" : (ratio <= 1.2 ? " (aim <= 1.20)" : " (aim <= 1.20)  above aim"));
}

// One size of the database, and the bare windows' copy of what the program painted with it.
struct Setup {
  TempDir data;
  std::vector<std::string> env;
  std::map<std::string, std::vector<std::string>> sides;  // this binary's children

  Setup(const std::string& display, int contracts) {
    fill(data.path(), contracts);
    env = {"DISPLAY=" + display, "XDG_DATA_HOME=" + data.path().string(),
           "XDG_CACHE_HOME=" + (data.path() / "cache").string(), "GDK_BACKEND=x11",
           "NO_AT_BRIDGE=1"};
    const auto copy = data.path() / "copy";
    std::filesystem::create_directories(copy);
    sides = {{"program", {"--child=program"}},
             {"bare trivial", {"--child=bare"}},
             {"bare same",
              {"--child=bare", "--page=" + (copy / "same.html").string(),
               "--reply=" + (copy / "reply.json").string()}}};
  }
  std::filesystem::path copy() const { return data.path() / "copy"; }
};

// The program's build with the probe, once: the page it painted, made self-contained for
// the bare window of the same content; `on_done` as for run_child.
void capture(Setup& setup, const std::function<void()>& on_done) {
  run_child({"--child=program", "--capture=" + setup.copy().string()}, setup.env, on_done);
  write_file(setup.copy() / "same.html", self_contained(read_file(setup.copy() / "page.html")));
}

// The start as the user meets it: from the launch of the shipped `dovrel` to the first frame
// on screen that shows its dashboard, and the same for each bare window and its page. Each
// side's expected frame is taken in a warm-up once the side has painted and made its round
// trips (for the program, in its build with the probe, whose pixels are the same).
std::map<std::string, double> shown_start(Screen& screen, Setup& setup) {
  std::map<std::string, std::vector<uint32_t>> expected;
  const auto keep = [&](const std::string& side) {
    return [&, side] {
      const auto frame = screen.grab();
      expected[side].assign(frame.begin(), frame.end());
    };
  };
  capture(setup, keep("dovrel"));
  run_child(setup.sides.at("bare trivial"), setup.env, keep("bare trivial"));
  run_child(setup.sides.at("bare same"), setup.env, keep("bare same"));

  const auto run = [&](const std::string& side) {
    if (side == "dovrel")
      return time_to_frame(screen, DOVREL_PROGRAM, {}, setup.env, expected[side]);
    return time_to_frame(screen, "/proc/self/exe", setup.sides.at(side), setup.env, expected[side]);
  };
  run("dovrel");  // its own warm-up
  std::map<std::string, std::vector<double>> seen;
  std::vector<std::string> order{"dovrel", "bare trivial", "bare same"};
  for (int i = 0; i < kRuns; ++i) {
    // Turning the order keeps a drift in the machine's load off one side of the ratios.
    std::rotate(order.begin(), order.begin() + 1, order.end());
    for (const auto& side : order) seen[side].push_back(run(side));
  }
  std::map<std::string, double> medians;
  for (const auto& [side, values] : seen) medians[side] = median(values);
  return medians;
}

// Where the program's start goes and one page call beside a bare message, from the program's
// build with the probe, which reports its marks and times its calls from inside.
void inside_program(Setup& setup) {
  for (const auto& [name, args] : setup.sides) run_child(args, setup.env);  // warm-ups
  std::map<std::string, std::map<std::string, std::vector<double>>> seen;
  std::vector<std::string> order{"program", "bare trivial", "bare same"};
  for (int i = 0; i < kRuns; ++i) {
    std::rotate(order.begin(), order.begin() + 1, order.end());
    for (const auto& name : order) {
      for (const auto& [key, value] : run_child(setup.sides.at(name), setup.env)) {
        seen[name][key].push_back(value);
      }
    }
  }
  auto med = [&](const std::string& side, const std::string& key) {
    return median(seen[side][key]);
  };
  std::printf("inside the program's build with the probe (median of %d, %d contracts stored)\n",
              kRuns, kContracts);
  std::printf(
      "  its start, ms after launch: hook %.1f to %.1f; page fetched %.1f; first contentful "
      "paint %.1f; rows in the page %.1f; painted %.1f (bare windows: trivial page %.1f, same "
      "content %.1f)\n",
      med("program", "hook begins"), med("program", "hook ends"), med("program", "fetch"),
      med("program", "loading"), med("program", "rows"), med("program", "start"),
      med("bare trivial", "start"), med("bare same", "start"));

  const double page = med("program", "page"), native = med("program", "native"),
               pong = med("bare trivial", "page"), same = med("bare same", "page");
  std::printf("page-side round trip (mean of %d, median of %d runs)\n", kRoundTrips, kRuns);
  std::printf("  get_contracts_list, the page's getContractsList  %8.1f us\n", page);
  std::printf("  get_contracts_list, the shell's native half      %8.1f us\n", native);
  std::printf("  bare message, \"pong\"                             %8.1f us\n", pong);
  std::printf("  bare message, the same reply text parsed         %8.1f us\n", same);
  print_ratio("round trip get_contracts_list / bare message", native / pong, false);
  print_ratio("round trip getContractsList / bare message", page / pong, false);
  print_ratio("round trip getContractsList / bare message of the same reply", page / same, false);
}

int parent() {
  const std::string display = start_xvfb();
  std::map<int, std::map<std::string, double>> shown;
  std::map<int, std::unique_ptr<Setup>> setups;  // alive together: they share one secrets file
  {
    Screen screen(display);  // closed before the display server goes
    for (int contracts : {0, kContracts}) {
      setups[contracts] = std::make_unique<Setup>(display, contracts);
      shown[contracts] = shown_start(screen, *setups[contracts]);
    }
  }
  std::printf(
      "start to the first frame on screen showing the content (median of %d runs; the shipped "
      "%s beside bare WebKitGTK windows)\n",
      kRuns, DOVREL_PROGRAM);
  std::printf("  %-40s %10s %10s\n", "contracts stored", "0", "100000");
  for (const auto& [side, label] :
       {std::pair<std::string, const char*>{"dovrel", "dovrel, its dashboard"},
        {"bare trivial", "bare WebKitGTK, a trivial page"},
        {"bare same", "bare WebKitGTK, the same content"}}) {
    std::printf("  %-40s %7.1f ms %7.1f ms\n", label, shown[0][side], shown[kContracts][side]);
  }
  // Beside the trivial page the difference is mostly the content's own cost to WebKit, which
  // the same content's window pays too; only that ratio is held to the aim.
  for (int contracts : {0, kContracts}) {
    auto& m = shown[contracts];
    print_ratio(fmt::format("start dovrel / bare trivial page, {} contracts", contracts).c_str(),
                m["dovrel"] / m["bare trivial"], false);
    print_ratio(fmt::format("start dovrel / bare same content, {} contracts", contracts).c_str(),
                m["dovrel"] / m["bare same"], true);
  }
  std::fflush(stdout);
  inside_program(*setups[kContracts]);
  stop_xvfb();
  return 0;
}

}  // namespace
}  // namespace dovrel::bench

int main(int argc, char** argv) {
  using namespace dovrel::bench;
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    options[arg.substr(0, eq)] = eq == std::string::npos ? "" : arg.substr(eq + 1);
  }
  if (options["--child"] == "program") return child_program(options["--capture"]);
  if (options["--child"] == "bare") return child_bare(options["--page"], options["--reply"]);
  if (options.contains("--fill")) {  // for a look by hand: XDG_DATA_HOME=DIR ... --child=program
    fill(options["--fill"], kContracts);
    return 0;
  }
  return parent();
}
