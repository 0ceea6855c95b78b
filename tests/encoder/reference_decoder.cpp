/*
 * Decodes an EncodedImage back to sample planes or pixels, so that the tests can judge the encoder
 * by what a reader would see. For each subband, block and band, decode_planes walks the code
 * blocks in order, decodes the indices, scales them by the decoder step, removes the dither from
 * band 0 and writes the samples to their place in the plane. The inverse wavelet runs once every
 * subband has been written. Below that, decode_code_block follows a Huffman tree built by
 * build_tree while a Reader supplies bits and drops stuffed bytes.
 */
#include "tests/encoder/reference_decoder.h"

#include <stdexcept>

#include "encoder/forward_wavelet.h"
#include "encoder/quantiser.h"
#include "encoder/subband_layout.h"

namespace Orvex::testing {
namespace {

// An entry below 256 is the index of another node, 256 to 511 is a leaf holding symbol + 256, and
// 666 marks a branch without a code.
struct Tree {
  std::int16_t left[256];
  std::int16_t right[256];
};

Tree build_tree(const HuffmanSpec& spec) {
  std::vector<int> sizes;
  for (int length = 1; length <= 16; ++length) {
    for (int n = 0; n < spec.bits[length - 1]; ++n) sizes.push_back(length);
  }
  Tree tree;
  for (int i = 0; i < 256; ++i) tree.left[i] = tree.right[i] = 666;
  // Node 0 is the root, so new nodes are numbered from 1.
  int next_node = 1;
  std::uint32_t code = 0;
  int previous = sizes.empty() ? 0 : sizes[0];
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    // Lengths never decrease along `sizes`, so the shift is zero or positive. With lengths 2, 2,
    // 2, 3, 3 the codes are 00, 01, 10, and then 11 shifted to 110, and 111.
    code <<= (sizes[k] - previous);
    previous = sizes[k];
    int node = 0;
    // All bits but the last choose inner nodes, which are created on first use. The last bit
    // selects the slot that holds the leaf.
    for (int bit = sizes[k] - 1; bit > 0; --bit) {
      std::int16_t& slot = ((code >> bit) & 1) ? tree.right[node] : tree.left[node];
      if (slot == 666) {
        if (next_node >= 256) throw std::runtime_error("tree needs more than 256 nodes");
        slot = static_cast<std::int16_t>(next_node++);
      }
      node = slot;
    }
    std::int16_t& leaf = (code & 1) ? tree.right[node] : tree.left[node];
    leaf = static_cast<std::int16_t>(spec.values.at(k) + 256);
    ++code;
  }
  return tree;
}

// Serves bits from the most significant end of each byte. The next byte is loaded as soon as the
// eighth bit is taken, so the reader runs ahead of the data and needs bytes after the end of a
// block.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  // False: the stream is empty.
  bool start() {
    if (bytes_.size() < 4 || bytes_[0] != 0xFF || bytes_[1] != 0xA3) {
      throw std::runtime_error("code block without its marker");
    }
    current_ = bytes_[2];
    next_ = 3;
    // A first byte of 0xFF is data only if a stuffed 0x00 follows. Any other follower is a marker,
    // which means that the block has no data of its own.
    if (current_ == 0xFF) {
      if (bytes_[3] != 0x00) return false;
      next_ = 4;
    }
    return true;
  }

  int bit(bool in_code_word) {
    const int value = (current_ >> (7 - bit_)) & 1;
    // The flag matters only for the bit that completes a byte, since it selects the stuffing rule
    // for the byte loaded next.
    if (++bit_ == 8) {
      bit_ = 0;
      load(in_code_word);
    }
    return value;
  }

  std::uint32_t bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | static_cast<std::uint32_t>(bit(false));
    return value;
  }

 private:
  void load(bool in_code_word) {
    if (next_ >= bytes_.size()) throw std::runtime_error("read past the code block");
    current_ = bytes_[next_++];
    if (current_ != 0xFF) return;
    // Within a code word the byte after 0xFF is skipped whatever it holds. Within plain value bits
    // only a 0x00 is skipped. Before a marker the position steps back onto the 0xFF, so a value
    // that runs on reads 0xFF again.
    if (in_code_word) {
      ++next_;
    } else if (next_ < bytes_.size() && bytes_[next_] == 0x00) {
      ++next_;
    } else {
      --next_;
    }
  }

  const std::vector<std::uint8_t>& bytes_;
  std::size_t next_ = 0;
  std::uint8_t current_ = 0;
  // Number of bits already taken from current_, from 0 to 7.
  int bit_ = 0;
};

}  // namespace

std::vector<std::int32_t> decode_code_block(const HuffmanSpec& table,
                                            const std::vector<std::uint8_t>& bytes, int width,
                                            int height) {
  const std::size_t total = static_cast<std::size_t>(width) * height;
  std::vector<std::int32_t> out(total, 0);
  Reader reader(bytes);
  // An empty stream stands for a block of zeros, which `out` already holds.
  if (!reader.start()) return out;
  const Tree tree = build_tree(table);
  std::size_t counter = 0;
  while (counter < total) {
    int node = 0;
    while (node < 256) node = reader.bit(true) ? tree.right[node] : tree.left[node];
    // Leaves end at 511, so only the 666 of an unused branch gets past this limit.
    if (node > 512) throw std::runtime_error("unused branch");
    const int symbol = node - 256;
    auto store = [&](std::int32_t v) {
      if (counter >= total) throw std::runtime_error("value past the block's end");
      out[counter++] = v;
    };
    // Symbols up to 100 are runs of that many zeros. A run only moves the counter, because the
    // output starts as zeros.
    if (symbol <= 100) {
      counter += static_cast<std::size_t>(symbol);
    } else if (symbol == 101) {
      store(static_cast<std::int32_t>(reader.bits(8)));
    } else if (symbol == 102) {
      store(-static_cast<std::int32_t>(reader.bits(8)));
    } else if (symbol == 103) {
      store(static_cast<std::int16_t>(reader.bits(16)));
    } else if (symbol == 104) {
      // Widening to 32 bits before negating lets -32768 become 32768 without overflow.
      store(-static_cast<std::int32_t>(static_cast<std::int16_t>(reader.bits(16))));
    } else if (symbol == 105) {
      counter += reader.bits(8);
    } else if (symbol == 106) {
      counter += reader.bits(16);
    } else {
      // Short values are held in the symbol itself: 107 means -73, 180 means 0 and 255 means 75.
      store(symbol - 180);
    }
  }
  // Runs are not checked while they are added, so one that overshoots is caught here.
  if (counter != total) throw std::runtime_error("run past the block's end");
  return out;
}

std::vector<SamplePlane> decode_planes(const EncodedImage& image, const float* pattern) {
  std::vector<SamplePlane> planes;
  const ContainerHeader& header = image.header;
  for (int b = 0; b < header.num_bands; ++b) planes.emplace_back(header.width, header.height);
  const auto places = subband_places(header.width, header.height, header.nlev);
  for (const SubbandPlace& place : places) {
    const SubbandPart& subband = image.subbands.at(place.index);
    const float weight = subband_weight(place.level, place.k, place.j);
    for (const BlockEntryPart& block : subband.blocks) {
      // x1 and y1 are inclusive, hence the added 1.
      const int bw = block.x1 - block.x0 + 1;
      const int bh = block.y1 - block.y0 + 1;
      for (int b = 0; b < header.num_bands; ++b) {
        if (!block.bands.at(b)) continue;
        const BandRecordPart& band = *block.bands[b];
        HuffmanSpec table;
        table.bits = band.bits;
        table.values = band.huffval;
        const float step = decoder_step(band.quant_step, weight);
        const int cbw = band.code_block_width;
        const int cbh = band.code_block_height;
        std::size_t index = 0;
        for (int cy = 0; cy < bh; cy += cbh) {
          for (int cx = 0; cx < bw; cx += cbw) {
            // Code blocks at the right and bottom edges are cut to what remains: a width of 40
            // with blocks of 16 gives 16, 16 and 8.
            const int w = std::min(cbw, bw - cx);
            const int h = std::min(cbh, bh - cy);
            std::vector<std::uint8_t> bytes = band.code_blocks.at(index++);
            bytes.push_back(0xFF);  // what follows a code block in a file starts with a marker
            bytes.push_back(0xA3);
            const auto q = decode_code_block(table, bytes, w, h);
            for (int y = 0; y < h; ++y) {
              for (int x = 0; x < w; ++x) {
                const int sx = block.x0 + cx + x;
                const int sy = block.y0 + cy + y;
                float v = dequantise(q[static_cast<std::size_t>(y) * w + x], step);
                if (pattern && b == 0 && step != 0.0f) {
                  // The 128 x 128 pattern repeats over the subband, shifted by its offsets:
                  // position 100 with offset 50 reads column 22. Positions count from the
                  // subband's origin, not from that of the block or the plane.
                  const int px = (sx + subband.dither_offset_x) % 128;
                  const int py = (sy + subband.dither_offset_y) % 128;
                  v = v + (-step) * pattern[py * 128 + px];
                }
                planes[b].at(place.x0 + sx, place.y0 + sy) = v;
              }
            }
          }
        }
      }
    }
  }
  for (SamplePlane& plane : planes) inverse_transform(plane, header.nlev);
  return planes;
}

std::vector<std::uint8_t> decode_pixels(const EncodedImage& image, const float* pattern,
                                        PixelModel model) {
  return planes_to_pixels(decode_planes(image, pattern), model);
}

}  // namespace Orvex::testing
