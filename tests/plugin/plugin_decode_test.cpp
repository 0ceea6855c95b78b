// Page decodes through the loaded module: the bitmap's layout, rows and pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "encoder/container_writer.h"
#include "platform/win32_bitmap.h"
#include "platform/win32_memory.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/container_fixture.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/user_folders.h"

namespace {

using Orvex::PixelModel;
using Orvex::TestSupport::Picture;
using PluginTest::FileSourceRecord;
using PluginTest::LoadedPlugIn;

// Encodes synthetic pictures, opens them through the loaded plug-in and checks the bitmap blocks
// that page_decode returns. The fixture initialises the plug-in, writes the bytes to a scratch
// file, opens that as an image and copies each decoded block into a Bitmap, which finds rows and
// pixels by the header's own fields. Results are compared with the source picture, with the
// library's direct decode or with another decode of the same image. The later tests cover
// concurrent callers, failing decodes and the memory a decode may use. A changed resolution
// setting takes effect through another init, which must come before the image is opened.
struct Bitmap {
  BITMAPINFOHEADER header{};
  std::vector<std::uint8_t> block;

  // Rows are padded to a multiple of 4 bytes: 5 grey pixels are 40 bits, (40 + 31) / 32 gives 2
  // words, so 8 bytes. 100 colour pixels are 2400 bits and exactly 300 bytes.
  std::size_t row_size() const { return (header.biWidth * header.biBitCount + 31u) / 32 * 4; }
  // An 8-bit bitmap has 256 palette entries of 4 bytes after the 40-byte header, so 40 + 1024 =
  // 1064. A 24-bit one has no palette.
  std::size_t pixel_offset() const { return header.biBitCount == 8 ? 1064 : 40; }
  // Row y of the picture (0 the top), as stored: bottom-up.
  const std::uint8_t* row(int y) const {
    // With 3 rows of 8 bytes behind a palette, row 0 starts at 1064 + 2 * 8 = 1080 and row 2 at
    // 1064.
    return block.data() + pixel_offset() + (header.biHeight - 1 - y) * row_size();
  }
  // The rows top-down, each of row_size bytes: the buffer's order.
  std::vector<std::uint8_t> top_down_rows() const {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < header.biHeight; ++y) rows.insert(rows.end(), row(y), row(y) + row_size());
    return rows;
  }
};

class PluginDecode : public ::testing::Test {
 protected:
  // Tests that store a resolution limit call this again, because the first init ran before the
  // value existed.
  void SetUp() override {
    HostInitInfo host = PluginTest::host_record();
    ASSERT_EQ(plugin_->init(&host), 0);
  }
  void TearDown() override {
    if (image_) plugin_->close_image(image_);
  }

  // Writes the bytes to a file and opens it as a file source.
  void open(const std::vector<std::uint8_t>& bytes) {
    // The lists keep each file and record until the fixture goes. A decode opens the file again,
    // so the file has to outlast the call to open_image.
    files_.push_back(std::make_unique<Orvex::TestSupport::ScratchFile>(bytes));
    sources_.push_back(std::make_unique<FileSourceRecord>(files_.back()->path()));
    if (image_) plugin_->close_image(image_);
    // Cleared before the open, so that if it fails TearDown does not close the old image a second
    // time.
    image_ = nullptr;
    ASSERT_EQ(plugin_->open_image(sources_.back()->get(), &image_), 0);
  }
  const std::string& path() const { return files_.back()->path(); }

  // Decodes a page and takes the block over from the host's side.
  std::optional<Bitmap> decode(std::int32_t page = 0) {
    PageBitmap out{};
    // A marker in a field that page_decode must leave alone, whether it succeeds or fails.
    out.host_field = 0x7777;
    std::int32_t result = plugin_->page_decode(image_, page, &out);
    EXPECT_EQ(out.host_field, 0x7777);
    EXPECT_EQ(out.reserved_8, 0);
    if (result != 0) {
      EXPECT_EQ(out.bitmap, nullptr);
      return std::nullopt;
    }
    Bitmap bitmap;
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(out.bitmap));
    // The block passes to the caller on success, so it is copied whole, by its own size, and then
    // freed. GlobalFree returns null when it has released the block.
    bitmap.block.assign(bytes, bytes + GlobalSize(out.bitmap));
    std::memcpy(&bitmap.header, bytes, sizeof bitmap.header);
    GlobalUnlock(out.bitmap);
    EXPECT_EQ(GlobalFree(out.bitmap), nullptr);
    return bitmap;
  }
  ImageInfo info() {
    ImageInfo out{};
    EXPECT_EQ(plugin_->get_image_info(image_, &out), 0);
    return out;
  }

  // Members are built in this order and destroyed in reverse, so the folders are in place before
  // the module loads and outlast plugin_.
  Orvex::TestSupport::ScopedUserFolders folders_;
  std::unique_ptr<LoadedPlugIn> plugin_ = std::make_unique<LoadedPlugIn>();
  std::vector<std::unique_ptr<Orvex::TestSupport::ScratchFile>> files_;
  std::vector<std::unique_ptr<FileSourceRecord>> sources_;
  PlugInImage* image_ = nullptr;
};

void expect_header(const Bitmap& bitmap, int width, int height, int bit_count) {
  EXPECT_EQ(bitmap.header.biSize, 40u);
  EXPECT_EQ(bitmap.header.biWidth, width);
  EXPECT_EQ(bitmap.header.biHeight, height);
  EXPECT_EQ(bitmap.header.biPlanes, 1);
  EXPECT_EQ(bitmap.header.biBitCount, bit_count);
  EXPECT_EQ(bitmap.header.biCompression, BI_RGB);
  EXPECT_EQ(bitmap.header.biSizeImage, 0u);
  EXPECT_EQ(bitmap.header.biXPelsPerMeter, 0);
  EXPECT_EQ(bitmap.header.biYPelsPerMeter, 0);
  EXPECT_EQ(bitmap.header.biClrUsed, 0u);
  EXPECT_EQ(bitmap.header.biClrImportant, 0u);
}

// The bitmap's pixels against the picture: blue, green, red (or grey) per
// pixel, the top row last, and the rows' padding bytes zero.
void expect_picture(const Bitmap& bitmap, const Picture& picture, double min_psnr) {
  std::vector<std::uint8_t> expected, actual;
  const int samples = picture.samples();
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = bitmap.row(y);
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < samples; ++c) {
        // The picture keeps red first and the bitmap blue first, so c = 0 reads sample 2. A grey
        // picture has one sample and needs no swap.
        expected.push_back(picture.at(x, y, samples == 3 ? 2 - c : c));
        actual.push_back(row[x * samples + c]);
      }
    }
    for (std::size_t pad = picture.width * samples; pad < bitmap.row_size(); ++pad)
      EXPECT_EQ(row[pad], 0) << "row " << y << " byte " << pad;
  }
  // The encoding may lose detail, so the pixels are held to a minimum signal-to-noise ratio
  // instead of equality.
  EXPECT_GT(Orvex::TestSupport::psnr(expected, actual), min_psnr);
}

TEST_F(PluginDecode, AColourLevelOf100By10) {
  Picture picture = Orvex::TestSupport::synthetic_picture(100, 10, PixelModel::kRgb);
  open(Orvex::TestSupport::encode_picture(picture, 2));
  std::optional<Bitmap> bitmap = decode();
  ASSERT_TRUE(bitmap);
  expect_header(*bitmap, 100, 10, 24);
  EXPECT_EQ(bitmap->row_size(), 300u);
  // 40 bytes of header and 10 rows of 300.
  EXPECT_EQ(bitmap->block.size(), 3040u);
  expect_picture(*bitmap, picture, 35);
  EXPECT_EQ(info().samples_per_pixel, 3);
}

TEST_F(PluginDecode, AGreyLevelOf5By3HasAPaletteAndOneSamplePerPixel) {
  Picture picture = Orvex::TestSupport::synthetic_picture(5, 3, PixelModel::kGrey);
  open(Orvex::TestSupport::encode_picture(picture, 1));
  // The same field must read 1 after the decode below, so this order matters: asked after the
  // decode, it could not show the change.
  EXPECT_EQ(info().samples_per_pixel, 3);  // known only once decoded
  std::optional<Bitmap> bitmap = decode();
  ASSERT_TRUE(bitmap);
  expect_header(*bitmap, 5, 3, 8);
  EXPECT_EQ(bitmap->row_size(), 8u);
  // 1064 + 3 rows of 8 bytes.
  EXPECT_EQ(bitmap->block.size(), 1088u);
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* entry = bitmap->block.data() + 40 + 4 * i;
    EXPECT_EQ(entry[0], i);
    EXPECT_EQ(entry[1], i);
    EXPECT_EQ(entry[2], i);
    EXPECT_EQ(entry[3], 0);
  }
  expect_picture(*bitmap, picture, 35);
  EXPECT_EQ(info().samples_per_pixel, 1);
  PageInfo page{};
  EXPECT_EQ(plugin_->get_page_info(image_, 0, &page), 0);
  EXPECT_EQ(page.samples_per_pixel, 1);
}

TEST_F(PluginDecode, AColourLevelOneColumnWide) {
  // 2 x 1100 with one level: level 0 reaches 512 in height, so level 1, 1 x 550.
  Picture picture = Orvex::TestSupport::synthetic_picture(2, 1100, PixelModel::kRgb);
  open(Orvex::TestSupport::encode_picture(picture, 1));
  std::optional<Bitmap> bitmap = decode();
  ASSERT_TRUE(bitmap);
  expect_header(*bitmap, 1, 550, 24);
  EXPECT_EQ(bitmap->row_size(), 4u);  // three bytes of pixel, one of filler
  EXPECT_EQ(bitmap->block.size(), 40u + 4 * 550);
  std::vector<std::uint8_t> rows = bitmap->top_down_rows();
  // The rectangle's corners are inclusive, so 0 to 549 covers 550 rows. The library's buffer is
  // compared with its row padding, byte for byte.
  EXPECT_EQ(rows, Orvex::TestSupport::library_decode(path(), 1,
                                                     Orvex::_rectangle(0, 0, 0, 0, 549, 0), false));
  for (int y = 0; y < 550; ++y) EXPECT_EQ(rows[4 * y + 3], 0) << y;
}

TEST_F(PluginDecode, EveryPageAndEveryRepeatGiveTheSameBitmap) {
  open(Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(70, 40, PixelModel::kRgb), 2));
  std::optional<Bitmap> first = decode(0);
  std::optional<Bitmap> second = decode(0);
  // The page number does not select other content: page 5 must give the bytes of page 0.
  std::optional<Bitmap> page5 = decode(5);
  ASSERT_TRUE(first && second && page5);
  EXPECT_EQ(first->block, second->block);
  EXPECT_EQ(first->block, page5->block);
}

TEST_F(PluginDecode, TheViewIsTheWholeChosenLevel) {
  // 1001 x 700 with four levels and the limit 256 opens at level 2:
  // 250 x 175 (1001 / 4 rounds to 250 while the level's grid is 251 wide).
  PluginTest::store_max_resolution_index(0);
  // Runs init again so that the limit just stored is read.
  SetUp();
  Picture picture = Orvex::TestSupport::synthetic_picture(1001, 700, PixelModel::kRgb);
  open(Orvex::TestSupport::encode_picture(picture, 4));
  ASSERT_EQ(info().width, 250);
  ASSERT_EQ(info().height, 175);
  // Placing the size around the navigator's centre would shift the view.
  Orvex::_rectangle placed = Orvex::TestSupport::region_after_set_size(path(), 2, 250, 175);
  // Guards the example itself: if the placed rectangle began at the origin, a decode of the
  // shifted view would pass the comparison below as well.
  EXPECT_FALSE(placed.x0 == 0 && placed.y0 == 0) << "the example no longer shows a shift";

  std::optional<Bitmap> bitmap = decode();
  ASSERT_TRUE(bitmap);
  expect_header(*bitmap, 250, 175, 24);
  // Column 249 is the last one wanted; the level's 251st column stays out.
  EXPECT_EQ(bitmap->top_down_rows(),
            Orvex::TestSupport::library_decode(path(), 2, Orvex::_rectangle(0, 0, 0, 249, 174, 0),
                                               false));
}

TEST_F(PluginDecode, AStreamDecodesLikeTheFile) {
  std::vector<std::uint8_t> bytes = Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(64, 48, PixelModel::kGrey), 2);
  open(bytes);
  std::optional<Bitmap> from_file = decode();
  // Chunks of 333 bytes make the callback hand the container over in pieces, whose ends have
  // nothing to do with the container's own structure.
  PluginTest::StreamSourceRecord stream("stream.sid", bytes, 333);
  plugin_->close_image(image_);
  image_ = nullptr;
  ASSERT_EQ(plugin_->open_image(stream.get(), &image_), 0);
  std::optional<Bitmap> from_stream = decode();
  ASSERT_TRUE(from_file && from_stream);
  EXPECT_EQ(from_file->block, from_stream->block);
}

// Whatever the colour scheme says, the band count chooses the layout, so the
// rows always fit the bitmap.
TEST_F(PluginDecode, BandsAndColourSchemeThatDisagree) {
  struct Case {
    const char* what;
    PixelModel model;
    std::uint32_t scheme;
    int bit_count;
  };
  // The bit count expected follows the model, which sets the bands, and not the scheme named in
  // the metadata.
  const Case cases[] = {
      {"one band called RGB", PixelModel::kGrey, 0, 8},
      {"three bands called Grayscale", PixelModel::kRgb, 3, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture = Orvex::TestSupport::synthetic_picture(13, 9, c.model);
    open(Orvex::TestSupport::encode_picture(picture, 1,
                                            Orvex::TestSupport::color_scheme_metadata(c.scheme)));
    std::optional<Bitmap> bitmap = decode();
    if (!bitmap) continue;  // refused cleanly: the library has no conversion for it
    expect_header(*bitmap, 13, 9, c.bit_count);
    // For 13 x 9 the grey rows are 16 bytes, 1064 + 144 = 1208 in all, and the colour rows 40
    // bytes, 40 + 360 = 400.
    EXPECT_EQ(bitmap->block.size(), (c.bit_count == 8 ? 1064u : 40u) + bitmap->row_size() * 9);
  }
}

// Host threads open, decode and close at once; the plug-in serialises them.
TEST_F(PluginDecode, ThreadsOfTheHostGetTheirOwnBitmaps) {
  std::vector<std::uint8_t> bytes = Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(48, 32, PixelModel::kRgb), 2);
  open(bytes);
  std::optional<Bitmap> expected = decode();
  ASSERT_TRUE(expected);
  // The threads count their failures here, and the main thread checks the total once they have
  // joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop changes it while threads run. The rest is captured by reference
    // and outlives the threads, which are joined before the test returns.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        // Distinct names: every open stages, while other threads' images are open.
        PluginTest::StreamSourceRecord stream(
            "thread " + std::to_string(t) + "." + std::to_string(i), bytes, 700);
        PlugInImage* image = nullptr;
        if (plugin_->open_image(stream.get(), &image) != 0) {
          ++failures;
          continue;
        }
        PageBitmap out{};
        if (plugin_->page_decode(image, 0, &out) != 0) {
          ++failures;
        } else {
          const auto* block = static_cast<const std::uint8_t*>(GlobalLock(out.bitmap));
          // The size is compared first, so that memcmp does not read past a shorter block.
          if (GlobalSize(out.bitmap) != expected->block.size() ||
              std::memcmp(block, expected->block.data(), expected->block.size()) != 0) {
            ++failures;
          }
          GlobalFree(out.bitmap);
        }
        plugin_->close_image(image);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(PluginDecode, AFailingDecodeFreesItsBitmapAndHandsOverNone) {
  open(Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(40, 30, PixelModel::kRgb), 2));
  std::filesystem::remove(path());  // the decode opens the file again, and cannot
  PageBitmap out{};
  // Both fields start with values a failure must overwrite, so leaving them untouched would not
  // pass for clearing them.
  out.bitmap = reinterpret_cast<HGLOBAL>(0x1234);
  out.reserved_8 = 99;
  EXPECT_EQ(plugin_->page_decode(image_, 0, &out), -6);
  EXPECT_EQ(out.bitmap, nullptr);
  EXPECT_EQ(out.reserved_8, 0);
  // The leak checker at exit finds any block the failure kept.
}

TEST_F(PluginDecode, ABitmapTooLargeForMemoryAnswersMinusOne) {
  // 50000 x 50000 grey at its one reduced level: 2.5 GB of rows.
  PluginTest::store_max_resolution_index(4);
  SetUp();
  open(Orvex::write_container(
      Orvex::TestSupport::tiled_container(100000, 100000, 1, 1, 1 << 16, 1 << 16)));
  // Confirms the level before decoding: 50000 grey pixels make rows of 50000 bytes, and 50000 of
  // those are 2,500,000,000 bytes, more than a signed 32-bit size can hold.
  ASSERT_EQ(info().width, 50000);
  PageBitmap out{};
  // A failed allocation has its own answer, apart from the -6 given when the file cannot be
  // opened.
  EXPECT_EQ(plugin_->page_decode(image_, 0, &out), -1);
  EXPECT_EQ(out.bitmap, nullptr);
}

// Pictures whose header claims far more than the file holds: the decode's
// memory stays within the bitmap it hands over and a strip's worth of work.
struct ClaimCase {
  const char* name;
  std::int32_t width, height, bands;
};

// Adds the parameter through WithParamInterface, because PluginDecode already brings the
// ::testing::Test base that TestWithParam would bring a second time.
class PluginDecodeMemory : public PluginDecode, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(PluginDecodeMemory, StaysWithinTheBitmapAndAStrip) {
  if (!Orvex::TestSupport::address_space_limits_available())
    GTEST_SKIP() << "the sanitizers reserve address space";
  const ClaimCase& c = GetParam();
  open(Orvex::write_container(
      Orvex::TestSupport::blockless_container(c.width, c.height, 0, c.bands)));
  const bool grey = c.bands < 3;
  // Worked out in 64 bits and apart from Bitmap: 6000 colour pixels give rows of 18000 bytes and a
  // block of 108,000,040. The wide grey case gives rows of 50,000,000 bytes and a block of
  // 100,001,064.
  const std::uint64_t row_size = (std::uint64_t(c.width) * (grey ? 8 : 24) + 31) / 32 * 4;
  const std::uint64_t bitmap = row_size * c.height + (grey ? 1064 : 40);
  PlugInImage* image = image_;
  LoadedPlugIn* plugin = plugin_.get();
  const auto decode_uniform_bitmap = [&] {
    PageBitmap out{};
    ASSERT_EQ(plugin->page_decode(image, 0, &out), 0);
    // The block is examined in place; a copy like the one decode() makes would itself use up the
    // memory limit.
    const auto* block = static_cast<const std::uint8_t*>(GlobalLock(out.bitmap));
    ASSERT_EQ(GlobalSize(out.bitmap), bitmap);
    // Every pixel is what zero coefficients give, the padding zero.
    const std::uint8_t* pixels = block + (grey ? 1064 : 40);
    const std::size_t used = std::size_t(c.width) * (grey ? 1 : 3);
    // Wrong bytes are counted and checked once at the end, since an expectation per byte would
    // mean about 100 million of them.
    std::size_t odd = 0;
    for (std::int32_t y = 0; y < c.height; ++y) {
      const std::uint8_t* row = pixels + y * row_size;
      // Each pixel byte is compared with the same channel of the first stored pixel, and the bytes
      // from used onwards with zero. The test thus asks for a uniform picture without fixing its
      // colour.
      for (std::size_t i = 0; i < row_size; ++i)
        odd += i < used ? row[i] != pixels[i % (grey ? 1 : 3)] : row[i] != 0;
    }
    EXPECT_EQ(odd, 0u);
    GlobalFree(out.bitmap);
  };
  // The 64 MiB beyond the bitmap is less than either case's bitmap, so a decode that held a second
  // full-size buffer would not fit.
  EXPECT_TRUE(Orvex::TestSupport::run_within(bitmap + 64 * Orvex::TestSupport::kMiB,
                                             decode_uniform_bitmap));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(BlocklessClaims, PluginDecodeMemory,
                         ::testing::Values(ClaimCase{"Colour", 6000, 6000, 3},
                                           ClaimCase{"WideGrey", 50000000, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
