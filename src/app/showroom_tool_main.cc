// dovrel-showroom: enters this computer's showroom into the program's database.
//
//   dovrel-showroom register --name NAME --address ADDRESS
//   dovrel-showroom show
//   dovrel-showroom --help | -h
//
// It works on the same data directory, secrets and database as the program. Exit status:
// 0 done (the usage printed for --help), 1 refused or failed, 2 wrong usage.
#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/app_data_setup.h"
#include "app/identity.h"
#include "app/showroom_registration.h"
#include "commands/contracts/database.h"
#include "services/machine_uid.h"
#include "services/secrets.h"
#include "shell/app_data_dir.h"

namespace dovrel {
namespace {

constexpr std::string_view kUsage =
    "usage: dovrel-showroom register --name NAME --address ADDRESS\n"
    "       dovrel-showroom show\n";

constexpr std::string_view kNoShowroom = "No showroom registered.";

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

struct RegisterArgs {
  std::string name;
  std::string address;
};

int usage(std::string_view problem) {
  fmt::print(stderr, "dovrel-showroom: {}\n{}", problem, kUsage);
  return kUsageError;
}

int fail(std::string_view message) {
  fmt::print(stderr, "dovrel-showroom: {}\n", message);
  return kFailed;
}

// "--name NAME --address ADDRESS" in either order, each exactly once.
Result<RegisterArgs> parse_register(const std::vector<std::string_view>& args) {
  std::optional<std::string_view> name, address;
  for (size_t i = 0; i < args.size(); i += 2) {
    std::optional<std::string_view>* slot = args[i] == "--name"      ? &name
                                            : args[i] == "--address" ? &address
                                                                     : nullptr;
    if (slot == nullptr) return Error(fmt::format("unknown argument '{}'", args[i]));
    if (*slot) return Error(fmt::format("{} given twice", args[i]));
    if (i + 1 >= args.size()) return Error(fmt::format("{} needs a value", args[i]));
    *slot = args[i + 1];
  }
  if (!name) return Error("--name is required");
  if (!address) return Error("--address is required");
  return RegisterArgs{std::string(*name), std::string(*address)};
}

// The program's data directory, created when missing, as the start-up hook makes it.
Result<std::filesystem::path> data_dir() {
  return prepare_app_data_dir(shell::app_data_dir(kAppIdentifier));
}

int register_command(const std::vector<std::string_view>& args) {
  auto parsed = parse_register(args);
  if (!parsed) return usage(parsed.error());
  auto name = showroom_field("name", parsed->name);
  if (!name) return fail(name.error());
  auto address = showroom_field("address", parsed->address);
  if (!address) return fail(address.error());

  auto dir = data_dir();
  if (!dir) return fail(dir.error());
  // The same identifier as the program: it opens the secrets and names this showroom.
  const std::string machine_uid = machine_uid_or_fallback();
  if (auto ready = init_secrets(*dir, machine_uid); !ready) return fail(ready.error());
  auto conn = open_program_database(*dir);
  if (!conn) return fail(conn.error());

  auto registered = register_showroom(*conn, machine_uid, *name, *address);
  if (!registered) return fail(registered.error());
  const ShowroomRow& row = registered->row;
  fmt::print("{} showroom {}: {}, {}\n",
             registered->kind == Registration::kInserted ? "Registered" : "Updated", row.id,
             row.name, row.address);
  return 0;
}

int show_command(const std::vector<std::string_view>& args) {
  if (!args.empty()) return usage(fmt::format("unknown argument '{}'", args.front()));
  // Showing creates nothing: where the program's database does not exist yet, no showroom is
  // registered. Any other trouble with the path is left to the open to report.
  if (auto where = shell::app_data_dir(kAppIdentifier)) {
    std::error_code ec;
    if (!std::filesystem::exists(*where / kDatabaseFileName, ec) && !ec) {
      return fail(kNoShowroom);
    }
  }
  auto dir = data_dir();
  if (!dir) return fail(dir.error());
  auto conn = open_program_database(*dir);
  if (!conn) return fail(conn.error());
  auto current = current_showroom(*conn);
  if (!current) return fail(current.error());
  if (!*current) return fail(kNoShowroom);
  const ShowroomRow& row = **current;
  fmt::print("Showroom {}\nName: {}\nAddress: {}\nRegistered: {}\n", row.id, row.name, row.address,
             row.created_at);
  return 0;
}

int run(int argc, char** argv) {
  if (argc < 2) return usage("no command given");
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h") {
    fmt::print("{}", kUsage);
    return 0;
  }
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  if (command == "register") return register_command(args);
  if (command == "show") return show_command(args);
  return usage(fmt::format("unknown command '{}'", command));
}

}  // namespace
}  // namespace dovrel

int main(int argc, char** argv) {
  ::umask(077);  // the data directory and the database files it creates are the user's alone
  return dovrel::run(argc, argv);
}
