// Memory of sample planes, kept for reuse while decodes run.
#ifndef ORVEX_DECODER_WAVELET_PLANE_MEMORY_H
#define ORVEX_DECODER_WAVELET_PLANE_MEMORY_H

#include <cstddef>

namespace Orvex {

// Strip after strip a decode frees its planes and asks for planes of the same few sizes again,
// while a host's allocator may hand large freed blocks back to the system at once and fault
// them in, zeroed, for the next strip. Large blocks given back are kept instead (up to a limit)
// and handed out again for requests of about their size; a decoder lets them go at its end.
// Safe to call from several threads. A kept block belongs to the thread that gave it back:
// the limit holds per thread, so that threads decoding side by side each keep their strip's
// planes, and a decoder's end lets go only of its own thread's blocks, never the planes that
// another thread's decoder is about to take again.
class PlaneMemory {
 public:
  // Blocks below this size go straight back to the allocator.
  static constexpr std::size_t kSmallestKept = std::size_t{256} << 10;
  // What one thread keeps at the most.
  static constexpr std::size_t kMostKept = std::size_t{64} << 20;
  // What all threads keep at the most: blocks of a thread that ended without a release stay
  // for others to take, but never more than this.
  static constexpr std::size_t kMostKeptInAll = 4 * kMostKept;

  // A block of at least bytes, aligned to 64 bytes, uninitialised; null when there is no
  // memory for it.
  static void* take(std::size_t bytes) noexcept;
  // A block from take (null is ignored).
  static void give_back(void* block) noexcept;
  // Frees every block that the calling thread gave back and that is still kept.
  static void release_kept() noexcept;
  // What the calling thread's kept blocks hold.
  static std::size_t kept_bytes() noexcept;
};

}  // namespace Orvex

#endif
