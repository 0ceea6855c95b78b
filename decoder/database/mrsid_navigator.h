// The client's window onto one MrSID image: a resolution level, a view in that
// level's pixel grid, and decoding of the view into an image buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/rectangle.h"

class MrSIDDecoder;

namespace Orvex {

class ImageBuffer;
class MrSIDImage;

// Levels: 0 is full resolution, nlev the coarsest; negative levels magnify.
// The view may extend beyond the picture; the decoder clips it.
class MrSIDNavigator {
 public:
  // Starts at the coarsest level with the view on the whole picture.
  // Throws NullPointerException for an empty handle.
  explicit MrSIDNavigator(const CountedPointer<MrSIDImage>& image);
  virtual ~MrSIDNavigator();
  MrSIDNavigator(const MrSIDNavigator&) = delete;
  MrSIDNavigator& operator=(const MrSIDNavigator&) = delete;

  // zoom(level() - new_level).
  void set_level(std::int32_t new_level);
  // Moves `levels` levels toward full resolution (negative: toward the coarsest),
  // keeping the view's size and centre. Magnification stops at finest_level().
  void zoom(std::int32_t levels);
  // Resizes the view around one of nine anchors (1 centre, 2 left, 3 right,
  // 4 top-left, 5 top, 6 top-right, 7 bottom-left, 8 bottom, 9 bottom-right).
  void set_size(std::int32_t width, std::int32_t height, std::int32_t placement);
  // Sets the view exactly, in the current level's grid. Callers that want a whole
  // level use it with (0, 0)-(width - 1, height - 1) of size_at_level: placing a
  // size around a centre carried down from the coarsest level drifts by the
  // truncations of every halving.
  void set_region(const _rectangle& region);
  // Progress reports and the stop query of later decodes go to these callbacks.
  void set_callbacks(const CountedPointer<Orvex_ProcessCallbacks>& callbacks);

  // Later decodes walk down the view with one rolling synthesis instead of a subband tree per
  // strip (MrSIDDecoder::set_rolling): the same bytes with less memory and work. Off by default.
  void set_rolling_decode(bool rolling) { rolling_decode_ = rolling; }

  // Decodes the view at the current level into the buffer (support (0, 0) to
  // (width - 1, height - 1) of the view). On failure the decoder is ended, the
  // exception goes on and the buffer's decode is left unfinished.
  void decode(ImageBuffer& buffer);

  std::int32_t level() const { return level_; }
  const _rectangle& region() const { return region_; }
  std::int32_t min_level() const { return min_level_; }
  // The most magnified level that this image allows: min_level(), or the level
  // at which the magnified picture's larger side reaches 2^30 if that comes first.
  std::int32_t finest_level() const;

 private:
  MrSIDImage& image() const;

  std::int32_t min_level_ = -100;
  CountedPointer<MrSIDImage> image_;
  std::int32_t level_ = 0;
  _rectangle region_;
  std::unique_ptr<MrSIDDecoder> decoder_;
  bool rolling_decode_ = false;
  CountedPointer<Orvex_ProcessCallbacks> callbacks_;
  CountedPointer<Orvex_ProcessCallbacks> own_callbacks_;
};

}  // namespace Orvex
