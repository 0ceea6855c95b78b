// sidtool info and decode, run as a user runs them.
// sidtool and the image-file library do not exist in the 32-bit build.
#ifdef ORVEX_HAVE_IMAGEIO

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "decoder/mrsid/mrsid_file.h"
#include "encoder/container_writer.h"
#include "encoder/encoder_metadata.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/user_folders.h"
#include "tests/tools/sidtool_process.h"
#include "tools/imageio/image_file.h"

namespace {

using Orvex::PixelModel;
using Orvex::TestSupport::Decoded;
using SidtoolProcess::run;

// Appends the low bytes of value, least significant first, the byte order of bitmap headers on
// whatever machine the test runs: put(file, 40, 4) adds 28 00 00 00 in hex. bytes must not exceed
// 4, since shifting a 32-bit value by 32 or more is undefined.
void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The file the plug-in's bitmap makes: a file header, then the packed bitmap
// (a 40-byte header with only size, planes and bit count set, the grey
// palette, rows bottom-up).
std::vector<std::uint8_t> plugin_bitmap_file(const Decoded& decoded) {
  // 256 grey entries of four bytes each make 1024; a 24-bit bitmap has no palette.
  const std::uint32_t palette = decoded.grey ? 1024 : 0;
  // Rows count at their full row_bytes, so padding at a row's end belongs to the expected file,
  // unlike in file_order_pixels.
  const std::uint32_t pixels = std::uint32_t(decoded.row_bytes) * decoded.height;
  std::vector<std::uint8_t> file{'B', 'M'};
  put(file, 14 + 40 + palette + pixels, 4);
  put(file, 0, 4);
  // Where the pixels start: 54 bytes in for colour, 54 + 1024 = 1078 for grey.
  put(file, 14 + 40 + palette, 4);
  put(file, 40, 4);
  put(file, decoded.width, 4);
  put(file, decoded.height, 4);
  put(file, 1, 2);
  put(file, decoded.grey ? 8 : 24, 2);
  // The fields so far take 4 + 4 + 4 + 2 + 2 = 16 bytes; six zero fields of four bytes complete
  // the 40 that the header declares.
  for (int field = 0; field < 6; ++field) put(file, 0, 4);
  // The multiplication copies the index into the three low bytes and leaves the fourth zero: entry
  // 200 becomes C8 C8 C8 00. For a colour picture the condition is false at once and nothing is
  // added.
  for (std::uint32_t i = 0; decoded.grey && i < 256; ++i) put(file, i * 0x010101u, 4);
  // A positive height in the header means bottom-up rows, so the last decoded row goes first.
  for (int y = decoded.height - 1; y >= 0; --y) {
    file.insert(file.end(), decoded.row(y), decoded.row(y) + decoded.row_bytes);
  }
  return file;
}

// Interleaved red-green-blue (or grey) rows of a decode, as image files hold them.
std::vector<std::uint8_t> file_order_pixels(const Decoded& decoded) {
  // With three samples the inner loop takes offsets 2, 1, 0 of a pixel; with one it copies the
  // grey byte as it is. Only width * samples bytes of a row are read, so padding stays out and the
  // result can be compared with Image::pixels.
  const int samples = decoded.grey ? 1 : 3;
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < decoded.height; ++y) {
    for (int x = 0; x < decoded.width; ++x) {
      // Blue, green, red read backwards.
      for (int s = samples - 1; s >= 0; --s) pixels.push_back(decoded.row(y)[x * samples + s]);
    }
  }
  return pixels;
}

// Encodes two pictures once per suite, since encoding for each test would be slow, and lets the
// tests share them. Tests must leave the coded files unchanged and write only to other names.
// SidtoolErrorTest inherits the set-up but is a suite of its own, so it encodes its own pair
// before its first test.
class SidtoolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The sizes make bitmap rows need padding at level 0: 150 * 3 = 450 bytes and 77 bytes are
    // both no multiple of four.
    colour_ = new Coded(Orvex::TestSupport::synthetic_picture(150, 101, PixelModel::kRgb, 5));
    grey_ = new Coded(Orvex::TestSupport::synthetic_picture(77, 130, PixelModel::kGrey, 6));
  }
  static void TearDownTestSuite() {
    delete colour_;
    delete grey_;
  }

  using Coded = Orvex::TestSupport::CodedPicture;

  // Outputs of the grey picture land in the colour picture's folder too. Names are shared by the
  // whole suite, so a test that uses a name again writes over the earlier file. Usable only once
  // SetUpTestSuite has set colour_.
  std::string output(const std::string& name) const { return colour_->file->folder() + "/" + name; }

  // Static because the suite's set-up runs before a fixture object exists, and googletest makes a
  // new object for each test.
  static Coded* colour_;
  static Coded* grey_;
};

SidtoolTest::Coded* SidtoolTest::colour_ = nullptr;
SidtoolTest::Coded* SidtoolTest::grey_ = nullptr;

TEST_F(SidtoolTest, InfoPrintsTheImageDescription) {
  const SidtoolProcess::Result result = run({"info", colour_->path()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::ostringstream expected;
  // The expected text comes from the library's own dump of the same image, so a change to its
  // wording needs no change here.
  colour_->sid.image()->dump(expected);
  EXPECT_EQ(result.out, expected.str());
  // Pins one known value, as two empty texts would also pass the comparison above.
  EXPECT_NE(result.out.find("  Image width: 150\n"), std::string::npos);
}

TEST_F(SidtoolTest, BitmapOfAWholeLevelIsThePluginBitmap) {
  for (const Coded* coded : {colour_, grey_}) {
    const bool grey = coded == grey_;
    // Both ends of the level range and one near the start; nlev() itself is a valid level, not one
    // past the last.
    for (int level : {0, 1, coded->sid.image()->nlev()}) {
      const std::string bmp = output("level.bmp");
      const auto result =
          run({"decode", coded->path(), "-o", bmp, "--level", std::to_string(level)});
      // Must stop the test on failure: level.bmp may still hold the previous level, and the
      // comparison below would then read that old file.
      ASSERT_EQ(result.exit_code, 0) << result.err;
      const Decoded decoded = Orvex::TestSupport::decode_level(coded->sid.image(), level, grey);
      EXPECT_EQ(Orvex::TestSupport::read_file_bytes(bmp), plugin_bitmap_file(decoded))
          << (grey ? "grey" : "colour") << " level " << level;
    }
  }
}

TEST_F(SidtoolTest, ImageFilesHoldTheDecodedPixels) {
  // The extension decides the samples for .ppm and .pgm, whatever the picture holds: c.pgm turns
  // colour to grey and g.ppm turns grey to colour. A PNG follows the picture.
  const struct {
    const char* name;
    bool grey_image;
    bool grey_file;
  } cases[] = {{"c.png", false, false}, {"c.ppm", false, false}, {"c.pgm", false, true},
               {"g.png", true, true},   {"g.pgm", true, true},   {"g.ppm", true, false}};
  for (const auto& c : cases) {
    const Coded* coded = c.grey_image ? grey_ : colour_;
    const std::string path = output(c.name);
    const auto result = run({"decode", coded->path(), "-o", path, "--level", "1"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The expected decode is asked for in the file's model, not the picture's, so the conversions
    // of c.pgm and g.ppm are checked against the library's own.
    const Decoded decoded = Orvex::TestSupport::decode_level(coded->sid.image(), 1, c.grey_file);
    const Orvex::ImageIO::Image image = Orvex::ImageIO::read_image(path);
    EXPECT_EQ(image.width, decoded.width) << c.name;
    EXPECT_EQ(image.height, decoded.height) << c.name;
    EXPECT_EQ(image.model, c.grey_file ? PixelModel::kGrey : PixelModel::kRgb) << c.name;
    EXPECT_EQ(image.pixels, file_order_pixels(decoded)) << c.name;
  }
}

TEST_F(SidtoolTest, RegionsDecodeTheirPartOfTheLevel) {
  // On the 150 x 101 picture: one region inside it, one over the top left corner (columns -5 to
  // 24, rows -7 to 12), one over the bottom right (columns 140 to 179, rows 90 to 129), and one
  // past the left, top and bottom edges.
  const struct {
    int x, y, w, h;
  } regions[] = {{10, 20, 64, 33}, {-5, -7, 30, 20}, {140, 90, 40, 40}, {-3, -2, 60, 300}};
  for (const auto& r : regions) {
    const std::string path = output("region.ppm");
    const std::string region = std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                               std::to_string(r.w) + "," + std::to_string(r.h);
    const auto result = run({"decode", colour_->path(), "-o", path, "--region", region});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The option takes a width and height, the rectangle its last column and row, hence the - 1:
    // 10,20,64,33 ends at column 73 and row 52. Without it the expected decode would be one column
    // and row too large.
    const Decoded decoded = Orvex::TestSupport::decode_view(
        colour_->sid.image(), 0, Orvex::_rectangle(r.x, r.y, 0, r.x + r.w - 1, r.y + r.h - 1, 0),
        false);
    EXPECT_EQ(Orvex::ImageIO::read_image(path).pixels, file_order_pixels(decoded)) << region;
  }
}

TEST(SidtoolBackgroundTest, PixelsOutsideThePictureTakeTheDefaultPixel) {
  Orvex::TestSupport::EncodeSettings settings;
  // Three different values, so that a swap of channels on the way to the file shows up in the
  // checks below.
  settings.metadata_block = Orvex::make_metadata_block(
      true, {{"IMAGE::DEFAULT_DATA_VALUE",
              {Orvex::MetadataValue::of_uchar(10), Orvex::MetadataValue::of_uchar(200),
               Orvex::MetadataValue::of_uchar(30)}}});
  const auto file = Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(40, 150, PixelModel::kRgb, 4), settings);
  const std::string out = file->folder() + "/background.ppm";
  // 20 columns on each side and rows beyond the bottom, over two strips.
  const auto result = run({"decode", file->path(), "-o", out, "--region", "-20,0,80,200"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Orvex::ImageIO::Image image = Orvex::ImageIO::read_image(out);
  // The loops below take their bounds from the image, so a picture of the wrong width has to end
  // the test here.
  ASSERT_EQ(image.width, 80);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The region starts at column -20, which puts the picture's columns 0 to 39 at 20 to 59 of
      // the output and its rows at 0 to 149. Those are skipped; the side margins and rows 150 to
      // 199 must be background.
      if (x >= 20 && x < 60 && y < 150) continue;
      const std::uint8_t* pixel = image.row(y) + 3 * x;
      ASSERT_EQ(pixel[0], 10) << x << "," << y;
      ASSERT_EQ(pixel[1], 200) << x << "," << y;
      ASSERT_EQ(pixel[2], 30) << x << "," << y;
    }
  }
}

TEST_F(SidtoolTest, StreamedStripsGiveTheFileOfAWholeBuffer) {
  for (const char* name : {"s.bmp", "s.png"}) {
    const std::string streamed = output(std::string("streamed_") + name);
    const std::string whole = output(std::string("whole_") + name);
    ASSERT_EQ(run({"decode", colour_->path(), "-o", streamed}).exit_code, 0);
    ASSERT_EQ(run({"decode", colour_->path(), "-o", whole, "--whole-buffer"}).exit_code, 0);
    // Compares the files and not their pixels, so the PNG's compressed data must also come out the
    // same however the rows were handed over.
    EXPECT_EQ(Orvex::TestSupport::read_file_bytes(streamed),
              Orvex::TestSupport::read_file_bytes(whole))
        << name;
  }
}

TEST_F(SidtoolTest, HelpAndProgress) {
  // Help that was asked for is a success and goes to standard output, where it can be piped; the
  // bar of --progress goes to the error stream.
  const auto help = run({"decode", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("usage: sidtool decode FILE -o OUT"), std::string::npos);
  EXPECT_NE(help.out.find("--plain-kernels"), std::string::npos);
  EXPECT_EQ(run({"info", "--help"}).exit_code, 0);

  const auto progress = run({"decode", colour_->path(), "-o", output("p.bmp"), "--progress"});
  EXPECT_EQ(progress.exit_code, 0);
  EXPECT_NE(progress.err.find("100%"), std::string::npos) << progress.err;
  // The finished bar ends its line, so that what the terminal prints next starts on a new one.
  EXPECT_EQ(progress.err.back(), '\n');
}

// Tall enough for many strips of a parallel decode: every thread count, format,
// view and buffer mode gives the file of one thread, byte for byte; a PNG's data,
// deflated in pieces on several threads, gives its pixels, and the same bytes for
// every count above one.
TEST(SidtoolThreadsTest, EveryThreadCountWritesTheFileOfOneThread) {
  for (PixelModel model : {PixelModel::kRgb, PixelModel::kGrey}) {
    // At 128 rows to a strip, 1000 rows make eight strips, the last of 104 rows, so even eight
    // threads can find work and a short strip is covered.
    const auto file = Orvex::TestSupport::encode_picture(
        Orvex::TestSupport::synthetic_picture(121, 1000, model, 11));
    // The region reaches past all four edges of the 121 x 1000 picture: columns -9 to 130 and rows
    // -5 to 1094.
    const std::vector<std::vector<std::string>> views = {
        {}, {"--level", "1"}, {"--region", "-9,-5,140,1100"}, {"--whole-buffer"}};
    for (const char* name : {"t.bmp", "t.ppm", "t.pgm", "t.png"}) {
      for (const auto& view : views) {
        // Decodes the current format and view, and returns the file's bytes. The thread count is
        // part of the output name, so the files of several counts stay side by side for the pixel
        // comparison further down. A failed run is reported with EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        auto decode = [&](const std::string& threads) {
          const std::string out = file->folder() + "/" + threads + "_" + name;
          std::vector<std::string> args = {"decode", file->path(), "-o", out, "--threads", threads};
          args.insert(args.end(), view.begin(), view.end());
          const SidtoolProcess::Result result = run(args);
          EXPECT_EQ(result.exit_code, 0) << result.err;
          return Orvex::TestSupport::read_file_bytes(out);
        };
        const std::vector<std::uint8_t> one = decode("1");
        // Without this, runs that all wrote nothing would count as equal.
        ASSERT_FALSE(one.empty());
        const bool pieced = std::string(name) == "t.png";
        // The reference for a PNG made on several threads. The loop below decodes with 2 again,
        // which also shows that a second run with the same count gives the same bytes. For the
        // other formats this result goes unused.
        const std::vector<std::uint8_t> two = decode("2");
        for (const char* threads : {"2", "3", "8"}) {
          const std::string what =
              std::string(name) + " " + (view.empty() ? "" : view[0]) + " with " + threads;
          const std::vector<std::uint8_t> bytes = decode(threads);
          // A PNG is held against the two-thread file, the other formats against the one-thread
          // file.
          EXPECT_EQ(bytes, pieced ? two : one) << what << " threads";
          if (pieced) {
            // The pieces may compress to other bytes than a single stream does, so for a PNG the
            // link to the one-thread file is made through the pixels.
            EXPECT_EQ(
                Orvex::ImageIO::read_image(file->folder() + "/" + threads + "_" + name).pixels,
                Orvex::ImageIO::read_image(file->folder() + "/1_" + name).pixels)
                << what << " threads";
          }
        }
      }
    }
  }
}

// --plain-kernels writes the file of the processor's fastest kernels, byte for byte: the
// synthesis, the dequantisation with its dither and the conversions of grey, colour and
// four-band pictures, at whole levels, in a region with ragged edges and on several threads.
TEST(SidtoolPlainKernelsTest, PlainKernelsWriteTheFileOfTheFastestOnes) {
  for (PixelModel model : {PixelModel::kGrey, PixelModel::kRgb, PixelModel::kCmyk}) {
    const auto file = Orvex::TestSupport::encode_picture(
        Orvex::TestSupport::synthetic_picture(203, 150, model, 13));
    // The region covers columns 5 to 154 and rows 3 to 99, wholly inside the 203 x 150 picture, so
    // its odd start and height test the kernels on picture data and not on background.
    const std::vector<std::vector<std::string>> views = {
        {}, {"--level", "1"}, {"--region", "5,3,150,97"}, {"--threads", "3"}};
    for (const auto& view : views) {
      // Takes args by value because it builds the full command around them: the command, input and
      // output in front, the options of the view at the end. Both runs of a view thus differ in
      // nothing but the output name and --plain-kernels.
      auto decode = [&](const char* name, std::vector<std::string> args) {
        const std::string out = file->folder() + "/" + name;
        args.insert(args.begin(), {"decode", file->path(), "-o", out});
        args.insert(args.end(), view.begin(), view.end());
        const SidtoolProcess::Result result = run(args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return Orvex::TestSupport::read_file_bytes(out);
      };
      const std::vector<std::uint8_t> fastest = decode("fastest.bmp", {});
      ASSERT_FALSE(fastest.empty());
      EXPECT_EQ(decode("plain.bmp", {"--plain-kernels"}), fastest)
          << "model " << static_cast<int>(model) << " " << (view.empty() ? "" : view[0]);
    }
  }
}

// One failing command line and what it must give. message is a part of the expected error text,
// not the whole. The parameters are made before the suite's set-up has encoded the pictures, so
// their paths cannot be written here and placeholders stand in for them.
struct BadCommand {
  std::vector<std::string> args;  // "IN" stands for the colour file, "OUT" for an output
  int exit_code;
  const char* message;
};

// SidtoolTest already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SidtoolErrorTest : public SidtoolTest, public ::testing::WithParamInterface<BadCommand> {};

TEST_P(SidtoolErrorTest, FailsWithAMessageAndLeavesNoFile) {
  const std::string out = output("never.png");
  // The commands share one output path, so a file left by an earlier one must go first, or the
  // last check would blame this command for it.
  std::filesystem::remove(out);
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) {
    // Replaces only arguments that match a placeholder entirely; names such as /no/such.sid pass
    // through unchanged.
    args.push_back(a == "IN" ? colour_->path() : a == "OUT" ? out : a);
  }
  const auto result = run(args);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Exit code 2 is for a command line that is wrong in itself, 1 for a failure met while working
// with the file. Level "x" is therefore a 2, while level 9 is a proper number that only the opened
// picture can refuse, a 1. A bare decode lacks both names and must complain of the input first.
INSTANTIATE_TEST_SUITE_P(
    Commands, SidtoolErrorTest,
    ::testing::Values(
        BadCommand{{"decode"}, 2, "no input file"},
        BadCommand{{"decode", "IN"}, 2, "no output file"},
        BadCommand{{"decode", "IN", "-o", "OUT", "--frobnicate"}, 2, "unknown option"},
        BadCommand{{"decode", "IN", "-o", "OUT", "--region", "1,2,3"}, 2, "X,Y,W,H"},
        BadCommand{{"decode", "IN", "-o", "OUT", "--region", "0,0,0,5"}, 2, "at least 1"},
        BadCommand{{"decode", "IN", "-o", "OUT", "--level", "x"}, 2, "not a whole number"},
        BadCommand{{"decode", "IN", "-o", "OUT", "--threads", "0"}, 2, "at least 1"},
        BadCommand{{"decode", "IN", "-o", "picture.tif"}, 2, "cannot tell the format"},
        BadCommand{{"decode", "IN", "-o", "OUT", "--level", "9"}, 1, "level 9 is outside"},
        BadCommand{{"decode", "/no/such.sid", "-o", "OUT"}, 1, "Cannot read file"},
        BadCommand{{"info"}, 2, "no input file"},
        BadCommand{{"info", "/no/such.sid"}, 1, "Cannot read file"}));

TEST_F(SidtoolTest, DamagedFilesGiveTheLibraryMessage) {
  const std::vector<std::uint8_t> bytes = Orvex::TestSupport::read_file_bytes(colour_->path());
  const std::string out = output("damaged.png");
  // From a file of almost nothing to one that lacks just its last 40 bytes. The message must name
  // the command and the file in the same form at each length.
  for (std::size_t keep : {std::size_t{3}, std::size_t{40}, bytes.size() / 2, bytes.size() - 40}) {
    Orvex::TestSupport::ScratchFile cut(
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + keep));
    const auto result = run({"decode", cut.path(), "-o", out});
    EXPECT_EQ(result.exit_code, 1) << "cut at " << keep;
    EXPECT_NE(result.err.find("sidtool decode: " + cut.path() + ": "), std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Only for the two shortest cuts is info required to fail as well; for the longer ones the
    // test makes no demand on it.
    if (keep <= 40) {
      const auto info = run({"info", cut.path()});
      EXPECT_EQ(info.exit_code, 1);
      EXPECT_NE(info.err.find("sidtool info: " + cut.path() + ": "), std::string::npos);
    }
  }
}

// The names in a folder other than the given ones: what a run left behind.
std::vector<std::string> other_files(const std::string& folder, std::vector<std::string> known) {
  // Callers compare the result with an empty list, so the unspecified order of the directory does
  // not matter. A known name that is missing is not reported; callers check their own files
  // separately.
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

// Tall and narrow: a hundred strips, so that the progress bar redraws often
// enough to fill the child's one-page error pipe long before the end.
std::unique_ptr<Orvex::TestSupport::ScratchFile> tall_picture() {
  // 12800 rows at 128 to a strip.
  return Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(32, 12800, PixelModel::kGrey, 9));
}

// A one-thread decode of path with its bar: once the bar shows, the decode waits
// for it, in the middle of the picture, until the caller reads on.
std::unique_ptr<SidtoolProcess::Child> decode_with_bar(const std::string& path,
                                                       const std::string& out) {
  return std::make_unique<SidtoolProcess::Child>(
      std::vector<std::string>{"decode", path, "-o", out, "--progress", "--threads", "1"});
}

TEST(SidtoolInterruptTest, CtrlCStopsTheDecodeAndRemovesTheOutput) {
  // The signal comes in the middle of the decode (the parallel decode's stop is
  // tested in the library's tests).
  const auto file = tall_picture();
  const std::string out = file->folder() + "/stopped.png";
  const auto child = decode_with_bar(file->path(), out);
  // Waiting for the bar proves that the decode has begun; a signal sent right after the start
  // could arrive before there is anything to stop.
  ASSERT_TRUE(child->read_error_until("decoding ["));
  // Has to come before wait(), which reads the rest of the error output and so lets the held
  // decode run on.
  child->signal(SIGINT);
  const SidtoolProcess::Result result = child->wait();
  // 128 plus 2, the number of SIGINT: the shell's code for an interrupted command, which the
  // program returns here by exiting itself.
  EXPECT_EQ(result.exit_code, 130) << result.err;
  EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(SidtoolCutInputTest, AnInputCutShortDuringTheDecodeFailsWithAMessageAndLeavesNoFile) {
  // The input, mapped, is cut to nothing with most of the strips to go.
  const auto file = tall_picture();
  const std::string out = file->folder() + "/cut.ppm";
  const auto child = decode_with_bar(file->path(), out);
  ASSERT_TRUE(child->read_error_until("decoding ["));
  // Cut only after the bar shows, since an empty file would otherwise fail at opening, with
  // another message. Touching a mapped page beyond the end of its file raises SIGBUS, which would
  // normally kill the process; the test asks for an ordinary error and exit code 1.
  ASSERT_EQ(truncate(file->path().c_str(), 0), 0);
  const SidtoolProcess::Result result = child->wait();
  EXPECT_EQ(result.exit_code, 1) << result.err;
  // On a line of its own, after the bar's.
  EXPECT_NE(result.err.find("%\nsidtool decode: " + file->path() +
                            ": the file was cut short or failed to read during the decode\n"),
            std::string::npos)
      << result.err;
  // The coded input is named t.sid. Any other name would be a remnant of the output, under its
  // final name or a temporary one.
  EXPECT_EQ(other_files(file->folder(), {"t.sid"}), std::vector<std::string>{});
}

// What a decode may map in all beyond its output strip: the program, its
// libraries and a strip's worth of trees.
constexpr std::uint64_t kProgramAndStrip = 96 * Orvex::TestSupport::kMiB;

TEST_F(SidtoolTest, AStripNeverHoldsMoreRowsThanTheView) {
  if (!Orvex::TestSupport::address_space_limits_available())
    GTEST_SKIP() << "the sanitizers reserve address space";
  // One row of 10,000,000 pixels: 30 MB of strip, not 128 rows of it (3.6 GB).
  const std::string out = output("one-row.bmp");
  // Nearly the whole row lies outside the 150-pixel picture, so a small input is enough to ask for
  // a huge width.
  const auto result = run({"decode", colour_->path(), "-o", out, "--region", "0,0,10000000,1"},
                          kProgramAndStrip + 30 * Orvex::TestSupport::kMiB);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // 10,000,000 pixels of three bytes are a multiple of four, so the row has no padding, and a
  // colour bitmap has no palette.
  EXPECT_EQ(std::filesystem::file_size(out), 14u + 40u + 30000000u);
  // The folder lives until the suite ends, so this large file is removed at once.
  std::filesystem::remove(out);
}

TEST_F(SidtoolTest, AWidePictureWithoutCodeBlocksNeedsNoPlanes) {
  if (!Orvex::TestSupport::address_space_limits_available())
    GTEST_SKIP() << "the sanitizers reserve address space";
  // 1,000,000 x 40 grey that no code block covers: a strip of output (40 MB),
  // no float planes of the strip's size (160 MB and more).
  const Orvex::TestSupport::ScratchFile wide(
      Orvex::write_container(Orvex::TestSupport::blockless_container(1000000, 40, 0, 1)));
  const std::string out = wide.folder() + "/wide.pgm";
  const auto result =
      run({"decode", wide.path(), "-o", out}, kProgramAndStrip + 40 * Orvex::TestSupport::kMiB);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The 40,000,000 pixel bytes follow a short text header, so the file must be larger than the
  // pixels alone.
  EXPECT_GT(std::filesystem::file_size(out), 40000000u);
}

TEST(SidtoolKeepsFilesTest, AFailedDecodeLeavesTheFileThatWasThere) {
  // The file opens; its code blocks hold bytes that no decode can finish, so
  // the decode fails once the output has been begun.
  const Orvex::TestSupport::ScratchFile cut(
      Orvex::write_container(Orvex::TestSupport::tiled_container(64, 300, 1, 1, 64, 16)),
      "cut.sid");
  for (const char* name : {"kept.bmp", "kept.png", "kept.pgm"}) {
    SCOPED_TRACE(name);
    const std::string out = cut.folder() + "/" + name;
    // Text that is no picture in any of the formats, so that a single byte written to the old file
    // would show.
    Orvex::TestSupport::write_file(out, "the user's file");
    const auto result = run({"decode", cut.path(), "-o", out});
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(Orvex::TestSupport::read_file(out), "the user's file");
    // The files of earlier rounds stay in the folder, so all three outputs count as known;
    // anything else is an unfinished file that was not cleared away.
    EXPECT_EQ(other_files(cut.folder(), {"cut.sid", "kept.bmp", "kept.png", "kept.pgm"}),
              std::vector<std::string>{});
  }
}

TEST(SidtoolKeepsFilesTest, ASuccessfulDecodeReplacesTheFileAndKeepsItsPermissions) {
  const auto file = Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(40, 30, PixelModel::kRgb, 2));
  const std::string out = file->folder() + "/replaced.png";
  Orvex::TestSupport::write_file(out, "old");
  // Under the common umask of 022 a new file would get 0644, so 0640 shows that the mode was taken
  // over from the old file.
  std::filesystem::permissions(out, std::filesystem::perms(0640));
  const auto result = run({"decode", file->path(), "-o", out});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The old content is no image, so reading a width of 40 proves that the file was replaced.
  EXPECT_EQ(Orvex::ImageIO::read_image(out).width, 40);
  EXPECT_EQ(std::filesystem::status(out).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(other_files(file->folder(), {"t.sid", "replaced.png"}), std::vector<std::string>{});
}

TEST(SidtoolKeepsFilesTest, AFailedWriteGivesTheSystemsReason) {
  const auto file = Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(40, 30, PixelModel::kRgb, 2));
  for (const char* name : {"full.bmp", "full.png", "full.ppm"}) {
    // One thread, and several (a PNG's data then deflated in pieces on them).
    for (const char* threads : {"1", "3"}) {
      SCOPED_TRACE(std::string(name) + " on " + threads + " threads");
      // A device is written in place; this one is always full.
      const std::string out = file->folder() + "/" + threads + name;
      // Linux refuses writes to /dev/full with "no space left". The link gives the device a name
      // whose extension selects the format. The thread count in the name keeps the paths apart, as
      // create_symlink throws if the name exists.
      std::filesystem::create_symlink("/dev/full", out);
      const auto result = run({"decode", file->path(), "-o", out, "--threads", threads});
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
      // Still a link: the output was neither renamed over it nor removed after the failure, as
      // would happen to an ordinary unfinished file.
      EXPECT_TRUE(std::filesystem::is_symlink(out));
    }
  }
}

TEST(SidtoolKeepsFilesTest, AFailedDecodeLeavesTheBarWhereItStopped) {
  const Orvex::TestSupport::ScratchFile damaged(
      Orvex::write_container(Orvex::TestSupport::tiled_container(64, 300, 1, 1, 64, 16)));
  const auto result =
      run({"decode", damaged.path(), "-o", damaged.folder() + "/never.png", "--progress"});
  EXPECT_EQ(result.exit_code, 1);
  // The bar must have started, or the missing 100% below would prove nothing.
  EXPECT_NE(result.err.find("decoding ["), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("100%"), std::string::npos) << result.err;
}

TEST(SidtoolKeepsFilesTest, CtrlCLeavesThePreviousFileAndTheBarWhereItStopped) {
  const auto file = tall_picture();
  const std::string out = file->folder() + "/stopped.png";
  Orvex::TestSupport::write_file(out, "the user's file");
  const auto child = decode_with_bar(file->path(), out);
  ASSERT_TRUE(child->read_error_until("decoding ["));
  child->signal(SIGINT);
  const SidtoolProcess::Result result = child->wait();
  EXPECT_EQ(result.exit_code, 130) << result.err;
  // Stopping must not complete the bar, which would tell the user that the picture was finished.
  EXPECT_EQ(result.err.find("100%"), std::string::npos) << result.err;
  EXPECT_EQ(Orvex::TestSupport::read_file(out), "the user's file");
  EXPECT_EQ(other_files(file->folder(), {"t.sid", "stopped.png"}), std::vector<std::string>{});
}

}  // namespace

#endif  // ORVEX_HAVE_IMAGEIO
