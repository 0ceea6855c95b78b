// One-dimensional inverse 9/7 lifting over a window of a signal, for single lines and for rows.
#include "decoder/wavelet/lifting_synthesis.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoder/foundation/exception.h"

namespace Orvex {
namespace {

constexpr StatusCode kInconsistentTree = 0x01000022;

// Floor and ceiling of v / 2 for negative v as well. The argument is 64-bit because the margins
// of a window at the end of a signal of nearly 2^31 samples lie beyond the int range; the
// halves are inside it.
int floor_half(std::int64_t v) { return static_cast<int>(v >= 0 ? v / 2 : -((1 - v) / 2)); }
int ceil_half(std::int64_t v) { return floor_half(v + 1); }
std::int64_t wide(int v) { return v; }

// Folds a position of the symmetrically extended signal of n >= 2 samples into 0 .. n - 1:
// x[-i] = x[i] and x[n - 1 + i] = x[n - 1 - i], repeated, give a period of 2 (n - 1).
int fold_position(std::int64_t p, int n) {
  const std::int64_t period = 2 * (wide(n) - 1);
  std::int64_t q = p % period;
  if (q < 0) q += period;
  return static_cast<int>(q < n ? q : period - q);
}

// Index of the child sample at folded position q of the full signal.
int child_index(int q) { return q / 2; }

[[noreturn]] void throw_inconsistent() { throw Exception(kInconsistentTree); }

void check_positions(int first, int last, int n) {
  if (first < 0 || last >= n) throw_inconsistent();
}

// nL + nH, which must be a signal length that an int holds.
int signal_length(int nL, int nH) {
  const std::int64_t n = wide(nL) + nH;
  if (nL < 0 || nH < 0 || n > std::numeric_limits<int>::max()) throw_inconsistent();
  return static_cast<int>(n);
}

const float* input_sample(const LiftingInput& in, int index) {
  if (index < in.begin || index > in.end) throw_inconsistent();
  return in.data + static_cast<std::ptrdiff_t>(index - in.begin) * in.stride;
}

// Gathers count samples E[m0 .. m0 + count - 1] (or O[...]) of one parity into line. Indices
// that need no folding are copied in one strided run; the few at the borders are folded.
void gather_line(float* line, int m0, int count, bool odd, const LiftingInput& in, int n) {
  const int child_length = static_cast<int>(odd ? n / 2 : (wide(n) + 1) / 2);
  const int m_end = m0 + count;  // exclusive
  const int direct_begin = std::clamp(0, m0, m_end);
  const int direct_end = std::clamp(child_length, direct_begin, m_end);  // exclusive
  for (int m = m0; m < direct_begin; ++m)
    line[m - m0] = *input_sample(in, folded_child_index(m, odd, n));
  if (direct_begin < direct_end) {
    const float* src = input_sample(in, direct_begin);
    input_sample(in, direct_end - 1);
    float* dest = line + (direct_begin - m0);
    if (in.stride == 1) {
      std::copy(src, src + (direct_end - direct_begin), dest);
    } else {
      for (int m = direct_begin; m < direct_end; ++m, src += in.stride) *dest++ = *src;
    }
  }
  for (int m = direct_end; m < m_end; ++m)
    line[m - m0] = *input_sample(in, folded_child_index(m, odd, n));
}

// target[i] = target[i] + factor * (a[i] + b[i]) for i < count: one lifting step along a
// line or a row. Groups of eight let the compiler keep them in vector registers; each sample
// gets exactly the same operations as in the plain loop.
void lift_span(float* __restrict target, const float* __restrict a, const float* __restrict b,
               float factor, int count) {
  constexpr int kGroup = 8;
  int i = 0;
  for (; i + kGroup <= count; i += kGroup)
    for (int k = 0; k < kGroup; ++k) target[i + k] = target[i + k] + factor * (a[i + k] + b[i + k]);
  for (; i < count; ++i) target[i] = target[i] + factor * (a[i] + b[i]);
}

// The four lifting steps on deinterleaved lines: even[m - e0] holds x[2m], odd[m - o0] holds
// x[2m + 1]. Each step covers exactly the positions that the next one needs: m from lo to hi
// of its parity, reading the other parity's m - 1 and m (even) or m and m + 1 (odd).
void lift_line(float* even, int e0, float* odd, int o0, int first, int last) {
  auto even_step = [&](float factor, int lo, int hi) {
    lift_span(even + (lo - e0), odd + (lo - 1 - o0), odd + (lo - o0), factor, hi - lo + 1);
  };
  auto odd_step = [&](float factor, int lo, int hi) {
    lift_span(odd + (lo - o0), even + (lo - e0), even + (lo + 1 - e0), factor, hi - lo + 1);
  };
  even_step(-kLiftDelta, ceil_half(first - 3), floor_half(wide(last) + 3));
  odd_step(-kLiftGamma, ceil_half(first - 3), floor_half(wide(last) + 1));
  even_step(kLiftBeta, ceil_half(first - 1), floor_half(wide(last) + 1));
  odd_step(kLiftAlpha, ceil_half(first - 1), floor_half(last - 1));
}

// first[2k] = a[k] for k < na and second[2k] = b[k] for k < nb, where second is first + 1 or
// first - 1 and the counts differ by at most one: the two parities back into one line.
void interleave(float* first, const float* a, float* second, const float* b, int na, int nb) {
  const int pairs = std::min(na, nb);
  float* out = std::min(first, second);  // pair k occupies out[2k], out[2k + 1]
  const float* lo = first < second ? a : b;
  const float* hi = first < second ? b : a;
  int k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= pairs; k += 4) {
    const __m128 l = _mm_loadu_ps(lo + k), h = _mm_loadu_ps(hi + k);
    _mm_storeu_ps(out + 2 * k, _mm_unpacklo_ps(l, h));
    _mm_storeu_ps(out + 2 * k + 4, _mm_unpackhi_ps(l, h));
  }
#endif
  for (; k < pairs; ++k) {
    out[2 * k] = lo[k];
    out[2 * k + 1] = hi[k];
  }
  for (k = pairs; k < na; ++k) first[2 * k] = a[k];
  for (k = pairs; k < nb; ++k) second[2 * k] = b[k];
}

}  // namespace

LiftingRanges::LiftingRanges(int first, int last)
    : even_begin(ceil_half(first - 3)),
      even_end(floor_half(wide(last) + 3)),
      odd_begin(ceil_half(first - 5)),
      odd_end(floor_half(wide(last) + 3)) {}

int folded_child_index(int m, bool odd, int n) {
  return child_index(fold_position(2 * wide(m) + (odd ? 1 : 0), n));
}

// The four steps run as one sweep down the rows: step one on even row t, then the steps that
// it completes the inputs of (two on odd row t - 1, three on even row t - 1, four on odd row
// t - 2). Every step reads its rows in exactly the state that running the steps one after the
// other gives, so the results are the same, while each row is fetched from memory once.
void lift_rows_in_place(const LiftingRows& rows, int first, int last, std::ptrdiff_t x, int count) {
  auto even = [&](int m) { return rows.even[m - rows.even_begin] + x; };
  auto odd = [&](int m) { return rows.odd[m - rows.odd_begin] + x; };
  const int begin1 = ceil_half(first - 3), end1 = floor_half(wide(last) + 3);
  const int begin2 = ceil_half(first - 3), end2 = floor_half(wide(last) + 1);
  const int begin3 = ceil_half(first - 1), end3 = floor_half(wide(last) + 1);
  const int begin4 = ceil_half(first - 1), end4 = floor_half(last - 1);
  for (std::int64_t t = begin1; t <= std::max<std::int64_t>(end1, wide(end4) + 2); ++t) {
    const int m = static_cast<int>(t);
    if (t <= end1) lift_span(even(m), odd(m - 1), odd(m), -kLiftDelta, count);
    if (t - 1 >= begin2 && t - 1 <= end2)
      lift_span(odd(m - 1), even(m - 1), even(m), -kLiftGamma, count);
    if (t - 1 >= begin3 && t - 1 <= end3)
      lift_span(even(m - 1), odd(m - 2), odd(m - 1), kLiftBeta, count);
    if (t - 2 >= begin4 && t - 2 <= end4)
      lift_span(odd(m - 2), even(m - 2), even(m - 1), kLiftAlpha, count);
  }
}

void InPlaceRowSynthesis::set_up(int first, int last, const ChildRows& low, const ChildRows& high,
                                 int width, int nL, int nH) {
  const int n = signal_length(nL, nH);
  first_ = first;
  last_ = last;
  single_ = n == 1;
  if (first > last || width <= 0) return;
  check_positions(first, last, n);
  auto child_row = [](const ChildRows& c, int index) {
    if (index < c.begin || index > c.end) throw_inconsistent();
    return c.data + static_cast<std::ptrdiff_t>(index - c.begin) * c.stride;
  };
  if (single_) {
    even_.assign(1, child_row(low, 0));
    return;
  }
  const LiftingRanges r(first, last);
  even_.resize(static_cast<std::size_t>(r.even_count()));
  odd_.resize(static_cast<std::size_t>(r.odd_count()));
  // Indices that need no folding lie inside the children; the others repeat one of their rows.
  const int even_length = static_cast<int>((wide(n) + 1) / 2), odd_length = n / 2;
  auto folded = [](int m, int length) { return m < 0 || m >= length; };
  std::size_t copies = 0;
  for (int m = r.even_begin; m <= r.even_end; ++m) copies += folded(m, even_length);
  for (int m = r.odd_begin; m <= r.odd_end; ++m) copies += folded(m, odd_length);
  const std::size_t w = static_cast<std::size_t>(width);
  copies_.resize(copies * w);
  float* copy = copies_.data();
  auto place = [&](std::vector<float*>& rows, int begin, int end, bool odd, int length,
                   const ChildRows& child) {
    for (int m = begin; m <= end; ++m) {
      float*& row = rows[static_cast<std::size_t>(m - begin)];
      if (!folded(m, length)) {
        row = child_row(child, m);
        continue;
      }
      const float* source = child_row(child, folded_child_index(m, odd, n));
      std::copy_n(source, width, copy);
      row = copy;
      copy += w;
    }
  };
  // Every copy is taken before anything is lifted.
  place(even_, r.even_begin, r.even_end, false, even_length, low);
  place(odd_, r.odd_begin, r.odd_end, true, odd_length, high);
  rows_ = LiftingRows{even_.data(), r.even_begin, odd_.data(), r.odd_begin};
}

void InPlaceRowSynthesis::lift(std::ptrdiff_t x, int count) {
  if (single_ || first_ > last_ || count <= 0) return;
  lift_rows_in_place(rows_, first_, last_, x, count);
}

const float* InPlaceRowSynthesis::row(int p) const {
  if (p < first_ || p > last_) throw_inconsistent();
  if (single_) return even_.front();
  if (p & 1) return rows_.odd[(p - 1) / 2 - rows_.odd_begin];
  return rows_.even[p / 2 - rows_.even_begin];
}

int synthesis_low_begin(int first) { return std::max(ceil_half(first - 3), 0); }
int synthesis_high_begin(int first) { return std::max(ceil_half(first - 5), 0); }

void synthesize_1d(float* out, int first, int last, const LiftingInput& low,
                   const LiftingInput& high, int nL, int nH, std::vector<float>& scratch) {
  const int n = signal_length(nL, nH);
  if (first > last) return;
  check_positions(first, last, n);
  if (n == 1) {
    out[0] = *input_sample(low, 0);
    return;
  }
  const LiftingRanges r(first, last);
  scratch.resize(static_cast<std::size_t>(r.even_count() + r.odd_count()));
  float* even = scratch.data();
  float* odd = even + r.even_count();
  gather_line(even, r.even_begin, r.even_count(), false, low, n);
  gather_line(odd, r.odd_begin, r.odd_count(), true, high, n);
  lift_line(even, r.even_begin, odd, r.odd_begin, first, last);
  // The two parities back into one line, counted from first so that no position past the last
  // (perhaps beyond the int range) is formed.
  const int length = last - first + 1;
  const int evens = floor_half(last) - ceil_half(first) + 1;
  const float* e = even + (ceil_half(first) - r.even_begin);
  const float* o = odd + (floor_half(first) - r.odd_begin);
  if (first & 1) {
    interleave(out + 1, e, out, o, evens, length - evens);
  } else {
    interleave(out, e, out + 1, o, evens, length - evens);
  }
}

void synthesize_1d(float* out, int first, int last, const float* low, const float* high,
                   std::ptrdiff_t stride, int nL, int nH) {
  std::vector<float> scratch;
  const LiftingInput low_in{low, synthesis_low_begin(first), nL - 1, stride};
  const LiftingInput high_in{high, synthesis_high_begin(first), nH - 1, stride};
  synthesize_1d(out, first, last, low_in, high_in, nL, nH, scratch);
}

void synthesize_rows(float* out, std::ptrdiff_t out_stride, int first, int last,
                     const LiftingInput& low, const LiftingInput& high, int width, int nL, int nH,
                     std::vector<float>& scratch) {
  const int n = signal_length(nL, nH);
  if (first > last || width <= 0) return;
  check_positions(first, last, n);
  if (n == 1) {
    std::copy_n(input_sample(low, 0), width, out);
    return;
  }
  const LiftingRanges r(first, last);
  const std::ptrdiff_t w = width;
  scratch.resize(static_cast<std::size_t>(r.even_count() + r.odd_count()) *
                 static_cast<std::size_t>(width));
  std::vector<float*> even_rows(static_cast<std::size_t>(r.even_count()));
  std::vector<float*> odd_rows(static_cast<std::size_t>(r.odd_count()));
  for (int i = 0; i < r.even_count(); ++i)
    even_rows[static_cast<std::size_t>(i)] = scratch.data() + i * w;
  for (int i = 0; i < r.odd_count(); ++i)
    odd_rows[static_cast<std::size_t>(i)] = scratch.data() + (r.even_count() + i) * w;
  for (int m = r.even_begin; m <= r.even_end; ++m)
    std::copy_n(input_sample(low, folded_child_index(m, false, n)), width,
                even_rows[static_cast<std::size_t>(m - r.even_begin)]);
  for (int m = r.odd_begin; m <= r.odd_end; ++m)
    std::copy_n(input_sample(high, folded_child_index(m, true, n)), width,
                odd_rows[static_cast<std::size_t>(m - r.odd_begin)]);
  lift_rows_in_place(LiftingRows{even_rows.data(), r.even_begin, odd_rows.data(), r.odd_begin},
                     first, last, 0, width);
  for (int p = first; p <= last; ++p) {
    const float* src = (p & 1) ? odd_rows[static_cast<std::size_t>((p - 1) / 2 - r.odd_begin)]
                               : even_rows[static_cast<std::size_t>(p / 2 - r.even_begin)];
    std::copy_n(src, width, out + (p - first) * out_stride);
  }
}

}  // namespace Orvex
