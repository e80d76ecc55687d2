/*
 * Compresses data with the Brotli library and checks that brotli_decompress() restores it exactly,
 * and that it yields nothing for input that is not one complete stream.
 */
#include "shell/brotli_decode.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace dovrel::shell {
namespace {

std::string compress(const std::string& data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
  std::string out(size, '\0');
  // `size` goes in as the room in `out` and comes back as the bytes written, hence the resize
  // below.
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const uint8_t*>(data.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Spans several 4 KiB working buffers on both sides, with little redundancy.
std::string sample(std::size_t size) {
  std::string data;
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    // The fixed start value gives the same bytes on every run. The top byte is taken because the
    // low bits of such a generator repeat after short periods.
    x = x * 1103515245 + 12345;
    data.push_back(static_cast<char>(x >> 24));
  }
  return data;
}

TEST(BrotliDecode, RoundTripsAcrossWorkingBuffers) {
  for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 50000u}) {
    std::string data = sample(size);
    EXPECT_EQ(brotli_decompress(compress(data)), data) << size;
  }
  std::string text(100000, 'a');  // expands far beyond its compressed size
  EXPECT_EQ(brotli_decompress(compress(text)), text);
}

TEST(BrotliDecode, RefusesBrokenStreams) {
  std::string packed = compress(sample(20000));
  EXPECT_FALSE(brotli_decompress("").has_value());
  EXPECT_FALSE(brotli_decompress(packed.substr(0, packed.size() / 2)).has_value());
  // Bytes after the end of the stream are refused, not ignored.
  EXPECT_FALSE(brotli_decompress(packed + "tail").has_value());
  EXPECT_FALSE(brotli_decompress("plain text, not compressed").has_value());
}

}  // namespace
}  // namespace dovrel::shell
