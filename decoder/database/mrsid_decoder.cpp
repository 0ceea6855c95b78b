// Strip-by-strip decoding of a region of a MrSID image at one level.
#include "decoder/database/mrsid_decoder.h"

#include <algorithm>
#include <cstring>

#include "decoder/database/db_info.h"
#include "decoder/database/view_limits.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/image/color_space.h"
#include "decoder/image/dynamic_range.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/organization.h"
#include "decoder/image/sample_type.h"
#include "decoder/mrsid/metadata_reader.h"
#include "decoder/mrsid/mrsid_image.h"
#include "decoder/wavelet/leaf_decoder.h"
#include "decoder/wavelet/plane_memory.h"
#include "decoder/wavelet/rolling_synthesis.h"
#include "decoder/wavelet/subband.h"
#include "decoder/wavelet/subband_synthesis.h"

using Orvex::_point;
using Orvex::_rectangle;

namespace {

constexpr const char* kTooFewBandsText =
    "Error: the image's colour scheme needs more bands than the image holds.";
constexpr const char* kStripTooLargeText = "Error: a decoded strip is too large to deliver.";
constexpr const char* kStripsOutOfOrderText =
    "Error: the strips of a rolling decode must follow each other down the picture.";
// Rows of a leaf decoded at a time by the rolling decode: enough to keep the cost of each
// chunk's code blocks small, few enough that a thread's rows stay in its share of the cache.
constexpr int kRollingLeafChunkRows = 16;

// RGB and CMYK pictures are coded in YIQ and YIQK; the buffer's transformer
// converts back to what the caller asked for.
Orvex::ColorSpace delivered_colorspace(const Orvex::ColorSpace& scheme) {
  if (scheme.code() == Orvex::COLORSPACE_RGB) return Orvex::ColorSpace(Orvex::COLORSPACE_YIQ, 3);
  if (scheme.code() == Orvex::COLORSPACE_CMYK) {
    return Orvex::ColorSpace(Orvex::COLORSPACE_YIQK, 4);
  }
  return scheme;
}

std::int32_t bits_per_sample_of(const Orvex::MrSIDImage& image) {
  const char* const key = "IMAGE::BITS_PER_SAMPLE";
  const Orvex::MetadataReader& metadata = image.metadata();
  if (!metadata.has(key)) return 8;
  const std::int32_t bits = metadata.lookup(key).first().as_ushort();
  return bits >= 2 ? bits : 8;
}

_rectangle moved(_rectangle rect, const _point& by) {
  rect += by;
  return rect;
}

_rectangle clipped(_rectangle rect, const _rectangle& to) {
  rect.intersect(to);
  return rect;
}

}  // namespace

MrSIDDecoder::MrSIDDecoder(const Orvex::CountedPointer<Orvex::MrSIDImage>& image) : image_(image) {
  Orvex::MrSIDImage& picture = this->image();
  const Orvex::ColorSpace scheme = picture.color_scheme();
  output_layout_.set_colorspace(delivered_colorspace(scheme));
  output_layout_.set_samples_per_pixel(output_layout_.nbands());
  output_layout_.set_bits_per_sample(bits_per_sample_of(picture));
  output_layout_.set_organization(Orvex::BSQ);
  output_layout_.set_sample_type(Orvex::SAMPLE_FLOAT);
  can_reduce_ = true;
  can_magnify_ = true;
}

MrSIDDecoder::~MrSIDDecoder() = default;

Orvex::MrSIDImage& MrSIDDecoder::image() const {
  Orvex::MrSIDImage* picture = image_.get();
  if (!picture) throw Orvex::NullPointerException();
  return *picture;
}

void MrSIDDecoder::begin() { image().block_database().lock(); }

void MrSIDDecoder::end() {
  drop_trees();
  Orvex::PlaneMemory::release_kept();
  code_block_states_.clear();
  band_tables_.clear();
  image().block_database().unlock();
  report_progress(1.0f);
}

void MrSIDDecoder::drop_trees() {
  rolling_synthesis_.reset();  // before the tree it walks
  whole_.reset();
  current_.reset();
  ahead_.reset();
  overlap_.reset();
}

void MrSIDDecoder::report_progress(float fraction) { callbacks().progress(fraction); }

void MrSIDDecoder::compute_support() {
  Orvex::MrSIDImage& picture = image();
  std::int64_t width = picture.width();
  std::int64_t height = picture.height();
  if (level_ < 0) {
    if (level_ < Orvex::finest_magnified_level(width, height)) {
      throw Orvex::GeometryException(Orvex::kMagnificationLimitText);
    }
    width <<= -level_;
    height <<= -level_;
  } else {
    width = Orvex::side_at_level(static_cast<std::int32_t>(width), level_);
    height = Orvex::side_at_level(static_cast<std::int32_t>(height), level_);
  }
  if (region_.width() < 0 || region_.height() < 0 || width < 0 || height < 0) {
    throw Orvex::GeometryException(Orvex::kInvalidRectangleText);
  }
  if (!Orvex::within_view_limits(region_.x0) || !Orvex::within_view_limits(region_.y0) ||
      !Orvex::within_view_limits(region_.x1) || !Orvex::within_view_limits(region_.y1)) {
    throw Orvex::GeometryException(Orvex::kViewOutOfRangeText);
  }
  support_ = clipped(region_, _rectangle(0, 0, 0, static_cast<std::int32_t>(width - 1),
                                         static_cast<std::int32_t>(height - 1), 0));
  if (support_.is_empty()) support_ = _rectangle();
}

void MrSIDDecoder::decode(Orvex::ImageBuffer& buffer) {
  progress_ = 0.0f;
  Orvex::MrSIDImage& picture = image();
  if (picture.num_bands() < output_layout_.nbands()) throw Orvex::Exception(kTooFewBandsText);
  if (buffer.source_window() == Orvex::kUnsetDynamicRangeWindow)
    buffer.set_source_window(picture.dynamic_range_window());
  if (buffer.source_level() == Orvex::kUnsetDynamicRangeLevel)
    buffer.set_source_level(picture.dynamic_range_level());
  compute_support();
  // Every strip is as wide as the support; one that could not be delivered is refused before
  // anything of it is built.
  if (!support_.is_empty() && !strip_width_deliverable(support_.width())) {
    throw Orvex::Exception(kStripTooLargeText);
  }

  // The buffer's pixel (0, 0) is the region's top-left corner.
  const _point corner(region_.x0, region_.y0, 0);
  const _point back(-region_.x0, -region_.y0, 0);
  const _rectangle support_in_buffer = moved(support_, back);
  const float buffer_height = static_cast<float>(buffer.support.height());
  drop_trees();

  while (buffer.has_strip()) {
    const _rectangle strip = buffer.current_strip();
    const _rectangle inside = clipped(strip, support_in_buffer);
    strip_fraction_ = static_cast<float>(strip.height()) / buffer_height;
    if (!inside.is_empty()) {
      report_progress(progress_);
      const _rectangle cur = clipped(moved(strip, corner), support_);
      const _rectangle next = clipped(moved(buffer.next_strip(), corner), support_);
      const _point offset(inside.x0 - strip.x0, inside.y0 - strip.y0, 0);
      if (rolling_)
        decode_strip_rolling(cur, buffer, offset);
      else
        decode_strip(cur, next, buffer, offset);
    }
    // Strips outside the picture decode nothing but still count as done.
    progress_ += strip_fraction_;
    buffer.advance_strip();
  }
}

void MrSIDDecoder::decode_strip(const _rectangle& cur, const _rectangle& next,
                                Orvex::ImageBuffer& buffer, const _point& offset) {
  report_progress(progress_);
  current_.reset();
  if (!ahead_) ahead_ = build_tree(cur);
  if (!Orvex::tree_has_coded_data(*ahead_, leaf_source())) {
    // Only zero coefficients: the synthesis is zero everywhere, and the next strip starts afresh.
    ahead_.reset();
    overlap_.reset();
    report_progress(progress_ + 0.4f * strip_fraction_);
    deliver_zeros(buffer, offset, cur);
    report_progress(progress_ + 0.7f * strip_fraction_);
    return;
  }
  fill_current_tree();
  report_progress(progress_ + 0.4f * strip_fraction_);
  if (overlap_) current_->copy(overlap_.get());
  overlap_.reset();

  if (!next.is_empty()) ahead_ = build_tree(next);
  // Taken before synthesis, which consumes the leaves.
  overlap_ = Orvex::Subband::intersect(current_.get(), ahead_.get(), nullptr);
  // The root's rows go to the buffer a few at a time as synthesis makes them, while they are
  // still in the cache; the next strip needs only the overlap.
  Orvex::synthesize(*current_, callbacks_.get(),
                    [&](int first, int count, const float* const* planes, std::ptrdiff_t stride) {
                      deliver(buffer, offset, current_->width(), first, count, planes, stride);
                    });
  report_progress(progress_ + 0.7f * strip_fraction_);
  current_.reset();
}

// The first strip builds the tree of the whole support; each strip then takes the synthesis's
// next rows. A support without coded data is zeros throughout, as in a strip of them.
void MrSIDDecoder::decode_strip_rolling(const _rectangle& cur, Orvex::ImageBuffer& buffer,
                                        const _point& offset) {
  report_progress(progress_);
  if (!whole_) {
    whole_ = build_tree(support_);
    if (Orvex::tree_has_coded_data(*whole_, leaf_source())) {
      rolling_synthesis_ = std::make_unique<Orvex::RollingSynthesis>(
          *whole_,
          [this](Orvex::Subband& rows) {
            Orvex::decode_leaf(rows, leaf_source(), level_, code_block_states_, callbacks_.get());
          },
          callbacks_.get(), kRollingLeafChunkRows);
    }
  }
  report_progress(progress_ + 0.4f * strip_fraction_);
  if (!rolling_synthesis_) {
    deliver_zeros(buffer, offset, cur);
  } else {
    const int done = rolling_synthesis_->rows_delivered();
    if (std::int64_t{cur.y0} - support_.y0 != done) throw Orvex::Exception(kStripsOutOfOrderText);
    rolling_synthesis_->deliver_next(
        static_cast<int>(cur.height()),
        [&](int first, int count, const float* const* planes, std::ptrdiff_t stride) {
          deliver(buffer, offset, cur.width(), first - done, count, planes, stride);
        });
  }
  report_progress(progress_ + 0.7f * strip_fraction_);
}

// The first strip, or one after a strip with nothing below it, decodes its
// whole tree; otherwise the tree built ahead needs only the rows that the
// overlap with the previous strip does not hold.
void MrSIDDecoder::fill_current_tree() {
  current_ = std::move(ahead_);
  if (!overlap_) {
    decode_tree(*current_);
    return;
  }
  std::unique_ptr<Orvex::Subband> rest =
      Orvex::Subband::difference(current_.get(), overlap_.get(), nullptr);
  if (rest) {
    rest->view_rows_of(*current_);  // decoded straight into the tree
    decode_tree(*rest);
  }
}

std::unique_ptr<Orvex::Subband> MrSIDDecoder::build_tree(const _rectangle& region) const {
  const Orvex::MrSIDImage& picture = image();
  return Orvex::build_subband_tree(picture.width(), picture.height(), picture.num_bands(),
                                   picture.nlev(), region, level_);
}

Orvex::LeafSource MrSIDDecoder::leaf_source() {
  Orvex::MrSIDImage& picture = image();
  return Orvex::LeafSource{picture.block_database(), picture.nlev(), picture.dither_enabled(),
                           &band_tables_};
}

void MrSIDDecoder::decode_tree(Orvex::Subband& root) {
  Orvex::decode_tree(root, leaf_source(), level_, code_block_states_, callbacks_.get());
}

bool MrSIDDecoder::strip_width_deliverable(std::int64_t width) const {
  return width * output_layout_.nbands() * 4 <= INT32_MAX;
}

// The zeros go out in pieces of one small block, so that even a strip of a very wide picture
// needs no plane of its width.
void MrSIDDecoder::deliver_zeros(Orvex::ImageBuffer& buffer, const _point& offset,
                                 const _rectangle& cur) {
  constexpr std::int32_t kPieceColumns = 4096;
  constexpr std::int32_t kPieceRows = 8;
  static const std::vector<float> zeros(std::size_t{kPieceColumns} * kPieceRows, 0.0f);
  const std::vector<const void*> planes(static_cast<std::size_t>(output_layout_.nbands()),
                                        zeros.data());
  const std::int64_t width = cur.width();
  const std::int64_t height = cur.height();
  for (std::int64_t y = 0; y < height; y += kPieceRows) {
    for (std::int64_t x = 0; x < width; x += kPieceColumns) {
      const Orvex::_dimension<std::int32_t> piece(
          static_cast<std::int32_t>(std::min<std::int64_t>(kPieceColumns, width - x)),
          static_cast<std::int32_t>(std::min<std::int64_t>(kPieceRows, height - y)));
      buffer.write_planes(planes.data(), piece, kPieceColumns * 4, output_layout_,
                          _point(offset.x + static_cast<std::int32_t>(x),
                                 offset.y + static_cast<std::int32_t>(y), 0));
    }
  }
}

void MrSIDDecoder::deliver(Orvex::ImageBuffer& buffer, const _point& offset, std::int64_t width,
                           int first, int count, const float* const* planes,
                           std::ptrdiff_t row_stride) {
  if (width < 0 || count < 0) throw Orvex::GeometryException(Orvex::kNegativeDimensionText);
  const std::int32_t bands = output_layout_.nbands();
  if (bands > image().num_bands()) throw Orvex::Exception(kTooFewBandsText);
  if (!strip_width_deliverable(width) || std::int64_t{row_stride} * 4 > INT32_MAX)
    throw Orvex::Exception(kStripTooLargeText);
  for (std::int32_t b = 0; b < bands; ++b) {
    if (!planes[b]) throw Orvex::NullPointerException();
  }
  // Each band's rows are an allocation of their own, so they go over one pointer per band.
  std::vector<const void*> rows(planes, planes + bands);
  buffer.write_planes(rows.data(),
                      Orvex::_dimension<std::int32_t>(static_cast<std::int32_t>(width), count),
                      static_cast<std::int32_t>(row_stride * 4), output_layout_,
                      _point(offset.x, offset.y + first, 0));
}
