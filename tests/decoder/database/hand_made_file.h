// A complete MrSID file written out byte by byte, independent of the writer:
// one band, no levels, a 2 x 1 picture in one big block of two code blocks.
#pragma once

#include <cstdint>
#include <vector>

namespace HandMadeFile {

// Offsets of its parts.
constexpr std::size_t kVersion = 4;
constexpr std::size_t kNumBands = 7;
constexpr std::size_t kNlev = 11;
constexpr std::size_t kWidth = 15;
constexpr std::size_t kHeight = 19;
constexpr std::size_t kSubbandTable = 23;
constexpr std::size_t kEndOfDataMarker = 27;
constexpr std::size_t kSubbandRecord = 33;
constexpr std::size_t kNumBlocks = 37;
constexpr std::size_t kBandOffset = 41;
constexpr std::size_t kRectangle = 45;
constexpr std::size_t kBandRecord = 61;
constexpr std::size_t kCounts = 63;
constexpr std::size_t kSymbols = 79;
constexpr std::size_t kStep = 80;
constexpr std::size_t kCodeBlockWidth = 84;
constexpr std::size_t kCodeBlockHeight = 88;
constexpr std::size_t kCodeBlockOffsets = 92;
constexpr std::size_t kCodeBlock0 = 100;
constexpr std::size_t kCodeBlock1 = 103;
constexpr std::size_t kMetadata = 107;
constexpr std::size_t kSize = 113;

inline std::vector<std::uint8_t> bytes() {
  return {
      'm',  's',  'i',  'd',  1, 0,   0,     // magic, version 1.0.0
      0,    0,    0,    1,                   // num_bands 1
      0,    0,    0,    0,                   // nlev 0
      0,    0,    0,    2,                   // width 2
      0,    0,    0,    1,                   // height 1
      0,    0,    0,    33,                  // subband 0 at 33
      0xFF, 0xD0, 0,    0,    0, 107,        // end-of-data marker, metadata at 107
      0xFF, 0xAC, 5,    7,    0, 0,   0, 1,  // subband record: dither 5, 7; one block
      0,    0,    0,    61,                  // band 0 at 61
      0,    0,    0,    0,    0, 0,   0, 0,   0, 0, 0, 1, 0, 0, 0, 0,  // rectangle (0, 0)-(1, 0)
      0xFF, 0xAA,                                                      // band record
      1,    0,    0,    0,    0, 0,   0, 0,   0, 0, 0, 0, 0, 0, 0, 0,  // one code of length 1
      107,                                                             // its symbol
      0x3F, 0xC0, 0,    0,                                             // step 1.5
      0,    0,    0,    1,    0, 0,   0, 1,                            // code blocks of 1 x 1
      0,    0,    0,    100,  0, 0,   0, 103,                          // two code-block offsets
      0xFF, 0xA3, 0x00,                                                // code block 0
      0xFF, 0xA3, 0x80, 0x80,                                          // code block 1
      0xFF, 0xD1, 0,    1,    0, 0,                                    // metadata block
  };
}

}  // namespace HandMadeFile
