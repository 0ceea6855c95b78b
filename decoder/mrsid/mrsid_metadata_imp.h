// Fills a metadata collection from the metadata block of a MrSID file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/metadata_block_parser.h"
#include "decoder/mrsid/metadata_reader_imp.h"

namespace Orvex {

class MrSIDMetadataImp : public MetadataReaderImp {
 public:
  // Reads the file at once. Only a file that cannot be opened raises
  // (IOException of the open kind); a missing or damaged block leaves the
  // collection with the elements read before the damage.
  MrSIDMetadataImp(const FileSpecification& file, std::int32_t nlev);
  ~MrSIDMetadataImp() override;

  const FileSpecification& file() const { return file_; }
  std::int32_t nlev() const { return nlev_; }

 private:
  void read_block(std::istream& in, std::uint64_t file_length,
                  std::vector<MetadataBlockParser::Entry>& entries) const;
  void insert_elements(const std::vector<MetadataBlockParser::Entry>& entries);

  FileSpecification file_;
  std::int32_t nlev_;
};

}  // namespace Orvex
