// reliability_driver: runs the real start-up hook and command channel in a process of its own,
// so that tests can kill it, starve it of disk or take its write access away.
//
//   reliability_driver SCRIPT
//
// SCRIPT holds one step per line, run in order:
//   isolate                 private mount namespace (a user namespace too when not root)
//   tmpfs DIR BYTES         mount a tmpfs of BYTES at DIR
//   bind-ro DIR             make DIR a read-only view of itself
//   as-nobody               drop to the unprivileged user 65534
//   copy SRC DST            copy a directory tree
//   fill FILE               write FILE until the file system is full
//   remove PATH             remove a file or tree
//   home DIR                use DIR as the user data folder (XDG_DATA_HOME)
//   start                   the start-up hook; prints "started tampered=0|1"
//   call NAME JSON          one call through invoke_handler; prints "resolve TEXT",
//                           "reject TEXT" or "unhandled"
//   writer SEED LOG         random creates, updates and deletes until killed (see writer.h)
//   die-at SQL              after start: end the process (status 137, as SIGKILL) the moment
//                           a statement beginning with SQL starts to run
//
// Exit status: 0 done, 77 a step this machine cannot stage (printed as "skip: reason"),
// 101 the start-up hook failed ("Failed to setup app: " and its text on standard error, as the
// shell ends a start), 2 a bad script; the hook's own fatal failures exit as it does.
#include <fcntl.h>
#include <fmt/format.h>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_channel.h"
#include "app/setup_app.h"
#include "commands/contracts/db_state.h"
#include "reliability/writer.h"
#include "shell/app.h"

namespace dovrel::reliability {
namespace {

constexpr int kSkip = 77;
constexpr int kSetupFailed = 101;
constexpr int kBadScript = 2;

[[noreturn]] void skip(std::string_view why) {
  fmt::print("skip: {}\n", why);
  std::fflush(stdout);
  std::_Exit(kSkip);
}

[[noreturn]] void bad_script(std::string_view why) {
  fmt::print(stderr, "reliability_driver: {}\n", why);
  std::_Exit(kBadScript);
}

std::string errno_text() { return std::strerror(errno); }

bool write_text(const char* path, std::string_view text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// As root a mount namespace of its own is enough; otherwise a user namespace maps us to root
// inside it, where mounting a tmpfs or a bind is allowed.
void isolate() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      skip(fmt::format("no mount namespace: {}", errno_text()));
    }
    (void)write_text("/proc/self/setgroups", "deny");
    if (!write_text("/proc/self/uid_map", fmt::format("0 {} 1", uid)) ||
        !write_text("/proc/self/gid_map", fmt::format("0 {} 1", gid))) {
      skip(fmt::format("no id map in the user namespace: {}", errno_text()));
    }
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    skip(fmt::format("cannot make the mounts private: {}", errno_text()));
  }
}

void mount_tmpfs(const std::string& dir, const std::string& bytes) {
  std::filesystem::create_directories(dir);
  const std::string options = fmt::format("size={}", bytes);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    skip(fmt::format("cannot mount a tmpfs: {}", errno_text()));
  }
}

void bind_read_only(const std::string& dir) {
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    skip(fmt::format("cannot bind a read-only view: {}", errno_text()));
  }
}

void as_nobody() {
  constexpr uid_t kNobody = 65534;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    skip(fmt::format("cannot become the unprivileged user: {}", errno_text()));
  }
  if (::setuid(0) == 0) skip("the unprivileged user could become root again");
}

// Writes zeros until the file system refuses more.
void fill(const std::string& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) bad_script(fmt::format("fill {}: {}", file, errno_text()));
  std::vector<char> block(4096, 0);
  for (size_t size = block.size(); size > 0;) {
    if (::write(fd, block.data(), size) < 0) {
      if (errno != ENOSPC) bad_script(fmt::format("fill {}: {}", file, errno_text()));
      size /= 2;  // top up the last partial blocks
    }
  }
  ::close(fd);
}

struct Session {
  std::unique_ptr<shell::App> app;
};

void start(Session& session) {
  session.app = std::make_unique<shell::App>("com.dovrel.app");
  if (auto ready = setup_app(*session.app); !ready) {
    fmt::print(stderr, "Failed to setup app: {}\n", ready.error());
    std::fflush(stderr);
    std::_Exit(kSetupFailed);
  }
  const DbState* state = session.app->state().try_get<DbState>();
  fmt::print("started tampered={}\n", state != nullptr && state->tampered() ? 1 : 0);
}

void call(Session& session, std::string_view rest) {
  if (!session.app) bad_script("call before start");
  const size_t blank = rest.find(' ');
  shell::Invoke invoke;
  invoke.command = std::string(rest.substr(0, blank));
  const std::string_view json_text =
      blank == std::string_view::npos ? std::string_view("{}") : rest.substr(blank + 1);
  invoke.args = nlohmann::json::parse(json_text, nullptr, false);
  if (invoke.args.is_discarded()) bad_script(fmt::format("bad JSON: {}", json_text));
  invoke.state = &session.app->state();
  invoke.resolve = [](std::string text) { fmt::print("resolve {}\n", text); };
  invoke.reject = [](std::string text) { fmt::print("reject {}\n", text); };
  if (!invoke_handler(invoke)) fmt::print("unhandled\n");
}

// Ends the process at the start of the first statement whose text begins with the prefix, as
// a kill at that point would.
int die_at_statement(unsigned, void* prefix, void* stmt, void*) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
  if (sql != nullptr && std::string_view(sql).starts_with(*static_cast<std::string*>(prefix))) {
    std::_Exit(137);
  }
  return 0;
}

void die_at(Session& session, std::string_view prefix) {
  if (!session.app) bad_script("die-at before start");
  auto guard = session.app->state().try_get<DbState>()->lock();
  if (!guard) bad_script("die-at: the lock is broken");
  static std::string kept;
  kept = prefix;
  sqlite3_trace_v2(guard->conn().handle(), SQLITE_TRACE_STMT, die_at_statement, &kept);
}

// The first blank-separated word of `line`, removed from it.
std::string take_word(std::string_view& line) {
  const size_t blank = line.find(' ');
  std::string word(line.substr(0, blank));
  line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  return word;
}

int run(const char* script_path) {
  std::ifstream script(script_path);
  if (!script) bad_script(fmt::format("cannot read {}", script_path));
  Session session;
  std::string text;
  while (std::getline(script, text)) {
    std::string_view line = text;
    if (line.empty()) continue;
    const std::string verb = take_word(line);
    if (verb == "isolate") {
      isolate();
    } else if (verb == "tmpfs") {
      const std::string dir = take_word(line);
      mount_tmpfs(dir, std::string(line));
    } else if (verb == "bind-ro") {
      bind_read_only(std::string(line));
    } else if (verb == "as-nobody") {
      as_nobody();
    } else if (verb == "copy") {
      const std::string src = take_word(line);
      std::filesystem::copy(src, std::string(line), std::filesystem::copy_options::recursive);
    } else if (verb == "fill") {
      fill(std::string(line));
    } else if (verb == "remove") {
      std::filesystem::remove_all(std::string(line));
    } else if (verb == "home") {
      ::setenv("XDG_DATA_HOME", std::string(line).c_str(), 1);
    } else if (verb == "start") {
      start(session);
    } else if (verb == "call") {
      call(session, line);
    } else if (verb == "die-at") {
      die_at(session, line);
    } else if (verb == "writer") {
      if (!session.app) bad_script("writer before start");
      const std::string seed = take_word(line);
      run_writer(session.app->state(), std::stoull(seed), std::string(line));
    } else {
      bad_script(fmt::format("unknown step '{}'", verb));
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace dovrel::reliability

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: reliability_driver SCRIPT\n", stderr);
    return 2;
  }
  return dovrel::reliability::run(argv[1]);
}
