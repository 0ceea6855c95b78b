// A good file cut at many lengths: every cut opens and decodes to a clear
// library exception or to the very picture of the whole file, never a crash.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/encoder_metadata.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/file_bytes.h"

namespace {

using Orvex::TestSupport::Decoded;

struct Outcome {
  bool failed = false;
  Decoded full;
  Decoded coarsest;
};

Outcome decode_file(const std::string& path) {
  Outcome outcome;
  try {
    Orvex::MrSIDFile sid(Orvex::FileSpecification(path.c_str()));
    outcome.full = Orvex::TestSupport::decode_level(sid.image(), 0, false);
    outcome.coarsest =
        Orvex::TestSupport::decode_level(sid.image(), sid.image()->nlev(), false, 16);
  } catch (const Orvex::Exception& e) {
    EXPECT_NE(e.message(), nullptr);
    outcome.failed = true;
  }
  return outcome;
}

TEST(TruncationTest, EveryCutFailsClearlyOrDecodesThePicture) {
  Orvex::TestSupport::EncodeSettings settings;
  settings.code_block_width = settings.code_block_height = 16;
  settings.big_block_size = 32;
  // Keys that change nothing in the pixels, so that a cut inside the metadata
  // may still decode the same picture.
  settings.metadata_block = Orvex::make_metadata_block(
      true, {{"IMAGE::X_RESOLUTION", {Orvex::MetadataValue::of_double(0.25)}},
             {"IMAGE::Y_RESOLUTION", {Orvex::MetadataValue::of_double(0.25)}},
             {"IMAGE::XY_ORIGIN",
              {Orvex::MetadataValue::of_double(10.0), Orvex::MetadataValue::of_double(20.0)}}});
  const Orvex::TestSupport::Picture picture =
      Orvex::TestSupport::synthetic_picture(90, 70, Orvex::PixelModel::kRgb, 11);
  const auto good = Orvex::TestSupport::encode_picture(picture, settings);
  const std::vector<std::uint8_t> bytes = Orvex::TestSupport::read_file_bytes(good->path());
  const Outcome whole = decode_file(good->path());
  ASSERT_FALSE(whole.failed);

  // Every length in the header and the last 200 bytes, about 300 in between.
  std::set<std::size_t> lengths;
  for (std::size_t n = 0; n < std::min<std::size_t>(bytes.size(), 200); ++n) lengths.insert(n);
  for (std::size_t n = 200; n < bytes.size(); n += std::max<std::size_t>(bytes.size() / 300, 1))
    lengths.insert(n);
  for (std::size_t n = bytes.size() > 200 ? bytes.size() - 200 : 0; n < bytes.size(); ++n)
    lengths.insert(n);

  int failures = 0;
  for (std::size_t n : lengths) {
    Orvex::TestSupport::ScratchFile cut(
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n));
    const Outcome outcome = decode_file(cut.path());
    if (outcome.failed) {
      ++failures;
      continue;
    }
    EXPECT_EQ(outcome.full, whole.full) << "cut at " << n << " of " << bytes.size();
    EXPECT_EQ(outcome.coarsest, whole.coarsest) << "cut at " << n << " of " << bytes.size();
  }
  // Cuts into the coded data can never decode; cuts into the metadata lose
  // only keys that the pixels do not depend on.
  EXPECT_GT(failures, static_cast<int>(lengths.size()) / 2);
  EXPECT_LT(failures, static_cast<int>(lengths.size()));
  EXPECT_FALSE(decode_file(Orvex::TestSupport::ScratchFile(
                               std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1))
                               .path())
                   .failed);
}

}  // namespace
