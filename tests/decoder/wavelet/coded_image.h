// Test-only MrSID files whose subbands hold chosen quantisation indices, coded with the test
// code-block writer, so that decoded leaves can be checked sample by sample.
#ifndef ORVEX_TESTS_DECODER_WAVELET_CODED_IMAGE_H
#define ORVEX_TESTS_DECODER_WAVELET_CODED_IMAGE_H

#include <cstdint>
#include <functional>

#include "encoder/container_parts.h"

namespace Orvex::test {

struct CodedImageSpec {
  std::int32_t width = 32;
  std::int32_t height = 32;
  std::int32_t nlev = 2;
  std::int32_t bands = 1;
  std::int32_t block_size = 16;  // big blocks, cut at the subbands' right and bottom edges
  std::int32_t cbw = 4;
  std::int32_t cbh = 4;
  // The index of sample (x, y) of band b of subband s.
  std::function<std::int32_t(int b, int s, int x, int y)> index;
  // The step of band b of every block of subband s.
  std::function<float(int b, int s)> step = [](int b, int) { return 2.0f + b; };
  // Whether band b of block k of subband s is stored without data.
  std::function<bool(int b, int s, int k)> empty = [](int, int, int) { return false; };
};

ContainerParts coded_image(const CodedImageSpec& spec);

}  // namespace Orvex::test

#endif
