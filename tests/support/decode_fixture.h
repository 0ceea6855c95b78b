// Pictures for decoding tests: synthetic pixels, their encoding into a MrSID
// file, and decodes of a view into the plug-in's buffer layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/mrsid/mrsid_image.h"
#include "encoder/colour_planes.h"
#include "tests/support/container_fixture.h"

namespace DecodeFixture {

// Interleaved 8-bit pixels, rows unpadded.
struct Picture {
  int width = 0;
  int height = 0;
  Orvex::PixelModel model = Orvex::PixelModel::kGrey;
  std::vector<std::uint8_t> pixels;
};

// Gradients, edges and noise (from seed), so that every subband holds data.
Picture synthetic_picture(int width, int height, Orvex::PixelModel model, unsigned seed = 1);

struct EncodeSettings {
  int levels = -1;  // the encoder's default
  int code_block_width = 64;
  int code_block_height = 64;
  int big_block_size = 512;
  float base_step = 1.0f;
  bool dither = true;
  std::vector<std::uint8_t> metadata_block;
};

// The picture coded into a MrSID file in a scratch folder.
std::unique_ptr<ContainerFixture::ScratchFile> encode_picture(const Picture& picture,
                                                              const EncodeSettings& settings = {});

// The plug-in's buffer layout: blue, green, red in 3 samples (or 1 grey
// sample), rows padded to 4 bytes.
Orvex::ImageBufferInfo plugin_layout(bool grey);

// Rows of a decoded view in the plug-in layout, top row first.
struct Decoded {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  bool grey = false;
  std::vector<std::uint8_t> bytes;

  const std::uint8_t* row(int y) const { return bytes.data() + std::size_t(y) * row_bytes; }
  // The view's part x0..x0+w-1, y0..y0+h-1 in the same layout.
  Decoded crop(int x0, int y0, int w, int h) const;
  bool operator==(const Decoded&) const = default;
};

// Memory for a decode of view in the plug-in layout, every byte fill.
Decoded blank_decode(const Orvex::_rectangle& view, bool grey, std::uint8_t fill);
// Zeroes the padding past each row's pixels, which no decode writes, so that
// decodes compare byte for byte.
void clear_padding(Decoded& decoded);

// Decodes view at level through a navigator into a buffer whose memory starts
// as fill (so that untouched bytes show), strip_rows rows a strip (0: one strip).
Decoded decode_view(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, int level,
                    const Orvex::_rectangle& view, bool grey, int strip_rows = 128,
                    const Orvex::CountedPointer<Orvex::Orvex_ProcessCallbacks>& callbacks = {},
                    std::uint8_t fill = 0);

// The whole picture at level: view (0, 0) to size_at_level - 1.
Decoded decode_level(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, int level, bool grey,
                     int strip_rows = 128);

// Peak signal-to-noise ratio of a full-size decode against the picture, in dB
// (grey pictures against grey decodes, colour ones against colour decodes).
double psnr(const Picture& picture, const Decoded& decoded);

}  // namespace DecodeFixture
