// One-dimensional inverse 9/7 lifting over a window of a signal, for single lines and for rows.
#include "decoder/wavelet/lifting_synthesis.h"

#include <algorithm>
#include <limits>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/wavelet/lifting_kernels.h"

namespace Orvex {
namespace {

// Every inconsistency between the tree and the samples that the lifting needs raises
// kMerge2Error5.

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

void check_positions(int first, int last, int n) {
  if (first < 0 || last >= n) throw_status(kMerge2Error5);
}

// nL + nH, which must be a signal length that an int holds.
int signal_length(int nL, int nH) {
  const std::int64_t n = wide(nL) + nH;
  if (nL < 0 || nH < 0 || n > std::numeric_limits<int>::max()) throw_status(kMerge2Error5);
  return static_cast<int>(n);
}

const float* input_sample(const LiftingInput& in, int index) {
  if (index < in.begin || index > in.end) throw_status(kMerge2Error5);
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

// One lifting step along a line or a row, with the fastest kernel.
void lift_span(float* target, const float* a, const float* b, float factor, int count) {
  lifting_kernels().lift(target, a, b, factor, count);
}

// The four steps run as one sweep down the rows (or along a line): at sweep position t, step one on
// even row t, then the steps that it completes the inputs of (two on odd row t - 1, three on even
// row t - 1, four on odd row t - 2). Every step reads its rows in exactly the state that running
// the steps one after the other gives, so the results are the same, while each row is fetched from
// memory once. After position t every output row up to 2t - 2 is complete.
struct LiftingSweep {
  int begin1, end1, begin2, end2, begin3, end3, begin4, end4;
  LiftingSweep(int first, int last)
      : begin1(ceil_half(first - 3)),
        end1(floor_half(wide(last) + 3)),
        begin2(ceil_half(first - 3)),
        end2(floor_half(wide(last) + 1)),
        begin3(ceil_half(first - 1)),
        end3(floor_half(wide(last) + 1)),
        begin4(ceil_half(first - 1)),
        end4(floor_half(last - 1)) {}
  std::int64_t begin() const { return begin1; }
  // Whether position t runs every step, as it does away from the ends of the window.
  bool all_four_steps_at(std::int64_t t) const {
    return t >= begin1 && t <= end1 && t - 1 >= begin2 && t - 1 <= end2 && t - 1 >= begin3 &&
           t - 1 <= end3 && t - 2 >= begin4 && t - 2 <= end4;
  }
  std::int64_t end() const { return std::max<std::int64_t>(end1, wide(end4) + 2); }  // inclusive

  void step(const LiftingRows& rows, std::int64_t t, std::ptrdiff_t x, int count) const {
    step_on([&](std::int64_t m) { return rows.even[m - rows.even_begin] + x; },
            [&](std::int64_t m) { return rows.odd[m - rows.odd_begin] + x; }, t, count);
  }

  // The same step on rows that even(m) and odd(m) give. Each step asks for its newest row of a
  // parity before the older one: a source may make that row by moving the rows it held, so a
  // row is only fetched once no later fetch of the step can move it.
  template <class Even, class Odd>
  void step_on(Even&& even, Odd&& odd, std::int64_t t, int count) const {
    if (all_four_steps_at(t)) {
      // The rows in the order that the four steps below fetch them.
      const float* odd_t = odd(t);
      float* odd_t1 = odd(t - 1);
      float* even_t = even(t);
      float* even_t1 = even(t - 1);
      float* odd_t2 = odd(t - 2);
      const float* even_t2 = even(t - 2);
      lifting_kernels().lift_four_steps({even_t, odd_t, odd_t1, even_t1, odd_t2, even_t2},
                                        {-kLiftDelta, -kLiftGamma, kLiftBeta, kLiftAlpha}, count);
      return;
    }
    if (t <= end1) {
      const float* newer = odd(t);
      const float* older = odd(t - 1);
      lift_span(even(t), older, newer, -kLiftDelta, count);
    }
    if (t - 1 >= begin2 && t - 1 <= end2) {
      const float* newer = even(t);
      const float* older = even(t - 1);
      lift_span(odd(t - 1), older, newer, -kLiftGamma, count);
    }
    if (t - 1 >= begin3 && t - 1 <= end3) {
      const float* newer = odd(t - 1);
      const float* older = odd(t - 2);
      lift_span(even(t - 1), older, newer, kLiftBeta, count);
    }
    if (t - 2 >= begin4 && t - 2 <= end4) {
      const float* newer = even(t - 1);
      const float* older = even(t - 2);
      lift_span(odd(t - 2), older, newer, kLiftAlpha, count);
    }
  }
};

// The four lifting steps on deinterleaved lines: even[m - e0] holds x[2m], odd[m - o0] holds
// x[2m + 1]. They sweep along the line in blocks, as the rows sweep (step one on block
// [s, s + kLineBlock), then steps two and three one index behind it and step four two behind),
// so that a long line is lifted while its block is in the first-level cache.
void lift_line(float* even, int e0, float* odd, int o0, int first, int last) {
  constexpr std::int64_t kLineBlock = 256;
  const LiftingSweep sweep(first, last);
  // Step with factor on indices lo..hi of target's parity, clipped to the step's own range.
  auto even_step = [&](float factor, std::int64_t lo, std::int64_t hi, int begin, int end) {
    lo = std::max<std::int64_t>(lo, begin);
    hi = std::min<std::int64_t>(hi, end);
    if (lo <= hi)
      lift_span(even + (lo - e0), odd + (lo - 1 - o0), odd + (lo - o0), factor,
                static_cast<int>(hi - lo + 1));
  };
  auto odd_step = [&](float factor, std::int64_t lo, std::int64_t hi, int begin, int end) {
    lo = std::max<std::int64_t>(lo, begin);
    hi = std::min<std::int64_t>(hi, end);
    if (lo <= hi)
      lift_span(odd + (lo - o0), even + (lo - e0), even + (lo + 1 - e0), factor,
                static_cast<int>(hi - lo + 1));
  };
  for (std::int64_t s = sweep.begin(); s <= sweep.end(); s += kLineBlock) {
    const std::int64_t e = s + kLineBlock - 1;
    even_step(-kLiftDelta, s, e, sweep.begin1, sweep.end1);
    odd_step(-kLiftGamma, s - 1, e - 1, sweep.begin2, sweep.end2);
    even_step(kLiftBeta, s - 1, e - 1, sweep.begin3, sweep.end3);
    odd_step(kLiftAlpha, s - 2, e - 2, sweep.begin4, sweep.end4);
  }
}

// first[2k] = a[k] for k < na and second[2k] = b[k] for k < nb, where second is first + 1 or
// first - 1 and the counts differ by at most one: the two parities back into one line.
void interleave(float* first, const float* a, float* second, const float* b, int na, int nb) {
  const int pairs = std::min(na, nb);
  if (first < second) {
    lifting_kernels().interleave(first, a, b, pairs);
  } else {
    lifting_kernels().interleave(second, b, a, pairs);
  }
  for (int k = pairs; k < na; ++k) first[2 * k] = a[k];
  for (int k = pairs; k < nb; ++k) second[2 * k] = b[k];
}

// Runs scalar(m) for m in begin..end outside lo..hi and vector(lo, count) once over lo..hi
// (clipped to begin..end), in that order of positions.
template <class Scalar, class Vector>
void split_run(std::int64_t begin, std::int64_t end, std::int64_t lo, std::int64_t hi,
               Scalar&& scalar, Vector&& vector) {
  lo = std::max(lo, begin);
  hi = std::min(hi, end);
  if (lo > hi) {
    for (std::int64_t m = begin; m <= end; ++m) scalar(static_cast<int>(m));
    return;
  }
  for (std::int64_t m = begin; m < lo; ++m) scalar(static_cast<int>(m));
  vector(static_cast<int>(lo), static_cast<int>(hi - lo + 1));
  for (std::int64_t m = hi + 1; m <= end; ++m) scalar(static_cast<int>(m));
}

// synthesize_1d for inputs of stride 1 (rows): the four steps of LiftingSweep one after the
// other, without copying the inputs first. Steps one and two read the children's samples and
// write the even and odd lines, step three lifts the even line in place, and step four writes
// the output with the even samples interleaved. Samples that the extension folds are lifted
// one by one with the same operations, so every value equals the gathered line's.
void synthesize_row_in_passes(float* out, int first, int last, const LiftingInput& low,
                              const LiftingInput& high, int n, std::vector<float>& scratch) {
  const LiftingSweep s(first, last);
  const LiftingKernels& k = lifting_kernels();
  const int e0 = s.begin1, o0 = s.begin2;
  scratch.resize(static_cast<std::size_t>(s.end1 - s.begin1 + 1 + s.end2 - s.begin2 + 1));
  float* const even = scratch.data() - e0;                     // even[m], m = begin1 .. end1
  float* const odd = scratch.data() + (s.end1 - e0 + 1) - o0;  // odd[m], m = begin2 .. end2
  const std::int64_t even_length = (wide(n) + 1) / 2, odd_length = n / 2;
  auto low_at = [&](int m) { return input_sample(low, folded_child_index(m, false, n)); };
  auto high_at = [&](int m) { return input_sample(high, folded_child_index(m, true, n)); };
  // Indices whose samples lie in the children unfolded.
  const std::int64_t low_lo = std::max(0, low.begin),
                     low_hi = std::min<std::int64_t>(even_length - 1, low.end);
  const std::int64_t high_lo = std::max(0, high.begin),
                     high_hi = std::min<std::int64_t>(odd_length - 1, high.end);

  // Step one: even[m] = low(m) - delta (high(m - 1) + high(m)).
  split_run(
      s.begin1, s.end1, std::max(low_lo, high_lo + 1), std::min(low_hi, high_hi),
      [&](int m) { even[m] = *low_at(m) + -kLiftDelta * (*high_at(m - 1) + *high_at(m)); },
      [&](int m, int count) {
        k.lift_from(even + m, low_at(m), high_at(m - 1), high_at(m), -kLiftDelta, count);
      });
  // Step two: odd[m] = high(m) - gamma (even[m] + even[m + 1]).
  split_run(
      s.begin2, s.end2, high_lo, high_hi,
      [&](int m) { odd[m] = *high_at(m) + -kLiftGamma * (even[m] + even[m + 1]); },
      [&](int m, int count) {
        k.lift_from(odd + m, high_at(m), even + m, even + m + 1, -kLiftGamma, count);
      });
  // Step three: even[m] += beta (odd[m - 1] + odd[m]).
  if (s.begin3 <= s.end3)
    k.lift(even + s.begin3, odd + s.begin3 - 1, odd + s.begin3, kLiftBeta, s.end3 - s.begin3 + 1);
  // Step four, odd[m] += alpha (even[m] + even[m + 1]), straight into the output.
  float* w = out;
  int p = first;
  if (p & 1) {
    const int m = (p - 1) / 2;
    *w++ = odd[m] + kLiftAlpha * (even[m] + even[m + 1]);
    ++p;
  }
  if (p > last) return;
  const int pairs = static_cast<int>((wide(last) - p + 1) / 2);
  k.lift_interleave(w, even + p / 2, odd + p / 2, kLiftAlpha, pairs);
  if ((wide(last) - p + 1) & 1) w[2 * std::int64_t{pairs}] = even[last / 2];
}

// Fewer pairs than this in the middle of a row go through the passes with the rest: the one
// pass makes its last blocks and its ends on their own, which shorter rows do not pay back.
constexpr int kLeastPairsInOnePass = 1024;

// synthesize_row_in_passes, with the pairs whose samples need no folding made in one pass where
// the kernels have one; the samples at either side go through the passes as windows of their
// own, which give the same values.
void synthesize_row(float* out, int first, int last, const LiftingInput& low,
                    const LiftingInput& high, int n, std::vector<float>& scratch) {
  const LiftingKernels& k = lifting_kernels();
  if (k.synthesize_pairs) {
    const std::int64_t even_length = (wide(n) + 1) / 2, odd_length = n / 2;
    const std::int64_t low_lo = std::max(0, low.begin),
                       low_hi = std::min<std::int64_t>(even_length - 1, low.end);
    const std::int64_t high_lo = std::max(0, high.begin),
                       high_hi = std::min<std::int64_t>(odd_length - 1, high.end);
    // Pair m reads low m - 1 .. m + 2 and high m - 2 .. m + 2.
    const std::int64_t m_lo = std::max<std::int64_t>({ceil_half(first), low_lo + 1, high_lo + 2});
    const std::int64_t m_hi =
        std::min<std::int64_t>({floor_half(wide(last) - 1), low_hi - 2, high_hi - 2});
    if (m_hi - m_lo + 1 >= kLeastPairsInOnePass) {
      const int p0 = static_cast<int>(2 * m_lo), p1 = static_cast<int>(2 * m_hi + 1);
      if (p0 > first) synthesize_row_in_passes(out, first, p0 - 1, low, high, n, scratch);
      k.synthesize_pairs(out + (p0 - first), input_sample(low, static_cast<int>(m_lo)),
                         input_sample(high, static_cast<int>(m_lo)),
                         static_cast<int>(m_hi - m_lo + 1),
                         {-kLiftDelta, -kLiftGamma, kLiftBeta, kLiftAlpha});
      if (p1 < last)
        synthesize_row_in_passes(out + (p1 + 1 - first), p1 + 1, last, low, high, n, scratch);
      return;
    }
  }
  synthesize_row_in_passes(out, first, last, low, high, n, scratch);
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

void lift_rows_in_place(const LiftingRows& rows, int first, int last, std::ptrdiff_t x, int count) {
  const LiftingSweep sweep(first, last);
  for (std::int64_t t = sweep.begin(); t <= sweep.end(); ++t) sweep.step(rows, t, x, count);
}

void InPlaceRowSynthesis::set_up(int first, int last, const ChildRows& low, const ChildRows& high,
                                 int width, int nL, int nH) {
  const int n = signal_length(nL, nH);
  first_ = first;
  last_ = last;
  width_ = width;
  sweep_position_ = LiftingSweep(first, last).begin();
  single_ = n == 1;
  if (first > last || width <= 0) return;
  check_positions(first, last, n);
  auto child_row = [](const ChildRows& c, int index) {
    if (index < c.begin || index > c.end) throw_status(kMerge2Error5);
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

int InPlaceRowSynthesis::lift_next_rows() {
  if (single_ || first_ > last_ || width_ <= 0) return last_;
  const LiftingSweep sweep(first_, last_);
  if (sweep_position_ <= sweep.end()) sweep.step(rows_, sweep_position_++, 0, width_);
  const std::int64_t complete = 2 * (sweep_position_ - 1) - 2;
  return static_cast<int>(std::clamp<std::int64_t>(complete, wide(first_) - 1, last_));
}

const float* InPlaceRowSynthesis::row(int p) const {
  if (p < first_ || p > last_) throw_status(kMerge2Error5);
  if (single_) return even_.front();
  if (p & 1) return rows_.odd[(p - 1) / 2 - rows_.odd_begin];
  return rows_.even[p / 2 - rows_.even_begin];
}

void RollingRowSynthesis::set_up(int first, int last, RowFetch low, RowFetch high, int width,
                                 int nL, int nH) {
  n_ = signal_length(nL, nH);
  first_ = first;
  last_ = last;
  width_ = width;
  low_ = std::move(low);
  high_ = std::move(high);
  single_ = n_ == 1;
  complete_ = first - 1;
  folded_.clear();
  if (first > last || width <= 0) return;
  check_positions(first, last, n_);
  if (single_) return;
  sweep_position_ = LiftingSweep(first, last).begin();
  even_length_ = static_cast<int>((wide(n_) + 1) / 2);
  odd_length_ = n_ / 2;
  const LiftingRanges ranges(first, last);
  auto add_folds = [&](int begin, int end, bool odd, int length) {
    for (int m = begin; m <= end; ++m)
      if (m < 0 || m >= length) folded_.push_back({m, odd, folded_child_index(m, odd, n_), false});
  };
  add_folds(ranges.even_begin, ranges.even_end, false, even_length_);
  add_folds(ranges.odd_begin, ranges.odd_end, true, odd_length_);
  folded_rows_.resize(folded_.size() * static_cast<std::size_t>(width));
}

float* RollingRowSynthesis::signal_row(std::int64_t m, bool odd) {
  if (m < 0 || m >= (odd ? odd_length_ : even_length_)) {
    for (std::size_t k = 0; k < folded_.size(); ++k)
      if (folded_[k].m == m && folded_[k].odd == odd && folded_[k].copied) return fold_copy(k);
    throw_status(kMerge2Error5);
  }
  const RowFetch& from = odd ? high_ : low_;
  float* row = from ? from(static_cast<int>(m)) : nullptr;
  if (!row) throw_status(kMerge2Error5);
  return row;
}

void RollingRowSynthesis::copy_folded_rows(std::int64_t t) {
  for (std::size_t k = 0; k < folded_.size(); ++k) {
    FoldedRow& f = folded_[k];
    if (f.copied) continue;
    // Step t touches rows t - 2 .. t of each parity; it first lifts an even row at t and an
    // odd one at t + 1.
    const bool read_now = f.m >= t - 2 && f.m <= t;
    const bool source_lifted_now = f.source <= (f.odd ? t - 1 : t);
    if (!read_now && !source_lifted_now) continue;
    const float* source = signal_row(f.source, f.odd);
    std::copy_n(source, width_, fold_copy(k));
    f.copied = true;
  }
}

// The steps of LiftingSweep::step at position t, on the children's rows and the copies.
void RollingRowSynthesis::step() {
  const std::int64_t t = sweep_position_++;
  copy_folded_rows(t);
  LiftingSweep(first_, last_)
      .step_on([this](std::int64_t m) { return signal_row(m, false); },
               [this](std::int64_t m) { return signal_row(m, true); }, t, width_);
  complete_ = static_cast<int>(std::clamp<std::int64_t>(2 * t - 2, wide(first_) - 1, last_));
}

const float* RollingRowSynthesis::row(int p) {
  if (p < first_ || p > last_) throw_status(kMerge2Error5);
  if (width_ <= 0) return nullptr;
  if (single_) {
    // A signal of one sample: its low-pass row is the output.
    const float* row = low_ ? low_(0) : nullptr;
    if (!row) throw_status(kMerge2Error5);
    return row;
  }
  while (complete_ < p) step();
  // The rows of the last step and the one before it are held.
  const std::int64_t m = (p & 1) ? (p - 1) / 2 : p / 2;
  if (m < sweep_position_ - 4) throw_status(kMerge2Error5);
  return signal_row(m, (p & 1) != 0);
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
  if (low.stride == 1 && high.stride == 1) {
    synthesize_row(out, first, last, low, high, n, scratch);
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
