/*
 * Turns a claimed width and height into a zero-filled Image, throwing before any pixel memory is
 * taken when the size is out of range.
 */
#include "tools/imageio/image.h"

#include <limits>
#include <string>

#include "decoder/foundation/exception.h"

namespace Orvex::ImageIO {

Image make_image(int width, int height, PixelModel model, const char* format) {
  // The sides are tested first, so the casts see positive values. The product needs 64 bits: 65536
  // x 65536 overflows an int, yet equals kMaxPixels and passes.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
    throw Exception(std::string(format) + " picture of unsupported size " + std::to_string(width) +
                    " x " + std::to_string(height));
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) *
                              static_cast<std::uint64_t>(height) *
                              static_cast<std::uint64_t>(samples_per_pixel(model));
  if (bytes > std::numeric_limits<std::size_t>::max()) {
    throw Exception(std::string(format) + " picture too large for this machine");
  }
  Image image;
  image.width = width;
  image.height = height;
  image.model = model;
  image.pixels.resize(static_cast<std::size_t>(bytes));
  return image;
}

}  // namespace Orvex::ImageIO
