// The sample type that an image's data type and bits per sample call for.
#pragma once

#include <cstdint>

#include <gdal.h>

namespace Orvex {
class MrSIDImage;
}

namespace Orvex::Gdal {

struct SampleFormat {
  std::uint32_t sample_type = 0;  // the library's code (decoder/image/sample_type.h)
  std::int32_t bits = 8;          // significant bits of a sample
  GDALDataType gdal_type = GDT_Byte;
};

// "IMAGE::DATA_TYPE" 0 (or absent): 8-bit samples as Byte, unless
// "IMAGE::BITS_PER_SAMPLE" asks for more than 8 bits (then UInt16); 2: UInt16;
// 1: Float32. The bits come from "IMAGE::BITS_PER_SAMPLE" when present.
SampleFormat sample_format(const MrSIDImage& image);

}  // namespace Orvex::Gdal
