// Status codes and the catalogue of their message texts.
#pragma once

#include <cstdint>

namespace Orvex {

// Bits 24-27 select one of the four tables, bits 0-15 the text within it; the
// library raises only table 1 codes (0x01000000 plus the index).
using StatusCode = std::uint32_t;

// The catalogue text of code, or nullptr when the code has none. The text is
// constant and lives as long as the process.
const char* status_message(StatusCode code);

}  // namespace Orvex
