// Fuzzes the secrets file reader: init_secrets on arbitrary file bytes.
//
// Input: the first byte chooses the form. Even: the bytes are the whole file. Odd: the bytes
// are a plaintext that is sealed into a valid encrypted file of this machine first, so that
// the reading of the decrypted text is reached too.
//
// The store is set once per process: the first input that reads cleanly installs its secrets,
// and every later clean read ends in "Secrets already initialized", after the same reading.
//
// Besides the sanitizers it checks: a failed read never changes the file; an encrypted file is
// never rewritten; a plain file that reads cleanly is replaced by an encrypted one that opens
// under this machine's key.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "services/secrets.h"
#include "support/secrets_file_codec.h"
#include "support/temp_dir.h"

namespace {

constexpr std::string_view kUid = "fuzz-machine-0123456789abcdef";

dovrel::testing_support::TempDir* g_dir = nullptr;

[[noreturn]] void finding(std::string_view what) {
  std::fprintf(stderr, "FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const std::filesystem::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A memory-backed folder where there is one: every clean plain file is rewritten and synced.
  g_dir = new dovrel::testing_support::TempDir("dovrel-secrets-fuzz",
                                               dovrel::testing_support::memory_temp_root());
  std::atexit([] { delete g_dir; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool sealed = (data[0] & 1) != 0;
  std::string file;
  if (sealed) {
    auto sealed_file = dovrel::testing_support::seal_secrets_file(kUid, "fuzz-nonce12", rest);
    if (!sealed_file) finding("encrypt failed");
    file = std::move(*sealed_file);
  } else {
    file = std::string(rest);
  }
  const auto path = g_dir->path() / "secrets.bin";
  write_all(path, file);

  auto status = dovrel::init_secrets(g_dir->path(), kUid);
  const std::string after = read_all(path);
  const bool clean = status.has_value() || status.error() == "Secrets already initialized";
  const bool encrypted_form =
      std::string_view(file).starts_with(dovrel::testing_support::kSecretsMagic);
  if (!clean || encrypted_form) {
    if (after != file) finding("the file was changed");
  } else {
    // A clean plain file: now in the encrypted form, opening under this machine's key.
    if (!std::string_view(after).starts_with(dovrel::testing_support::kSecretsMagic) ||
        after.size() < 36) {
      finding("the plain file was not rewritten encrypted");
    }
    if (!dovrel::testing_support::open_secrets_file(kUid, after)) {
      finding("the rewritten file does not open");
    }
  }
  if (status.has_value()) (void)dovrel::secrets().secret_3.size();
  return 0;
}
