// Shared by the seal tests: installed secrets and an independent computation of the seal.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <string_view>

#include "contracts/store_fixture.h"
#include "services/secrets.h"
#include "support/test_secrets.h"

namespace dovrel::testing {

// HMAC-SHA256 of `input` keyed with the third secret, Base64 by OpenSSL's own encoder.
inline std::string expected_seal(std::string_view input) {
  const auto& key = secrets().secret_3;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
  unsigned char text[64] = {};
  const int n = EVP_EncodeBlock(text, mac, static_cast<int>(len));
  return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n));
}

}  // namespace dovrel::testing
