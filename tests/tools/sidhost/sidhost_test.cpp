// sidhost, the host stand-in, run as a program on files made by our encoder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32_bitmap.h"
#include "platform/win32_files.h"
#include "tests/support/container_fixture.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/user_folders.h"

namespace {

using Orvex::PixelModel;

using Orvex::TestSupport::Outcome;

// Pictures made by the encoder are written into the test's own folders and decoded by running
// sidhost as a separate process with the module. The .bmp it writes is then compared with the
// library's own decode, with the result of reading the same image as a stream, or with sidtool's
// file. Commands that must fail are judged by exit code and message. Each test has its own
// folders, which all its runs share, including the temporary folder where streams are staged.
std::string sidhost() { return std::string(ORVEX_BINARY_DIR) + "/tools/sidhost"; }
std::string sidtool() { return std::string(ORVEX_BINARY_DIR) + "/tools/sidtool"; }
std::string module() { return std::string(ORVEX_BINARY_DIR) + "/plugin/orvex_sid.so"; }

class Sidhost : public ::testing::Test {
 protected:
  Outcome run(const std::vector<std::string>& args) { return run_program(sidhost(), args); }
  Outcome run_program(const std::string& program, const std::vector<std::string>& args) {
    return Orvex::TestSupport::run_program(program, args, folders_.root());
  }
  // Returns the full path for the command line. Writing to a name again replaces the earlier file,
  // which the loop over pictures below relies on.
  std::string write(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    std::string path = folders_.root() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // The folder's name carries the effective user id, for example orvex-1000 for user 1000.
  std::string private_temp_folder() const {
    return folders_.tmpdir() + "/orvex-" + std::to_string(::geteuid());
  }

  Orvex::TestSupport::ScopedUserFolders folders_;
};

// The .bmp file: a 14-byte file header, then the plug-in's block.
void expect_bmp_of(const std::string& bmp_path, int width, int height,
                   const std::vector<std::uint8_t>& top_down_rows) {
  std::string bytes = Orvex::TestSupport::read_file(bmp_path);
  // 54 is the 14-byte file header plus the 40-byte info header. Shorter files must stop here,
  // because the copies below read that much.
  ASSERT_GE(bytes.size(), 54u);
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  std::memcpy(&file, bytes.data(), sizeof file);
  std::memcpy(&info, bytes.data() + sizeof file, sizeof info);
  // Copied out of the packed header before they are compared.
  const WORD type = file.bfType;
  const DWORD size = file.bfSize;
  const DWORD pixels = file.bfOffBits;
  EXPECT_EQ(type, 0x4D42);
  EXPECT_EQ(size, bytes.size());
  // The pixels follow the headers directly: at 24 bits there is no palette between them.
  EXPECT_EQ(pixels, 54u);
  EXPECT_EQ(info.biWidth, width);
  EXPECT_EQ(info.biHeight, height);
  EXPECT_EQ(info.biBitCount, 24);
  // Rows are padded to a multiple of 4 bytes: 300 pixels take 900 bytes and need none, while 301
  // would take 903 and be stored in 904.
  std::size_t row_size = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  // Fatal on a mismatch, so that the row loop cannot read past the end of the file.
  ASSERT_EQ(bytes.size(), 54 + row_size * height);
  for (int y = 0; y < height; ++y) {
    // The file stores the bottom row first, so with 200 rows the top row is stored row 199. The
    // expected rows run from the top but have the same padded length, and the padding bytes are
    // compared as well.
    const char* stored = bytes.data() + 54 + (height - 1 - y) * row_size;
    ASSERT_EQ(std::memcmp(stored, top_down_rows.data() + y * row_size, row_size), 0) << "row " << y;
  }
}

TEST_F(Sidhost, DecodesAFileAtTheChosenLevel) {
  Orvex::TestSupport::Picture picture =
      Orvex::TestSupport::synthetic_picture(1200, 800, PixelModel::kRgb);
  std::string image = write(Orvex::TestSupport::encode_picture(picture, 3), "picture.sid");
  std::string bmp = folders_.root() + "/out.bmp";
  Outcome result = run({module(), image, "-o", bmp});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("description: \"Orvex MrSID Image Import Library\""),
            std::string::npos);
  EXPECT_NE(result.out.find("format tag:     0x00444953"), std::string::npos);
  EXPECT_NE(result.out.find("offset 68:      14135255"), std::string::npos);
  // Level 1 (600 x 400) reaches 512; level 2, 300 x 200, is below.
  EXPECT_NE(result.out.find("ImageInfo: format tag 0x00444953, width 300, height 200, bits per "
                            "sample 8, samples per pixel 3, pages 1"),
            std::string::npos)
      << result.out;
  // The rectangle's corners are inclusive: 0 to 299 and 0 to 199 are the 300 x 200 pixels of level
  // 2.
  expect_bmp_of(
      bmp, 300, 200,
      Orvex::TestSupport::library_decode(image, 2, Orvex::_rectangle(0, 0, 0, 299, 199, 0), false));
}

TEST_F(Sidhost, AStreamInChunksGivesTheSameBitmapAndLeavesNoStagingFile) {
  std::string image =
      write(Orvex::TestSupport::encode_picture(
                Orvex::TestSupport::synthetic_picture(300, 200, PixelModel::kRgb), 2),
            "stream.sid");
  std::string from_file = folders_.root() + "/file.bmp";
  std::string from_stream = folders_.root() + "/stream.bmp";
  // The direct decode comes first as the reference; the second run reads the same image in chunks
  // of 1000 bytes.
  ASSERT_EQ(run({module(), image, "-o", from_file}).exit_code, 0);
  Outcome result = run({module(), image, "-o", from_stream, "--stream", "--chunk", "1000"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(
      result.out.find("Stream: " + std::to_string(std::filesystem::file_size(image)) + " of "),
      std::string::npos)
      << result.out;
  EXPECT_EQ(Orvex::TestSupport::read_file(from_stream), Orvex::TestSupport::read_file(from_file));
  // The module deleted its staging file when it was unloaded.
  EXPECT_TRUE(std::filesystem::is_empty(private_temp_folder()));
}

// The host's bitmap, as a .bmp file, is the file sidtool writes for the level
// the plug-in chose.
TEST_F(Sidhost, WritesWhatSidtoolDecodesAtTheChosenLevel) {
  // The reference files come from sidtool, so without it there is nothing to compare with.
  if (!std::filesystem::exists(sidtool())) {
    GTEST_SKIP() << "sidtool is not part of this build (it needs the image-file libraries)";
  }
  struct Case {
    const char* what;
    int width, height, levels;
    PixelModel model;
    // The level is handed to sidtool only. Sidhost picks its own, so equal files also prove that
    // it picked this one.
    std::int32_t level;
  };
  // At the default limit of 512, 1200 x 800 goes down to 300 x 200 at level 2, and 301 x 203 is
  // below the limit already. 2100 x 90 has a single reduced level, 1050 x 45, which still exceeds
  // 512 but is the coarsest there is.
  const Case cases[] = {
      {"colour at level 2", 1200, 800, 3, PixelModel::kRgb, 2},
      {"grey at full resolution", 301, 203, 2, PixelModel::kGrey, 0},
      {"grey at its coarsest level", 2100, 90, 1, PixelModel::kGrey, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image =
        write(Orvex::TestSupport::encode_picture(
                  Orvex::TestSupport::synthetic_picture(c.width, c.height, c.model), c.levels),
              "picture.sid");
    std::string expected = folders_.root() + "/sidtool.bmp";
    Outcome decoded = run_program(
        sidtool(), {"decode", image, "-o", expected, "--level", std::to_string(c.level)});
    ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
    // Both ways in, file and stream, must give sidtool's bytes. The output name is reused, so each
    // run replaces the bitmap of the one before.
    for (bool stream : {false, true}) {
      std::string bmp = folders_.root() + "/sidhost.bmp";
      std::vector<std::string> args = {module(), image, "-o", bmp};
      if (stream) args.insert(args.end(), {"--stream", "--chunk", "4096"});
      Outcome result = run(args);
      ASSERT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(Orvex::TestSupport::read_file(bmp), Orvex::TestSupport::read_file(expected))
          << "stream " << stream;
    }
  }
}

TEST_F(Sidhost, WrongUseGetsAMessageAndAFailingExit) {
  // A valid image, so that a command using it fails for the reason its row names and not because
  // of the picture.
  std::string image =
      write(Orvex::TestSupport::encode_picture(
                Orvex::TestSupport::synthetic_picture(30, 20, PixelModel::kGrey), 1),
            "small.sid");
  // Eight bytes that begin like a GIF: the file exists and opens, so the refusal has to come from
  // its contents.
  std::string not_mrsid = write({'G', 'I', 'F', '8', '9', 'a', 0, 0}, "picture.gif");
  std::string bmp = folders_.root() + "/out.bmp";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  // Exit code 2 stands for a command line that is wrong in itself, 1 for a sound one whose module,
  // image or output fails. A row looks for one piece of text, so the file that is not MrSID
  // appears twice for each way of reading it, once per half of the message. Giving the image as
  // the module tests a file that exists but cannot be loaded.
  const Case cases[] = {
      {{}, 2, "no module given"},
      {{module()}, 2, "no image file given"},
      {{module(), image}, 2, "no output file given"},
      {{module(), image, "-o"}, 2, "-o needs a file name"},
      {{module(), image, "-o", bmp, "--chunk", "10"}, 2, "--chunk applies only with --stream"},
      {{module(), image, "-o", bmp, "--stream", "--chunk", "0"}, 2, "--chunk must be between"},
      {{module(), image, "-o", bmp, "--stream", "--chunk", "ten"}, 2, "--chunk needs a number"},
      {{module(), image, "-o", bmp, "--bogus"}, 2, "unknown option --bogus"},
      {{module(), image, "extra", "-o", bmp}, 2, "unexpected argument extra"},
      {{folders_.root() + "/none.so", image, "-o", bmp}, 1, "cannot load the module"},
      {{image, image, "-o", bmp}, 1, "cannot load the module"},
      {{module(), folders_.root() + "/none.sid", "-o", bmp}, 1, "cannot open"},
      {{module(), not_mrsid, "-o", bmp}, 1, "is not a MrSID image"},
      {{module(), not_mrsid, "-o", bmp, "--stream"}, 1, "is not a MrSID image"},
      {{module(), not_mrsid, "-o", bmp}, 1, "or it could not be read"},
      {{module(), not_mrsid, "-o", bmp, "--stream"}, 1, "or its stream could not be staged"},
      {{module(), image, "-o", folders_.root() + "/no/such/folder/out.bmp"}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += " " + arg;
    // Names the failing row by its arguments; for the row without arguments the trace is empty.
    SCOPED_TRACE(joined);
    Outcome result = run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

}  // namespace
