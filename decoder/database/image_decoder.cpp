// The shared part of every decoder: callbacks, level and region.
#include "decoder/database/image_decoder.h"

#include "decoder/foundation/exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/orvex_default_callbacks.h"

namespace Orvex {

// A new decoder points both members at one default callbacks object. set_callbacks replaces only
// callbacks_, so the default stays alive as long as the decoder.
ImageDecoder::ImageDecoder() {
  default_callbacks_.adopt(new Orvex_DefaultCallbacks());
  callbacks_ = default_callbacks_;
}

ImageDecoder::~ImageDecoder() = default;

void ImageDecoder::reserved() { throw Exception("Unimplemented method"); }

void ImageDecoder::set_callbacks(const CountedPointer<Orvex_ProcessCallbacks>& callbacks) {
  callbacks_ = callbacks;
}

Orvex_ProcessCallbacks& ImageDecoder::callbacks() const {
  Orvex_ProcessCallbacks* callbacks = callbacks_.get();
  // set_callbacks stores a null pointer unchecked, so it is caught here, before a reference is
  // formed.
  if (!callbacks) throw NullPointerException();
  return *callbacks;
}

}  // namespace Orvex
