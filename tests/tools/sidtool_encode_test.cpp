// Needs the image-file library, which the 32-bit build lacks.
#ifdef ORVEX_HAVE_IMAGEIO

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/mrsid_metadata.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/sidtool_process.h"
#include "tools/imageio/image_file.h"

namespace Orvex {
namespace {

using Orvex::TestSupport::Outcome;

// Runs the built sidtool with the arguments, which are split at spaces.
Outcome sidtool(const std::string& arguments) {
  // There is no quoting, so a path with a space in it would fall apart into two arguments; the
  // data and temporary folders must have none. An empty string gives no arguments at all.
  std::vector<std::string> args;
  std::istringstream words(arguments);
  for (std::string word; words >> word;) args.push_back(word);
  // A new folder for each call keeps the captured output of one run from mixing with another's; it
  // has to outlive run_program.
  const Orvex::TestSupport::ScratchFolder captures;
  return Orvex::TestSupport::run_program(std::string(ORVEX_BINARY_DIR) + "/tools/sidtool", args,
                                         captures.path());
}

std::string data(const char* name) { return std::string(ORVEX_TEST_DATA_DIR) + "/" + name; }
// TempDir() already ends in a separator, so none is added here as it is in data(). The folder is
// shared, which is why the tests remove what they made.
std::string temp(const char* name) { return ::testing::TempDir() + name; }

TEST(SidtoolEncodeTest, HelpAndUsage) {
  // No command and an unknown command are both usage errors, code 2, while asking for help is a
  // success.
  EXPECT_EQ(sidtool("").exit_code, 2);
  const Outcome help = sidtool("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("encode"), std::string::npos);
  const Outcome encode_help = sidtool("encode --help");
  EXPECT_EQ(encode_help.exit_code, 0);
  EXPECT_NE(encode_help.out.find("--bpp"), std::string::npos);
  EXPECT_EQ(sidtool("frobnicate").exit_code, 2);
}

TEST(SidtoolEncodeTest, EncodesAPngWithTheAskedLayoutAndMetadata) {
  const ImageIO::Image photo = ImageIO::read_image(data("cups_rgb.ppm"));
  const std::string png = temp("sidtool_cups.png");
  // The test data is a PPM, so it is written out again as a PNG first to make the encoder read
  // that format.
  ImageIO::write_image(png, photo);
  const std::string sid = temp("sidtool_cups.sid");
  const Outcome r = sidtool("encode " + png + " -o " + sid +
                            " -l 3 --big-block 40 --code-block 16x8 -q 4 --no-dither"
                            " -m IMAGE::COMMENT=hello -m IMAGE::ROW=1,2,3");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("192 x 128"), std::string::npos) << r.out;
  // The library reads the file back, so the size, bands and levels are checked in the coded file
  // itself and not in what the tool printed.
  const DBInfoFileMM db(FileSpecification(sid), false);
  EXPECT_EQ(db.width(), 192);
  EXPECT_EQ(db.height(), 128);
  EXPECT_EQ(db.num_bands(), 3);
  EXPECT_EQ(db.nlev(), 3);
  const MrSIDMetadata metadata(FileSpecification(sid), 3);
  EXPECT_TRUE(metadata.has("IMAGE::NO_DITHER"));
  EXPECT_EQ(metadata.lookup("IMAGE::COMMENT").first().as_string(), "hello");
  // Commas in a -m value make a row of numbers: 1,2,3 gives three entries, and index 2 holds the
  // 3.
  EXPECT_EQ(metadata.lookup("IMAGE::ROW").row(0).at(2).as_ulong(), 3u);
  std::remove(png.c_str());
  std::remove(sid.c_str());
}

TEST(SidtoolEncodeTest, RateTargetBoundsTheFile) {
  const std::string sid = temp("sidtool_rate.sid");
  const Outcome r = sidtool("encode " + data("path_grey.pgm") + " -o " + sid + " --bpp 2 --quiet");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  const std::string bytes = Orvex::TestSupport::read_file(sid);
  // Bits per pixel over 160 * 120 = 19,200 pixels: at most 2.0 allows 4800 bytes for the whole
  // file, headers included. The lower bound, 4320 bytes, catches an encoder that meets the target
  // by wasting a tenth of it.
  EXPECT_LE(8.0 * bytes.size() / (160 * 120), 2.0);
  EXPECT_GT(8.0 * bytes.size() / (160 * 120), 1.8);
  // Without --dither the file is coded without dither, and says so.
  EXPECT_TRUE(MrSIDMetadata(FileSpecification(sid), 2).has("IMAGE::NO_DITHER"));
  // Writes to the same path, so the check below also relies on the earlier file being replaced.
  ASSERT_EQ(
      sidtool("encode " + data("path_grey.pgm") + " -o " + sid + " --dither --quiet").exit_code, 0);
  EXPECT_FALSE(MrSIDMetadata(FileSpecification(sid), 2).has("IMAGE::NO_DITHER"));
  std::remove(sid.c_str());
}

TEST(SidtoolEncodeTest, ErrorsExitNonZeroWithAMessage) {
  const std::string sid = temp("sidtool_bad.sid");
  struct Case {
    std::string arguments;
    int code;
  };
  // Code 2 marks arguments refused as such, among them two rate targets at once and a -m without a
  // value. Code 1 marks well-formed commands that fail on their content: an unreadable input, too
  // many levels for 160 x 120, a metadata name the user may not set, or an output folder that does
  // not exist.
  const Case cases[] = {
      {"encode", 2},
      {"encode " + data("path_grey.pgm"), 2},                             // no output
      {"encode " + data("path_grey.pgm") + " -o " + sid + " --frob", 2},  // unknown option
      {"encode " + data("path_grey.pgm") + " -o " + sid + " -q abc", 2},
      {"encode " + data("path_grey.pgm") + " -o " + sid + " --bpp 1 --psnr 30", 2},
      {"encode " + data("path_grey.pgm") + " -o " + sid + " --code-block 0", 2},
      {"encode " + data("path_grey.pgm") + " -o " + sid + " -m novalue", 2},
      {"encode " + temp("missing.png") + " -o " + sid, 1},
      {"encode " + data("README.md") + " -o " + sid, 1},                 // not a picture
      {"encode " + data("path_grey.pgm") + " -o " + sid + " -l 20", 1},  // too many levels
      {"encode " + data("path_grey.pgm") + " -o " + sid + " -m IMAGE::NO_DITHER=1", 1},
      {"encode " + data("path_grey.pgm") + " -o /nonexistent/dir/x.sid", 1},
  };
  for (const Case& c : cases) {
    const Outcome r = sidtool(c.arguments);
    EXPECT_EQ(r.exit_code, c.code) << c.arguments;
    EXPECT_NE(r.err.find("sidtool"), std::string::npos) << c.arguments;
  }
  std::remove(sid.c_str());
}

bool only_these_files(const std::string& folder, std::vector<std::string> names) {
  // True only for an exact match, so a missing file fails as much as an extra one. Both lists are
  // sorted because a directory is listed in no fixed order.
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  return found == names;
}

// A folder of its own for each test, holding a picture to encode and the
// user's earlier .sid file.
class SidtoolEncodeKeepsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Orvex::TestSupport::write_file(folder_ + "/old.sid", "the user's earlier file");
  }

  std::string picture(int width, int height) {
    ImageIO::Image image = ImageIO::make_image(width, height, PixelModel::kGrey, "test");
    // i * 7 repeats every 256 pixels once cut to a byte, and i / 131 shifts the pattern as it goes
    // on: pixel 131 gets 917 + 1 = 918, stored as 150. This gives the encoder detail to code.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      image.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 131);
    const std::string path = folder_ + "/in.pgm";
    ImageIO::write_image(path, image);
    return path;
  }

  // Must stay declared before folder_, whose initialiser reads it; members are initialised in the
  // order of declaration.
  const Orvex::TestSupport::ScratchFolder scratch_;
  const std::string folder_ = scratch_.path();
};

TEST_F(SidtoolEncodeKeepsFilesTest, AWriteThatFailsLeavesTheEarlierFileAndSaysWhy) {
  const std::string in = picture(300, 200);
  // Files may grow to 4 KB only: the write fails as on a full disk.
  const SidtoolProcess::Result result =
      SidtoolProcess::Child({"encode", in, "-o", folder_ + "/old.sid", "-q", "0.5"}, 0, 4096)
          .wait();
  EXPECT_EQ(result.exit_code, 1);
  // The system's text for a write beyond the file size limit. The message must name the output the
  // user asked for, even if the bytes were going to a temporary name.
  EXPECT_NE(result.err.find("cannot write '" + folder_ + "/old.sid': File too large"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Orvex::TestSupport::read_file(folder_ + "/old.sid"), "the user's earlier file");
  EXPECT_TRUE(only_these_files(folder_, {"in.pgm", "old.sid"}));
}

TEST_F(SidtoolEncodeKeepsFilesTest, CtrlCLeavesTheEarlierFileAndNoPartOfTheNewOne) {
  // Nine million pixels keep the encoder writing long enough for the signal to land before it is
  // done.
  const std::string in = picture(3000, 3000);
  SidtoolProcess::Child child({"encode", in, "-o", folder_ + "/old.sid", "-q", "0.5"});
  // The unfinished file appears once the picture is read; the signal comes
  // while it is being written.
  bool writing = false;
  // Looks every half millisecond or so and gives up after 20,000 tries, at least ten seconds, so a
  // child that writes nothing cannot hang the test.
  for (int i = 0; i < 20000 && !writing; ++i) {
    // A third name beside the two known ones is taken as the unfinished output.
    writing = !only_these_files(folder_, {"in.pgm", "old.sid"});
    if (!writing) usleep(500);
  }
  // Without a file being written the signal would come too early, and the checks below would pass
  // without testing the clean-up.
  ASSERT_TRUE(writing);
  child.signal(SIGINT);
  const SidtoolProcess::Result result = child.wait();
  EXPECT_EQ(result.exit_code, -1);  // ended by the signal, as an interrupted program is
  EXPECT_EQ(Orvex::TestSupport::read_file(folder_ + "/old.sid"), "the user's earlier file");
  EXPECT_TRUE(only_these_files(folder_, {"in.pgm", "old.sid"}));
}

}  // namespace
}  // namespace Orvex

#endif  // ORVEX_HAVE_IMAGEIO
