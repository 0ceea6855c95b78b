/*
 * Runs the wavelet in both directions by lifting, in place on a plane. One level of analysis lifts
 * the interleaved samples and then sorts them into a low half and a high half; synthesis first
 * interleaves them again and then lifts with the steps reversed. Rows go through a line buffer,
 * while columns are handled as whole rows of the plane. Both directions must derive the same sizes
 * per level, rounding halves up.
 */
#include "encoder/forward_wavelet.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Orvex {
namespace {

// The lifting constants of the synthesis, bit for bit.
const float kAlpha = std::bit_cast<float>(std::uint32_t{0x3FCB0674});  // 1.5861344
const float kBeta = std::bit_cast<float>(std::uint32_t{0x3D5901AE});   // 0.052980117
const float kGamma = std::bit_cast<float>(std::uint32_t{0x3F620676});  // 0.8829111
const float kDelta = std::bit_cast<float>(std::uint32_t{0x3EE31354});  // 0.44350684

// x[i] += c * (x[i-1] + x[i+1]) for every i of the given parity; the signal is
// mirrored about its first and last samples (n >= 2).
void lift_line(float* x, int n, int parity, float c) {
  // A step changes one parity and reads only the other, so it can run in place and be undone by
  // the same step with the opposite sign.
  int i = parity;
  if (i == 0) {
    x[0] += c * (x[1] + x[1]);
    i = 2;
  }
  for (; i + 1 < n; i += 2) x[i] += c * (x[i - 1] + x[i + 1]);
  // Reached only if the last sample has this parity: with n = 4 and parity 1, x[3] uses x[2]
  // twice, while with n = 5 the loop has already covered x[1] and x[3].
  if (i == n - 1) x[i] += c * (x[i - 1] + x[i - 1]);
}

// The same step on whole rows of a region: row i += c * (row i-1 + row i+1).
void lift_rows(float* base, std::size_t stride, int width, int n, int parity, float c) {
  auto row = [&](int i) { return base + static_cast<std::size_t>(i) * stride; };
  for (int i = parity; i < n; i += 2) {
    // The mirroring of lift_line, by choice of row: the first row sees row 1 twice, the last sees
    // row n - 2 twice. This needs n >= 2.
    const float* above = row(i == 0 ? 1 : i - 1);
    const float* below = row(i == n - 1 ? n - 2 : i + 1);
    float* r = row(i);
    for (int x = 0; x < width; ++x) r[x] += c * (above[x] + below[x]);
  }
}

void analyze_steps_line(float* x, int n) {
  lift_line(x, n, 1, -kAlpha);
  lift_line(x, n, 0, -kBeta);
  lift_line(x, n, 1, kGamma);
  lift_line(x, n, 0, kDelta);
}

void synthesize_steps_line(float* x, int n) {
  // The last analysis step is undone first; any other order would read neighbours that do not yet
  // have the values the analysis used.
  lift_line(x, n, 0, -kDelta);
  lift_line(x, n, 1, -kGamma);
  lift_line(x, n, 0, kBeta);
  lift_line(x, n, 1, kAlpha);
}

// Interleaved row i lands at i / 2 (even) or low_count + i / 2 (odd); the rows
// are moved along the cycles of that permutation with one spare row.
int interleaved_source(int dest, int low_count) {
  // With n = 5 and low_count = 3, destinations 0 to 4 take rows 0, 2, 4, 1, 3.
  return dest < low_count ? 2 * dest : 2 * (dest - low_count) + 1;
}

void permute_rows(float* base, std::size_t stride, int width, int n, bool to_pyramid) {
  const int low_count = (n + 1) / 2;
  const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(float);
  std::vector<float> spare(static_cast<std::size_t>(width));
  std::vector<bool> done(static_cast<std::size_t>(n), false);
  auto row = [&](int i) { return base + static_cast<std::size_t>(i) * stride; };
  // source_of(d): the row whose content must end at d.
  auto source_of = [&](int d) {
    if (to_pyramid) return interleaved_source(d, low_count);
    return d % 2 == 0 ? d / 2 : low_count + d / 2;
  };
  for (int start = 0; start < n; ++start) {
    // Rows already placed by an earlier cycle, or that stay where they are, need no move.
    if (done[start] || source_of(start) == start) continue;
    std::memcpy(spare.data(), row(start), bytes);
    int current = start;
    for (;;) {
      done[current] = true;
      const int source = source_of(current);
      // The start row was overwritten first, so the row that needs it takes the spare copy. For n
      // = 5 towards the pyramid, row 1 takes 2, 2 takes 4, 4 takes 3, and 3 takes the saved row 1.
      if (source == start) {
        std::memcpy(row(current), spare.data(), bytes);
        break;
      }
      std::memcpy(row(current), row(source), bytes);
      current = source;
    }
  }
}

void analyze_rows(SamplePlane& plane, int w, int h, std::vector<float>& line) {
  if (w < 2) return;
  const int low_count = (w + 1) / 2;
  for (int y = 0; y < h; ++y) {
    float* r = plane.row(y);
    std::memcpy(line.data(), r, static_cast<std::size_t>(w) * sizeof(float));
    analyze_steps_line(line.data(), w);
    // The low half gets the extra sample of an odd width: w = 5 puts 0, 2, 4 first and then 1, 3.
    for (int i = 0; i < low_count; ++i) r[i] = line[2 * i];
    for (int i = 0; i < w / 2; ++i) r[low_count + i] = line[2 * i + 1];
  }
}

void synthesize_rows(SamplePlane& plane, int w, int h, std::vector<float>& line) {
  if (w < 2) return;
  const int low_count = (w + 1) / 2;
  for (int y = 0; y < h; ++y) {
    float* r = plane.row(y);
    for (int i = 0; i < low_count; ++i) line[2 * i] = r[i];
    for (int i = 0; i < w / 2; ++i) line[2 * i + 1] = r[low_count + i];
    synthesize_steps_line(line.data(), w);
    std::memcpy(r, line.data(), static_cast<std::size_t>(w) * sizeof(float));
  }
}

void analyze_columns(SamplePlane& plane, int w, int h) {
  if (h < 2) return;
  float* base = plane.row(0);
  // The stride stays the full plane width even when w has shrunk to a deeper level's low-pass
  // area.
  const std::size_t stride = static_cast<std::size_t>(plane.width);
  lift_rows(base, stride, w, h, 1, -kAlpha);
  lift_rows(base, stride, w, h, 0, -kBeta);
  lift_rows(base, stride, w, h, 1, kGamma);
  lift_rows(base, stride, w, h, 0, kDelta);
  permute_rows(base, stride, w, h, true);
}

void synthesize_columns(SamplePlane& plane, int w, int h) {
  if (h < 2) return;
  float* base = plane.row(0);
  const std::size_t stride = static_cast<std::size_t>(plane.width);
  // The lifting expects neighbouring rows to alternate between low and high, so the interleaving
  // must come first.
  permute_rows(base, stride, w, h, false);
  lift_rows(base, stride, w, h, 0, -kDelta);
  lift_rows(base, stride, w, h, 1, -kGamma);
  lift_rows(base, stride, w, h, 0, kBeta);
  lift_rows(base, stride, w, h, 1, kAlpha);
}

}  // namespace

void analyze_interleaved(float* x, int n) {
  // A single sample has no neighbour x[1] to read, so it is left as it is.
  if (n >= 2) analyze_steps_line(x, n);
}

void synthesize_interleaved(float* x, int n) {
  if (n >= 2) synthesize_steps_line(x, n);
}

void forward_transform(SamplePlane& plane, int nlev) {
  std::vector<float> line(static_cast<std::size_t>(plane.width));
  int w = plane.width;
  int h = plane.height;
  for (int level = 0; level < nlev; ++level) {
    analyze_rows(plane, w, h, line);
    analyze_columns(plane, w, h);
    // Matches low_count, so the next level covers exactly the low-pass corner: width 5 goes to 3,
    // 2, 1.
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
}

void inverse_transform(SamplePlane& plane, int nlev) {
  std::vector<int> widths{plane.width};
  std::vector<int> heights{plane.height};
  // The sizes are kept because halving cannot be reversed: a width of 3 may come from 5 or 6.
  for (int level = 1; level < nlev; ++level) {
    widths.push_back((widths.back() + 1) / 2);
    heights.push_back((heights.back() + 1) / 2);
  }
  std::vector<float> line(static_cast<std::size_t>(plane.width));
  // Deepest level first, since each level's output is the low-pass corner of the next finer one.
  for (int level = nlev - 1; level >= 0; --level) {
    synthesize_columns(plane, widths[level], heights[level]);
    synthesize_rows(plane, widths[level], heights[level], line);
  }
}

}  // namespace Orvex
