// Memory of sample planes, kept for reuse while decodes run.
#ifndef ORVEX_DECODER_WAVELET_PLANE_MEMORY_H
#define ORVEX_DECODER_WAVELET_PLANE_MEMORY_H

#include <cstddef>

namespace Orvex {

// Strip after strip a decode frees its planes and asks for planes of the same few sizes again,
// while a host's allocator may hand large freed blocks back to the system at once and fault
// them in, zeroed, for the next strip. Large blocks given back are kept instead (up to a limit)
// and handed out again for requests of about their size; a decoder lets them go at its end.
// Safe to call from several threads.
class PlaneMemory {
 public:
  // Blocks below this size go straight back to the allocator.
  static constexpr std::size_t kSmallestKept = std::size_t{256} << 10;
  // What is kept at the most.
  static constexpr std::size_t kMostKept = std::size_t{64} << 20;

  // A block of at least bytes, aligned to 64 bytes, uninitialised; null when there is no
  // memory for it.
  static void* take(std::size_t bytes) noexcept;
  // A block from take (null is ignored).
  static void give_back(void* block) noexcept;
  // Frees every kept block.
  static void release_kept() noexcept;
  static std::size_t kept_bytes() noexcept;
};

}  // namespace Orvex

#endif
