// One-dimensional inverse 9/7 lifting over a window of a signal, for single lines and for rows.
#ifndef ORVEX_DECODER_WAVELET_LIFTING_SYNTHESIS_H
#define ORVEX_DECODER_WAVELET_LIFTING_SYNTHESIS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Orvex {

// The lifting constants of the 9/7 filter pair, as 32-bit floats.
inline constexpr float kLiftAlpha = std::bit_cast<float>(std::uint32_t{0x3FCB0674});  // 1.5861344
inline constexpr float kLiftBeta = std::bit_cast<float>(std::uint32_t{0x3D5901AE});   // 0.052980117
inline constexpr float kLiftGamma = std::bit_cast<float>(std::uint32_t{0x3F620676});  // 0.8829111
inline constexpr float kLiftDelta = std::bit_cast<float>(std::uint32_t{0x3EE31354});  // 0.44350684
inline constexpr float kLiftZeta = std::bit_cast<float>(std::uint32_t{0x3F93263D});   // 1.1496044
inline constexpr float kLiftInverseZeta = std::bit_cast<float>(std::uint32_t{0x3F5EAF6F});

// First low-pass and high-pass sample that output positions first.. depend on (clamped at 0).
int synthesis_low_begin(int first);
int synthesis_high_begin(int first);

// The samples of one child that a synthesis may read: index begin .. end (inclusive) of the
// child's full signal, the first of them at data, successive ones stride floats apart.
struct LiftingInput {
  const float* data = nullptr;
  int begin = 0;
  int end = -1;
  std::ptrdiff_t stride = 1;
};

// Synthesises output samples first..last (inclusive, positions in the full signal of nL + nH
// samples) into last - first + 1 contiguous floats at out. The full signal interleaves
// x[2n] = low[n] and x[2n+1] = high[n] and is extended symmetrically about its first and last
// samples without repeating them; the four lifting steps then run on it, with no zeta scaling.
// Short signals (fewer than five samples) fold their extension as often as needed. A signal of
// one sample (nL = 1, nH = 0) has no high-pass sample and synthesises to its low-pass sample:
// x[0] = low[0]; the forward transform must do the inverse (low[0] = x[0]).
// Reads only the inputs' index ranges; an output that needs a sample outside them raises
// Exception 0x01000022, the tree being inconsistent.
void synthesize_1d(float* out, int first, int last, const LiftingInput& low,
                   const LiftingInput& high, int nL, int nH, std::vector<float>& scratch);

// The same with the interface of the subband tree: low starts at low-pass index
// synthesis_low_begin(first) and high at synthesis_high_begin(first), both stride floats apart,
// and the children hold every sample that the window needs.
void synthesize_1d(float* out, int first, int last, const float* low, const float* high,
                   std::ptrdiff_t stride, int nL, int nH);

// The rows (or samples) of each parity that the synthesis of output positions first..last
// reads: even index m stands for position 2m and odd index m for 2m + 1. Before folding, so the
// ranges may reach below 0 and past the children's ends.
struct LiftingRanges {
  int even_begin, even_end;
  int odd_begin, odd_end;
  LiftingRanges(int first, int last);
  int even_count() const { return even_end - even_begin + 1; }
  int odd_count() const { return odd_end - odd_begin + 1; }
};

// Where index m of parity `odd` of the symmetrically extended signal of n >= 2 samples lies in
// its child.
int folded_child_index(int m, bool odd, int n);

// The rows of a vertical signal that lift_rows_in_place works on: even[m - even_begin] is the
// row of x[2m] and odd[m - odd_begin] that of x[2m + 1], for every index of the LiftingRanges of
// the window; rows that the extension repeats must be separate copies.
struct LiftingRows {
  float* const* even = nullptr;
  int even_begin = 0;
  float* const* odd = nullptr;
  int odd_begin = 0;
};

// Runs the four lifting steps of the window first..last on columns x .. x + count - 1 of the
// rows, in place: afterwards the row of output position p holds x[p]. Each step covers exactly
// the rows that the next one reads, as synthesize_1d does along a line.
void lift_rows_in_place(const LiftingRows& rows, int first, int last, std::ptrdiff_t x, int count);

// The rows of one child that an in-place synthesis reads and overwrites: index begin .. end of
// the child's full signal, row k at data + (k - begin) * stride.
struct ChildRows {
  float* data = nullptr;
  int begin = 0;
  int end = -1;
  std::ptrdiff_t stride = 0;
};

// Row-wise synthesis that lifts in the children's own rows, so that no row is copied in or
// out: only the rows that the symmetric extension repeats are lifted in copies. Gives exactly
// what synthesize_rows gives. The memory of the copies and row tables is kept for the next use.
class InPlaceRowSynthesis {
 public:
  // Sets up output rows first..last from rows of width floats of the two children, whose
  // samples the lifting then overwrites. Raises Exception 0x01000022 where a needed row lies
  // outside the children's ranges.
  void set_up(int first, int last, const ChildRows& low, const ChildRows& high, int width, int nL,
              int nH);
  // Lifts columns x .. x + count - 1 of every row; each column once, in any order of groups.
  void lift(std::ptrdiff_t x, int count);
  // Or the whole width, row by row: each call advances the sweep down the rows by one step and
  // returns the last output row that is complete now (first - 1 while none is). Rows complete
  // in order; once it returns last, all are.
  int lift_next_rows();
  // Output row p (first .. last), complete once every column is lifted.
  const float* row(int p) const;

 private:
  int first_ = 0, last_ = -1;
  int width_ = 0;
  std::int64_t sweep_position_ = 0;
  bool single_ = false;  // a signal of one sample: its low-pass row is the output
  std::vector<float*> even_, odd_;
  std::vector<float> copies_;
  LiftingRows rows_;
};

// Row-wise synthesis that walks down a signal of any height, lifting in the children's own rows
// as they come (InPlaceRowSynthesis lifts in whole planes): the children need to hold only their
// latest rows. Only the rows that the symmetric extension repeats are lifted in copies, taken
// before their originals are lifted. Gives exactly what InPlaceRowSynthesis gives, row for row.
class RollingRowSynthesis {
 public:
  // Row index (of the child's full signal) of one child, which the synthesis overwrites. The
  // children are asked for their rows in rising order, apart from the few that the extension
  // repeats at either end. A child must keep the three rows before its newest; making a new row
  // may move them, since each step asks for a child's newest row before the older ones it reads.
  using RowFetch = std::function<float*(int index)>;

  // Sets up output rows first..last of rows of width floats. high may be empty when the
  // signal has one sample (nH = 0). Raises Exception 0x01000022 for positions outside the
  // signal.
  void set_up(int first, int last, RowFetch low, RowFetch high, int width, int nL, int nH);
  // Output row p: rows are asked for in rising order (p may repeat the last one asked for or
  // its neighbour of the same sweep step); the row stays valid until the next call or until
  // its child is asked for another row.
  const float* row(int p);

 private:
  // A row of the extended signal outside the child: a copy of the child row it repeats.
  struct FoldedRow {
    int m;
    bool odd;
    int source;  // the child's row index
    bool copied;
  };
  float* fold_copy(std::size_t k) {
    return folded_rows_.data() + static_cast<std::ptrdiff_t>(k) * width_;
  }
  // Row m of one parity: the child's row or its copy.
  float* signal_row(std::int64_t m, bool odd);
  // Copies the repeated rows that step t reads, or whose originals it lifts, while the
  // originals are as the child made them.
  void copy_folded_rows(std::int64_t t);
  void step();

  int first_ = 0, last_ = -1;
  int width_ = 0;
  int n_ = 0;
  int even_length_ = 0, odd_length_ = 0;
  std::int64_t sweep_position_ = 0;
  int complete_ = -1;  // the last output row complete now
  bool single_ = false;
  RowFetch low_, high_;
  std::vector<FoldedRow> folded_;
  std::vector<float> folded_rows_;
};

// Row-wise form of the same synthesis, for the vertical pass: every sample of the signal is a
// row of width floats (row k of an input at data + (k - begin) * stride, contiguous within the
// row), output row p at out + (p - first) * out_stride. Gives, column by column, exactly what
// synthesize_1d gives, while walking memory along rows.
void synthesize_rows(float* out, std::ptrdiff_t out_stride, int first, int last,
                     const LiftingInput& low, const LiftingInput& high, int width, int nL, int nH,
                     std::vector<float>& scratch);

}  // namespace Orvex

#endif
