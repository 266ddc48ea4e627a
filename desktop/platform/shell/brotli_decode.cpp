/*
 * Decompresses one Brotli stream held in memory, feeding it to the decoder in slices of up to 4096
 * bytes and draining output through a fixed buffer of the same size. New input is handed over only
 * when the decoder asks for it. Success is accepted only when every input byte has been used, so a
 * truncated, corrupt or trailing-data stream gives nothing.
 */
#include "platform/shell/brotli_decode.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace shell {
namespace {

constexpr std::size_t working_buffer = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder)
    return std::nullopt;
  std::string out;
  out.reserve(stream.size());
  std::array<std::uint8_t, working_buffer> output;
  std::size_t offset = 0;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = stream.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    // On NEEDS_MORE_OUTPUT this is skipped, and the unread rest of the current slice stays in
    // available_in and next_in for the next call.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      // The decoder wants more, but the whole span has already been fed, so the stream ended
      // early; an empty span fails here on the first pass.
      if (offset == stream.size())
        return std::nullopt;  // truncated
      available_in = std::min(working_buffer, stream.size() - offset);
      next_in = stream.data() + offset;
      offset += available_in;
    }
    std::size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // Output is appended before the result is checked, since both NEEDS_MORE_OUTPUT and SUCCESS
    // can leave bytes in the buffer.
    out.append(reinterpret_cast<const char*>(output.data()), output.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_ERROR)
      return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0 || offset != stream.size())
        return std::nullopt;  // bytes after the end of the stream
      return out;
    }
  }
}

}  // namespace shell
