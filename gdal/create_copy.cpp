/*
 * Encodes a GDAL raster as a MrSID file in memory, writes it out in one go and reopens it as the
 * result. Inside one library_call, the source and the options are checked first, then the metadata
 * is built, the pixels are read and the encoder runs, so a bad request fails before any pixel is
 * read. The output file is created only after encoding has succeeded. Helpers report refusals by
 * throwing CopyError, while reading, progress and writing use a bool with the GDAL error already
 * posted.
 */
#include "gdal/create_copy.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <ogr_spatialref.h>

#include "encoder/container_writer.h"
#include "encoder/encoder_metadata.h"
#include "encoder/wavelet_encoder.h"
#include "gdal/georeference.h"
#include "gdal/library_call.h"

namespace Orvex::Gdal {

// The defaults named here are only text for the user. When an option is absent, encoder_options
// keeps the value that EncoderOptions was constructed with, so a change there has to be repeated
// here.
const char* const kCreationOptionList =
    "<CreationOptionList>"
    "<Option name='QUALITY' type='float' description='Quantisation step: smaller is finer and "
    "larger' default='2'/>"
    "<Option name='BPP' type='float' description='Finest step whose file has at most this many "
    "bits per pixel'/>"
    "<Option name='PSNR' type='float' description='Coarsest step predicted to reach this PSNR "
    "(dB)'/>"
    "<Option name='LEVELS' type='int' description='Wavelet levels (default: until the coarsest "
    "image is at most 64 pixels across)'/>"
    "<Option name='BIG_BLOCK' type='int' description='Big-block size in coefficients' "
    "default='256'/>"
    "<Option name='CODE_BLOCK' type='string' description='Code-block size, WxH or one number' "
    "default='256x256'/>"
    "<Option name='DITHER' type='boolean' description='Subtractive dither on the first band: "
    "larger files at the same PSNR, and beyond its first twelve values the dither pattern is "
    "this encoder&apos;s own, so such a file decodes exactly only with this decoder' "
    "default='NO'/>"
    "</CreationOptionList>";

namespace {

constexpr std::uint32_t kColorSchemeRgb = 0;
constexpr std::uint32_t kColorSchemeGrey = 3;
constexpr int kReadRows = 256;

// Thrown for a refused source or option. It derives from std::exception, so library_call turns it
// into a GDAL error prefixed with the file name; it must therefore be thrown only inside that
// call.
class CopyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fallback is returned without a range check, which lets a caller use an out-of-range value to
// mean "not given": BPP falls back to 0 although its lowest legal value is 1e-6.
double number_option(char** options, const char* name, double fallback, double low, double high) {
  const char* text = CSLFetchNameValue(options, name);
  if (!text) return fallback;
  char* end = nullptr;
  const double value = CPLStrtod(text, &end);
  // The whole text has to be a number: "2abc" stops at 'a' and is refused, and so is an empty
  // value. NaN needs the isfinite test, because it would pass both range comparisons.
  if (end == text || *end != '\0' || !std::isfinite(value) || value < low || value > high) {
    throw CopyError(std::string("creation option ") + name + "=" + text + " is not a number from " +
                    std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

int whole_option(char** options, const char* name, int fallback, int low, int high) {
  const double value = number_option(options, name, fallback, low, high);
  if (value != std::floor(value)) {
    throw CopyError(std::string("creation option ") + name + " needs a whole number");
  }
  // The cast cannot overflow, since a given value already lies between two int bounds and a
  // fallback is itself an int.
  return static_cast<int>(value);
}

EncoderOptions encoder_options(char** options) {
  EncoderOptions o;
  o.base_step = static_cast<float>(number_option(options, "QUALITY", o.base_step, 1e-6, 1e6));
  o.target_bpp = number_option(options, "BPP", 0.0, 1e-6, 1e4);
  o.target_psnr = number_option(options, "PSNR", 0.0, 1.0, 200.0);
  // Both are above zero only when the user gave both, because 0 stands for an absent target.
  if (o.target_bpp > 0 && o.target_psnr > 0) {
    throw CopyError("the creation options BPP and PSNR exclude each other");
  }
  o.levels = whole_option(options, "LEVELS", o.levels, 0, 31);
  o.big_block_size = whole_option(options, "BIG_BLOCK", o.big_block_size, 1, 1 << 20);
  // One number serves for both sides, since the first and the last token are then the same:
  // "512x256" gives width 512 and height 256, "64" gives 64 by 64.
  if (const char* text = CSLFetchNameValue(options, "CODE_BLOCK")) {
    const CPLStringList sides(CSLTokenizeString2(text, "xX", 0));
    if (sides.size() < 1 || sides.size() > 2) {
      throw CopyError(std::string("creation option CODE_BLOCK=") + text + " is not W or WxH");
    }
    // Each side is wrapped as a one-entry, null-terminated option list so that whole_option can
    // parse and range-check it. The strings own the text that the list points to, so they must
    // outlive the calls.
    char* single[] = {nullptr, nullptr};
    std::string width_item = std::string("W=") + sides[0];
    single[0] = width_item.data();
    o.code_block_width = whole_option(single, "W", 0, 1, 1 << 16);
    std::string height_item = std::string("H=") + sides[sides.size() - 1];
    single[0] = height_item.data();
    o.code_block_height = whole_option(single, "H", 0, 1, 1 << 16);
  }
  o.dither = CPLFetchBool(options, "DITHER", o.dither);
  return o;
}

void check_source(GDALDataset& source) {
  const int bands = source.GetRasterCount();
  if (bands != 1 && bands != 3) {
    throw CopyError("OrvexSID writes pictures of one or three Byte bands; the source has " +
                    std::to_string(bands) + " bands");
  }
  for (int b = 1; b <= bands; ++b) {
    const GDALDataType type = source.GetRasterBand(b)->GetRasterDataType();
    if (type != GDT_Byte) {
      throw CopyError("OrvexSID writes Byte bands only; band " + std::to_string(b) +
                      " of the source is " + GDALGetDataTypeName(type));
    }
  }
  // The product is taken in double because it can exceed an int: 100000 x 100000 x 3 is 3e10.
  // read_pixels relies on this limit when it sizes its buffer.
  const double samples = double(source.GetRasterXSize()) * source.GetRasterYSize() * bands;
  if (samples > double(SIZE_MAX / 2)) throw CopyError("the source is too large to encode");
}

std::vector<MetadataEntry> metadata_entries(GDALDataset& source) {
  std::vector<MetadataEntry> entries;
  const int bands = source.GetRasterCount();
  entries.push_back({"IMAGE::COLOR_SCHEME",
                     {MetadataValue::of_ulong(bands == 1 ? kColorSchemeGrey : kColorSchemeRgb)}});
  GeoTransform transform;
  // to_world moves the origin from the pixel's corner to its centre and flips the sign of the row
  // step: {100, 2, 0, 200, 0, -2} is stored as origin 101, 199 with both resolutions 2.
  if (source.GetGeoTransform(transform.data()) == CE_None) {
    const WorldGeoreference w = to_world(transform);
    entries.push_back(
        {"IMAGE::XY_ORIGIN", {MetadataValue::of_double(w.x_ul), MetadataValue::of_double(w.y_ul)}});
    entries.push_back({"IMAGE::X_RESOLUTION", {MetadataValue::of_double(w.x_res)}});
    entries.push_back({"IMAGE::Y_RESOLUTION", {MetadataValue::of_double(w.y_res)}});
    // Either rotation being non-zero writes both keys, so the pair is never stored by halves.
    if (w.x_rot != 0.0 || w.y_rot != 0.0) {
      entries.push_back({"IMAGE::X_ROTATION", {MetadataValue::of_double(w.x_rot)}});
      entries.push_back({"IMAGE::Y_ROTATION", {MetadataValue::of_double(w.y_rot)}});
    }
  }
  // No-data is kept when every band has one that a Byte sample can hold.
  std::vector<MetadataValue> no_data;
  for (int b = 1; b <= bands; ++b) {
    int has = FALSE;
    const double value = source.GetRasterBand(b)->GetNoDataValue(&has);
    // The first unsuitable band ends the loop and leaves the list short, so the key is dropped for
    // all bands: 0, 255, -9999 collects two values of three. NaN fails too, as it equals nothing.
    if (!has || value < 0 || value > 255 || value != std::floor(value)) break;
    no_data.push_back(MetadataValue::of_uchar(static_cast<std::uint8_t>(value)));
  }
  if (static_cast<int>(no_data.size()) == bands) {
    entries.push_back({"IMAGE::NO_DATA_VALUE", no_data});
  }
  return entries;
}

// A callback that returns false asks to stop; the error is posted here, so callers only have to
// return.
bool report(GDALProgressFunc progress, void* data, double fraction) {
  if (progress(fraction, nullptr, data)) return true;
  CPLError(CE_Failure, CPLE_UserInterrupt, "User terminated CreateCopy()");
  return false;
}

// The source's pixels, interleaved; progress goes from 0 to `share`.
bool read_pixels(GDALDataset& source, std::vector<std::uint8_t>& pixels, GDALProgressFunc progress,
                 void* progress_data, double share) {
  const int width = source.GetRasterXSize();
  const int height = source.GetRasterYSize();
  const int bands = source.GetRasterCount();
  const std::size_t row_bytes = static_cast<std::size_t>(width) * bands;
  pixels.resize(row_bytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; y += kReadRows) {
    const int rows = std::min(kReadRows, height - y);
    // The spacings interleave the bands without row padding: for an RGB source 1000 pixels wide, 3
    // bytes to the next pixel, 3000 to the next row and 1 to the next band. The null band list
    // selects bands 1 to `bands`.
    if (source.RasterIO(GF_Read, 0, y, width, rows, pixels.data() + row_bytes * y, width, rows,
                        GDT_Byte, bands, nullptr, bands, static_cast<GSpacing>(row_bytes), 1,
                        nullptr) != CE_None) {
      return false;
    }
    // With 600 rows and a share of 0.5, the strips of 256, 256 and 88 rows report about 0.21, 0.43
    // and 0.5.
    if (!report(progress, progress_data, share * (y + rows) / height)) return false;
  }
  return true;
}

bool write_bytes(const char* filename, const std::vector<std::uint8_t>& bytes) {
  VSILFILE* out = VSIFOpenL(filename, "wb");
  if (!out) {
    CPLError(CE_Failure, CPLE_OpenFailed, "Cannot create %s", filename);
    return false;
  }
  const bool written = VSIFWriteL(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // The close comes first in the condition so that the handle is released after a short write too.
  // Its result counts because buffered data may fail only then; a partial file is removed.
  if (VSIFCloseL(out) != 0 || !written) {
    CPLError(CE_Failure, CPLE_FileIO, "Cannot write %s", filename);
    VSIUnlink(filename);
    return false;
  }
  return true;
}

// The source's projection as ESRI WKT in a .prj beside the file, which is
// where the driver reads it.
void write_projection(const char* filename, GDALDataset& source) {
  const OGRSpatialReference* srs = source.GetSpatialRef();
  if (!srs || srs->IsEmpty()) return;
  // morphToESRI changes the object in place, so it works on a copy and leaves the source's own
  // reference system alone.
  OGRSpatialReference esri(*srs);
  if (esri.morphToESRI() != OGRERR_NONE) return;
  char* wkt = nullptr;
  if (esri.exportToWkt(&wkt) == OGRERR_NONE && wkt) {
    const std::string prj = CPLResetExtension(filename, "prj");
    if (VSILFILE* out = VSIFOpenL(prj.c_str(), "wt")) {
      VSIFWriteL(wkt, 1, std::strlen(wkt), out);
      VSIFCloseL(out);
    }
  }
  // The text belongs to the caller once exported, and freeing null is harmless when the export
  // produced nothing.
  CPLFree(wkt);
}

}  // namespace

GDALDataset* create_copy(const char* filename, GDALDataset* source, int, char** options,
                         GDALProgressFunc progress, void* progress_data) {
  if (!progress) progress = GDALDummyProgress;
  std::vector<std::uint8_t> file_bytes;
  std::vector<std::uint8_t> pixels;
  bool read_ok = true;
  const bool encoded = library_call(filename, [&] {
    check_source(*source);
    const EncoderOptions encoder = encoder_options(options);
    const std::vector<std::uint8_t> metadata =
        make_metadata_block(encoder.dither, metadata_entries(*source));
    read_ok = read_pixels(*source, pixels, progress, progress_data, 0.5);
    // Leaving the body normally makes library_call return true, so read_ok carries this failure
    // out and the test below needs both flags.
    if (!read_ok) return;
    const PixelView view{pixels.data(), source->GetRasterXSize(), source->GetRasterYSize(),
                         source->GetRasterCount() == 1 ? PixelModel::kGrey : PixelModel::kRgb, 0};
    WaveletEncoder wavelet(view, encoder);
    EncodedImage image = wavelet.encode();
    // Swapping with an empty vector gives the memory back, which clear() would not, before the
    // container is built. The view still points at the old pixels, so the encoder must not be used
    // after this.
    std::vector<std::uint8_t>().swap(pixels);
    file_bytes = write_container(ContainerParts{image.header, std::move(image.subbands), metadata});
  });
  if (!encoded || !read_ok) return nullptr;
  if (!report(progress, progress_data, 0.9)) return nullptr;
  if (!write_bytes(filename, file_bytes)) return nullptr;
  write_projection(filename, *source);
  if (!report(progress, progress_data, 1.0)) return nullptr;
  // Opened last, so that the .prj is already in place when the driver looks for it.
  return GDALDataset::FromHandle(GDALOpen(filename, GA_ReadOnly));
}

GDALDataset* refuse_create(const char* filename, int, int, int, GDALDataType, char**) {
  CPLError(CE_Failure, CPLE_NotSupported,
           "The OrvexSID driver cannot create %s band by band: a MrSID file is coded as a "
           "whole. Use CreateCopy (gdal_translate -of OrvexSID) instead.",
           filename);
  return nullptr;
}

}  // namespace Orvex::Gdal
