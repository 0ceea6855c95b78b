// Decoding of a region at a level on several threads at once: the region's
// rows are cut into bands of whole strips, and each band is decoded on a
// thread of its own, with its own navigator and decoder over the image's one
// open file. The output is byte for byte that of one navigator decoding the
// whole region.
#pragma once

#include <cstdint>
#include <functional>

#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/pixel.h"
#include "decoder/image/strip_sink.h"

namespace Orvex {

class MrSIDImage;

// Each worker holds a strip's planes; more threads than this would only cost memory.
inline constexpr int kMaxParallelThreads = 256;

struct ParallelDecodeRequest {
  // The resolution level (0 full size) and the region in its pixel grid, as a
  // navigator takes them. Parts of the region outside the picture are left as
  // the output had them, or get the background when it has samples.
  std::int32_t level = 0;
  _rectangle region;
  // The output's layout, as for an ImageBuffer (organisation, colour space,
  // bands, band map, row alignment).
  ImageBufferInfo layout;
  // Pre-fills every strip when it has samples (a picture's default pixel, say).
  Pixel background;
  // Worker threads; 0 or less: the cores that this process may run on. Never
  // more than the region has strips, nor more than kMaxParallelThreads.
  int threads = 0;
  // Rows per strip of each band. The bands are cut in whole strips, then each band's start moves
  // (by at most an eighth of its height) to where it passes through less of the code blocks
  // above it.
  std::int32_t strip_rows = 128;
  // The rows are cut into this many bands per thread (never more than the
  // region has strips), which the threads take in turn: more bands even out
  // bands of unequal cost, but each band's first strip decodes its margins
  // anew.
  int bands_per_thread = 1;
  // Streamed to a sink, a band that has at least this many pixels left is split for a worker
  // that has run out of bands: the worker takes the rows below a strip boundary near the middle
  // of what is left (each such start costs a band's margins). 0 or less: never.
  std::int64_t least_pixels_to_split = std::int64_t{1} << 21;
  // Above 0, a worker starts band i only once bands 0 to i - bands_ahead have all finished, so
  // that the bands finish near their order: a sink that writes the rows from the top then holds
  // back the strips of at most this many bands.
  int bands_ahead = 0;
  // Each band walks down with one rolling synthesis (MrSIDNavigator::set_rolling_decode):
  // a few rows of each level held instead of a strip's planes. False: a tree per strip. The
  // bytes are the same.
  bool rolling = true;
  // Asked whether to stop, and told the share done, on the calling thread
  // only (never from the workers); null: no callbacks.
  CountedPointer<Orvex_ProcessCallbacks> callbacks;
  // Run on each worker thread before its first band (to prepare the thread's
  // memory, say); must not throw. Empty: nothing.
  std::function<void()> on_worker_start;
};

// The cores that this process may run on (at least 1).
int available_cores();
// The threads that a request for `requested` runs on: 0 or less, the cores this process may
// run on; never more than kMaxParallelThreads.
int worker_threads(int requested);

// The bytes between two rows of the output: the region's width in samples,
// rounded up to the layout's row alignment.
std::int64_t parallel_decode_row_bytes(const ParallelDecodeRequest& request);

// Decodes into memory of the caller: row y of the region lies at
// memory + y * parallel_decode_row_bytes(request). The image's block database
// is locked for the whole decode, so decodes of one image (parallel or not)
// still run one at a time. Throws what a navigator's decode throws (the first
// failure of any worker; the others stop), Interrupt when the callbacks ask to
// stop, and GeometryException for a region of negative size.
void decode_parallel(const CountedPointer<MrSIDImage>& image, const ParallelDecodeRequest& request,
                     void* memory);

// Decodes strip by strip into the sink, each row once. The sink is called
// from the worker threads at once: in order from the top within what one
// worker decodes of a band (a worker that runs out of bands may take the rest
// of one, see least_pixels_to_split), in no order across them. Only each
// worker's strip memory is held.
void decode_parallel(const CountedPointer<MrSIDImage>& image, const ParallelDecodeRequest& request,
                     StripSink& sink);

}  // namespace Orvex
