// Whole files as bytes or text, for tests that write their inputs and read
// what a program or the library wrote.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::TestSupport {

// The contents of a file; empty when it cannot be read.
std::vector<std::uint8_t> read_file_bytes(const std::string& path);
std::string read_file(const std::string& path);

// Creates or replaces the file; throws std::runtime_error when it cannot.
void write_file(const std::string& path, std::span<const std::uint8_t> bytes);
void write_file(const std::string& path, std::string_view text);

}  // namespace Orvex::TestSupport
