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
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "services/secrets.h"

namespace {

constexpr std::string_view kUid = "fuzz-machine-0123456789abcdef";
constexpr std::string_view kMagic = "DOVENC1:";

std::filesystem::path* g_dir = nullptr;

[[noreturn]] void finding(std::string_view what) {
  std::fprintf(stderr, "FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// The file key as the file format fixes it (salt and info labels included).
std::array<uint8_t, 32> file_key() {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
  char digest[] = "SHA256";
  std::string ikm(kUid), salt("dovrel-secrets-v1"), info("dovrel-filekey");
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end()};
  std::array<uint8_t, 32> key{};
  if (EVP_KDF_derive(ctx, key.data(), key.size(), params) != 1) finding("HKDF failed");
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
  return key;
}

const std::array<uint8_t, 32>& key() {
  static const std::array<uint8_t, 32> k = file_key();
  return k;
}

// AES-256-GCM with a fixed nonce: encrypt (tag appended) or decrypt (tag checked).
bool gcm(bool encrypt, std::string_view nonce, std::string_view in, std::string& out) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const auto* iv = reinterpret_cast<const uint8_t*>(nonce.data());
  std::string_view body = encrypt ? in : in.substr(0, in.size() - 16);
  out.assign(body.size() + (encrypt ? 16 : 0), '\0');
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  int len = 0, fin = 0;
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key().data(), iv, encrypt) == 1 &&
            EVP_CipherUpdate(ctx, dst, &len, reinterpret_cast<const uint8_t*>(body.data()),
                             static_cast<int>(body.size())) == 1;
  if (ok && !encrypt) {
    std::string tag(in.substr(in.size() - 16));
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
  }
  ok = ok && EVP_CipherFinal_ex(ctx, dst + len, &fin) == 1;
  if (ok && encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, dst + len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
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
  std::string pattern =
      (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path()) /
      "dovrel-secrets-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) finding("mkdtemp failed");
  g_dir = new std::filesystem::path(pattern);
  std::atexit([] { std::filesystem::remove_all(*g_dir); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return -1;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool sealed = (data[0] & 1) != 0;
  std::string file;
  if (sealed) {
    const std::string nonce = "fuzz-nonce12";
    std::string ct;
    if (!gcm(true, nonce, rest, ct)) finding("encrypt failed");
    file = std::string(kMagic) + nonce + ct;
  } else {
    file = std::string(rest);
  }
  const auto path = *g_dir / "secrets.bin";
  write_all(path, file);

  auto status = dovrel::init_secrets(*g_dir, kUid);
  const std::string after = read_all(path);
  const bool clean = status.has_value() || status.error() == "Secrets already initialized";
  const bool encrypted_form = std::string_view(file).starts_with(kMagic);
  if (!clean || encrypted_form) {
    if (after != file) finding("the file was changed");
  } else {
    // A clean plain file: now in the encrypted form, opening under this machine's key.
    if (!std::string_view(after).starts_with(kMagic) || after.size() < 36) {
      finding("the plain file was not rewritten encrypted");
    }
    std::string plain;
    if (!gcm(false, std::string_view(after).substr(8, 12), std::string_view(after).substr(20),
             plain)) {
      finding("the rewritten file does not open");
    }
  }
  if (status.has_value()) (void)dovrel::secrets().secret_3.size();
  return 0;
}
