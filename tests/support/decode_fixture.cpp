// Pictures for decoding tests.
#include "tests/support/decode_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/streaming_image_buffer.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/container_writer.h"
#include "encoder/metadata_writer.h"
#include "encoder/wavelet_encoder.h"
#include "plugin/page_decode.h"

namespace Orvex::TestSupport {
namespace {

// Codes test pictures into MrSID bytes or scratch files, and decodes views back into one buffer
// type that can be compared byte for byte. Each encoding overload ends in encode_picture_bytes.
// For a decode, blank_decode sizes the memory, an ImageBuffer points into it, and a navigator
// fills it once its level and region are set. That memory must not be resized while the buffer is
// in use. psnr undoes the decode's sample order before it compares with a Picture.
int samples_of(bool grey) { return grey ? 1 : 3; }

// The padded row length that the library gives the plug-in layout.
int row_bytes_of(int width, bool grey) {
  // The result can exceed width * samples_of(grey), so code that walks a decode has to step by
  // row_bytes, not by the pixel bytes.
  return static_cast<int>(
      Orvex::StreamingImageBuffer::aligned_row_bytes(page_buffer_layout(grey), width));
}

}  // namespace

std::vector<std::uint8_t> encode_picture_bytes(const Picture& picture,
                                               const EncodeSettings& settings) {
  Orvex::EncoderOptions options;
  options.levels = settings.levels;
  options.code_block_width = settings.code_block_width;
  options.code_block_height = settings.code_block_height;
  options.big_block_size = settings.big_block_size;
  options.base_step = settings.base_step;
  options.dither = settings.dither;
  // view() passes a pointer into picture.pixels, so the pixels must stay in place until encode()
  // returns.
  Orvex::WaveletEncoder encoder(picture.view(), options);
  Orvex::EncodedImage encoded = encoder.encode();
  Orvex::ContainerParts parts;
  parts.header = encoded.header;
  // Moving spares a copy; encoded.subbands must not be read after this.
  parts.subbands = std::move(encoded.subbands);
  parts.metadata_block = settings.metadata_block;
  return Orvex::write_container(parts);
}

std::unique_ptr<ScratchFile> encode_picture(const Picture& picture,
                                            const EncodeSettings& settings) {
  // ScratchFile cannot be copied, so the pointer is what lets a caller pass the file on. The file
  // is deleted with its last owner.
  return std::make_unique<ScratchFile>(encode_picture_bytes(picture, settings));
}

std::vector<std::uint8_t> encode_picture(const Picture& picture, int levels,
                                         const std::vector<std::uint8_t>& metadata) {
  // Every field of EncodeSettings is set below, so a change to the struct's defaults does not
  // alter what this overload produces.
  EncodeSettings settings;
  settings.levels = levels;
  settings.base_step = 0.5f;
  settings.big_block_size = 64;
  settings.code_block_width = 16;
  settings.code_block_height = 16;
  settings.dither = false;
  settings.metadata_block = metadata;
  return encode_picture_bytes(picture, settings);
}

// Members initialise in declaration order, and sid opens the path that file owns, so file must
// stay declared before sid. Destruction runs the other way: sid goes before the scratch folder is
// removed.
CodedPicture::CodedPicture(const Picture& picture, const EncodeSettings& settings,
                           std::int32_t open_mode)
    : picture(picture),
      file(encode_picture(picture, settings)),
      sid(Orvex::FileSpecification(file->path()), open_mode) {}

std::vector<std::uint8_t> color_scheme_metadata(std::uint32_t code) {
  Orvex::MetadataWriter writer;
  writer.add_single("IMAGE::COLOR_SCHEME", Orvex::MetadataValue::of_ulong(code));
  return writer.bytes();
}

Decoded Decoded::crop(int x0, int y0, int w, int h) const {
  const int samples = samples_of(grey);
  Decoded part{w, h, row_bytes_of(w, grey), grey, {}};
  // Padding starts as zero, because operator== compares it too and clear_padding leaves zeros in a
  // decode.
  part.bytes.assign(std::size_t(part.row_bytes) * h, 0);
  for (int y = 0; y < h; ++y) {
    // The part must lie inside the view. In colour, x0 = 2 and w = 3 copy 9 bytes from byte 6 of
    // each source row.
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
  decoded.row_bytes = row_bytes_of(decoded.width, grey);
  // Needs row_bytes and height set first. The cast makes the product a size_t, so a large picture
  // does not overflow int.
  decoded.bytes.assign(std::size_t(decoded.row_bytes) * decoded.height, fill);
  return decoded;
}

void clear_padding(Decoded& decoded) {
  const int pixel_bytes = decoded.width * samples_of(decoded.grey);
  for (int y = 0; y < decoded.height; ++y) {
    // If 5 colour pixels (15 bytes) had rows of 16 bytes, row 1 would clear just byte 31. A row
    // without padding gives an empty range.
    std::fill(decoded.bytes.begin() + std::size_t(y) * decoded.row_bytes + pixel_bytes,
              decoded.bytes.begin() + std::size_t(y + 1) * decoded.row_bytes, 0);
  }
}

Decoded decode_view(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, int level,
                    const Orvex::_rectangle& view, bool grey, int strip_rows,
                    const Orvex::CountedPointer<Orvex::Orvex_ProcessCallbacks>& callbacks,
                    std::uint8_t fill, bool rolling) {
  Orvex::register_standard_factories();
  Decoded decoded = blank_decode(view, grey, fill);
  Orvex::MrSIDNavigator navigator(image);
  // The level comes before the region because view is given in that level's pixels.
  navigator.set_level(level);
  navigator.set_region(view);
  navigator.set_rolling_decode(rolling);
  // An empty pointer leaves the navigator's callbacks untouched.
  if (callbacks) navigator.set_callbacks(callbacks);
  Orvex::ImageBuffer buffer(page_buffer_layout(grey), decoded.bytes.data());
  buffer.strip_step.y = strip_rows;
  navigator.decode(buffer);
  // blank_decode wrote fill into the padding as well; without this, decodes with different fills
  // would never compare equal.
  clear_padding(decoded);
  return decoded;
}

Decoded decode_level(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, int level, bool grey,
                     int strip_rows, bool rolling) {
  // The rectangle's corners are inclusive: a level of 640 by 480 gives (0, 0) to (639, 479).
  const Orvex::_dimension<int> size = image->size_at_level(level);
  return decode_view(image, level, Orvex::_rectangle(0, 0, 0, size.width - 1, size.height - 1, 0),
                     grey, strip_rows, {}, 0, rolling);
}

std::vector<std::uint8_t> library_decode(const std::string& path, std::int32_t level,
                                         const Orvex::_rectangle& region, bool grey) {
  Orvex::register_standard_factories();
  Orvex::MrSIDFile file{Orvex::FileSpecification(path)};
  Orvex::MrSIDNavigator navigator(file.image());
  navigator.set_level(level);
  navigator.set_region(region);
  // Starting from 0 leaves the padding zero without a call to clear_padding.
  Decoded decoded = blank_decode(region, grey, 0);
  Orvex::ImageBuffer buffer(page_buffer_layout(grey), decoded.bytes.data());
  buffer.set_background(file.default_pixel());
  navigator.decode(buffer);
  // A member of a local is not moved implicitly on return, so std::move avoids copying all the
  // rows.
  return std::move(decoded.bytes);
}

// Reads the region back without decoding, so it needs no buffer and registers no factories.
Orvex::_rectangle region_after_set_size(const std::string& path, std::int32_t level,
                                        std::int32_t width, std::int32_t height) {
  Orvex::MrSIDFile file{Orvex::FileSpecification(path)};
  Orvex::MrSIDNavigator navigator(file.image());
  navigator.set_level(level);
  navigator.set_size(width, height, 1);
  return navigator.region();
}

double psnr(const Picture& picture, const Decoded& decoded) {
  const int samples = picture.samples();
  // The last test matters for four samples: against a colour decode the grey test passes, false
  // matching false, and the loop would then read beyond each pixel's three bytes.
  if (decoded.width != picture.width || decoded.height != picture.height ||
      (samples == 1) != decoded.grey || samples > 3) {
    throw std::invalid_argument("psnr: the decode does not match the picture");
  }
  // The decode stores blue, green, red: its samples go back into the
  // picture's order before the two are compared.
  std::vector<std::uint8_t> samples_in_picture_order(picture.pixels.size());
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (int s = 0; s < samples; ++s) {
        // Red, s = 0, reads band 2 and blue, s = 2, reads band 0; for the pixel at x = 4, red is
        // byte 14 of the row. A grey sample keeps its place.
        const int band = samples == 3 ? 2 - s : s;
        samples_in_picture_order[(std::size_t(y) * picture.width + x) * samples + s] =
            decoded.row(y)[x * samples + band];
      }
    }
  }
  // Both vectors convert to spans, so this calls the span overload, which also throws for an empty
  // picture.
  return psnr(picture.pixels, samples_in_picture_order);
}

}  // namespace Orvex::TestSupport
