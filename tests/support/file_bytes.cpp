// Whole files as bytes or text.
#include "tests/support/file_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Orvex::TestSupport {
namespace {

// Moves whole files between disk and memory in binary mode, so Windows does not translate line
// ends. Both write_file overloads share write_chars, which replaces any earlier contents.
void write_chars(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  // A failed open leaves the stream failed, so this test reports it too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::vector<std::uint8_t> read_file_bytes(const std::string& path) {
  // If the open fails, the iterators are equal at once and the result is empty, just as for an
  // empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  write_chars(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void write_file(const std::string& path, std::string_view text) {
  write_chars(path, text.data(), text.size());
}

}  // namespace Orvex::TestSupport
