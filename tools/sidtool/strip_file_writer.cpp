// Choice of the output format by file extension.
#include "tools/sidtool/strip_file_writer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "tools/sidtool/bmp_strip_writer.h"
#include "tools/sidtool/image_file_strip_writer.h"
#include "tools/sidtool/positioned_strip_writer.h"

namespace Orvex::Sidtool {
namespace {

// Reduces a path to its lower-case extension and bases every choice here on it: whether the format
// is known, whether rows are grey and which writer is created. The creators take grey as given, so
// callers should pass the answer of output_is_grey; it selects the header and the row size. A dot
// before the last slash belongs to a folder, so "out.d/file" has no extension.
std::string lower_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  // The character goes through unsigned char because tolower is undefined for negative values
  // other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

bool is_supported_output(const std::string& path) {
  const std::string extension = lower_extension(path);
  return extension == "bmp" || extension == "png" || extension == "ppm" || extension == "pgm";
}

bool output_is_grey(const std::string& path, bool picture_is_grey) {
  const std::string extension = lower_extension(path);
  if (extension == "pgm") return true;
  if (extension == "ppm") return false;
  return picture_is_grey;
}

std::unique_ptr<StripFileWriter> create_strip_file_writer(const std::string& path,
                                                          std::int32_t width, std::int32_t height,
                                                          bool grey) {
  const std::string extension = lower_extension(path);
  if (extension == "bmp") return open_bmp_strip_writer(path, width, height, grey);
  if (extension == "png" || extension == "ppm" || extension == "pgm") {
    return std::make_unique<ImageFileStripWriter>(path, width, height, grey);
  }
  throw std::runtime_error("unknown output format '" + path +
                           "': use a .bmp, .png, .ppm or .pgm file name");
}

std::unique_ptr<StripFileWriter> create_any_order_strip_file_writer(const std::string& path,
                                                                    std::int32_t width,
                                                                    std::int32_t height,
                                                                    bool grey) {
  const std::string extension = lower_extension(path);
  if (extension == "bmp") return open_bmp_strip_writer(path, width, height, grey);
  // Null also stands for an unknown extension; only create_strip_file_writer reports that as an
  // error.
  if (extension != "ppm" && extension != "pgm") return nullptr;
  // The header as the image-file writer writes it: binary PGM or PPM, maximum 255.
  const std::string text =
      (grey ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  // File rows carry no padding: a colour row 5 pixels wide takes 15 bytes here, though the buffer
  // row has 16. Rows run top down, and the last argument below keeps red first, as PPM stores it.
  const RowPlacement placement{height, std::int64_t{width} * (grey ? 1 : 3), false};
  return std::make_unique<PositionedStripWriter>(
      path, std::vector<std::uint8_t>(text.begin(), text.end()), placement, false);
}

}  // namespace Orvex::Sidtool
