// Lays out a complete MrSID container from its parts, in the order that the
// reader's code-block length rules rely on.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "encoder/container_layout.h"
#include "encoder/container_parts.h"

namespace Orvex {

// How much of the parts' consistency the writer insists on.
enum class ContainerChecks {
  // Every file written is one that a reader accepts: header values, rectangles
  // inside their subbands that form a grid, counts that sum to the symbols,
  // code-block tilings.
  Strict,
  // Only what the layout itself needs (one record slot per band, 32-bit
  // offsets); lets tests write files that a reader must reject.
  Lenient,
};

// The two bytes that end the coded data when no metadata block follows it:
// a marker, so that a decoder reading past the last code block stops there.
inline constexpr std::uint8_t kTrailerBytes[2] = {0xFF, 0xD9};

// Writes a container subband by subband, so that the encoder need not hold
// the coded bytes of the whole picture at once:
//
//   file order: header, subband table, [FF D0, metadata offset],
//               for each subband: its record with all block entries, then for
//                 each entry, each band with data: its band record and its
//                 code blocks;
//               the metadata block (or, without the marker, two trailing bytes).
//
// So every code block runs up to the next piece of data: the next code block,
// the next band record of its entry or of a later entry, the next subband's
// record, the metadata block or the trailing two bytes.
class ContainerWriter {
 public:
  // Writes into a seekable stream positioned where the file begins; the
  // subband table is filled in by finish().
  ContainerWriter(std::ostream& out, const ContainerHeader& header,
                  ContainerChecks checks = ContainerChecks::Strict);
  // Appends the file to bytes.
  ContainerWriter(std::vector<std::uint8_t>& bytes, const ContainerHeader& header,
                  ContainerChecks checks = ContainerChecks::Strict);
  ~ContainerWriter();
  ContainerWriter(const ContainerWriter&) = delete;
  ContainerWriter& operator=(const ContainerWriter&) = delete;

  // Writes the next subband (0 first) with its entries, band records and code
  // blocks; returns where they went.
  const SubbandLayout& add_subband(const SubbandPart& subband);

  // Writes the metadata block (or the trailing bytes) and the subband table.
  // Nothing may be added afterwards.
  const ContainerLayout& finish(std::span<const std::uint8_t> metadata_block = {});

  const ContainerLayout& layout() const { return layout_; }

 private:
  class Sink;
  class StreamSink;
  class VectorSink;

  void write_header();
  void check_block(std::int32_t subband_index, const BlockEntryPart& block) const;
  void check_band(const BlockEntryPart& block, const BandRecordPart& band) const;
  void check_grid(std::int32_t subband_index, const SubbandPart& subband) const;
  std::uint32_t offset_here() const;

  std::unique_ptr<Sink> sink_;
  ContainerHeader header_;
  ContainerChecks checks_;
  ContainerLayout layout_;
  bool finished_ = false;
};

// The whole file in memory; layout, when given, receives the offsets.
std::vector<std::uint8_t> write_container(const ContainerParts& parts,
                                          ContainerLayout* layout = nullptr,
                                          ContainerChecks checks = ContainerChecks::Strict);

// The whole file at path, replacing any file there.
ContainerLayout write_container_file(const ContainerParts& parts, const std::string& path,
                                     ContainerChecks checks = ContainerChecks::Strict);

// Size in bytes of a band record with t symbols and m code blocks.
constexpr std::uint64_t band_record_size(std::uint64_t t, std::uint64_t m) {
  return 2 + 16 + t + 4 + 4 + 4 + 4 * m;
}

// Size in bytes of one block entry of an image with num_bands bands.
constexpr std::uint64_t block_entry_size(std::int32_t num_bands) {
  return 4 * static_cast<std::uint64_t>(num_bands) + 16;
}

}  // namespace Orvex
