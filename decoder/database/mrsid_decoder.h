// The decoder of MrSID images: walks the buffer's strips top to bottom, builds
// and fills each strip's subband tree, synthesises it and hands the planes over.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/database/image_decoder.h"
#include "decoder/foundation/point.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/wavelet/band_table_cache.h"
#include "decoder/wavelet/code_block_state_cache.h"
#include "decoder/wavelet/leaf_decoder.h"

namespace Orvex {
class MrSIDImage;
class RollingSynthesis;
class Subband;
}  // namespace Orvex

// Coefficients that two neighbouring strips both need (the synthesis margins)
// are decoded once: the overlap of a strip's tree with the next strip's tree is
// kept, and the next strip decodes only the rows below it. Partly decoded code
// blocks resume from their cached state.
class MrSIDDecoder : public Orvex::ImageDecoder {
 public:
  // Throws NullPointerException for an empty handle.
  explicit MrSIDDecoder(const Orvex::CountedPointer<Orvex::MrSIDImage>& image);
  ~MrSIDDecoder() override;

  // Locks the image's block database (waits for it and opens its file).
  void begin() override;
  // Decodes region() at level() into the buffer, whose support and decode start
  // the caller has set up. Progress per strip: p, p, p + 0.4 f, p + 0.7 f.
  void decode(Orvex::ImageBuffer& buffer) override;
  // Drops the trees and the cached code-block states, unlocks the database and
  // reports 1.0.
  void end() override;

  // Rolling: the strips come from one synthesis of the whole support that walks down it (see
  // RollingSynthesis) instead of a tree per strip: the same bytes, a few rows of each level
  // held instead of a strip's planes, and no margin decoded or synthesised twice. Off: the
  // strip trees that carry their overlap (the default).
  void set_rolling(bool rolling) { rolling_ = rolling; }
  bool rolling() const { return rolling_; }

  // What the decoder delivers: the coding colour space (RGB as YIQ, CMYK as
  // YIQK), float samples, one plane per band.
  const Orvex::ImageBufferInfo& output_layout() const { return output_layout_; }
  // The region clipped to the picture at the level of the last decode.
  const Orvex::_rectangle& support() const { return support_; }

 private:
  Orvex::MrSIDImage& image() const;
  void compute_support();
  void decode_strip(const Orvex::_rectangle& cur, const Orvex::_rectangle& next,
                    Orvex::ImageBuffer& buffer, const Orvex::_point& offset);
  void decode_strip_rolling(const Orvex::_rectangle& cur, Orvex::ImageBuffer& buffer,
                            const Orvex::_point& offset);
  void fill_current_tree();
  std::unique_ptr<Orvex::Subband> build_tree(const Orvex::_rectangle& region) const;
  Orvex::LeafSource leaf_source();
  void decode_tree(Orvex::Subband& root);
  // Whether rows of this many pixels fit the 32-bit byte counts of a delivery.
  bool strip_width_deliverable(std::int64_t width) const;
  // Hands the buffer zeros for the strip's rectangle cur, in every band.
  void deliver_zeros(Orvex::ImageBuffer& buffer, const Orvex::_point& offset,
                     const Orvex::_rectangle& cur);
  // Hands rows first .. first + count - 1 of the strip's root to the buffer.
  void deliver(Orvex::ImageBuffer& buffer, const Orvex::_point& offset, std::int64_t width,
               int first, int count, const float* const* planes, std::ptrdiff_t row_stride);
  void drop_trees();
  void report_progress(float fraction);

  Orvex::CodeBlockStateCache code_block_states_;
  Orvex::BandTableCache band_tables_;
  std::unique_ptr<Orvex::Subband> current_;
  std::unique_ptr<Orvex::Subband> ahead_;
  std::unique_ptr<Orvex::Subband> overlap_;
  // The rolling decode's tree of the whole support and its synthesis (none: only zeros).
  std::unique_ptr<Orvex::Subband> whole_;
  std::unique_ptr<Orvex::RollingSynthesis> rolling_synthesis_;
  bool rolling_ = false;
  Orvex::CountedPointer<Orvex::MrSIDImage> image_;
  Orvex::ImageBufferInfo output_layout_;
  Orvex::_rectangle support_;
  float progress_ = 0.0f;
  float strip_fraction_ = 0.0f;
};
