// A MrSID image bound to its file: the block database, the metadata and the
// world file beside it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/random_access_file.h"
#include "decoder/mrsid/mrsid_image.h"
#include "decoder/mrsid/mrsid_metadata.h"

namespace Orvex {

class MrSIDImageFile : public MrSIDImage {
 public:
  // How the block database is built: 1 reads blocks through the plain file
  // database, 0 and 2 through the gridded one, 3 keeps every loaded block too.
  enum OpenMode : std::int32_t {
    OPEN_DEFAULT = 0,
    OPEN_PLAIN = 1,
    OPEN_GRID = 2,
    OPEN_GRID_KEEP_BLOCKS = 3,
  };

  // Builds the database and the metadata reader and derives the properties.
  // A mode outside 0..3 raises InvalidArgumentException; every failure leaves
  // nothing behind. `access`: how the database reads the file (see
  // RandomAccessFile: a mapping is only for a caller that can stand a file cut
  // short under it).
  MrSIDImageFile(const FileSpecification& file, std::int32_t open_mode = OPEN_DEFAULT,
                 RandomAccessFile::Access access = RandomAccessFile::Access::kPositionedReads);
  ~MrSIDImageFile() override;

  DBInfo& block_database() const override;
  const MetadataReader& metadata() const override;
  // "Filename: ", the path and an empty line, then the image's description.
  void dump(std::ostream& out) const override;
  // Reads the world file: the image's path with the extension "SDW", six
  // lines (x_res, x_rot, y_rot, y_res, x_ul, y_ul). Only a complete file
  // changes the values.
  bool read_georeference(double* x_res, double* y_res, double* x_ul, double* y_ul, double* x_rot,
                         double* y_rot) const override;

  const FileSpecification& file() const { return file_; }

 private:
  FileSpecification file_;
  std::unique_ptr<MrSIDMetadata> metadata_;
  std::unique_ptr<DBInfo> database_;
};

}  // namespace Orvex
