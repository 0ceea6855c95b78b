// The per-image base of the host interface: the copied source and its reading.
#include <cstring>

#include "plugin/host_abi.h"

PlugInImage::PlugInImage(const ImageSource& source) : source_(source), cursor_(source.buffer) {}

PlugInImage::~PlugInImage() = default;

std::int32_t PlugInImage::UnreachedOperation4(std::int32_t, std::int32_t) {
  return IDP_ERROR_NOT_SUPPORTED;
}

std::int32_t PlugInImage::PageDecodeStart(std::int32_t, std::int32_t) {
  return IDP_ERROR_NOT_SUPPORTED;
}

std::int32_t PlugInImage::PageDecodeStep(std::int32_t) { return IDP_ERROR_NOT_SUPPORTED; }

std::int32_t PlugInImage::PageDecodeStop() { return IDP_ERROR_NOT_SUPPORTED; }

std::int32_t PlugInImage::UnreachedOperation8(std::int32_t) { return IDP_ERROR_NOT_SUPPORTED; }

bool PlugInImage::ReadSource(void* destination, std::uint32_t count) {
  if (source_.buffer == nullptr) return false;
  // Counted in 64 bits: a cursor near the end plus a large count must not wrap
  // around to a small request.
  std::uint64_t needed = static_cast<std::uint64_t>(cursor_ - source_.buffer) + count;
  if (needed > UINT32_MAX) return false;
  if (needed > available_) {
    if (source_.read == nullptr) return false;
    if (source_.read(source_.read_value, static_cast<std::uint32_t>(needed), &available_) == 0) {
      return false;
    }
    // A callback that says yes but reports fewer bytes would have us read past
    // what the host holds.
    if (needed > available_) return false;
  }
  if (count > 0) std::memcpy(destination, cursor_, count);
  cursor_ += count;
  return true;
}
