// One zlib stream compressed in pieces on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Orvex::ImageIO {

// The bytes added are cut into pieces of kPieceBytes, and each piece is
// deflated on a worker thread with the last 32 KiB of the piece before it as
// its dictionary and ends on a byte boundary (a sync flush), so the pieces
// join into one zlib stream that any inflater reads. The stream's bytes depend
// only on the bytes added and the level, never on the number of threads; they
// differ from those of one deflate over the whole (a little larger, by a few
// bytes a piece).
class ParallelDeflate {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  // Called on the caller's thread, in the stream's order, with the next bytes
  // of the stream.
  using Output = std::function<void(std::span<const std::uint8_t>)>;

  // level: zlib's 0 to 9; threads: the workers (at least 1).
  ParallelDeflate(int level, int threads, Output output);
  // Stops the workers; what was not finished is dropped.
  ~ParallelDeflate();
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // Adds bytes to the stream. Passes on the pieces that are done, in order,
  // and waits while too many are in flight. Throws Orvex::Exception for a
  // failure of zlib (out of memory), and whatever the output throws.
  void add(std::span<const std::uint8_t> bytes);
  // Compresses the rest and passes on the end of the stream: the last piece,
  // an empty final block and the Adler-32 check of all the bytes.
  void finish();

 private:
  class Workers;
  struct Piece;
  void submit_current();
  void pass_on(std::unique_ptr<Piece> piece);
  std::unique_ptr<Piece> new_piece();

  int level_;
  Output output_;
  std::unique_ptr<Workers> workers_;
  std::unique_ptr<Piece> current_;
  std::vector<std::unique_ptr<Piece>> spare_;  // passed on, for new pieces
  bool header_written_ = false;
  std::uint32_t adler_ = 1;  // the check of the bytes passed on so far
};

}  // namespace Orvex::ImageIO
