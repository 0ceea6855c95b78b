/*
 * Serves a MrSID picture to GDAL as a dataset whose overviews are datasets of the coarser levels,
 * all sharing one OpenedImage. Open builds level 0, its overviews and metadata, then adds the side
 * files and PAM's data. A window read picks the coarsest level that suits the buffer, then streams
 * strips straight into it or copies from last_, the one decoded region that a dataset keeps. Block
 * reads go through the same region and also fill the block cache for the other bands. The decoder
 * works on all bands at once, and much of the code here avoids decoding the same pixels twice.
 */
#include "gdal/sid_dataset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include "decoder/image/color_space.h"
#include "decoder/image/pixel.h"
#include "decoder/image/sample_type.h"
#include "decoder/mrsid/mrsid_image.h"
#include "gdal/library_call.h"
#include "gdal/metadata_items.h"
#include "gdal/read_threads.h"
#include "gdal/sid_raster_band.h"

namespace Orvex::Gdal {
namespace {

// Blocks are whole-width strips of at most this many bytes (all bands), and
// of 16 to 1024 rows: a strip is one decode, whose synthesis margins and
// partly used code blocks are the only work that the next strip repeats.
constexpr std::int64_t kStripBytes = std::int64_t{32} << 20;
// The floor wins over the byte limit: a row of 4 MiB would allow 8 rows, but the block still gets
// 16.
constexpr int kMinStripRows = 16;
constexpr int kMaxStripRows = 1024;

// Versions that the library reads: 0.x.y and 1.0.y.
bool readable_version(std::uint8_t major, std::uint8_t minor) {
  return major == 0 || (major == 1 && minor == 0);
}

// band counts from zero here, and the sums rely on GDAL numbering red, green, blue and cyan,
// magenta, yellow, black consecutively. The fourth band of RGBK has no match among the RGB roles
// and stays undefined.
GDALColorInterp band_interpretation(std::int32_t colorspace, int band) {
  switch (colorspace) {
    case COLORSPACE_GRAYSCALE:
      return GCI_GrayIndex;
    case COLORSPACE_RGB:
    case COLORSPACE_RGBK:
      return band < 3 ? static_cast<GDALColorInterp>(GCI_RedBand + band) : GCI_Undefined;
    case COLORSPACE_CMYK:
      return static_cast<GDALColorInterp>(GCI_CyanBand + band);
    default:
      return GCI_Undefined;
  }
}

// band counts from zero. The value is read in the pixel's own sample type and then widened to
// double; a pixel with fewer bands than the image gives no value for the rest.
std::optional<double> no_data_of(const MrSIDImage& image, int band) {
  if (!image.has_default_pixel()) return std::nullopt;
  const Pixel pixel = image.default_pixel();
  if (band >= pixel.info().nbands()) return std::nullopt;
  switch (pixel.info().sample_type()) {
    case SAMPLE_UCHAR:
      return pixel.sample<std::uint8_t>(band);
    case SAMPLE_USHORT:
      return pixel.sample<std::uint16_t>(band);
    case SAMPLE_FLOAT:
      return pixel.sample<float>(band);
    default:
      return std::nullopt;
  }
}

CPLStringList string_list(const std::vector<std::string>& items) {
  CPLStringList list;
  for (const std::string& item : items) list.AddString(item.c_str());
  return list;
}

// The columns (or rows) of the decoded region that nearest resampling picks
// for each of count buffer positions: the one under each position's centre.
std::vector<int> nearest_indexes(double offset, double size, int count, int extra_levels,
                                 std::int32_t first, std::int32_t last) {
  std::vector<int> indexes(static_cast<std::size_t>(count));
  const double scale = std::ldexp(1.0, -extra_levels);
  for (int i = 0; i < count; ++i) {
    // Positions are in the dataset's pixels and the scale takes them to the decoded level. With
    // offset 0, size 8 and 4 positions, the centres 1, 3, 5 and 7 become 0.5, 1.5, 2.5 and 3.5 one
    // level up, which picks 0, 1, 2 and 3.
    const double at = (offset + (i + 0.5) * size / count) * scale;
    const auto picked = static_cast<std::int64_t>(std::floor(at));
    // The result counts from first, so it indexes the decoded samples directly. The clamp keeps a
    // centre that falls beyond the level's rounded side within the region.
    indexes[static_cast<std::size_t>(i)] =
        static_cast<int>(std::clamp<std::int64_t>(picked, first, last) - first);
  }
  return indexes;
}

// How many levels coarser than the dataset's a read may decode: the most
// whose window, in that level's pixels, still has nearly the buffer's size
// (within the one pixel that rounding the level's sides may take), while the
// buffer is coarser than the level before it.
int levels_to_skip(double x_size, double y_size, int buffer_width, int buffer_height,
                   int available) {
  // The axis that is reduced least decides, so that neither axis is decoded too coarsely.
  const double factor = std::min(x_size / buffer_width, y_size / buffer_height);
  int levels = 0;
  while (levels < available) {
    const double scale = std::ldexp(1.0, levels + 1);
    // A 1000 by 1000 window into 250 by 250 has factor 4: scales 2 and 4 leave 500 and 250 pixels,
    // both above 249, and scale 8 leaves 125, so two levels are skipped. Into 300 by 300 just one
    // is, and resampling does the rest.
    const bool keeps_size = x_size / scale > buffer_width - 1 && y_size / scale > buffer_height - 1;
    // The second test matters for tiny buffers: one pixel read into one pixel would pass the size
    // test at scale 2, since 0.5 is above 0, but 2 is not below twice the factor of 1.
    if (!keeps_size || scale >= 2 * factor) break;
    ++levels;
  }
  return levels;
}

}  // namespace

// Looks only at the header bytes that GDAL has already read, so turning down another format costs
// no file access. Bytes 4 and 5 hold the major and minor version.
int SIDDataset::Identify(GDALOpenInfo* info) {
  if (info->nHeaderBytes < 7 || !info->pabyHeader) return FALSE;
  const GByte* header = info->pabyHeader;
  return std::memcmp(header, "msid", 4) == 0 && readable_version(header[4], header[5]);
}

// Returning null without an error tells GDAL that the file is not this driver's; the update case
// reports an error because the format did match.
GDALDataset* SIDDataset::Open(GDALOpenInfo* info) {
  if (!Identify(info)) return nullptr;
  if (info->eAccess == GA_Update) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "The OrvexSID driver does not support update access to existing datasets.");
    return nullptr;
  }
  const std::string path = info->pszFilename;
  const int threads = read_threads(info->papszOpenOptions);
  std::unique_ptr<SIDDataset> dataset;
  // The dataset is declared outside so that it survives the call. When the call reports failure,
  // the unique_ptr frees whatever was built and Open returns null.
  const bool opened = library_call(path.c_str(), [&] {
    auto image = std::make_shared<OpenedImage>(path, threads);
    dataset = std::make_unique<SIDDataset>(std::move(image), 0);
    dataset->make_overviews();
    const MetadataItems items = metadata_items(dataset->image_->image());
    // Naming GDALDataset skips PAM's override, which would mark the metadata as changed and have
    // it written to an .aux.xml file on close.
    dataset->GDALDataset::SetMetadata(string_list(items.single).List());
    if (!items.arrays.empty()) {
      dataset->GDALDataset::SetMetadata(string_list(items.arrays).List(), kArrayDomain);
    }
  });
  if (!opened) return nullptr;
  // Every read decodes all bands at once: GDAL then copies pixel-interleaved swaths.
  dataset->GDALDataset::SetMetadataItem("INTERLEAVE", "PIXEL", "IMAGE_STRUCTURE");
  dataset->read_side_files(path);
  // PAM derives the name of its .aux.xml file from the description, so this has to come before
  // TryLoadXML.
  dataset->SetDescription(path.c_str());
  dataset->TryLoadXML(info->GetSiblingFiles());
  return dataset.release();
}

// Level 0 is the full picture, and each further level is an overview that shares the image. The
// bands come last, since they are described from members set before them.
SIDDataset::SIDDataset(std::shared_ptr<OpenedImage> image, std::int32_t level)
    : image_(std::move(image)), level_(level) {
  const MrSIDImage& picture = image_->image();
  const _dimension<int> size = picture.size_at_level(level);
  nRasterXSize = size.width;
  nRasterYSize = size.height;
  eAccess = GA_ReadOnly;
  // At least 1, because the strip height below divides by it.
  const std::int64_t row_bytes = std::max<std::int64_t>(
      1, std::int64_t{size.width} * static_cast<std::int64_t>(image_->decoder().pixel_bytes()));
  // With 3 bytes a pixel, a width of 20000 gives rows of 60000 bytes and 33554432 / 60000 = 559
  // rows a block; a width of 1000 would give 11184 and is held to 1024.
  block_rows_ = static_cast<int>(
      std::clamp<std::int64_t>(kStripBytes / row_bytes, kMinStripRows, kMaxStripRows));
  // A picture lower than the block gets one block of its own height; the inner maximum keeps the
  // block height from becoming zero.
  block_rows_ = std::min(block_rows_, std::max(1, size.height));
  has_geotransform_ = level == 0 && geotransform_of(picture, geotransform_);
  // Overviews take no part in PAM, so they neither load nor save side data of their own.
  if (level > 0) nPamFlags |= GPF_DISABLED;
  describe_bands();
}

SIDDataset::~SIDDataset() {
  // Bands of the overviews go before the image that they read.
  overviews_.clear();
}

void SIDDataset::describe_bands() {
  const MrSIDImage& picture = image_->image();
  const std::int32_t colorspace = image_->decoder().layout().colorspace();
  for (int b = 0; b < image_->decoder().bands(); ++b) {
    // GDAL numbers bands from 1 while the two helpers count from 0. SetBand takes ownership of the
    // new band.
    SetBand(b + 1, new SIDRasterBand(this, b + 1, native_type_, band_interpretation(colorspace, b),
                                     no_data_of(picture, b)));
  }
}

void SIDDataset::make_overviews() {
  // Open calls this on the full dataset alone, so overviews have none of their own. Level 1 lands
  // at index 0, and the last level, nlev, is included.
  for (std::int32_t level = 1; level <= image_->image().nlev(); ++level) {
    overviews_.push_back(std::make_unique<SIDDataset>(image_, level));
  }
}

// The projection comes from a .prj beside the file (ESRI or OGC WKT).
void SIDDataset::read_side_files(const std::string& path) {
  for (const char* extension : {"prj", "PRJ"}) {
    const std::string prj = CPLResetExtension(path.c_str(), extension);
    VSIStatBufL stat;
    if (VSIStatL(prj.c_str(), &stat) != 0) continue;
    char** lines = CSLLoad(prj.c_str());
    // The first file that exists settles the matter, even when it cannot be loaded or parsed: the
    // loop does not go on to the other spelling.
    if (lines && srs_.importFromESRI(lines) == OGRERR_NONE) {
      // Coordinates are x then y, as in the geotransform, even where the reference system's
      // authority puts latitude first.
      srs_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    } else {
      // A failed import may leave part of a definition behind; cleared, srs_ counts as empty and
      // GetSpatialRef gives null.
      srs_.Clear();
    }
    CSLDestroy(lines);
    return;
  }
}

SIDDataset* SIDDataset::overview(int index) const {
  if (index < 0 || index >= overview_count()) return nullptr;
  return overviews_[static_cast<std::size_t>(index)].get();
}

CPLErr SIDDataset::GetGeoTransform(double* transform) {
  // A geotransform held by PAM, for example from an .aux.xml file, takes precedence over the one
  // from the image.
  if (GDALPamDataset::GetGeoTransform(transform) == CE_None) return CE_None;
  if (!has_geotransform_) return CE_Failure;
  std::copy(geotransform_.begin(), geotransform_.end(), transform);
  return CE_None;
}

const OGRSpatialReference* SIDDataset::GetSpatialRef() const {
  // PAM's reference system goes before the .prj file's, in the same order of precedence as the
  // geotransform.
  if (const OGRSpatialReference* pam = GDALPamDataset::GetSpatialRef()) return pam;
  return srs_.IsEmpty() ? nullptr : &srs_;
}

// Whether read_window can answer a read itself. It knows nearest resampling only, so any other
// method with a change of size goes to the base class; without extra arguments, nearest is
// assumed.
bool SIDDataset::serves(int width, int height, int buffer_width, int buffer_height,
                        const GDALRasterIOExtraArg* extra) {
  const bool same_size = width == buffer_width && height == buffer_height;
  return same_size || !extra || extra->eResampleAlg == GRIORA_NearestNeighbour;
}

CPLErr SIDDataset::IRasterIO(GDALRWFlag rw, int x, int y, int width, int height, void* data,
                             int buffer_width, int buffer_height, GDALDataType buffer_type,
                             int band_count, int* band_map, GSpacing pixel_space,
                             GSpacing line_space, GSpacing band_space,
                             GDALRasterIOExtraArg* extra) {
  if (rw != GF_Read) {
    CPLError(CE_Failure, CPLE_NotSupported, "The OrvexSID driver is read-only.");
    return CE_Failure;
  }
  if (!serves(width, height, buffer_width, buffer_height, extra)) {
    return GDALPamDataset::IRasterIO(rw, x, y, width, height, data, buffer_width, buffer_height,
                                     buffer_type, band_count, band_map, pixel_space, line_space,
                                     band_space, extra);
  }
  return read_window(x, y, width, height, data, buffer_width, buffer_height, buffer_type,
                     band_count, band_map, pixel_space, line_space, band_space, extra);
}

// The result points at last_, so it holds only until the next call that has to decode. A failed
// decode leaves last_ empty, and a later call then decodes afresh.
const DecodedRegion* SIDDataset::region(std::int32_t level, const _rectangle& rect) {
  if (last_.holds(level, rect)) return &last_;
  const bool decoded =
      library_call(GetDescription(), [&] { image_->decoder().decode(level, rect, last_); });
  return decoded ? &last_ : nullptr;
}

// x and y are pixels of the region's own level, and the window must lie inside the region, since
// nothing here checks it. band counts from 1.
void SIDDataset::copy_band(const DecodedRegion& region, int band, int x, int y, int width,
                           int height, void* data, GDALDataType type, GSpacing pixel_space,
                           GSpacing line_space) const {
  const RegionDecoder& decoder = image_->decoder();
  const auto pixel_bytes = static_cast<std::int64_t>(decoder.pixel_bytes());
  const GDALDataType native = native_type_;
  const std::int64_t region_width = region.rect.width();
  // For a region starting at (100, 50), 200 pixels wide with three 1-byte bands, pixel (110, 52)
  // of band 2 is at (2 * 200 + 10) * 3 + 1 = 1231.
  const std::uint8_t* first =
      region.samples.data() +
      ((y - region.rect.y0) * region_width + (x - region.rect.x0)) * pixel_bytes +
      std::int64_t{band - 1} * decoder.bytes_per_sample();
  for (int row = 0; row < height; ++row) {
    // A source step of one whole pixel picks a single band out of the interleaved samples; the
    // call also converts to the buffer's type.
    GDALCopyWords64(first + row * region_width * pixel_bytes, native, static_cast<int>(pixel_bytes),
                    static_cast<GByte*>(data) + row * line_space, type,
                    static_cast<int>(pixel_space), width);
  }
}

// Works in four steps: pick the level, turn the window into a rectangle of that level, obtain its
// samples, and copy or resample them into the buffer.
CPLErr SIDDataset::read_window(int x, int y, int width, int height, void* data, int buffer_width,
                               int buffer_height, GDALDataType buffer_type, int band_count,
                               const int* band_map, GSpacing pixel_space, GSpacing line_space,
                               GSpacing band_space, const GDALRasterIOExtraArg* extra) {
  // GDAL may pass a window with fractional edges beside the rounded integer one. Using it keeps
  // the picked pixels from shifting by a part of a pixel.
  const bool floating = extra && extra->bFloatingPointWindowValidity;
  const double x_off = floating ? extra->dfXOff : x;
  const double y_off = floating ? extra->dfYOff : y;
  const double x_size = floating ? extra->dfXSize : width;
  const double y_size = floating ? extra->dfYSize : height;

  // An overview has only the levels above its own left, so the sum below cannot pass the last
  // level.
  const int extra_levels =
      levels_to_skip(x_size, y_size, buffer_width, buffer_height, image_->image().nlev() - level_);
  const std::int32_t level = level_ + extra_levels;
  const _dimension<int> level_size = image_->image().size_at_level(level);
  const double scale = std::ldexp(1.0, -extra_levels);
  // The rectangle takes in every pixel that the window touches, and its corners are inclusive.
  // Columns 5 to 14 read one level up span 2.5 to 7.5, so first_index gives 2 and last_index gives
  // ceil(7.5) - 1 = 7.
  auto first_index = [&](double at) { return static_cast<std::int32_t>(std::floor(at * scale)); };
  auto last_index = [&](double end, int side) {
    return std::min(static_cast<std::int32_t>(std::ceil(end * scale)) - 1, side - 1);
  };
  _rectangle rect(first_index(x_off), first_index(y_off), 0,
                  last_index(x_off + x_size, level_size.width),
                  last_index(y_off + y_size, level_size.height), 0);
  rect.x1 = std::max(rect.x1, rect.x0);
  rect.y1 = std::max(rect.y1, rect.y0);

  GByte* out = static_cast<GByte*>(data);
  // Compares the decoded rectangle, not the requested window: 1000 pixels read into 500 from one
  // level up need no resampling.
  const bool same_size = rect.width() == buffer_width && rect.height() == buffer_height;
  // A read of every band streams; one of fewer bands keeps the decoded region
  // for the next band's read of the same window.
  if (same_size && band_count == nBands && !last_.holds(level, rect)) {
    return library_call(GetDescription(),
                        [&] {
                          stream_window(level, rect, out, buffer_type, band_count, band_map,
                                        pixel_space, line_space, band_space);
                        })
               ? CE_None
               : CE_Failure;
  }
  // Either the kept region already covers the rectangle or it is decoded now and replaces the kept
  // one.
  const DecodedRegion* decoded = region(level, rect);
  if (!decoded) return CE_Failure;
  if (same_size) {
    for (int i = 0; i < band_count; ++i) {
      copy_band(*decoded, band_map[i], rect.x0, rect.y0, buffer_width, buffer_height,
                out + i * band_space, buffer_type, pixel_space, line_space);
    }
    return CE_None;
  }

  // Nearest resampling from the decoded level.
  const std::vector<int> columns =
      nearest_indexes(x_off, x_size, buffer_width, extra_levels, rect.x0, rect.x1);
  // Rows and columns are picked independently and count from the rectangle's corner, so the loops
  // below look up positions instead of computing them per pixel.
  const std::vector<int> rows =
      nearest_indexes(y_off, y_size, buffer_height, extra_levels, rect.y0, rect.y1);
  const RegionDecoder& decoder = image_->decoder();
  const std::size_t pixel_bytes = decoder.pixel_bytes();
  const auto sample_bytes = static_cast<std::size_t>(decoder.bytes_per_sample());
  const GDALDataType native = native_type_;
  const std::size_t region_width = static_cast<std::size_t>(rect.width());
  // Picked samples are gathered into a packed row first, so that one GDALCopyWords64 call converts
  // the row instead of one call for each pixel.
  std::vector<std::uint8_t> row_samples(static_cast<std::size_t>(buffer_width) * sample_bytes);
  for (int i = 0; i < band_count; ++i) {
    const std::size_t band_offset = static_cast<std::size_t>(band_map[i] - 1) * sample_bytes;
    for (int j = 0; j < buffer_height; ++j) {
      const std::uint8_t* source = decoded->samples.data() +
                                   static_cast<std::size_t>(rows[j]) * region_width * pixel_bytes +
                                   band_offset;
      for (int c = 0; c < buffer_width; ++c) {
        std::memcpy(&row_samples[static_cast<std::size_t>(c) * sample_bytes],
                    source + static_cast<std::size_t>(columns[c]) * pixel_bytes, sample_bytes);
      }
      GDALCopyWords64(row_samples.data(), native, static_cast<int>(sample_bytes),
                      out + i * band_space + j * line_space, buffer_type,
                      static_cast<int>(pixel_space), buffer_width);
    }
  }
  return CE_None;
}

void SIDDataset::stream_window(std::int32_t level, const _rectangle& rect, GByte* out,
                               GDALDataType type, int band_count, const int* band_map,
                               GSpacing pixel_space, GSpacing line_space,
                               GSpacing band_space) const {
  const RegionDecoder& decoder = image_->decoder();
  const int pixel_bytes = static_cast<int>(decoder.pixel_bytes());
  const int sample_bytes = decoder.bytes_per_sample();
  const auto width = static_cast<int>(rect.width());
  // With threads, this function runs on several of them at once. It shares nothing that it
  // changes, and each strip writes only the buffer lines of its own rows; an edit must keep it so.
  decoder.decode_strips(level, rect,
                        [&](std::int32_t first_row, std::int32_t rows, const std::uint8_t* samples,
                            std::int32_t row_bytes) {
                          for (int i = 0; i < band_count; ++i) {
                            for (int r = 0; r < rows; ++r) {
                              GDALCopyWords64(samples + std::int64_t{r} * row_bytes +
                                                  (band_map[i] - 1) * sample_bytes,
                                              native_type_, pixel_bytes,
                                              out + i * band_space + (first_row + r) * line_space,
                                              type, static_cast<int>(pixel_space), width);
                            }
                          }
                        });
}

CPLErr SIDDataset::read_block(int band, int block_y, void* data) {
  const int first_row = block_y * block_rows_;
  // The last block may be shorter: 1000 rows in blocks of 559 leave 441 for block 1. Only those
  // are written to data.
  const int rows = std::min(block_rows_, nRasterYSize - first_row);
  const _rectangle rect(0, first_row, 0, nRasterXSize - 1, first_row + rows - 1, 0);
  const DecodedRegion* decoded = region(level_, rect);
  if (!decoded) return CE_Failure;
  const GDALDataType native = native_type_;
  const int sample_bytes = GDALGetDataTypeSizeBytes(native);
  // A block spans the whole width, so the lines of one band follow each other without gaps.
  const GSpacing line_bytes = GSpacing{nRasterXSize} * sample_bytes;
  copy_band(*decoded, band, 0, first_row, nRasterXSize, rows, data, native, sample_bytes,
            line_bytes);
  // The other bands of the strip go to the block cache now, so that reading
  // band after band does not decode the strip again.
  for (int other = 1; other <= nBands; ++other) {
    if (other == band) continue;
    GDALRasterBand* sibling = GetRasterBand(other);
    // A block that is already cached is left as it is. The call locks what it finds, so the lock
    // has to be dropped before moving on.
    if (GDALRasterBlock* cached = sibling->TryGetLockedBlockRef(0, block_y)) {
      cached->DropLock();
      continue;
    }
    // TRUE asks for the block without reading it. Otherwise GDAL would call back into the band's
    // read for the same strip, while decoded is still in use.
    GDALRasterBlock* block = sibling->GetLockedBlockRef(0, block_y, TRUE);
    // Filling the cache is an extra: the requested band is already in data, so a block that cannot
    // be had does not fail the read.
    if (!block) continue;
    copy_band(*decoded, other, 0, first_row, nRasterXSize, rows, block->GetDataRef(), native,
              sample_bytes, line_bytes);
    // A block that stays locked could not be evicted from the cache.
    block->DropLock();
  }
  return CE_None;
}

}  // namespace Orvex::Gdal
