// Fills a metadata collection from the metadata block of a MrSID file.
#include "decoder/mrsid/mrsid_metadata_imp.h"

#include <fstream>
#include <string>
#include <utility>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/io_exception.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/foundation/typed_stream.h"

namespace Orvex {

namespace {

constexpr std::int32_t kBigEndian = 1;

// The end-of-data marker and the block offset stand right behind the subband
// table of 3 * nlev + 1 entries.
constexpr std::int64_t kHeaderSize = 27;
constexpr std::int64_t kTableBytesPerLevel = 12;

bool is_kept(const std::string& key) { return key != "IMAGE::SOM" && key != "IMAGE::EOM"; }

// One extent: a row; two: width and height; none: a single value.
struct Shape {
  std::int32_t dimensionality;
  std::int32_t width;
  std::int32_t height;
};

Shape shape_of(const std::vector<std::int32_t>& extents) {
  if (extents.empty()) return {MetadataElement::Single, 1, 1};
  if (extents.size() == 1)
    return {extents[0] == 1 ? MetadataElement::Single : MetadataElement::Array, extents[0], 1};
  return {extents[1] == 1 ? MetadataElement::Array : MetadataElement::Table, extents[0],
          extents[1]};
}

}  // namespace

MrSIDMetadataImp::MrSIDMetadataImp(const FileSpecification& file, std::int32_t nlev)
    : file_(file), nlev_(nlev) {
  std::ifstream in(file_.path(), std::ios::in | std::ios::binary);
  if (!in) throw IOException(file_, IOException::KIND_OPEN);

  // The metadata read is one of the two places that catch: any problem with
  // the block leaves the elements read before it and is no error of the open.
  std::vector<MetadataBlockParser::Entry> entries;
  try {
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length > 0) read_block(in, static_cast<std::uint64_t>(length), entries);
  } catch (...) {
  }
  try {
    insert_elements(entries);
  } catch (...) {
  }
}

MrSIDMetadataImp::~MrSIDMetadataImp() = default;

void MrSIDMetadataImp::read_block(std::istream& in, std::uint64_t file_length,
                                  std::vector<MetadataBlockParser::Entry>& entries) const {
  if (nlev_ < 0) return;  // no subband table, no marker behind it
  const std::int64_t marker_offset = kHeaderSize + kTableBytesPerLevel * nlev_;
  if (static_cast<std::uint64_t>(marker_offset) + 2 > file_length) return;

  in.seekg(marker_offset);
  char marker[2] = {};
  if (!in.read(marker, 2)) return;
  if (static_cast<unsigned char>(marker[0]) != 0xFF ||
      static_cast<unsigned char>(marker[1]) != 0xD0)
    return;

  std::uint32_t block_offset = 0;
  try {
    read_uint32(in, block_offset, kBigEndian);
  } catch (...) {
    throw_status(kErrorReadingMetadataOffset, {file_.path()});
  }
  if (block_offset >= file_length) throw_status(kErrorReadingMetadata, {file_.path()});
  in.seekg(static_cast<std::streamoff>(block_offset));
  if (!in) throw_status(kErrorReadingMetadata, {file_.path()});

  MetadataBlockParser parser(in, file_length);
  try {
    parser.parse();
  } catch (...) {
    entries = parser.take_entries();
    throw_status(kErrorReadingMetadata, {file_.path()});
  }
  entries = parser.take_entries();
}

void MrSIDMetadataImp::insert_elements(const std::vector<MetadataBlockParser::Entry>& entries) {
  for (const MetadataBlockParser::Entry& entry : entries) {
    if (!is_kept(entry.key)) continue;
    const Shape shape = shape_of(entry.extents);
    MetadataElement element(entry.key, shape.dimensionality, shape.width, shape.height);
    std::size_t flat = 0;
    for (std::int32_t r = 0; r < shape.height; ++r)
      for (std::int32_t c = 0; c < shape.width; ++c) element.value(r, c) = entry.values.at(flat++);
    insert(std::move(element));
  }
}

}  // namespace Orvex
