// JPEG through libjpeg(-turbo): grey, colour and CMYK (Adobe's inverted form included).
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "tools/imageio/format_codecs.h"

namespace Orvex::ImageIO {
namespace {

// The manager must stay the first member: libjpeg holds only a pointer to it, which on_error casts
// back to the whole struct.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return, so this stores the text and jumps to the setjmp in
// read_jpeg.
void on_error(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Drops warnings and traces, so damage that libjpeg can recover from gives a picture and prints
// nothing.
void on_message(j_common_ptr, int) {}

}  // namespace

Image read_jpeg(std::FILE* file, const std::string& path) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  errors.message[0] = '\0';
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = on_error;
  errors.manager.emit_message = on_message;
  Image image;
  std::string problem;
  // An error in the libjpeg calls of the else branch comes back here with a nonzero value, then
  // shares the clean-up at the end.
  if (setjmp(errors.jump)) {
    problem = errors.message;
  } else {
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    PixelModel model = PixelModel::kRgb;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
      model = PixelModel::kGrey;
      cinfo.out_color_space = JCS_GRAYSCALE;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
      model = PixelModel::kCmyk;
      // libjpeg converts YCCK to CMYK but not to RGB, so four-band files stay four-band.
      cinfo.out_color_space = JCS_CMYK;
    } else {
      cinfo.out_color_space = JCS_RGB;
    }
    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    // Tested before jpeg_start_decompress, which allocates the working buffers and, for a
    // progressive file, reads the scans.
    if (width > kMaxSide || height > kMaxSide) {
      problem = "unsupported size";
    } else {
      jpeg_start_decompress(&cinfo);
      // make_image may throw; keep its exception out of the setjmp frame.
      bool ok = true;
      try {
        image = make_image(width, height, model, "JPEG");
      } catch (...) {
        ok = false;
        problem = "unsupported size";
      }
      if (ok) {
        while (cinfo.output_scanline < cinfo.output_height) {
          JSAMPROW row = image.row(static_cast<int>(cinfo.output_scanline));
          jpeg_read_scanlines(&cinfo, &row, 1);
        }
        // Adobe writes CMYK inverted (0 = full ink).
        if (model == PixelModel::kCmyk && cinfo.saw_Adobe_marker) {
          for (auto& v : image.pixels) v = static_cast<std::uint8_t>(255 - v);
        }
        jpeg_finish_decompress(&cinfo);
      }
    }
  }
  jpeg_destroy_decompress(&cinfo);
  // Thrown only after the destroy call, so libjpeg's memory is released on failure too; the FILE
  // stays the caller's to close.
  if (!problem.empty()) fail(path, "bad JPEG file: " + problem);
  return image;
}

}  // namespace Orvex::ImageIO
