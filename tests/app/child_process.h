// Runs code or a program in a child process and captures what it writes. The start-up hook
// and the showroom tool install process-wide secrets and may end the process, so each start
// runs in a process of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace dovrel::testing {

struct Captured {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Environment changes for the child: a value sets the variable, nothing unsets it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Forks; the child applies `env`, sends its standard output and error to files and runs
// `body`, whose return value is its exit status.
template <class Body>
Captured run_in_child(const EnvChanges& env, Body body) {
  const testing_support::TempDir dir("dovrel-child");
  const auto out_path = dir.path() / "out", err_path = dir.path() / "err";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (!std::freopen(out_path.c_str(), "w", stdout) ||
        !std::freopen(err_path.c_str(), "w", stderr)) {
      _exit(127);
    }
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  Captured result;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "could not run the child process";
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

// Runs `program` with `args` in a child process.
inline Captured run_program(const std::string& program, const std::vector<std::string>& args,
                            const EnvChanges& env) {
  return run_in_child(env, [&] {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    std::perror("execv");
    return 127;
  });
}

}  // namespace dovrel::testing
