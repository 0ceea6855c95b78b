// Pictures for decoding tests.
#include "tests/support/decode_fixture.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/image/image_buffer.h"
#include "decoder/wavelet/dither_pattern.h"
#include "encoder/container_writer.h"
#include "encoder/wavelet_encoder.h"

namespace DecodeFixture {

Picture synthetic_picture(int width, int height, Orvex::PixelModel model, unsigned seed) {
  Picture picture{width, height, model, {}};
  const int samples = Orvex::samples_per_pixel(model);
  picture.pixels.resize(std::size_t(width) * height * samples);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int s = 0; s < samples; ++s) {
        const double wave = 60.0 * std::sin((x + 7.0 * s) / 9.0) * std::cos(y / 13.0);
        const double ramp = 255.0 * (x + y + 31 * s) / (width + height + 31.0 * samples);
        const double edge = ((x / 17 + y / 11) % 2) ? 40.0 : -40.0;
        const int value = static_cast<int>(ramp * 0.6 + 50 + wave + edge) + noise(random);
        picture.pixels[(std::size_t(y) * width + x) * samples + s] =
            static_cast<std::uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
  return picture;
}

std::unique_ptr<ContainerFixture::ScratchFile> encode_picture(const Picture& picture,
                                                              const EncodeSettings& settings) {
  Orvex::EncoderOptions options;
  options.levels = settings.levels;
  options.code_block_width = settings.code_block_width;
  options.code_block_height = settings.code_block_height;
  options.big_block_size = settings.big_block_size;
  options.base_step = settings.base_step;
  options.dither = settings.dither;
  const Orvex::PixelView view{picture.pixels.data(), picture.width, picture.height, picture.model,
                              0};
  Orvex::WaveletEncoder encoder(view, options, Orvex::DitherPattern::row(0));
  Orvex::EncodedImage encoded = encoder.encode();
  Orvex::ContainerParts parts;
  parts.header = encoded.header;
  parts.subbands = std::move(encoded.subbands);
  parts.metadata_block = settings.metadata_block;
  return std::make_unique<ContainerFixture::ScratchFile>(Orvex::write_container(parts));
}

Orvex::ImageBufferInfo plugin_layout(bool grey) {
  Orvex::ImageBufferInfo info;
  info.set_organization(0);
  info.set_row_alignment(4);
  if (grey) {
    info.set_colorspace(Orvex::COLORSPACE_GRAYSCALE);
  } else {
    info.set_colorspace(Orvex::COLORSPACE_RGB);
    info.set_samples_per_pixel(3);
    const std::int32_t blue_green_red[] = {2, 1, 0};
    info.set_band_map(blue_green_red);
  }
  return info;
}

Decoded Decoded::crop(int x0, int y0, int w, int h) const {
  const int samples = grey ? 1 : 3;
  Decoded part{w, h, (w * samples + 3) / 4 * 4, grey, {}};
  part.bytes.assign(std::size_t(part.row_bytes) * h, 0);
  for (int y = 0; y < h; ++y) {
    std::copy_n(row(y0 + y) + x0 * samples, w * samples,
                part.bytes.data() + std::size_t(y) * part.row_bytes);
  }
  return part;
}

Decoded blank_decode(const Orvex::_rectangle& view, bool grey, std::uint8_t fill) {
  Decoded decoded;
  decoded.width = static_cast<int>(view.width());
  decoded.height = static_cast<int>(view.height());
  decoded.grey = grey;
  decoded.row_bytes = (decoded.width * (grey ? 1 : 3) + 3) / 4 * 4;
  decoded.bytes.assign(std::size_t(decoded.row_bytes) * decoded.height, fill);
  return decoded;
}

void clear_padding(Decoded& decoded) {
  const int pixel_bytes = decoded.width * (decoded.grey ? 1 : 3);
  for (int y = 0; y < decoded.height; ++y) {
    std::fill(decoded.bytes.begin() + std::size_t(y) * decoded.row_bytes + pixel_bytes,
              decoded.bytes.begin() + std::size_t(y + 1) * decoded.row_bytes, 0);
  }
}

Decoded decode_view(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, int level,
                    const Orvex::_rectangle& view, bool grey, int strip_rows,
                    const Orvex::CountedPointer<Orvex::Orvex_ProcessCallbacks>& callbacks,
                    std::uint8_t fill) {
  Orvex::register_standard_factories();
  Decoded decoded = blank_decode(view, grey, fill);
  Orvex::MrSIDNavigator navigator(image);
  navigator.set_level(level);
  navigator.set_region(view);
  if (callbacks) navigator.set_callbacks(callbacks);
  Orvex::ImageBuffer buffer(plugin_layout(grey), decoded.bytes.data());
  buffer.strip_step.y = strip_rows;
  navigator.decode(buffer);
  clear_padding(decoded);
  return decoded;
}

Decoded decode_level(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, int level, bool grey,
                     int strip_rows) {
  const Orvex::_dimension<int> size = image->size_at_level(level);
  return decode_view(image, level, Orvex::_rectangle(0, 0, 0, size.width - 1, size.height - 1, 0),
                     grey, strip_rows);
}

double psnr(const Picture& picture, const Decoded& decoded) {
  const int samples = Orvex::samples_per_pixel(picture.model);
  if (decoded.width != picture.width || decoded.height != picture.height ||
      (samples == 1) != decoded.grey || samples > 3) {
    throw std::invalid_argument("psnr: the decode does not match the picture");
  }
  double squared = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (int s = 0; s < samples; ++s) {
        const int original = picture.pixels[(std::size_t(y) * picture.width + x) * samples + s];
        // The decode stores blue, green, red.
        const int band = samples == 3 ? 2 - s : s;
        const int value = decoded.row(y)[x * samples + band];
        squared += double(original - value) * (original - value);
      }
    }
  }
  const double mse = squared / (double(picture.width) * picture.height * samples);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace DecodeFixture
