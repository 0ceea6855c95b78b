// Bands of strips decoded on worker threads; the calling thread starts them,
// relays the stop query and the progress, and joins them.
#include "decoder/database/parallel_decode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "decoder/database/band_claim.h"
#include "decoder/database/band_cut.h"
#include "decoder/database/db_info.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/streaming_image_buffer.h"
#include "decoder/mrsid/mrsid_image.h"
#include "decoder/mrsid/worker_image.h"

namespace Orvex {
namespace {

constexpr const char* kNegativeRegionText =
    "Error constructing rectangle object: points do not specify a valid rectangle.";
// How often the calling thread asks its callbacks while the workers run.
constexpr auto kRelayPeriod = std::chrono::milliseconds(20);

// Decoding a row costs about as much as passing through twice its samples in the code blocks
// above a band (measured on a large colour picture): a band's start moves by a row only where
// that spares more.
constexpr std::int64_t kRowCostInPassedSamples = 2;

bool reaches_outside(const ParallelDecodeRequest& request, const MrSIDImage& image) {
  const _dimension<int> size = image.size_at_level(request.level);
  const _rectangle& view = request.region;
  return view.x0 < 0 || view.y0 < 0 || view.x1 >= size.width || view.y1 >= size.height;
}

// Moves the band starts of an even cut to spare the bands passing through code blocks. Only for
// a region inside the picture, where every row costs its decoding.
void begin_bands_near_code_block_tops(const MrSIDImage& image, const ParallelDecodeRequest& request,
                                      std::vector<Band>& bands) {
  if (bands.size() < 2 || reaches_outside(request, image)) return;
  const _rectangle& view = request.region;
  const std::vector<Band> even = bands;
  try {
    PassThroughCost cost(image, request.level, view);
    move_band_starts(
        bands, [&cost](std::int32_t y) { return cost.at(y); },
        kRowCostInPassedSamples * view.width() * image.num_bands());
  } catch (const Exception&) {
    // A damaged file: the decode meets the damage and reports it.
    bands = even;
  }
}

// Holds the image's database for the whole decode: it serialises decodes of
// the image and keeps the file open that the workers share.
class DatabaseLock {
 public:
  explicit DatabaseLock(DBInfo& database) : database_(database) { database_.lock(); }
  ~DatabaseLock() { database_.unlock(); }
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

 private:
  DBInfo& database_;
};

// What the workers share: the stop flag, each band's progress, the first
// failure and the count of workers still running.
class Crew {
 public:
  Crew(std::size_t bands, std::size_t workers)
      : progress_(bands), band_finished_(bands, false), running_(workers) {
    for (auto& p : progress_) p.store(0.0f, std::memory_order_relaxed);
  }

  bool stopping() const { return stop_.load(std::memory_order_relaxed); }
  void stop() {
    stop_.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(bands_mutex_);
    band_done_.notify_all();
  }

  // Waits until every band above band - ahead has finished (ahead 0: at once); false when the
  // crew stops first.
  bool wait_for_band_turn(std::size_t band, std::size_t ahead) {
    std::unique_lock<std::mutex> hold(bands_mutex_);
    band_done_.wait(hold,
                    [&] { return stopping() || ahead == 0 || band < first_unfinished_ + ahead; });
    return !stopping();
  }
  void band_finished(std::size_t band) {
    std::lock_guard<std::mutex> hold(bands_mutex_);
    band_finished_[band] = true;
    while (first_unfinished_ < band_finished_.size() && band_finished_[first_unfinished_])
      ++first_unfinished_;
    band_done_.notify_all();
  }
  void set_progress(std::size_t band, float fraction) {
    progress_[band].store(fraction, std::memory_order_relaxed);
  }
  float progress_of(std::size_t band) const {
    return progress_[band].load(std::memory_order_relaxed);
  }

  // The first failure wins; the others are its consequences (Interrupt) or
  // come too late to matter.
  void fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!error_) error_ = std::move(error);
    stop();
  }
  void finished() {
    std::lock_guard<std::mutex> hold(mutex_);
    --running_;
    done_.notify_all();
  }
  // Waits until every worker has finished or the period has passed; true
  // when all have finished.
  bool wait_for_all(std::chrono::milliseconds period) {
    std::unique_lock<std::mutex> hold(mutex_);
    return done_.wait_for(hold, period, [this] { return running_ == 0; });
  }
  void rethrow_failure() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (error_) std::rethrow_exception(error_);
  }

  // The streamed bands, which workers that run out of bands split: one claim per band of the
  // cut, made before the workers start, and one more for each split.
  void claim_bands(const std::vector<Band>& bands, std::int32_t strip_rows) {
    strip_rows_ = strip_rows;
    for (const Band& band : bands) claims_.push_back(std::make_unique<BandClaim>(band, strip_rows));
    claimed_ = true;
  }
  // Set before the workers start, read without the lock.
  bool has_claims() const { return claimed_; }
  BandClaim* claim(std::size_t band) const {
    std::lock_guard<std::mutex> hold(claims_mutex_);
    return claims_[band].get();
  }
  // The rows of the claim with the most left, split off as a claim of their own; null when no
  // claim has least_rows left.
  BandClaim* split_largest(std::int64_t least_rows) {
    std::lock_guard<std::mutex> hold(claims_mutex_);
    BandClaim* largest = nullptr;
    std::int64_t most = 0;
    for (const auto& claim : claims_) {
      const std::int64_t left = claim->rows_left();
      if (left > most) {
        most = left;
        largest = claim.get();
      }
    }
    if (!largest) return nullptr;
    const std::optional<Band> rest = largest->split(least_rows);
    if (!rest) return nullptr;
    claims_.push_back(std::make_unique<BandClaim>(*rest, strip_rows_));
    return claims_.back().get();
  }
  // Rows written of all claims.
  std::int64_t rows_done() const {
    std::lock_guard<std::mutex> hold(claims_mutex_);
    std::int64_t done = 0;
    for (const auto& claim : claims_) done += claim->rows_done();
    return done;
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::atomic<float>> progress_;
  std::mutex bands_mutex_;
  std::condition_variable band_done_;
  std::vector<bool> band_finished_;
  std::size_t first_unfinished_ = 0;
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t running_;
  std::exception_ptr error_;
  mutable std::mutex claims_mutex_;
  std::vector<std::unique_ptr<BandClaim>> claims_;
  bool claimed_ = false;
  std::int32_t strip_rows_ = 1;
};

// A worker's callbacks: they stop when the crew stops and record the band's
// progress; the caller's own callbacks are only ever called on its thread.
class WorkerCallbacks : public Orvex_ProcessCallbacks {
 public:
  WorkerCallbacks(Crew& crew, std::size_t band) : crew_(crew), band_(band) {}

  bool interrupted() override { return crew_.stopping(); }
  std::int32_t progress(float fraction) override {
    // A band split off has no share of its own: the streamed bands count their rows instead.
    if (band_ != kSplitOff) crew_.set_progress(band_, fraction);
    return 0;
  }
  static constexpr std::size_t kSplitOff = static_cast<std::size_t>(-1);

 private:
  Crew& crew_;
  std::size_t band_;
};

// Rows of a band go to the sink as rows of the region, through the band's claim.
class BandSink : public StripSink {
 public:
  BandSink(StripSink& sink, BandClaim& claim) : sink_(sink), claim_(claim) {}
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    claim_.deliver(sink_, claim_.band().first_row + first_row, rows, count, row_bytes);
  }

 private:
  StripSink& sink_;
  BandClaim& claim_;
};

// Makes the band's buffer, which the decode then fills; the claim of a streamed band.
using BufferMaker = std::function<std::unique_ptr<ImageBuffer>(const Band&, BandClaim*)>;

// A band shorter than a strip is one strip of its own height: a band one row
// high and very wide costs no more than its row.
std::int32_t strip_rows_of(const Band& band, std::int32_t strip_rows) {
  return std::clamp(band.rows, 1, strip_rows);
}

void decode_band(const CountedPointer<MrSIDImage>& picture, const ParallelDecodeRequest& request,
                 const Band& band, std::size_t index, BandClaim* claim,
                 const BufferMaker& make_buffer, Crew& crew) {
  MrSIDNavigator navigator(picture);
  navigator.set_level(request.level);
  const _rectangle& region = request.region;
  navigator.set_region(_rectangle(region.x0, region.y0 + band.first_row, 0, region.x1,
                                  region.y0 + band.first_row + band.rows - 1, 0));
  navigator.set_callbacks(CountedPointer<Orvex_ProcessCallbacks>(new WorkerCallbacks(crew, index)));
  navigator.set_rolling_decode(request.rolling);
  std::unique_ptr<ImageBuffer> buffer = make_buffer(band, claim);
  buffer->set_background(request.background);
  buffer->strip_step.y = strip_rows_of(band, request.strip_rows);
  try {
    navigator.decode(*buffer);
  } catch (const BandEnded&) {
    // A worker took the band's remaining rows.
  }
  if (claim) claim->finish();
}

void report(Orvex_ProcessCallbacks* callbacks, const Crew& crew, const std::vector<Band>& bands,
            std::int32_t height) {
  if (!callbacks) return;
  double done = 0.0;
  if (crew.has_claims()) {
    done = static_cast<double>(crew.rows_done());
  } else {
    for (std::size_t i = 0; i < bands.size(); ++i)
      done += double{crew.progress_of(i)} * bands[i].rows;
  }
  callbacks->progress(static_cast<float>(done / height));
}

// streamed: the bands go to a sink through claims, which may be split.
void run_bands(const CountedPointer<MrSIDImage>& image, const ParallelDecodeRequest& request,
               const BufferMaker& make_buffer, bool streamed) {
  MrSIDImage* source = image.get();
  if (!source) throw NullPointerException();
  const std::int64_t height = request.region.height();
  if (height < 0 || request.region.width() < 0) throw GeometryException(kNegativeRegionText);
  const std::int32_t strip_rows = std::max(request.strip_rows, 1);
  const int threads = worker_threads(request.threads);
  ParallelDecodeRequest band_request = request;
  band_request.strip_rows = strip_rows;
  Orvex_ProcessCallbacks* callbacks = request.callbacks.get();

  // A stop asked for already ends the decode before any work.
  throw_if_interrupted(callbacks);
  DatabaseLock lock(source->block_database());
  std::vector<Band> bands = cut_into_bands(static_cast<std::int32_t>(height), strip_rows,
                                           threads * std::max(request.bands_per_thread, 1));
  begin_bands_near_code_block_tops(*source, request, bands);
  const std::size_t worker_count = std::min<std::size_t>(bands.size(), std::size_t(threads));
  // Made here, while the database is open: each shares its open file.
  std::vector<CountedPointer<MrSIDImage>> pictures(worker_count);
  for (auto& picture : pictures) picture.adopt(new WorkerImage(*source));

  Crew crew(bands.size(), worker_count);
  if (streamed) crew.claim_bands(bands, strip_rows);
  const std::int64_t width = std::max<std::int64_t>(request.region.width(), 1);
  const std::int64_t least_pixels = request.least_pixels_to_split;
  const std::int64_t least_rows_to_split =
      least_pixels > 0
          ? std::max<std::int64_t>(least_pixels / width + (least_pixels % width != 0), 2)
          : 0;
  // Workers take the bands in turn from the top; one that finishes early takes the next.
  std::atomic<std::size_t> next_band{0};
  std::vector<std::thread> workers;
  workers.reserve(worker_count);
  try {
    for (std::size_t w = 0; w < worker_count; ++w) {
      workers.emplace_back([&, w] {
        try {
          if (request.on_worker_start) request.on_worker_start();
          const auto ahead = static_cast<std::size_t>(std::max(request.bands_ahead, 0));
          for (std::size_t i = next_band++; i < bands.size() && crew.wait_for_band_turn(i, ahead);
               i = next_band++) {
            decode_band(pictures[w], band_request, bands[i], i,
                        crew.has_claims() ? crew.claim(i) : nullptr, make_buffer, crew);
            crew.band_finished(i);
          }
          // Then the rest of the band with the most rows left, for as long as one has enough.
          while (crew.has_claims() && least_rows_to_split > 0 && !crew.stopping()) {
            BandClaim* claim = crew.split_largest(least_rows_to_split);
            if (!claim) break;
            decode_band(pictures[w], band_request, claim->band(), WorkerCallbacks::kSplitOff, claim,
                        make_buffer, crew);
          }
        } catch (...) {
          crew.fail(std::current_exception());
        }
        crew.finished();
      });
    }
  } catch (...) {
    // A thread that could not start: the started ones stop and are joined.
    crew.fail(std::current_exception());
    for (std::size_t w = workers.size(); w < worker_count; ++w) crew.finished();
  }
  report(callbacks, crew, bands, static_cast<std::int32_t>(std::max<std::int64_t>(height, 1)));
  while (!crew.wait_for_all(kRelayPeriod)) {
    if (callbacks && callbacks->interrupted()) crew.fail(std::make_exception_ptr(Interrupt()));
    report(callbacks, crew, bands, static_cast<std::int32_t>(height));
  }
  for (std::thread& worker : workers) worker.join();
  crew.rethrow_failure();
  if (callbacks) callbacks->progress(1.0f);
}

}  // namespace

int available_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(CPU_COUNT(&set), 1);
#endif
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

int worker_threads(int requested) {
  return std::min(requested > 0 ? requested : available_cores(), kMaxParallelThreads);
}

std::int64_t parallel_decode_row_bytes(const ParallelDecodeRequest& request) {
  return StreamingImageBuffer::aligned_row_bytes(
      request.layout, static_cast<std::int32_t>(std::max<std::int64_t>(request.region.width(), 0)));
}

void decode_parallel(const CountedPointer<MrSIDImage>& image, const ParallelDecodeRequest& request,
                     void* memory) {
  const std::int64_t row_bytes = parallel_decode_row_bytes(request);
  auto* rows = static_cast<std::uint8_t*>(memory);
  run_bands(
      image, request,
      [&](const Band& band, BandClaim*) {
        return std::make_unique<ImageBuffer>(request.layout, rows + band.first_row * row_bytes);
      },
      false);
}

void decode_parallel(const CountedPointer<MrSIDImage>& image, const ParallelDecodeRequest& request,
                     StripSink& sink) {
  MrSIDImage* source = image.get();
  if (!source) throw NullPointerException();
  // Memory of a strip is reused by the next; a strip that the picture does
  // not fill, without a background, must not inherit the previous one's pixels.
  const bool clear_strips = !request.background.has_samples() && reaches_outside(request, *source);
  const auto width = static_cast<std::int32_t>(std::max<std::int64_t>(request.region.width(), 0));
  const std::int32_t strip_rows = std::max(request.strip_rows, 1);
  // Each band's sink and buffer live in its worker's call.
  struct StreamingBand : StreamingImageBuffer {
    StreamingBand(const ImageBufferInfo& info, std::int32_t width, std::int32_t strip_rows,
                  std::unique_ptr<BandSink> sink, bool clear)
        : StreamingImageBuffer(info, width, strip_rows, *sink, clear), sink_(std::move(sink)) {}
    std::unique_ptr<BandSink> sink_;
  };
  run_bands(
      image, request,
      [&](const Band& band, BandClaim* claim) -> std::unique_ptr<ImageBuffer> {
        auto band_sink = std::make_unique<BandSink>(sink, *claim);
        return std::make_unique<StreamingBand>(request.layout, width,
                                               strip_rows_of(band, strip_rows),
                                               std::move(band_sink), clear_strips);
      },
      true);
}

}  // namespace Orvex
