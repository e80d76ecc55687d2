/*
 * Holds the encoder and decoder to fixed pairs, to each other over many lengths, and the decoder
 * to the exact error text for each malformed input. Decoding returns either bytes or a message, so
 * the tests check which one came back before reading it.
 */
#include "services/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrel {
namespace {

// Copies by length, so zero bytes survive, and a char such as \xFB becomes 251.
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // The prefixes of "foobar" cover all remainders by three, hence two, one or no '=' signs. The
  // last case splits into the values 62, 63, 62, 63 and so reaches both '+' and '/'.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(bytes(plain)), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded << ": " << decoded.error();
    EXPECT_EQ(*decoded, bytes(plain)) << encoded;
  }
}

// Each length from 0 to 299 is checked before the next byte is added. The step 37 is odd, so the
// first 256 bytes take every value once.
TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::vector<uint8_t> data;
  for (int n = 0; n < 300; ++n) {
    auto decoded = base64_decode(base64_encode(data));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, data);
    data.push_back(static_cast<uint8_t>(n * 37 + 11));
  }
}

TEST(Base64, RefusesEveryNonCanonicalForm) {
  // A bad character is reported ahead of a bad length: "Zm9v " has five characters, yet the error
  // names the space. In "Zh==" the 'h' is 33, binary 100001, and only its top two bits carry data,
  // so the last bit must be refused; 'g', 100000, is the valid form.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Zg", "Invalid Base64 length 2: padded Base64 has a multiple of 4 characters"},
      {"Zm8", "Invalid Base64 length 3: padded Base64 has a multiple of 4 characters"},
      {"Zm9vY", "Invalid Base64 length 5: padded Base64 has a multiple of 4 characters"},
      {"Zg=", "Invalid Base64 length 3: padded Base64 has a multiple of 4 characters"},
      {"Zm9v ", "Invalid Base64 character byte 0x20 at offset 4"},
      {" Zm9v", "Invalid Base64 character byte 0x20 at offset 0"},
      {"Zm9v\r", "Invalid Base64 character byte 0x0D at offset 4"},
      {"Zm\n9v", "Invalid Base64 character byte 0x0A at offset 2"},
      {"Zm-v", "Invalid Base64 character '-' at offset 2"},
      {"Zm_v", "Invalid Base64 character '_' at offset 2"},
      {"Zm9v\xC3\xA9", "Invalid Base64 character byte 0xC3 at offset 4"},
      {"Zg=A", "Invalid Base64 padding at offset 2"},
      {"Zg==Zg==", "Invalid Base64 padding at offset 2"},
      {"Z===", "Invalid Base64 padding at offset 1"},
      {"====", "Invalid Base64 padding at offset 0"},
      {"Zh==", "Non-canonical Base64: unused bits set in the character at offset 1"},
      {"Zm9=", "Non-canonical Base64: unused bits set in the character at offset 2"},
      {"Zm9vZm9=", "Non-canonical Base64: unused bits set in the character at offset 6"},
  };
  for (const auto& [text, error] : cases) {
    auto decoded = base64_decode(text);
    ASSERT_FALSE(decoded.has_value()) << "accepted: " << text;
    EXPECT_EQ(decoded.error(), error) << text;
  }
}

}  // namespace
}  // namespace dovrel
