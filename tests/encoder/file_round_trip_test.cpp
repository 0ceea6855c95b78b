// Files written by the encoder, read back through the decoder's block database and
// code-block decoders: the same indices as the coded picture in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "decoder/database/big_blk.h"
#include "decoder/database/big_blk_band.h"
#include "decoder/database/big_blk_iter.h"
#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/mrsid_metadata.h"
#include "decoder/wavelet/code_block_decoder.h"
#include "decoder/wavelet/huffman_table.h"
#include "encoder/encoder_metadata.h"
#include "encoder/forward_wavelet.h"
#include "encoder/quantiser.h"
#include "encoder/subband_layout.h"
#include "encoder/wavelet_encoder.h"
#include "tests/encoder/reference_decoder.h"
#include "tests/support/test_pictures.h"

namespace Orvex {
namespace {

// Decodes every code block of the file with the decoder's readers (table-driven
// and plain walks must agree), dequantises and synthesises at level 0.
std::vector<std::uint8_t> decode_file(const std::string& path, const float* pattern,
                                      PixelModel model) {
  // The database stays locked for as long as blocks and code block bytes are read; the synthesis
  // after unlock() works on the planes alone.
  DBInfoFileMM db(FileSpecification(path), false);
  db.lock();
  // One full-size plane per band. Each subband is written to its own place in it, the layout that
  // inverse_transform() expects.
  std::vector<SamplePlane> planes;
  for (int b = 0; b < db.num_bands(); ++b) planes.emplace_back(db.width(), db.height());
  for (const SubbandPlace& place : subband_places(db.width(), db.height(), db.nlev())) {
    const SubbandExtent extent = db.subband_extent(place.index);
    EXPECT_EQ(extent.width, place.width);
    EXPECT_EQ(extent.height, place.height);
    const SubbandInfo& info = db.subband_info(place.index);
    const float weight = subband_weight(place.level, place.k, place.j);
    auto iterator =
        db.make_iterator(place.index, _rectangle(0, 0, 0, place.width - 1, place.height - 1, 0));
    // The iterator covers the whole subband, as the rectangle's ends are inclusive, and a null
    // block ends the walk.
    for (BigBlk* block = iterator->current(); block;
         iterator->next(), block = iterator->current()) {
      const _rectangle rect = block->rect();
      for (int b = 0; b < db.num_bands(); ++b) {
        BigBlkBand* band = block->band(b);
        // A band without data has no table or code blocks to read. Its part of the plane is left
        // alone and gets no dither either.
        if (band->is_empty()) continue;
        const HuffmanTable table(
            std::span<const std::uint8_t, 16>(band->code_length_counts(), 16),
            std::span<const std::uint8_t>(band->symbol_table(), band->num_symbols()));
        const float step = decoder_step(band->quant_step(), weight);
        const auto size = band->code_block_size();
        // Code blocks are numbered row by row from the block's top left corner, so the loops below
        // must keep y outside and x inside.
        int i = 0;
        for (std::int32_t cy = rect.y0; cy <= rect.y1; cy += size.height) {
          for (std::int32_t cx = rect.x0; cx <= rect.x1; cx += size.width, ++i) {
            // The last column and row are clipped to the block: 40 samples with 16-wide code
            // blocks give widths of 16, 16 and 8.
            const _rectangle cb(cx, cy, 0, std::min(cx + size.width - 1, rect.x1),
                                std::min(cy + size.height - 1, rect.y1), 0);
            const auto bytes = band->read_code_block_bytes(i);
            std::vector<std::int32_t> fast(static_cast<std::size_t>(cb.width() * cb.height()));
            std::vector<std::int32_t> plain(fast.size());
            // The output window equals the code block, so both decoders must produce the whole of
            // it, zeros included.
            decode_code_block(table, bytes, fast, cb, cb, nullptr);
            decode_code_block_plain(table, bytes, plain, cb, cb, nullptr);
            EXPECT_EQ(fast, plain);
            for (std::int32_t y = cb.y0; y <= cb.y1; ++y) {
              for (std::int32_t x = cb.x0; x <= cb.x1; ++x) {
                float v = dequantise(fast[(y - cb.y0) * cb.width() + (x - cb.x0)], step);
                // The dither is taken off again in band 0 alone, and a null pattern means the file
                // was coded without it.
                if (pattern && b == 0) {
                  // The 128 by 128 pattern repeats across the subband. Positions count from the
                  // subband's corner, not the code block's, so the split into blocks does not
                  // matter: y = 130 with offset 5 uses row 135 % 128 = 7.
                  v += -step * pattern[((y + info.dither_offset_y()) % 128) * 128 +
                                       (x + info.dither_offset_x()) % 128];
                }
                planes[b].at(place.x0 + x, place.y0 + y) = v;
              }
            }
          }
        }
        // The grid walked here must use up exactly the code blocks that the band holds.
        EXPECT_EQ(i, band->num_code_blocks());
      }
    }
  }
  db.unlock();
  for (SamplePlane& plane : planes) inverse_transform(plane, db.nlev());
  return planes_to_pixels(planes, model);
}

struct FileCase {
  const char* name;
  bool dither;
  int big_block;
  // The width; the height is derived as half of it plus one, so 16 gives 9 and 7 gives 4. The two
  // differ in all cases used, so swapping them would show.
  int code_block;
  float step;
};

class FileRoundTripTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileRoundTripTest, DecoderReadersGiveBackTheCodedPicture) {
  const FileCase c = GetParam();
  const TestSupport::Picture picture = TestSupport::read_test_pnm(c.name);
  const std::vector<std::uint8_t>& pixels = picture.pixels;
  const PixelModel model = picture.model;
  EncoderOptions options;
  options.levels = 3;
  options.dither = c.dither;
  options.big_block_size = c.big_block;
  options.code_block_width = c.code_block;
  options.code_block_height = c.code_block / 2 + 1;
  options.base_step = c.step;
  WaveletEncoder encoder(picture.view(), options);
  // Built from the big block size and the dither flag only. A new case that repeats such a pair
  // would share its file with the old one, which breaks when tests run in parallel.
  const std::string path = ::testing::TempDir() + "round_trip_" + std::to_string(c.big_block) +
                           (c.dither ? "_d" : "_n") + ".sid";
  const std::vector<MetadataEntry> entries = {
      {"IMAGE::COMMENT", {MetadataValue::of_string("encoder test")}},
      {"IMAGE::TEST_ROW", {MetadataValue::of_ulong(1), MetadataValue::of_ulong(2)}}};
  const EncodeReport report = encoder.write_file(path, make_metadata_block(c.dither, entries));

  // Codes the picture again after writing it, so the comparison needs both runs to give the same
  // indices.
  const EncodedImage image = encoder.encode();
  const std::vector<std::uint8_t> expected =
      testing::decode_pixels(image, encoder.dither_pattern(), model);
  // Exact equality, with no tolerance: a single wrong index, step or dither offset can show up as
  // a different pixel.
  EXPECT_EQ(decode_file(path, encoder.dither_pattern(), model), expected);
  // Guards against both sides agreeing on a wrong picture.
  EXPECT_GT(TestSupport::psnr(pixels, expected), 30.0);

  // Opening at the end makes tellg() return the file size.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<std::uint64_t>(file.tellg()), report.file_bytes);

  const MrSIDMetadata metadata(FileSpecification(path), 3);
  EXPECT_EQ(metadata.has(kNoDitherKey), !c.dither);
  EXPECT_EQ(metadata.lookup("IMAGE::COMMENT").first().as_string(), "encoder test");
  // The row was written as 1 and 2, so index 1 is the second value.
  EXPECT_EQ(metadata.lookup("IMAGE::TEST_ROW").row(0).at(1).as_ulong(), 2u);
  // Failed EXPECT checks do not leave the test, so the file is still removed after them.
  std::remove(path.c_str());
}

// The 25 and 7 pair does not divide evenly: a block 25 wide splits into code blocks of 7, 7, 7 and
// 4.
INSTANTIATE_TEST_SUITE_P(Photos, FileRoundTripTest,
                         ::testing::Values(FileCase{"cups_rgb.ppm", true, 40, 16, 2.0f},
                                           FileCase{"kite_rgb.ppm", false, 1000, 64, 8.0f},
                                           FileCase{"path_grey.pgm", true, 25, 7, 1.0f},
                                           FileCase{"path_grey.pgm", false, 64, 32, 32.0f}));

}  // namespace
}  // namespace Orvex
