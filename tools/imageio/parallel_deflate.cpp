// Pieces of one zlib stream deflated on worker threads and passed on in order.
#include "tools/imageio/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "decoder/foundation/exception.h"

namespace Orvex::ImageIO {
namespace {

// Deflate's window: a piece can refer this far back into the one before it.
constexpr std::size_t kDictionaryBytes = 32768;
// Pieces in flight beyond one for each worker: the caller fills pieces much faster than
// they deflate, so a few keep every worker busy, and each holds some 1.5 MiB.
constexpr std::size_t kPiecesWaiting = 2;

[[noreturn]] void fail_to_compress() {
  throw Exception("cannot compress the image data: out of memory");
}

// The zlib header of a stream of raw deflate at this level, without a
// dictionary: 32 KiB window, the level's class, and the check bits.
std::array<std::uint8_t, 2> zlib_header(int level) {
  const unsigned level_class = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = 0x7800 | (level_class << 6);
  header += 31 - header % 31;
  return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

}  // namespace

struct ParallelDeflate::Piece {
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> dictionary;  // the last bytes of the piece before
  std::vector<std::uint8_t> output;
  std::uint32_t adler = 1;
  std::exception_ptr error;
  bool done = false;  // under the workers' lock
};

class ParallelDeflate::Workers {
 public:
  Workers(int level, int threads) : level_(level) {
    try {
      for (int t = 0; t < std::max(threads, 1); ++t) threads_.emplace_back([this] { run(); });
    } catch (...) {
      stop();
      throw;
    }
  }
  ~Workers() { stop(); }

  std::size_t capacity() const { return threads_.size() + kPiecesWaiting; }
  std::size_t in_flight() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return order_.size();
  }

  void submit(std::unique_ptr<Piece> piece) {
    std::lock_guard<std::mutex> hold(mutex_);
    queue_.push_back(piece.get());
    order_.push_back(std::move(piece));
    work_.notify_one();
  }

  // The oldest piece once it is done; with wait false, none while it is not.
  std::unique_ptr<Piece> take_oldest(bool wait) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (order_.empty()) return nullptr;
    if (wait) done_.wait(hold, [this] { return order_.front()->done; });
    if (!order_.front()->done) return nullptr;
    std::unique_ptr<Piece> piece = std::move(order_.front());
    order_.pop_front();
    return piece;
  }

 private:
  void stop() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
      work_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void run() {
    z_stream stream{};
    const bool ready =
        deflateInit2(&stream, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    for (;;) {
      Piece* piece = nullptr;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        work_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        piece = queue_.front();
        queue_.pop_front();
      }
      try {
        if (!ready) fail_to_compress();
        compress(stream, *piece);
      } catch (...) {
        piece->error = std::current_exception();
      }
      std::lock_guard<std::mutex> hold(mutex_);
      piece->done = true;
      done_.notify_all();
    }
    if (ready) deflateEnd(&stream);
  }

  // The piece's deflate blocks, ending with a sync flush on a byte boundary.
  static void compress(z_stream& stream, Piece& piece) {
    if (deflateReset(&stream) != Z_OK) fail_to_compress();
    if (!piece.dictionary.empty() &&
        deflateSetDictionary(&stream, piece.dictionary.data(),
                             static_cast<uInt>(piece.dictionary.size())) != Z_OK)
      fail_to_compress();
    const auto size = static_cast<uLong>(piece.input.size());
    // The bound of a finished stream, and room for the flush's empty stored block.
    piece.output.resize(deflateBound(&stream, size) + 16);
    stream.next_in = piece.input.data();
    stream.avail_in = static_cast<uInt>(size);
    std::size_t written = 0;
    do {
      if (written == piece.output.size()) piece.output.resize(2 * piece.output.size());
      stream.next_out = piece.output.data() + written;
      stream.avail_out = static_cast<uInt>(piece.output.size() - written);
      if (deflate(&stream, Z_SYNC_FLUSH) == Z_STREAM_ERROR) fail_to_compress();
      written = piece.output.size() - stream.avail_out;
    } while (stream.avail_out == 0);
    piece.output.resize(written);
    piece.adler = static_cast<std::uint32_t>(adler32_z(1, piece.input.data(), piece.input.size()));
  }

  int level_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Piece*> queue_;                  // not started yet
  std::deque<std::unique_ptr<Piece>> order_;  // every piece in flight, in the stream's order
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

ParallelDeflate::ParallelDeflate(int level, int threads, Output output)
    : level_(level),
      output_(std::move(output)),
      workers_(std::make_unique<Workers>(level, threads)) {}

ParallelDeflate::~ParallelDeflate() = default;

void ParallelDeflate::add(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (!current_) current_ = new_piece();
    const std::size_t n = std::min(bytes.size(), kPieceBytes - current_->input.size());
    current_->input.insert(current_->input.end(), bytes.begin(), bytes.begin() + n);
    bytes = bytes.subspan(n);
    if (current_->input.size() == kPieceBytes) submit_current();
  }
}

void ParallelDeflate::finish() {
  if (current_ && !current_->input.empty()) submit_current();
  while (workers_->in_flight() > 0) pass_on(workers_->take_oldest(true));
  if (!header_written_) {
    output_(zlib_header(level_));
    header_written_ = true;
  }
  // An empty final block with the fixed codes, then the check, most significant byte first.
  const std::uint8_t end[] = {0x03,
                              0x00,
                              static_cast<std::uint8_t>(adler_ >> 24),
                              static_cast<std::uint8_t>(adler_ >> 16),
                              static_cast<std::uint8_t>(adler_ >> 8),
                              static_cast<std::uint8_t>(adler_)};
  output_(end);
}

void ParallelDeflate::submit_current() {
  std::unique_ptr<Piece> piece = std::move(current_);
  current_ = new_piece();
  const std::size_t keep = std::min(kDictionaryBytes, piece->input.size());
  current_->dictionary.assign(piece->input.end() - static_cast<std::ptrdiff_t>(keep),
                              piece->input.end());
  while (workers_->in_flight() >= workers_->capacity()) pass_on(workers_->take_oldest(true));
  workers_->submit(std::move(piece));
  while (std::unique_ptr<Piece> done = workers_->take_oldest(false)) pass_on(std::move(done));
}

void ParallelDeflate::pass_on(std::unique_ptr<Piece> piece) {
  if (piece->error) std::rethrow_exception(piece->error);
  if (!header_written_) {
    const std::array<std::uint8_t, 2> header = zlib_header(level_);
    piece->output.insert(piece->output.begin(), header.begin(), header.end());
    header_written_ = true;
  }
  output_(piece->output);
  adler_ = static_cast<std::uint32_t>(
      adler32_combine(adler_, piece->adler, static_cast<z_off_t>(piece->input.size())));
  spare_.push_back(std::move(piece));
}

// A piece used before where there is one: its memory came from whichever thread added the
// bytes then, and each thread's heap would otherwise keep what it once gave a piece.
std::unique_ptr<ParallelDeflate::Piece> ParallelDeflate::new_piece() {
  std::unique_ptr<Piece> piece;
  if (spare_.empty()) {
    piece = std::make_unique<Piece>();
    piece->input.reserve(kPieceBytes);
  } else {
    piece = std::move(spare_.back());
    spare_.pop_back();
    piece->input.clear();
    piece->dictionary.clear();
    piece->output.clear();
    piece->error = nullptr;
    piece->done = false;
  }
  return piece;
}

}  // namespace Orvex::ImageIO
