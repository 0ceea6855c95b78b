// Needs the image-file library, which the 32-bit build lacks.
#ifdef ORVEX_HAVE_IMAGEIO

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "decoder/foundation/exception.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/file_bytes.h"
#include "tools/imageio/image_file.h"

namespace Orvex::ImageIO {
namespace {

// Pictures of seeded noise are written whole or in strips, then read back or compared byte for
// byte with the file written whole; files built by hand show what the reader accepts and refuses.
// The extension of the name picks the format on writing, so temp() puts the test folder and a
// common prefix in front and leaves the end of the name alone. A strip writer is opened, fed with
// write_rows() and closed with finish(), in that order, and any_order() tells whether its strips
// may arrive in any sequence.
std::string temp(const std::string& name) { return ::testing::TempDir() + "imageio_" + name; }

// The same seed gives the same picture, so a failure can be repeated. Each sample takes the low
// byte of one draw, which covers all 256 values.
Image noise(int width, int height, PixelModel model, unsigned seed) {
  Image image = make_image(width, height, model, "test");
  std::mt19937 rng(seed);
  for (auto& v : image.pixels) v = static_cast<std::uint8_t>(rng());
  return image;
}

struct WriteCase {
  const char* file;
  PixelModel model;
};

class ImageWriteReadTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ImageWriteReadTest, WrittenPicturesReadBackUnchanged) {
  const WriteCase c = GetParam();
  for (int width : {1, 3, 17}) {  // BMP rows need padding at widths 1, 3 and 17
    // As a BMP, grey rows of 1, 3 and 17 bytes are stored in 4, 4 and 20 bytes, and colour rows of
    // 3, 9 and 51 bytes in 4, 12 and 52. Padding that leaked into the pixels would shift every row
    // after the first.
    const Image image = noise(width, 5, c.model, width);
    const std::string path = temp(std::to_string(width) + c.file);
    write_image(path, image);
    const Image back = read_image(path);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.model, c.model);
    EXPECT_EQ(back.pixels, image.pixels) << c.file;
    std::remove(path.c_str());
  }
}

// CMYK appears with PAM alone, because the PNG and BMP writers refuse that model.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageWriteReadTest,
    ::testing::Values(WriteCase{"g.png", PixelModel::kGrey}, WriteCase{"c.png", PixelModel::kRgb},
                      WriteCase{"g.pgm", PixelModel::kGrey}, WriteCase{"c.ppm", PixelModel::kRgb},
                      WriteCase{"k.pam", PixelModel::kCmyk}, WriteCase{"g.bmp", PixelModel::kGrey},
                      WriteCase{"c.bmp", PixelModel::kRgb}));

// The rows of a colour picture with red and blue exchanged.
Image blue_first(const Image& image) {
  Image swapped = image;
  // Steps over whole pixels of three samples, so 10 20 30 becomes 30 20 10. Callers keep grey
  // pictures away from it, since their neighbouring pixels would change places. Swapping twice
  // gives the picture back.
  for (std::size_t i = 0; i + 2 < swapped.pixels.size(); i += 3) {
    std::swap(swapped.pixels[i], swapped.pixels[i + 2]);
  }
  return swapped;
}

// Strips of 7 rows of `image`, from the top or, where the writer takes them in
// any order, from the bottom; the rows are row_bytes apart.
void write_in_strips(const std::string& path, const Image& image, bool from_bottom,
                     const StripWriterOptions& options) {
  auto writer = open_strip_writer(path, image.width, image.height, image.model, options);
  // A failed ASSERT leaves this helper but not the test that called it, so the caller still goes
  // on to compare the files.
  ASSERT_TRUE(!from_bottom || writer->any_order()) << path;
  const auto row_bytes = static_cast<std::int32_t>(image.row_bytes());
  // Rounds up so that a short last strip counts: 23 rows give (23 + 6) / 7 = 4 strips, at rows 0,
  // 7, 14 and 21, the last with 2 rows. From the bottom, that short strip is the first one
  // written.
  const int strips = (image.height + 6) / 7;
  for (int s = 0; s < strips; ++s) {
    const int y = 7 * (from_bottom ? strips - 1 - s : s);
    writer->write_rows(y, image.row(y), std::min(7, image.height - y), row_bytes);
  }
  writer->finish();
}

TEST(ImageIoTest, StripsInEitherColourOrderGiveTheSameFileAsOneWrite) {
  const Image image = noise(31, 23, PixelModel::kRgb, 9);
  const struct {
    const char* ext;
    bool any_order;  // rows at fixed places in a regular file
  } cases[] = {{".png", false}, {".bmp", true}, {".ppm", true}, {".pam", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string whole = temp(std::string("whole") + c.ext);
    const std::string strips = temp(std::string("strips") + c.ext);
    write_image(whole, image);
    const std::string expected = Orvex::TestSupport::read_file(whole);
    // This 1 x 1 writer exists just to be asked and is gone at the end of the statement, without
    // finish(). The strips written below then replace whatever it left at that path.
    EXPECT_EQ(open_strip_writer(strips, 1, 1, PixelModel::kRgb)->any_order(), c.any_order);
    for (bool from_bottom : {false, true}) {
      if (from_bottom && !c.any_order) continue;
      write_in_strips(strips, image, from_bottom, {});
      EXPECT_EQ(Orvex::TestSupport::read_file(strips), expected)
          << "red first, from the bottom " << from_bottom;
      // The rows go in with red and blue exchanged and the writer has to exchange them back, which
      // is why the expected file stays the one written red first.
      StripWriterOptions options;
      options.blue_first = true;
      write_in_strips(strips, blue_first(image), from_bottom, options);
      EXPECT_EQ(Orvex::TestSupport::read_file(strips), expected)
          << "blue first, from the bottom " << from_bottom;
    }
    std::remove(whole.c_str());
    std::remove(strips.c_str());
  }
}

// Strips of 5 rows taken in turn by four threads, each writing as soon as it has one: the file
// is the one written whole, in either colour order, over a picture of many pages.
TEST(ImageIoTest, StripsFromSeveralThreadsAtOnceGiveTheSameFileAsOneWrite) {
  for (const char* ext : {".pgm", ".ppm", ".bmp"}) {
    for (bool blue : {false, true}) {
      if (blue && std::string(ext) == ".pgm") continue;
      SCOPED_TRACE(std::string(ext) + (blue ? " blue first" : " red first"));
      const PixelModel model = std::string(ext) == ".pgm" ? PixelModel::kGrey : PixelModel::kRgb;
      // 97 rows in strips of 5 make 20 strips, the last at row 95 with 2 rows. A colour row is 3 *
      // 1031 = 3093 bytes, padded to 3096 in the BMP, so strips start at odd places within memory
      // pages.
      const Image image = noise(1031, 97, model, 5);
      const std::string whole = temp(std::string("whole_threads") + ext);
      const std::string strips = temp(std::string("strips_threads") + ext);
      write_image(whole, image);
      StripWriterOptions options;
      options.blue_first = blue;
      options.from_several_threads = true;
      // The threads read this copy by reference, so it has to outlive them; the joins below come
      // before the end of its scope.
      const Image rows = blue ? blue_first(image) : image;
      auto writer = open_strip_writer(strips, image.width, image.height, image.model, options);
      ASSERT_TRUE(writer->any_order());
      std::atomic<int> next{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
          // The atomic counter hands each strip number to exactly one thread. A thread stops at
          // its first y past the end: after strips 0 to 19, the four threads draw 20 to 23 in some
          // order, and even 5 * 20 = 100 is beyond row 96.
          for (int y = 5 * next++; y < image.height; y = 5 * next++)
            writer->write_rows(y, rows.row(y), std::min(5, image.height - y),
                               static_cast<std::int32_t>(image.row_bytes()));
        });
      }
      // All strips must be in before finish() closes the picture. No ASSERT stands between the
      // start of the threads and this join, because returning with a joinable thread would end the
      // whole program.
      for (std::thread& thread : threads) thread.join();
      writer->finish();
      EXPECT_EQ(Orvex::TestSupport::read_file(strips), Orvex::TestSupport::read_file(whole));
      std::remove(whole.c_str());
      std::remove(strips.c_str());
    }
  }
}

// Rows deflated in pieces on several threads (three pieces here, in strips of 7 rows): the
// file reads back as the picture, in either colour order, and its bytes do not depend on the
// count of threads.
TEST(ImageIoTest, PngDataDeflatedOnSeveralThreadsReadsBackTheSameForEveryCount) {
  for (PixelModel model : {PixelModel::kGrey, PixelModel::kRgb}) {
    // Both shapes hold the same amount of data, 1031 * 2100 = 3 * 1031 * 700 = 2,165,100 bytes of
    // samples, so grey and colour are cut into pieces alike.
    Image image = noise(1031, model == PixelModel::kGrey ? 2100 : 700, model, 3);
    // Every other band of rows repeats the one above it, for matches across the pieces.
    const auto row_bytes = static_cast<std::ptrdiff_t>(image.row_bytes());
    // Rows 20 to 39 repeat 0 to 19, rows 60 to 79 repeat 40 to 59, and so on. The bound keeps a
    // whole band inside the picture: with 700 rows the last copy starts at 660.
    for (int y = 20; y + 20 <= image.height; y += 40)
      std::copy_n(image.pixels.begin() + (y - 20) * row_bytes, 20 * row_bytes,
                  image.pixels.begin() + y * row_bytes);
    for (bool blue : {false, true}) {
      if (blue && model == PixelModel::kGrey) continue;
      SCOPED_TRACE(std::string(model == PixelModel::kGrey ? "grey" : "colour") +
                   (blue ? ", blue first" : ""));
      std::string first_bytes;
      for (int threads : {2, 5}) {
        const std::string path = temp("pieced.png");
        StripWriterOptions options;
        options.blue_first = blue;
        options.compression_threads = threads;
        write_in_strips(path, blue ? blue_first(image) : image, false, options);
        EXPECT_EQ(read_image(path).pixels, image.pixels) << threads << " threads";
        const std::string bytes = Orvex::TestSupport::read_file(path);
        // The run with 2 threads sets the reference and is compared with itself; the run with 5 is
        // the real comparison. The reference starts afresh for each colour order and model.
        if (first_bytes.empty()) first_bytes = bytes;
        EXPECT_EQ(bytes, first_bytes) << threads << " threads";
        std::remove(path.c_str());
      }
    }
  }
}

TEST(ImageIoTest, RowsAtFixedPlacesStreamThroughAPipe) {
  for (const char* ext : {".pgm", ".ppm", ".pam"}) {
    SCOPED_TRACE(ext);
    const Image image =
        noise(13, 9, std::string(ext) == ".pgm" ? PixelModel::kGrey : PixelModel::kRgb, 4);
    const std::string file = temp(std::string("file") + ext);
    const std::string fifo = temp(std::string("fifo") + ext);
    write_image(file, image);
    std::remove(fifo.c_str());
    // Checked before the reader starts, since leaving the test here with a running thread would
    // end the program.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string piped;
    // Opening one end of a FIFO waits for the other end, so the reader needs a thread of its own;
    // on a single thread the open for writing would wait for ever.
    std::thread reader([&] { piped = Orvex::TestSupport::read_file(fifo); });
    auto writer = open_strip_writer(fifo, image.width, image.height, image.model);
    EXPECT_FALSE(writer->any_order());
    writer->write_rows(0, image.row(0), 4, static_cast<std::int32_t>(image.row_bytes()));
    writer->write_rows(4, image.row(4), 5, static_cast<std::int32_t>(image.row_bytes()));
    writer->finish();
    // The writer object is still alive at this point, so the reader meets the end of its data only
    // because finish() has closed the pipe. The joined thread has also finished storing into
    // piped, which makes the comparison below sound.
    reader.join();
    EXPECT_EQ(piped, Orvex::TestSupport::read_file(file));
    std::remove(file.c_str());
    std::remove(fifo.c_str());
  }
}

TEST(ImageIoTest, StripWritersCheckTheRows) {
  // One row serves for all: the distance between rows is passed as 0 below, so a strip of 4 rows
  // reads these same 4 bytes four times.
  const std::uint8_t row[4] = {};
  const struct {
    const char* name;
    int first_row;  // of a second strip of 4 rows, after row 0
  } cases[] = {{"more rows than the picture has", 1}, {"rows outside the picture", 3}};
  StripWriterOptions several;
  several.from_several_threads = true;
  for (const char* ext : {".png", ".pgm", ".bmp"}) {
    for (const auto& c : cases) {
      for (const StripWriterOptions& options : {StripWriterOptions{}, several}) {
        SCOPED_TRACE(std::string(ext) + " " + c.name +
                     (options.from_several_threads ? ", threads" : ""));
        const std::string path = temp(std::string("short") + ext);
        auto writer = open_strip_writer(path, 4, 4, PixelModel::kGrey, options);
        // A valid first row, so that the next call can fail for its own rows alone: 1 + 4 = 5 and
        // 3 + 4 = 7 both pass the picture's 4 rows.
        writer->write_rows(0, row, 1, 0);
        EXPECT_THROW(writer->write_rows(c.first_row, row, 4, 0), Exception);
        // The refused strip leaves the picture with one row of four, so finishing must fail too
        // rather than leave a short file that looks complete.
        EXPECT_THROW(writer->finish(), Exception);
        writer.reset();
        std::remove(path.c_str());
      }
    }
  }
  // A writer that takes rows in order only refuses a strip out of order.
  auto in_order = open_strip_writer(temp("order.png"), 4, 4, PixelModel::kGrey);
  // Row 2 lies inside the picture, so the order is the one thing wrong: row 0 has not been written
  // yet.
  EXPECT_THROW(in_order->write_rows(2, row, 1, 0), Exception);
  in_order.reset();
  std::remove(temp("order.png").c_str());
}

TEST(ImageIoTest, WritersRefuseWhatTheirFormatCannotHold) {
  // The refusal comes from opening the writer, before a row is given. JPEG is refused here
  // although read_image() reads it, which is why write_jpeg() below calls libjpeg directly.
  EXPECT_THROW(open_strip_writer(temp("k.png"), 2, 2, PixelModel::kCmyk), Exception);
  EXPECT_THROW(open_strip_writer(temp("k.bmp"), 2, 2, PixelModel::kCmyk), Exception);
  EXPECT_THROW(open_strip_writer(temp("x.jpg"), 2, 2, PixelModel::kRgb), Exception);
  EXPECT_THROW(open_strip_writer(temp("x.tif"), 2, 2, PixelModel::kRgb), Exception);
  EXPECT_THROW(open_strip_writer(temp("x.png"), 0, 2, PixelModel::kRgb), Exception);
}

// A JPEG of the given colour space, written with libjpeg; Adobe CMYK is inverted.
void write_jpeg(const std::string& path, const Image& image, bool adobe_cmyk) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error handler must be in place before jpeg_create_compress(), which already reports
  // through it. The standard one ends the program on a fatal error, so nothing here checks
  // results.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = image.samples();
  cinfo.in_color_space = image.model == PixelModel::kGrey  ? JCS_GRAYSCALE
                         : image.model == PixelModel::kRgb ? JCS_RGB
                                                           : JCS_CMYK;
  // Takes its choices from in_color_space, so the input fields are set before it. It also decides
  // on the Adobe marker, so write_Adobe_marker has to be set after it or the choice would be lost.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.write_Adobe_marker = adobe_cmyk ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(image.row_bytes());
  // jpeg_write_scanlines() advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* in = image.row(static_cast<int>(cinfo.next_scanline));
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = adobe_cmyk ? 255 - in[i] : in[i];
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

TEST(ImageIoTest, JpegsReadInTheirColourModel) {
  for (PixelModel model : {PixelModel::kGrey, PixelModel::kRgb, PixelModel::kCmyk}) {
    Image image = make_image(16, 16, model, "test");
    for (int y = 0; y < 16; ++y) {
      for (std::size_t i = 0; i < image.row_bytes(); ++i) {
        // The largest sample is 40 + 8 * 15 + 3 * 30 = 250, in the fourth channel of the last row,
        // so nothing wraps around. Colour channels differ by a constant 30, which keeps the chroma
        // flat and so unharmed by libjpeg's subsampling.
        image.row(y)[i] = static_cast<std::uint8_t>(40 + 8 * y + (i % image.samples()) * 30);
      }
    }
    const std::string path = temp("p.jpg");
    // CMYK goes into the file inverted and with the Adobe marker, yet is compared with the picture
    // before inversion, so the reader has to turn it back.
    write_jpeg(path, image, model == PixelModel::kCmyk);
    const Image back = read_image(path);
    EXPECT_EQ(back.model, model);
    // Fatal on a mismatch, because the loop below indexes both pictures with one count.
    ASSERT_EQ(back.pixels.size(), image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      // JPEG loses a little even at quality 100, so the samples may differ by up to 6.
      EXPECT_NEAR(back.pixels[i], image.pixels[i], 6) << i;
    }
    std::remove(path.c_str());
  }
}

TEST(ImageIoTest, BmpPalettesAndTopDownRowsAreRead) {
  // 2 x 2, 8 bits, top-down (negative height), palette of two colours.
  std::string bmp = "BM";
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto le16 = [&](std::uint16_t v) {
    bmp.push_back(static_cast<char>(v));
    bmp.push_back(static_cast<char>(v >> 8));
  };
  // The whole file is 70 bytes: two headers of 14 and 40, 8 of palette and 8 of rows. The pixels
  // therefore start at 62, the offset written two fields further on.
  le32(14 + 40 + 8 + 8);
  le32(0);
  le32(14 + 40 + 8);
  le32(40);
  le32(2);
  le32(static_cast<std::uint32_t>(-2));
  le16(1);
  le16(8);
  le32(0);
  le32(8);
  le32(0);
  le32(0);
  le32(2);
  le32(0);
  // The length is given because the entries hold zero bytes, at which a plain literal would end.
  bmp += std::string("\x10\x20\x30\x00\xff\xff\xff\x00", 8);  // blue-green-red entries
  bmp += std::string("\x00\x01\x00\x00\x01\x01\x00\x00", 8);  // rows padded to 4 bytes
  const std::string path = temp("pal.bmp");
  Orvex::TestSupport::write_file(path, bmp);
  const Image image = read_image(path);
  EXPECT_EQ(image.model, PixelModel::kRgb);
  // The first pixel has index 0, stored as 10 20 30 in blue-green-red order, hence 30 20 10 here;
  // the other three have index 1, white. Read bottom-up, the dark pixel would land in the second
  // row.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 255, 255, 255, 255, 255, 255,
                                                     255, 255, 255}));
  // Damaged copies: cut short, pixel outside the palette.
  Orvex::TestSupport::write_file(path, bmp.substr(0, bmp.size() - 3));
  // Cutting 3 bytes leaves 67, and the last row starts at 66, so its second pixel is lost and not
  // merely its padding.
  EXPECT_THROW(read_image(path), Exception);
  std::string outside = bmp;
  // Eight bytes from the end is offset 62, the first pixel; index 5 is beyond a palette of two.
  outside[outside.size() - 8] = 5;
  Orvex::TestSupport::write_file(path, outside);
  EXPECT_THROW(read_image(path), Exception);
  std::remove(path.c_str());
}

TEST(ImageIoTest, DamagedAndForeignFilesGiveClearErrors) {
  const std::string path = temp("bad");
  // Each entry is meant to be wrong in one way: the PAM has all 4 bytes of its pixel, so its tuple
  // type is what remains to refuse, while the short PPM has 2 of the 18 bytes it needs. Entries
  // with zero bytes inside carry their length.
  const std::string cases[] = {
      "",                            // empty
      "GIF89a....",                  // another format
      "P6\n3 2\n255\n\x01\x02",      // data cut short
      "P6\n2000000 2000000\n255\n",  // absurd size
      "P6\n-3 2\n255\n",             // negative size
      "P3\n1 1\n255\n0 0 0\n",       // plain text PPM
      "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE FOO\nENDHDR\nabcd",
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),  // PNG cut short
      std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10),     // JPEG cut short
      "BM\x10",                                          // BMP cut short
  };
  for (const std::string& bytes : cases) {
    Orvex::TestSupport::write_file(path, bytes);
    EXPECT_THROW(read_image(path), Exception) << bytes.substr(0, 12);
  }
  std::remove(path.c_str());
  EXPECT_THROW(read_image(temp("missing")), Exception);
}

TEST(ImageIoTest, SixteenBitPnmSamplesAreScaled) {
  const std::string path = temp("16.pgm");
  Orvex::TestSupport::write_file(path, std::string("P5\n2 1\n65535\n\xff\xff\x80\x00", 17));
  const Image image = read_image(path);
  // Samples are stored high byte first. 0x8000 is 32768, and 32768 * 255 / 65535 is about 127.502,
  // which must come out as 128; cutting off the fraction would give 127.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{255, 128}));
  std::remove(path.c_str());
}

// A small PNG whose header is then made to claim width x height (its CRC
// mended, so that libpng reads on to the rows).
std::string png_claiming(int width, int height) {
  const std::string path = temp("small.png");
  write_image(path, noise(4, 4, PixelModel::kGrey, 3));
  std::string bytes = Orvex::TestSupport::read_file(path);
  std::remove(path.c_str());
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // PNG stores numbers high byte first: 60000 is 0xEA60 and becomes 00 00 EA 60.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(16, static_cast<std::uint32_t>(width));  // IHDR data starts after 8 + 8 bytes
  put32(20, static_cast<std::uint32_t>(height));
  // The check covers the chunk's type and its 13 data bytes, offsets 12 to 28, and is stored right
  // after them at 29. It must be computed after both sizes are in place.
  put32(29, static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 4 + 13)));
  return bytes;
}

// A header that claims more than the file holds is refused before the
// picture's memory is taken: 60000 x 60000 would be 3.4 GB (10.8 GB in RGB).
TEST(ImageIoTest, AHeaderClaimingMoreThanTheFileHoldsIsRefusedBeforeAllocating) {
  if (!Orvex::TestSupport::address_space_limits_available())
    GTEST_SKIP() << "the sanitizers reserve address space";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"claim.pgm", "P5\n60000 60000\n255\nab"},
      {"claim.ppm", "P6\n60000 60000\n255\nab"},
      {"claim.pam", "P7\nWIDTH 60000\nHEIGHT 60000\nDEPTH 3\nMAXVAL 255\nENDHDR\nab"},
      {"claim.png", png_claiming(60000, 60000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp(c.name);
    Orvex::TestSupport::write_file(path, c.bytes);
    const auto read_refused = [&] {
      try {
        read_image(path);
        ADD_FAILURE() << "read";
      } catch (const Exception& error) {
        // Any refusal would throw Exception, so the text is checked too: the header's claim has to
        // be the reason, not, say, data found missing after the memory was taken.
        EXPECT_NE(std::string(error.message()).find("claims"), std::string::npos)
            << error.message();
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "allocated what the header claims";
      }
    };
    // 64 MiB is far below the 3.6 billion bytes of the smallest claim, so taking the picture's
    // memory first would fail under this limit.
    EXPECT_TRUE(Orvex::TestSupport::run_within(64 * Orvex::TestSupport::kMiB, read_refused));
    std::remove(path.c_str());
  }
}

TEST(ImageIoTest, AFlatPngStaysSmallAndStillReads) {
  // 2000 x 2000 grey of one value: tens of kilobytes that hold 4 MB of pixels.
  Image flat = make_image(2000, 2000, PixelModel::kGrey, "test");
  std::fill(flat.pixels.begin(), flat.pixels.end(), std::uint8_t{77});
  const std::string path = temp("flat.png");
  write_image(path, flat);
  // The counterpart of the test above: under 40,000 bytes stand for 4,000,000 pixels, at least 100
  // to 1. A check of claimed size against file size must leave room for such compression, or it
  // would refuse this valid picture.
  EXPECT_LT(Orvex::TestSupport::read_file(path).size(), 40000u);
  EXPECT_EQ(read_image(path).pixels, flat.pixels);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace Orvex::ImageIO

#endif  // ORVEX_HAVE_IMAGEIO
