#include "services/secrets.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "common/fatal.h"
#include "common/utf8.h"
#include "services/base64.h"

namespace dovrel {

namespace {

constexpr std::string_view kMagic = "DOVENC1:";
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
constexpr size_t kSecretSize = 32;
constexpr size_t kHeaderSize = 8 + kNonceSize;

// The key derivation's built-in labels. Every existing secrets file depends on them: they
// must never change.
constexpr std::string_view kKdfSalt = "dovrel-secrets-v1";
constexpr std::string_view kKdfInfo = "dovrel-filekey";
static_assert(kMagic.size() == 8);
static_assert(kKdfSalt.size() == 17);
static_assert(kKdfInfo.size() == 14);

constexpr std::string_view kDecryptionFailed =
    "Decryption failed \u2014 wrong key or corrupted data";

using Key = std::array<uint8_t, kKeySize>;

// The oldest queued OpenSSL error, or a general word when the library queued none.
std::string openssl_error() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown OpenSSL error";
  std::array<char, 256> buf{};
  ERR_error_string_n(code, buf.data(), buf.size());
  return buf.data();
}

std::string os_error(int err) { return std::system_category().message(err); }

// HKDF-SHA256: extract with the salt and the machine identifier, expand with the info label.
Key derive_key(std::string_view machine_uid) {
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                        &EVP_KDF_free);
  if (!kdf) fatal("HKDF expansion failed", FatalEnd::kAbort);
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()),
                                                                &EVP_KDF_CTX_free);
  if (!ctx) fatal("HKDF expansion failed", FatalEnd::kAbort);
  char digest[] = "SHA256";
  std::string ikm(machine_uid);
  std::string salt(kKdfSalt);
  std::string info(kKdfInfo);
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end(),
  };
  Key key{};
  if (EVP_KDF_derive(ctx.get(), key.data(), key.size(), params) != 1) {
    fatal("HKDF expansion failed", FatalEnd::kAbort);
  }
  return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx new_cipher_ctx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

// nonce || ciphertext || tag of `plaintext` under `key`.
Result<std::string> encrypt(const Key& key, std::string_view plaintext) {
  CipherCtx ctx = new_cipher_ctx();
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nullptr) != 1) {
    return Error(fmt::format("Cipher init: {}", openssl_error()));
  }
  std::array<uint8_t, kNonceSize> nonce{};
  if (RAND_bytes(nonce.data(), nonce.size()) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce.data()) != 1) {
    return Error(fmt::format("Encrypt: {}", openssl_error()));
  }
  std::string out(nonce.begin(), nonce.end());
  out.resize(kNonceSize + plaintext.size() + kTagSize);
  auto* dst = reinterpret_cast<uint8_t*>(out.data()) + kNonceSize;
  int len = 0;
  int final_len = 0;
  if (EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const uint8_t*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), dst + len, &final_len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, dst + len + final_len) != 1) {
    return Error(fmt::format("Encrypt: {}", openssl_error()));
  }
  return out;
}

// The plaintext of an encrypted file (magic already checked); any fault is the one
// decryption text, so a wrong machine and a damaged file look alike.
Result<std::string> decrypt(const Key& key, std::string_view file) {
  if (file.size() < kHeaderSize + kTagSize) return Error(std::string(kDecryptionFailed));
  const auto* nonce = reinterpret_cast<const uint8_t*>(file.data() + kMagic.size());
  const std::string_view sealed = file.substr(kHeaderSize);
  const std::string_view ciphertext = sealed.substr(0, sealed.size() - kTagSize);
  std::array<uint8_t, kTagSize> tag{};
  std::copy_n(sealed.end() - kTagSize, kTagSize, tag.begin());

  CipherCtx ctx = new_cipher_ctx();
  std::string plain(ciphertext.size(), '\0');
  int len = 0;
  int final_len = 0;
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()), &len,
                        reinterpret_cast<const uint8_t*>(ciphertext.data()),
                        static_cast<int>(ciphertext.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()) + len, &final_len) ==
          1;
  ERR_clear_error();
  if (!ok) return Error(std::string(kDecryptionFailed));
  plain.resize(static_cast<size_t>(len + final_len));
  return plain;
}

// Lines end at a line feed, with one carriage return before it removed. A final line feed
// does not start an empty last line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

Result<Secrets> decode_lines(const std::vector<std::string_view>& lines) {
  Secrets s;
  std::vector<uint8_t>* slots[] = {&s.secret_1, &s.secret_2, &s.secret_3};
  for (size_t i = 0; i < 3; ++i) {
    auto bytes = decode_secret_line(lines[i]);
    if (!bytes) return Error(std::move(bytes.error()));
    *slots[i] = std::move(*bytes);
  }
  return s;
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error(os_error(errno));
  std::string data;
  std::array<char, 4096> buf{};
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return Error(os_error(err));
    }
    if (n == 0) break;
    data.append(buf.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// Writes `data` to a private temporary file beside `path`, flushes it and renames it over
// `path`, so readers see either the old file or the whole new one.
Status replace_file(const std::filesystem::path& path, std::string_view data) {
  std::string tmp = path.string() + ".XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return Error(os_error(errno));
  auto fail = [&](int err) -> Status {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Error(os_error(err));
  };
  if (::fchmod(fd, 0600) != 0) return fail(errno);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return Error(os_error(err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return Error(os_error(err));
  }
  // Make the rename itself durable; the file is already complete, so a failure here
  // loses nothing that was there before.
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

// The set-once store. Installation takes the mutex; readers only load the pointer, which is
// never changed again once set. The secrets live until the process ends.
std::mutex g_install_mutex;
std::atomic<const Secrets*> g_secrets{nullptr};

Status install(Secrets s) {
  std::lock_guard lock(g_install_mutex);
  if (g_secrets.load(std::memory_order_acquire) != nullptr) {
    return Error("Secrets already initialized");
  }
  g_secrets.store(new Secrets(std::move(s)), std::memory_order_release);
  return {};
}

Result<std::vector<uint8_t>> fresh_secret() {
  std::vector<uint8_t> bytes(kSecretSize);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return Error(fmt::format("Failed to generate secrets: {}", openssl_error()));
  }
  return bytes;
}

}  // namespace

Result<std::vector<uint8_t>> decode_secret_line(std::string_view line) {
  return base64_decode(line);
}

Status write_secrets(const std::filesystem::path& path, const Secrets& secrets,
                     std::string_view machine_uid) {
  const Key key = derive_key(machine_uid);
  const std::string text =
      fmt::format("{}\n{}\n{}\n", base64_encode(secrets.secret_1), base64_encode(secrets.secret_2),
                  base64_encode(secrets.secret_3));
  auto sealed = encrypt(key, text);
  if (!sealed) return Error(std::move(sealed.error()));
  std::string file(kMagic);
  file += *sealed;
  if (auto written = replace_file(path, file); !written) {
    return Error(fmt::format("Failed to write secrets: {}", written.error()));
  }
  return {};
}

Status init_secrets(const std::filesystem::path& dir, std::string_view machine_uid) {
  const std::filesystem::path path = dir / "secrets.bin";

  struct stat meta {};
  if (::stat(path.c_str(), &meta) != 0) {
    Secrets s;
    for (auto* slot : {&s.secret_1, &s.secret_2, &s.secret_3}) {
      auto bytes = fresh_secret();
      if (!bytes) return Error(std::move(bytes.error()));
      *slot = std::move(*bytes);
    }
    if (auto written = write_secrets(path, s, machine_uid); !written) return written;
    return install(std::move(s));
  }

  auto file = read_whole_file(path);
  if (!file) return Error(fmt::format("Failed to read secrets: {}", file.error()));

  if (std::string_view(*file).starts_with(kMagic)) {
    auto text = decrypt(derive_key(machine_uid), *file);
    if (!text) return Error(std::move(text.error()));
    if (utf8_error(*text)) return Error("Invalid UTF-8 in secrets");
    const auto lines = split_lines(*text);
    if (lines.size() < 3) return Error("Invalid secrets: expected 3 lines");
    auto s = decode_lines(lines);
    if (!s) return Error(std::move(s.error()));
    return install(std::move(*s));
  }

  // The older plain form: read it, then keep it only in the encrypted form.
  if (utf8_error(*file)) return Error("Invalid UTF-8");
  const auto lines = split_lines(*file);
  if (lines.size() < 3) return Error("Invalid secrets file: expected 3 lines");
  auto s = decode_lines(lines);
  if (!s) return Error(std::move(s.error()));
  if (auto written = write_secrets(path, *s, machine_uid); !written) return written;
  return install(std::move(*s));
}

const Secrets& secrets() {
  const Secrets* s = g_secrets.load(std::memory_order_acquire);
  if (s == nullptr) fatal("Secrets not initialized", FatalEnd::kAbort);
  return *s;
}

}  // namespace dovrel
