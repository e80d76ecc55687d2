/*
 * Runs programs as child processes for the tests and reports how each one ended. A driver run
 * turns its steps into a script file, spawns the driver on it, then waits or kills; the showroom
 * tool goes through the same spawn with its own data folder in the environment. Output goes to
 * files in the work folder, which are read back only once the child has been reaped, so that
 * folder must exist before the spawn and outlive the wait.
 */
#include "reliability/driver_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace dovrel::reliability {

namespace {

// Shared by script and child names, so runs in one work folder don't overwrite each other: a first
// driver run takes script-0.txt, then child-1.out and child-1.err.
std::atomic<int> g_counter{0};

Finished collect(int status, const std::filesystem::path& out, const std::filesystem::path& err) {
  Finished f;
  if (WIFEXITED(status)) f.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) f.signal = WTERMSIG(status);
  f.out = read_file(out);
  f.err = read_file(err);
  return f;
}

}  // namespace

std::filesystem::path driver_path() { return RELIABILITY_DRIVER; }

// A file that can't be opened reads as empty, which is also what a killed writer that never
// created its log gives.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

Finished Child::wait() {
  int status = 0;
  // A signal handled in this process can interrupt the wait, so EINTR retries. Success reaps the
  // child, so a second wait on it would throw.
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return collect(status, out_, err_);
}

// A child that has already ended stays a zombie until the wait, so its pid can't have been reused,
// and the result then shows its own exit instead of SIGKILL.
Finished Child::kill() {
  ::kill(pid_, SIGKILL);
  return wait();
}

Child spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& work, const std::vector<std::string>& env) {
  const int n = g_counter++;
  const auto out = work / ("child-" + std::to_string(n) + ".out");
  const auto err = work / ("child-" + std::to_string(n) + ".err");

  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argv_text, which must not change until the spawn is done.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The given entries replace any of the same name: the first of a name is the one seen.
  std::vector<std::string> env_text(env.begin(), env.end());
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    // The '=' stays in the name, so a given "HOME=/x" replaces "HOME=/root" but not "HOMEPAGE=y".
    const auto name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& given : env) replaced = replaced || given.starts_with(name);
    if (!replaced) env_text.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // With files instead of pipes, a child can't block on output that nobody is reading.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("posix_spawn failed: " + program.string());
  return Child(pid, out, err);
}

Child spawn_driver(const std::vector<std::string>& steps, const std::filesystem::path& work) {
  const auto script = work / ("script-" + std::to_string(g_counter++) + ".txt");
  std::string text;
  for (const auto& step : steps) text += step + "\n";
  write_file(script, text);
  return spawn(driver_path(), {script.string()}, work);
}

Finished run_driver(const std::vector<std::string>& steps, const std::filesystem::path& work) {
  return spawn_driver(steps, work).wait();
}

Finished run_showroom_tool(const std::vector<std::string>& args, const std::filesystem::path& home,
                           const std::filesystem::path& work) {
  return spawn(SHOWROOM_TOOL, args, work, {"XDG_DATA_HOME=" + home.string()}).wait();
}

}  // namespace dovrel::reliability
