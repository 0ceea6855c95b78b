// Test oracle: the synthesis formulas applied to whole signals and whole images.
#include "tests/decoder/wavelet/reference_synthesis.h"

#include <cstdint>

#include "decoder/wavelet/lifting_synthesis.h"

namespace Orvex::test {
namespace {

// Mirrors a position about the first and last sample without repeating them: with n = 5, -1
// becomes 1 and 5 becomes 8 - 5 = 3. The loop covers positions that one mirroring throws past the
// other end. It needs n of 2 or more, since with n = 1 a position of 1 would swing between -1 and
// 1 without end.
int reflect(int p, int n) {
  while (p < 0 || p > n - 1) {
    if (p < 0) p = -p;
    if (p > n - 1) p = 2 * (n - 1) - p;
  }
  return p;
}

}  // namespace

float pseudo_random_sample(int index, int x, int y) {
  // Unsigned arithmetic wraps, so the same subband and position give the same value on each call,
  // in whatever order samples are filled.
  std::uint32_t h = static_cast<std::uint32_t>(index) * 73856093u ^
                    static_cast<std::uint32_t>(x) * 19349663u ^
                    static_cast<std::uint32_t>(y) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The remainder is 0 .. 20000, so the result runs from -100 to 100 in steps of about 0.01.
  return static_cast<float>(h % 20001) / 100.0f - 100.0f;
}

std::vector<float> whole_signal_synthesis(const std::vector<float>& low,
                                          const std::vector<float>& high) {
  const int n = static_cast<int>(low.size() + high.size());
  std::vector<float> x(n);
  // Low-pass samples take the even positions and high-pass the odd ones, so low must hold as many
  // samples as high or one more: 5 samples are 3 low and 2 high.
  for (int i = 0; i < n; ++i) x[i] = (i & 1) ? high[i / 2] : low[i / 2];
  // A single sample has no neighbour to lift with, and reflect() would not return for n = 1.
  if (n == 1) return x;
  auto at = [&](int p) { return x[reflect(p, n)]; };
  // Each step changes one parity and reads only the other, so working in place is sound, but the
  // four steps must keep this order. At the ends both neighbours are the same sample: at(-1) is
  // x[1].
  for (int p = 0; p < n; p += 2) x[p] = x[p] - kLiftDelta * (at(p - 1) + at(p + 1));
  for (int p = 1; p < n; p += 2) x[p] = x[p] - kLiftGamma * (at(p - 1) + at(p + 1));
  for (int p = 0; p < n; p += 2) x[p] = x[p] + kLiftBeta * (at(p - 1) + at(p + 1));
  for (int p = 1; p < n; p += 2) x[p] = x[p] + kLiftAlpha * (at(p - 1) + at(p + 1));
  return x;
}

int size_at_level(int n, int level) {
  for (int i = 0; i < level; ++i) n = (n + 1) / 2;
  return n;
}

namespace {

Plane subband_plane(int index, int width, int height, const SubbandSamples& samples) {
  Plane p{width, height, std::vector<float>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.samples[static_cast<std::size_t>(y) * width + x] = samples(index, x, y);
  return p;
}

// Synthesises the columns of low (rows of the low-pass child) with high below them.
Plane synthesize_columns(const Plane& low, const Plane& high, int width, int height) {
  Plane out{width, height, std::vector<float>(static_cast<std::size_t>(width) * height)};
  for (int x = 0; x < width; ++x) {
    std::vector<float> l, h;
    for (int y = 0; y < low.height; ++y) l.push_back(low.at(x, y));
    for (int y = 0; y < high.height; ++y) h.push_back(high.at(x, y));
    const std::vector<float> column = whole_signal_synthesis(l, h);
    for (int y = 0; y < height; ++y)
      out.samples[static_cast<std::size_t>(y) * width + x] = column[y];
  }
  return out;
}

}  // namespace

Plane whole_image_synthesis(int W, int H, int nlev, int L, const SubbandSamples& samples) {
  // With L equal to nlev the loop does not run and this stored low-pass band is the result.
  Plane image = subband_plane(0, size_at_level(W, nlev), size_at_level(H, nlev), samples);
  for (int l = nlev; l > L; --l) {
    const int w = size_at_level(W, l - 1), h = size_at_level(H, l - 1);
    // Low halves round up and high halves down, so lw + hw = w; a width of 1 gives hw = 0 and
    // empty high-pass planes.
    const int lw = (w + 1) / 2, hw = w / 2, lh = (h + 1) / 2, hh = h / 2;
    // Index 0 is the deepest low-pass band, then come three per level from the deepest up: with
    // nlev = 3, levels 3, 2 and 1 start at 1, 4 and 7.
    const int first = 3 * (nlev - l) + 1;
    const Plane hl = subband_plane(first, hw, lh, samples);
    const Plane lhp = subband_plane(first + 1, lw, hh, samples);
    const Plane hhp = subband_plane(first + 2, hw, hh, samples);
    // Columns pair bands of the same horizontal half: the image so far with lhp, and hl with hhp.
    // Rows then join the two results.
    const Plane low_columns = synthesize_columns(image, lhp, lw, h);
    const Plane high_columns = synthesize_columns(hl, hhp, hw, h);
    Plane next{w, h, std::vector<float>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y) {
      std::vector<float> lo(low_columns.samples.begin() + static_cast<std::ptrdiff_t>(y) * lw,
                            low_columns.samples.begin() + static_cast<std::ptrdiff_t>(y + 1) * lw);
      std::vector<float> hi;
      for (int x = 0; x < hw; ++x) hi.push_back(high_columns.at(x, y));
      const std::vector<float> row = whole_signal_synthesis(lo, hi);
      std::copy(row.begin(), row.end(), next.samples.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    image = std::move(next);
  }
  return image;
}

}  // namespace Orvex::test
