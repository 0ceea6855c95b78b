// Reading and writing whole pictures in PNG, JPEG, PNM (PGM/PPM/PAM) and BMP
// files, and writing them strip by strip.
#pragma once

#include <memory>
#include <string>

#include "tools/imageio/image.h"
#include "tools/imageio/strip_writer.h"

namespace Orvex::ImageIO {

// Reads the picture at path, recognising the format by the file's first bytes.
// Grey and colour come back as they are stored; alpha is dropped, palettes are
// expanded (a BMP palette that is all grey gives grey), 16-bit samples are scaled to 8 bits,
// CMYK JPEGs (Adobe inverted ones included) and CMYK PAMs give four bands.
// Throws Orvex::Exception (IOException when the file cannot be opened) with a
// clear text for anything else.
Image read_image(const std::string& path);

// Opens a writer for a width x height picture at path, in the format of its
// name. PNG takes grey and RGB, BMP grey (8-bit, grey palette) and RGB
// (24-bit), PNM grey (P5), RGB (P6) and CMYK (PAM with tuple type CMYK), and
// PAM for a .pam name. JPEG is read only.
std::unique_ptr<StripWriter> open_strip_writer(const std::string& path, int width, int height,
                                               PixelModel model,
                                               const StripWriterOptions& options = {});

// Writes the picture in the format of the file's name (see open_strip_writer).
void write_image(const std::string& path, const Image& image);

}  // namespace Orvex::ImageIO
