/*
 * Decompresses a stored page by streaming it through two fixed buffers. Each round refills the
 * input buffer if it is used up, runs the decoder once and appends what came out. The loop ends
 * when the decoder reports the end of the stream or an error, or when it asks for input that does
 * not exist.
 */
#include "shell/brotli_decode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include <brotli/decode.h>

namespace dovrel::shell {

namespace {

constexpr std::size_t kBufferBytes = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::string out;
  out.reserve(compressed.size());
  std::array<std::uint8_t, kBufferBytes> in_buf;
  std::array<std::uint8_t, kBufferBytes> out_buf;
  std::size_t consumed = 0;

  std::size_t avail_in = 0;
  const std::uint8_t* next_in = in_buf.data();
  for (;;) {
    // Refilled only once the decoder has taken everything: it can stop with input left when the
    // output buffer is full, and a copy would then overwrite unread bytes. An input of 10,000
    // bytes arrives as 4,096, 4,096 and 1,808.
    if (avail_in == 0 && consumed < compressed.size()) {
      avail_in = std::min(kBufferBytes, compressed.size() - consumed);
      std::memcpy(in_buf.data(), compressed.data() + consumed, avail_in);
      consumed += avail_in;
      next_in = in_buf.data();
    }
    std::size_t avail_out = out_buf.size();
    std::uint8_t* next_out = out_buf.data();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in,
                                                               &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(out_buf.data()), out_buf.size() - avail_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the page is not one clean stream.
        if (avail_in != 0 || consumed != compressed.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // Empty input is refused here in the first round, as nothing remains to be fed.
        if (consumed == compressed.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace dovrel::shell
