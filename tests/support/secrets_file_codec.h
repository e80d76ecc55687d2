// Test helper: the secrets file format written out with OpenSSL directly, sharing no code
// with the reader under test, so that a change of the format or of the built-in key labels
// shows up as a failure: every existing file depends on them.
#pragma once

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel::testing_support {

inline constexpr std::string_view kSecretsMagic = "DOVENC1:";

// HKDF-SHA256 of the machine identifier with the format's salt and info labels.
inline std::optional<std::array<uint8_t, 32>> secrets_file_key(std::string_view uid) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
  char digest[] = "SHA256";
  std::string ikm(uid), salt("dovrel-secrets-v1"), info("dovrel-filekey");
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.data(), ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end()};
  std::array<uint8_t, 32> key{};
  const bool ok = EVP_KDF_derive(ctx, key.data(), key.size(), params) == 1;
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
  if (!ok) return std::nullopt;
  return key;
}

// A whole encrypted file holding `plaintext` under `nonce` (12 bytes), or nothing on failure.
inline std::optional<std::string> seal_secrets_file(std::string_view uid, std::string_view nonce,
                                                    std::string_view plaintext) {
  const auto key = secrets_file_key(uid);
  if (!key || nonce.size() != 12) return std::nullopt;
  std::string ct(plaintext.size() + 16, '\0');
  auto* out = reinterpret_cast<uint8_t*>(ct.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  const bool ok =
      EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key->data(),
                         reinterpret_cast<const uint8_t*>(nonce.data())) == 1 &&
      EVP_EncryptUpdate(ctx, out, &len, reinterpret_cast<const uint8_t*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, out + len, &fin) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out + plaintext.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return std::string(kSecretsMagic) + std::string(nonce) + ct;
}

// The plaintext of an encrypted file, or nothing when it does not open under `uid`.
inline std::optional<std::string> open_secrets_file(std::string_view uid, std::string_view file) {
  const auto key = secrets_file_key(uid);
  if (!key || file.size() < 36 || !file.starts_with(kSecretsMagic)) return std::nullopt;
  const std::string_view ct = file.substr(20, file.size() - 36);
  std::string tag(file.substr(file.size() - 16));
  std::string plain(ct.size(), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  const bool ok =
      EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key->data(),
                         reinterpret_cast<const uint8_t*>(file.data() + 8)) == 1 &&
      EVP_DecryptUpdate(ctx, reinterpret_cast<uint8_t*>(plain.data()), &len,
                        reinterpret_cast<const uint8_t*>(ct.data()),
                        static_cast<int>(ct.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<uint8_t*>(plain.data()) + len, &fin) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return plain;
}

}  // namespace dovrel::testing_support
