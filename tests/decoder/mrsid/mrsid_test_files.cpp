// Test helpers: MrSID files made with our own writers, in a temporary folder.
#include "tests/decoder/mrsid/mrsid_test_files.h"

#include <atomic>
#include <stdexcept>

#include <unistd.h>

#include "encoder/container_writer.h"
#include "tests/support/container_fixture.h"

namespace Orvex::testing {

// Builds MrSID files in memory for the tests: empty_picture() supplies the parts of a picture
// without blocks, and file_with_metadata() adds a metadata block and turns the whole into bytes,
// which the caller writes to disk.
ContainerParts empty_picture(std::int32_t num_bands, std::int32_t nlev, std::int32_t width,
                             std::int32_t height) {
  // The order changes here: size first, then levels, then bands.
  return Orvex::TestSupport::blockless_container(width, height, nlev, num_bands);
}

std::vector<std::uint8_t> file_with_metadata(const std::vector<std::uint8_t>& metadata_block,
                                             std::int32_t nlev) {
  ContainerParts parts = empty_picture(1, nlev, 64, 64);
  parts.metadata_block = metadata_block;
  return write_container(parts);
}

}  // namespace Orvex::testing
