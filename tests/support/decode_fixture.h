// Pictures coded by our encoder into MrSID files, and decodes of a view by
// the library into the plug-in's buffer layout: the oracles of the decoder's,
// the plug-in's and the host's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/mrsid/mrsid_file.h"
#include "decoder/mrsid/mrsid_image.h"
#include "tests/support/container_fixture.h"
#include "tests/support/test_pictures.h"

namespace Orvex::TestSupport {

struct EncodeSettings {
  int levels = -1;  // the encoder's default
  int code_block_width = 64;
  int code_block_height = 64;
  int big_block_size = 512;
  float base_step = 1.0f;
  bool dither = true;
  std::vector<std::uint8_t> metadata_block;
};

// The bytes of the picture coded as a MrSID file.
std::vector<std::uint8_t> encode_picture_bytes(const Picture& picture,
                                               const EncodeSettings& settings = {});
// The picture coded into a MrSID file in a scratch folder.
std::unique_ptr<ScratchFile> encode_picture(const Picture& picture,
                                            const EncodeSettings& settings = {});
// The bytes of the picture coded with levels levels (-1: the encoder's
// choice), a fine step, small blocks and no dither, with the given metadata
// block (empty: none).
std::vector<std::uint8_t> encode_picture(const Picture& picture, int levels,
                                         const std::vector<std::uint8_t>& metadata = {});

// A picture coded into a scratch file and opened by the library.
struct CodedPicture {
  explicit CodedPicture(const Picture& picture, const EncodeSettings& settings = {},
                        std::int32_t open_mode = 0);

  const Orvex::CountedPointer<Orvex::MrSIDImage>& image() const { return sid.image(); }
  const std::string& path() const { return file->path(); }

  Picture picture;
  std::unique_ptr<ScratchFile> file;
  Orvex::MrSIDFile sid;
};

// A metadata block holding "IMAGE::COLOR_SCHEME" as one unsigned 32-bit value.
std::vector<std::uint8_t> color_scheme_metadata(std::uint32_t code);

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
                    std::uint8_t fill = 0, bool rolling = false);

// The whole picture at level: view (0, 0) to size_at_level - 1.
Decoded decode_level(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, int level, bool grey,
                     int strip_rows = 128, bool rolling = false);

// The library's decode of region at level of the file, as the plug-in
// decodes a page: one buffer in the plug-in layout over the file's
// background pixel. The rows with their padding, top row first.
std::vector<std::uint8_t> library_decode(const std::string& path, std::int32_t level,
                                         const Orvex::_rectangle& region, bool grey);

// The region the navigator shows after set_level(level) and
// set_size(width, height, 1) on a new navigator of the file.
Orvex::_rectangle region_after_set_size(const std::string& path, std::int32_t level,
                                        std::int32_t width, std::int32_t height);

// Peak signal-to-noise ratio of a full-size decode against the picture, in dB
// (grey pictures against grey decodes, colour ones against colour decodes);
// a decode of another size or kind throws std::invalid_argument.
double psnr(const Picture& picture, const Decoded& decoded);

}  // namespace Orvex::TestSupport
