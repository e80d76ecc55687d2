// Tests that install secrets each need a fresh process: ctest runs every test case in its own
// (gtest_discover_tests), and the death tests re-run the binary for their one case.
#include "services/secrets.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "contracts/store_fixture.h"
#include "services/base64.h"
#include "services/db_integrity.h"
#include "support/secrets_file_codec.h"

namespace dovrel {
namespace {

using testing::TempDir;

constexpr std::string_view kUid = "3d1219c7c4c5404aaa1f6d2a48adfda4";
constexpr std::string_view kOtherUid = "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f";
constexpr std::string_view kDecryptionFailed =
    "Decryption failed \u2014 wrong key or corrupted data";
// For three 32-byte secrets: the 8-byte header DOVENC1:, a 12-byte nonce, three lines of 44 Base64
// characters plus a line feed, and a 16-byte tag, 171 bytes in all. The ciphertext is as long as
// the plaintext.
constexpr size_t kNewFileSize = 8 + 12 + 3 * 45 + 16;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Bytes counting up from `first`, so that secrets with different starts differ: filled(200) gives
// 200 to 231. The cast wraps past 255 back to 0.
std::vector<uint8_t> filled(uint8_t first, size_t n = 32) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

Secrets sample_secrets() { return {filled(1), filled(64), filled(200)}; }

// The plaintext form of the secrets: one Base64 line each, in the order 1, 2, 3, with `eol` after
// the last line too. It serves as an old unencrypted file and, with LF, as the expected content of
// an encrypted one.
std::string legacy_text(const Secrets& s, std::string_view eol) {
  std::string text;
  for (const auto* v : {&s.secret_1, &s.secret_2, &s.secret_3}) {
    text += base64_encode(*v);
    text += eol;
  }
  return text;
}

// An encrypted secrets file holding `plaintext`, under a fresh nonce.
std::string encrypted_file(std::string_view uid, std::string_view plaintext) {
  std::string nonce(12, '\0');
  EXPECT_EQ(RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), 12), 1);
  auto file = testing_support::seal_secrets_file(uid, nonce, plaintext);
  EXPECT_TRUE(file.has_value());
  return file.value_or("");
}

std::optional<std::string> decrypted(std::string_view uid, std::string_view file) {
  return testing_support::open_secrets_file(uid, file);
}

// Drops the file type bits, so the result compares directly with 0600. If stat fails, the zeroed
// struct yields 0.
mode_t file_mode(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

void expect_installed(const Secrets& expected) {
  EXPECT_EQ(secrets().secret_1, expected.secret_1);
  EXPECT_EQ(secrets().secret_2, expected.secret_2);
  EXPECT_EQ(secrets().secret_3, expected.secret_3);
}

TEST(InitSecrets, CreatesAPrivateEncryptedFileWhenThereIsNone) {
  TempDir dir;
  ASSERT_TRUE(init_secrets(dir.path(), kUid).has_value());

  const auto path = dir.path() / "secrets.bin";
  const std::string file = read_file(path);
  EXPECT_EQ(file.size(), kNewFileSize);
  EXPECT_EQ(file_mode(path), 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file is left behind";

  const Secrets& s = secrets();
  EXPECT_EQ(s.secret_1.size(), 32u);
  EXPECT_EQ(s.secret_2.size(), 32u);
  EXPECT_EQ(s.secret_3.size(), 32u);
  EXPECT_NE(s.secret_1, s.secret_2);
  EXPECT_NE(s.secret_2, s.secret_3);

  const auto plain = decrypted(kUid, file);
  ASSERT_TRUE(plain.has_value()) << "the file opens with the documented key";
  // The file must hold the very secrets now installed; otherwise the next start would load others.
  EXPECT_EQ(*plain, legacy_text(s, "\n"));
}

TEST(InitSecrets, ReadsBackAFileOfTheSameMachineWithoutRewritingIt) {
  TempDir dir;
  const auto path = dir.path() / "secrets.bin";
  ASSERT_TRUE(write_secrets(path, sample_secrets(), kUid).has_value());
  const std::string before = read_file(path);

  ASSERT_TRUE(init_secrets(dir.path(), kUid).has_value());
  expect_installed(sample_secrets());
  // Each write draws a new nonce, so even rewriting the same secrets would change these bytes.
  EXPECT_EQ(read_file(path), before);
}

TEST(InitSecrets, EveryWriteDrawsAFreshNonce) {
  TempDir dir;
  const auto path = dir.path() / "secrets.bin";
  ASSERT_TRUE(write_secrets(path, sample_secrets(), kUid).has_value());
  const std::string first = read_file(path);
  ASSERT_TRUE(write_secrets(path, sample_secrets(), kUid).has_value());
  const std::string second = read_file(path);
  EXPECT_EQ(first.size(), second.size());
  // Bytes 8 to 19 are the nonce, right after the header. The uid is the same both times, so a
  // repeated nonce would mean using one key and nonce twice.
  EXPECT_NE(first.substr(8, 12), second.substr(8, 12));
  EXPECT_EQ(file_mode(path), 0600u);
}

TEST(InitSecrets, RefusesAFileOfAnotherMachineAndLeavesIt) {
  TempDir dir;
  const auto path = dir.path() / "secrets.bin";
  // Sealed under another uid, a sound file fails with the same message as a damaged one. It must
  // stay as it was, because its own machine can still open it.
  ASSERT_TRUE(write_secrets(path, sample_secrets(), kOtherUid).has_value());
  const std::string before = read_file(path);

  auto status = init_secrets(dir.path(), kUid);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), kDecryptionFailed);
  EXPECT_EQ(read_file(path), before);
}

TEST(InitSecrets, RefusesShortAndDamagedEncryptedFiles) {
  TempDir dir;
  const auto path = dir.path() / "secrets.bin";
  std::vector<std::string> files;
  // Sizes 8 to 19: the header with 0 to 11 bytes after it, less than a whole nonce.
  for (size_t n = 8; n < 20; ++n) files.push_back("DOVENC1:" + std::string(n - 8, 'x'));
  // Header and part of a tag only, and a whole file with one bit flipped in turn in the
  // nonce, the ciphertext and the tag.
  files.push_back("DOVENC1:" + std::string(12 + 15, 'x'));
  ASSERT_TRUE(write_secrets(path, sample_secrets(), kUid).has_value());
  const std::string good = read_file(path);
  // In the 171-byte file the nonce takes bytes 8 to 19, the ciphertext 20 to 154 and the tag 155
  // to 170. The offsets hit both ends of the nonce, the first and an inner ciphertext byte, and
  // the last tag byte.
  for (size_t at : {size_t{8}, size_t{19}, size_t{20}, size_t{100}, good.size() - 1}) {
    std::string bad = good;
    bad[at] ^= 0x01;
    files.push_back(bad);
  }
  // The calls can share one process because each is expected to fail: a success would install
  // secrets, and later calls would report that instead.
  for (const auto& file : files) {
    write_file(path, file);
    auto status = init_secrets(dir.path(), kUid);
    ASSERT_FALSE(status.has_value()) << file.size();
    EXPECT_EQ(status.error(), kDecryptionFailed) << file.size();
  }
}

TEST(InitSecrets, ChecksTheDecryptedText) {
  TempDir dir;
  const auto path = dir.path() / "secrets.bin";
  // Byte 0xFF never occurs in UTF-8. A final line feed ends its line and opens no new one, so two
  // lines count as two with or without it. In Zh== the h is 33, binary 100001, and only its top
  // two bits belong to the decoded byte; the low four must be zero, as in Zg==, where g is 32.
  const std::pair<std::string, std::string> cases[] = {
      {"Zg==\nZg==\n\xFF\n", "Invalid UTF-8 in secrets"},
      {"", "Invalid secrets: expected 3 lines"},
      {"Zg==\nZg==\n", "Invalid secrets: expected 3 lines"},
      {"Zg==\nZg==", "Invalid secrets: expected 3 lines"},
      {"Zg==\nZg=\nZg==\n",
       "Invalid Base64 length 3: padded Base64 has a multiple of 4 characters"},
      {"Zg==\nZg==\nZh==\n", "Non-canonical Base64: unused bits set in the character at offset 1"},
  };
  for (const auto& [text, error] : cases) {
    // Sealed under the right uid, so the text passes decryption and the error comes from parsing
    // it.
    write_file(path, encrypted_file(kUid, text));
    auto status = init_secrets(dir.path(), kUid);
    ASSERT_FALSE(status.has_value()) << text;
    EXPECT_EQ(status.error(), error) << text;
  }
}

TEST(InitSecrets, AcceptsEmptyLinesAndIgnoresLinesAfterTheThird) {
  TempDir dir;
  // CR LF and a bare LF may be mixed. The lines decode to f, fo and nothing; the fourth would be
  // refused if it were decoded.
  write_file(dir.path() / "secrets.bin", encrypted_file(kUid, "Zg==\r\nZm8=\n\nnot base64"));
  ASSERT_TRUE(init_secrets(dir.path(), kUid).has_value());
  expect_installed({bytes_of("f"), bytes_of("fo"), {}});

  // An empty third secret still keys the seal: HMAC-SHA256 of nothing under the empty key.
  auto conn =
      db::Connection::open(dir.path() / "bare.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn.has_value());
  EXPECT_EQ(compute_db_hash(*conn), "thNnmggU2ex3L5XXeMNfxf8Wl8STcVZTxscSFEKSxa0=");
}

class LegacyFile : public ::testing::TestWithParam<std::string_view> {};

// Lines ended by CR LF read as those ended by LF alone, and the file is then kept encrypted.
TEST_P(LegacyFile, IsReadAndRewrittenEncrypted) {
  TempDir dir;
  const auto path = dir.path() / "secrets.bin";
  write_file(path, legacy_text(sample_secrets(), GetParam()));

  ASSERT_TRUE(init_secrets(dir.path(), kUid).has_value());
  expect_installed(sample_secrets());

  const std::string file = read_file(path);
  // The size is the same for both parameters: the 138 bytes of CR LF text become 135 with LF
  // before sealing.
  EXPECT_EQ(file.size(), kNewFileSize);
  EXPECT_EQ(file_mode(path), 0600u);
  EXPECT_EQ(decrypted(kUid, file), legacy_text(sample_secrets(), "\n"));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LegacyFile, ::testing::Values("\n", "\r\n"));

TEST(InitSecrets, LegacyFileWithoutFinalLineFeedIsRead) {
  TempDir dir;
  std::string text = legacy_text(sample_secrets(), "\n");
  text.pop_back();
  write_file(dir.path() / "secrets.bin", text);
  ASSERT_TRUE(init_secrets(dir.path(), kUid).has_value());
  expect_installed(sample_secrets());
}

TEST(InitSecrets, RefusesBadLegacyFilesAndLeavesThem) {
  TempDir dir;
  const auto path = dir.path() / "secrets.bin";
  const std::string good = legacy_text(sample_secrets(), "\n");
  // Nothing is trimmed: a space fails at its offset, and a CR is dropped only before an LF, so the
  // one at the very end stays and is refused. 0xC3 opens a two-byte UTF-8 sequence that 0x28
  // cannot complete. DOVENC1 without its colon is not the header and is read as one plain line.
  const std::pair<std::string, std::string> cases[] = {
      {"", "Invalid secrets file: expected 3 lines"},
      {"Zg==\nZg==\n", "Invalid secrets file: expected 3 lines"},
      {"Zg==\n\xC3\x28\nZg==\n", "Invalid UTF-8"},
      {" " + good, "Invalid Base64 character byte 0x20 at offset 0"},
      {"Zg==\nZg==\nZg== \n", "Invalid Base64 character byte 0x20 at offset 4"},
      {"Zg==\nZg\nZg==\n", "Invalid Base64 length 2: padded Base64 has a multiple of 4 characters"},
      {"Zg==\nZg==\nZg==\r", "Invalid Base64 character byte 0x0D at offset 4"},
      {"DOVENC1", "Invalid secrets file: expected 3 lines"},
  };
  for (const auto& [text, error] : cases) {
    write_file(path, text);
    auto status = init_secrets(dir.path(), kUid);
    ASSERT_FALSE(status.has_value()) << text;
    EXPECT_EQ(status.error(), error) << text;
    EXPECT_EQ(read_file(path), text);
  }
}

TEST(InitSecrets, ReportsAFileThatCannotBeRead) {
  TempDir dir;
  // A directory under the file's name cannot be read even by root, so the test does not depend on
  // permissions. Taking it for an absent file would lead to creating new secrets.
  std::filesystem::create_directory(dir.path() / "secrets.bin");
  auto status = init_secrets(dir.path(), kUid);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "Failed to read secrets: Is a directory");
}

TEST(InitSecrets, ReportsAFileThatCannotBeWritten) {
  TempDir dir;
  // With no directory there is no file to read, so init_secrets() goes on to create one, and the
  // write fails: it does not create the directory.
  auto status = init_secrets(dir.path() / "missing", kUid);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "Failed to write secrets: No such file or directory");

  auto written = write_secrets(dir.path() / "missing" / "secrets.bin", sample_secrets(), kUid);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Failed to write secrets: No such file or directory");
}

TEST(InitSecrets, SecondInitialisationFails) {
  TempDir dir;
  ASSERT_TRUE(init_secrets(dir.path(), kUid).has_value());
  // A copy, since a reference would be compared with itself below.
  const std::vector<uint8_t> first = secrets().secret_3;

  auto status = init_secrets(dir.path(), kUid);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "Secrets already initialized");
  EXPECT_EQ(secrets().secret_3, first);
}

TEST(SecretsDeathTest, ReadingBeforeInitialisationStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(secrets(), "Secrets not initialized");
}

// A trailing space or CR makes the line invalid here, so a CR has to be removed when the text is
// split into lines. An empty line is an empty secret.
TEST(DecodeSecretLine, TakesTheLineAsItIs) {
  EXPECT_EQ(decode_secret_line("Zm8=").value(), std::vector<uint8_t>({'f', 'o'}));
  EXPECT_EQ(decode_secret_line("").value(), std::vector<uint8_t>());
  EXPECT_FALSE(decode_secret_line("Zm8= ").has_value());
  EXPECT_FALSE(decode_secret_line("Zm8=\r").has_value());
}

}  // namespace
}  // namespace dovrel
