// Sample type codes and their sizes.
#include "decoder/image/sample_type.h"

namespace Orvex {

std::int32_t sample_type_bytes(std::uint32_t sample_type) {
  switch (sample_type) {
    case SAMPLE_UCHAR:
      return 1;
    case SAMPLE_USHORT:
      return 2;
    case 2:
    case SAMPLE_FLOAT:
      return 4;
    case 11:
      return 8;
    default:
      return 0;
  }
}

}  // namespace Orvex
