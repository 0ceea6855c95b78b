// The interface of a decoder that fills an image buffer with a region of an
// image at one resolution level.
#pragma once

#include <cstdint>

#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/rectangle.h"

namespace Orvex {

class ImageBuffer;

// Used as begin(), decode(buffer) ... end(); end() must follow every begin(),
// also after a failed decode.
class ImageDecoder {
 public:
  ImageDecoder();
  virtual ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  virtual void begin() = 0;
  virtual void decode(ImageBuffer& buffer) = 0;
  // Reserved; no caller uses it. Throws Exception "Unimplemented method".
  virtual void reserved();
  virtual void end() = 0;

  // Shares the callbacks that receive progress and are asked whether to stop.
  void set_callbacks(const CountedPointer<Orvex_ProcessCallbacks>& callbacks);
  void set_level(std::int32_t level) { level_ = level; }
  void set_region(const _rectangle& region) { region_ = region; }

  std::int32_t level() const { return level_; }
  const _rectangle& region() const { return region_; }
  bool can_reduce() const { return can_reduce_; }
  bool can_magnify() const { return can_magnify_; }

 protected:
  // Throws NullPointerException when the callbacks are missing.
  Orvex_ProcessCallbacks& callbacks() const;

  CountedPointer<Orvex_ProcessCallbacks> callbacks_;
  CountedPointer<Orvex_ProcessCallbacks> default_callbacks_;
  std::int32_t level_ = 0;
  _rectangle region_;
  bool can_reduce_ = false;
  bool can_magnify_ = false;
};

}  // namespace Orvex
