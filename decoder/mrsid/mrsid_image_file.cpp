// A MrSID image bound to its file: the block database, the metadata and the
// world file beside it.
#include "decoder/mrsid/mrsid_image_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "decoder/database/db_info.h"
#include "decoder/database/db_info_file.h"
#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/null_pointer_exception.h"

namespace Orvex {

namespace {

constexpr int kWorldFileLines = 6;
// Each read takes at most 79 characters; a longer line is taken by several
// reads and so counts as several lines.
constexpr int kWorldLineBuffer = 80;

std::unique_ptr<DBInfo> open_database(const FileSpecification& file, std::int32_t open_mode,
                                      RandomAccessFile::Access access) {
  switch (open_mode) {
    case MrSIDImageFile::OPEN_PLAIN:
      return std::make_unique<DBInfoFile>(file, false, access);
    case MrSIDImageFile::OPEN_DEFAULT:
    case MrSIDImageFile::OPEN_GRID:
      return std::make_unique<DBInfoFileMM>(file, false, access);
    case MrSIDImageFile::OPEN_GRID_KEEP_BLOCKS:
      return std::make_unique<DBInfoFileMM>(file, true, access);
    default:
      throw InvalidArgumentException("MrSID open mode must be 0, 1, 2 or 3");
  }
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number at the start of line after blanks; 0 when there is none,
// and also when it lies beyond the range of a double. Independent of the C
// locale, unlike strtod, so a host's locale cannot change what is read.
double parse_number(const char* line) {
  const char* begin = line;
  const char* end = line + std::strlen(line);
  while (begin < end && is_blank(*begin)) ++begin;
  if (begin < end && *begin == '+') ++begin;
  double value = 0.0;
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  return result.ec == std::errc() ? value : 0.0;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

MrSIDImageFile::MrSIDImageFile(const FileSpecification& file, std::int32_t open_mode,
                               RandomAccessFile::Access access)
    : file_(file) {
  database_ = open_database(file_, open_mode, access);
  metadata_ = std::make_unique<MrSIDMetadata>(file_, database_->nlev());
  derive_properties();
}

MrSIDImageFile::~MrSIDImageFile() {
  database_.reset();
  metadata_.reset();
}

DBInfo& MrSIDImageFile::block_database() const {
  if (!database_) throw NullPointerException();
  return *database_;
}

const MetadataReader& MrSIDImageFile::metadata() const {
  if (!metadata_) throw NullPointerException();
  return *metadata_;
}

void MrSIDImageFile::dump(std::ostream& out) const {
  out << "Filename: " << file_.path() << "\n\n";
  MrSIDImage::dump(out);
}

bool MrSIDImageFile::read_georeference(double* x_res, double* y_res, double* x_ul, double* y_ul,
                                       double* x_rot, double* y_rot) const {
  FileSpecification world = file_;
  world.set_extension("SDW");
  const std::unique_ptr<std::FILE, FileCloser> in(open_file(world, "rt"));
  if (!in) return false;

  std::array<double, kWorldFileLines> values{};
  int lines = 0;
  char buffer[kWorldLineBuffer];
  while (lines < kWorldFileLines && std::fgets(buffer, sizeof buffer, in.get()))
    values[static_cast<std::size_t>(lines++)] = parse_number(buffer);
  // A short world file would mix its values with those of the metadata.
  if (lines < kWorldFileLines) return false;

  if (x_res) *x_res = values[0];
  if (x_rot) *x_rot = values[1];
  if (y_rot) *y_rot = values[2];
  if (y_res) *y_res = std::fabs(values[3]);
  if (x_ul) *x_ul = values[4];
  if (y_ul) *y_ul = values[5];
  return true;
}

}  // namespace Orvex
