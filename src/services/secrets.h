// The three process-wide secrets and the encrypted file `secrets.bin` that keeps them.
//
// File layout: the magic "DOVENC1:", a 12-byte AES-256-GCM nonce, then the ciphertext of the
// secrets text followed by its 16-byte tag. The secrets text is three lines of padded
// Base64, each ended by a line feed. The file key is derived from the machine identifier
// with HKDF-SHA256 at every read and write and never stored, so a file only opens on the
// machine that wrote it. An older plain form (the secrets text itself) is still read and is
// rewritten encrypted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace dovrel {

struct Secrets {
  std::vector<uint8_t> secret_1;
  std::vector<uint8_t> secret_2;
  std::vector<uint8_t> secret_3;  // keys the database integrity seal
};

// Loads `dir`/secrets.bin, or creates it with three fresh 32-byte secrets when it cannot be
// found, and installs the secrets in the process-wide store. Every failure is returned as
// its text and leaves the store untouched; a second successful load fails with
// "Secrets already initialized".
Status init_secrets(const std::filesystem::path& dir, std::string_view machine_uid);

// Encrypts `secrets` under the key of `machine_uid` and writes them as the whole file at
// `path`. The file is written beside its final place with mode 0600, flushed to disk and
// then renamed over the old one, so a crash never leaves a partial file behind.
Status write_secrets(const std::filesystem::path& path, const Secrets& secrets,
                     std::string_view machine_uid);

// One line of the secrets text decoded; lines are taken as they are, not trimmed.
Result<std::vector<uint8_t>> decode_secret_line(std::string_view line);

// The installed secrets. Reading them before `init_secrets` succeeded is a programming
// error: the process stops with "Secrets not initialized".
const Secrets& secrets();

}  // namespace dovrel
