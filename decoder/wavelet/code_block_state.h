// Where the decoding of one code block stopped, so that a later window can resume there.
#ifndef ORVEX_DECODER_WAVELET_CODE_BLOCK_STATE_H
#define ORVEX_DECODER_WAVELET_CODE_BLOCK_STATE_H

#include <cstdint>

namespace Orvex {

struct CodeBlockState {
  // Offset, from the code block's first byte (the 0xFF of its marker), of the next byte to load.
  std::int32_t byte_offset = 0;
  // The byte whose bits are being consumed, and the next bit of it (0 = most significant).
  std::uint32_t current_byte = 0;
  std::int32_t bit_index = 0;
  // Raster index, within the code block, of the next coefficient to decode.
  std::int32_t counter = 0;
  // Where the last symbol began when it was a zero run (else equal to counter): the samples
  // run_start .. counter - 1 are known zeros, so a window may begin anywhere from run_start on.
  std::int32_t run_start = 0;

  friend bool operator==(const CodeBlockState&, const CodeBlockState&) = default;
};

}  // namespace Orvex

#endif
