// An owned block of raw sample bytes, or none: the storage of pixels and colour tables.
#include "decoder/image/sample_block.h"

#include <new>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/throw_status.h"

namespace Orvex {
namespace {

std::unique_ptr<unsigned char[]> allocate_zeroed(std::size_t size) {
  // A block of no bytes still exists: "has samples" must not depend on the size.
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size == 0 ? 1 : size]());
  if (!bytes) throw_status(kOutOfMemory);
  return bytes;
}

}  // namespace

SampleBlock::SampleBlock(std::size_t size) : bytes_(allocate_zeroed(size)), size_(size) {}

SampleBlock::SampleBlock(const void* raw, std::size_t size) : SampleBlock(size) {
  if (raw && size > 0) std::memcpy(bytes_.get(), raw, size);
}

SampleBlock::SampleBlock(const SampleBlock& other)
    : SampleBlock(other.empty() ? SampleBlock() : SampleBlock(other.data(), other.size())) {}

SampleBlock& SampleBlock::operator=(const SampleBlock& other) {
  if (this != &other) *this = SampleBlock(other);
  return *this;
}

}  // namespace Orvex
