// Running the reliability driver (and the showroom tool) as child processes of a test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::reliability {

// What a finished child came to.
struct Finished {
  int exit_code = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// A child started with its standard output and error going to files in `work`.
class Child {
 public:
  Child(pid_t pid, std::filesystem::path out, std::filesystem::path err)
      : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}
  pid_t pid() const { return pid_; }
  // Waits for the child to end and collects what it wrote.
  Finished wait();
  // SIGKILL, then wait.
  Finished kill();

 private:
  pid_t pid_;
  std::filesystem::path out_, err_;
};

// Starts `program` with `args`; `env` entries ("NAME=value") are added to this environment.
Child spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& work, const std::vector<std::string>& env = {});

// Writes `steps` as a driver script in `work` and starts the driver on it.
Child spawn_driver(const std::vector<std::string>& steps, const std::filesystem::path& work);

// Runs the driver on `steps` to its end.
Finished run_driver(const std::vector<std::string>& steps, const std::filesystem::path& work);

// Runs `dovrel-showroom` with `args` against the user data folder `home`.
Finished run_showroom_tool(const std::vector<std::string>& args, const std::filesystem::path& home,
                           const std::filesystem::path& work);

std::filesystem::path driver_path();

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& data);

}  // namespace dovrel::reliability
