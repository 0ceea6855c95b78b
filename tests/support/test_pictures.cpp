// Pictures for the plug-in's tests.
#include "tests/support/test_pictures.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <span>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/container_writer.h"
#include "encoder/metadata_writer.h"
#include "encoder/wavelet_encoder.h"

namespace TestPictures {

Picture synthetic_picture(int width, int height, Orvex::PixelModel model, unsigned seed) {
  Picture picture{width, height, model, {}};
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < picture.samples(); ++c) {
        double v = 128 + 90 * std::sin(0.09 * (x + 23 * c)) * std::cos(0.11 * (y - 7 * c));
        if (x > width / 2 && y > height / 3) v = 255 - v;
        v += static_cast<int>(random() % 5) - 2;
        picture.pixels.push_back(static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)));
      }
    }
  }
  return picture;
}

std::vector<std::uint8_t> encode_picture(const Picture& picture, int levels,
                                         const std::vector<std::uint8_t>& metadata) {
  Orvex::EncoderOptions options;
  options.levels = levels;
  options.base_step = 0.5f;
  options.big_block_size = 64;
  options.code_block_width = 16;
  options.code_block_height = 16;
  Orvex::WaveletEncoder encoder(
      Orvex::PixelView{picture.pixels.data(), picture.width, picture.height, picture.model, 0},
      options);
  Orvex::EncodedImage image = encoder.encode();
  Orvex::ContainerParts parts{image.header, image.subbands, metadata};
  return Orvex::write_container(parts);
}

std::vector<std::uint8_t> color_scheme_metadata(std::uint32_t code) {
  Orvex::MetadataWriter writer;
  writer.add_single("IMAGE::COLOR_SCHEME", Orvex::MetadataValue::of_ulong(code));
  return writer.bytes();
}

std::vector<std::uint8_t> library_decode(const std::string& path, std::int32_t level,
                                         const Orvex::_rectangle& region, bool grey) {
  Orvex::register_standard_factories();
  Orvex::MrSIDFile file{Orvex::FileSpecification(path)};
  Orvex::MrSIDNavigator navigator(file.image());
  navigator.set_level(level);
  navigator.set_region(region);
  Orvex::ImageBufferInfo info;
  info.set_row_alignment(4);
  if (grey) {
    info.set_colorspace(Orvex::ColorSpace(Orvex::COLORSPACE_GRAYSCALE));
  } else {
    static constexpr std::int32_t kBlueGreenRed[3] = {2, 1, 0};
    info.set_colorspace(Orvex::ColorSpace(Orvex::COLORSPACE_RGB));
    info.set_band_map(std::span<const std::int32_t>(kBlueGreenRed));
  }
  std::size_t row_size = (static_cast<std::size_t>(region.width()) * (grey ? 1 : 3) + 3) / 4 * 4;
  std::vector<std::uint8_t> rows(row_size * static_cast<std::size_t>(region.height()));
  Orvex::ImageBuffer buffer(info, rows.data());
  buffer.set_background(file.default_pixel());
  navigator.decode(buffer);
  return rows;
}

Orvex::_rectangle region_after_set_size(const std::string& path, std::int32_t level,
                                        std::int32_t width, std::int32_t height) {
  Orvex::MrSIDFile file{Orvex::FileSpecification(path)};
  Orvex::MrSIDNavigator navigator(file.image());
  navigator.set_level(level);
  navigator.set_size(width, height, 1);
  return navigator.region();
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

}  // namespace TestPictures
