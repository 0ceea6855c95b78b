// Reading and writing whole pictures in PNG, JPEG, PNM (PGM/PPM/PAM) and BMP files.
#pragma once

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

// Writes the picture in the format of the file's name (see open_strip_writer).
void write_image(const std::string& path, const Image& image);

}  // namespace Orvex::ImageIO
