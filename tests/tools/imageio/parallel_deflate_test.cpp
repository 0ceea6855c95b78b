// One zlib stream deflated in pieces on worker threads.
// Needs the image-file library, which the 32-bit build lacks.
#ifdef ORVEX_HAVE_IMAGEIO

#include "tools/imageio/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace Orvex::ImageIO {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream of `input` added in pieces of the given sizes, in turn.
Bytes deflate_in_parts(const Bytes& input, int threads, const std::vector<std::size_t>& parts,
                       int level = 2) {
  Bytes stream;
  ParallelDeflate deflate(level, threads, [&](std::span<const std::uint8_t> bytes) {
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  });
  std::size_t at = 0;
  for (std::size_t i = 0; at < input.size(); ++i) {
    const std::size_t n = std::min(parts[i % parts.size()], input.size() - at);
    deflate.add(std::span(input).subspan(at, n));
    at += n;
  }
  deflate.finish();
  return stream;
}

// zlib's own inflate, which checks the header and the Adler-32 at the end.
Bytes inflate_all(const Bytes& stream, std::size_t size) {
  Bytes out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  const int result =
      uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  if (result != Z_OK) throw std::runtime_error("inflate failed: " + std::to_string(result));
  out.resize(length);
  return out;
}

// Noise of `symbols` values with stretches that repeat earlier bytes, some across the pieces'
// borders.
Bytes sample_bytes(std::size_t size, unsigned seed, unsigned symbols = 7) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = (i / 4096) % 3 == 2 && i >= 20000 ? bytes[i - 20000]
                                                 : static_cast<std::uint8_t>(random() % symbols);
  return bytes;
}

TEST(ParallelDeflate, PiecesJoinIntoTheStreamOfTheBytesForEveryCountOfThreads) {
  constexpr std::size_t kPiece = ParallelDeflate::kPieceBytes;
  const struct {
    std::size_t size;
    std::vector<std::size_t> parts;
  } cases[] = {
      {0, {1}},            // nothing: a header, an empty final block, the check
      {1, {1}},            // less than a piece
      {kPiece, {kPiece}},  // exactly one piece: none left for finish
      {3 * kPiece + 12345, {1, 4093, 700001}},  // odd parts across the pieces
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const Bytes input = sample_bytes(c.size, 7);
    const Bytes one = deflate_in_parts(input, 1, c.parts);
    EXPECT_EQ(inflate_all(one, c.size), input);
    for (int threads : {2, 7}) EXPECT_EQ(deflate_in_parts(input, threads, c.parts), one) << threads;
  }
}

TEST(ParallelDeflate, PiecesReachBackIntoThePieceBefore) {
  // The second piece begins with the last 30,000 bytes of the first: with the first piece's
  // end as its dictionary, most of them become matches instead of costing their own size
  // (noise of every byte value, which deflate cannot shrink).
  constexpr std::size_t kPiece = ParallelDeflate::kPieceBytes, kRepeat = 30000;
  const Bytes first = sample_bytes(kPiece, 3, 256), rest = sample_bytes(kPiece, 4, 256);
  Bytes plain = first, repeating = first;
  plain.insert(plain.end(), rest.begin(), rest.end());
  repeating.insert(repeating.end(), first.end() - kRepeat, first.end());
  repeating.insert(repeating.end(), rest.begin(), rest.end() - kRepeat);
  const Bytes a = deflate_in_parts(plain, 2, {plain.size()});
  const Bytes b = deflate_in_parts(repeating, 2, {repeating.size()});
  EXPECT_EQ(inflate_all(b, repeating.size()), repeating);
  EXPECT_LT(b.size(), a.size() - 15000);
}

TEST(ParallelDeflate, AFailingOutputStopsTheStreamAndTheWorkers) {
  const Bytes input = sample_bytes(6 * ParallelDeflate::kPieceBytes, 5);
  int calls = 0;
  auto run = [&] {
    ParallelDeflate deflate(2, 3, [&](std::span<const std::uint8_t>) {
      if (++calls == 2) throw std::runtime_error("disk full");
    });
    deflate.add(input);
    deflate.finish();
  };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace Orvex::ImageIO

#endif  // ORVEX_HAVE_IMAGEIO
