// Field-by-field listings of the host records.
#include "tools/sidhost/record_printer.h"

#include <cstring>
#include <string>

namespace {

// A text field is shown up to its NUL, and never beyond the field.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  // The search stops after N bytes, so a field filled to its last byte without a NUL is still read
  // only within its bounds: in a 4-byte field, "ab" and a NUL give length 2, four other characters
  // give 4.
  const void* end = std::memchr(field, '\0', N);
  std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : N;
  // The copy adds the terminating NUL that %s needs and the field itself may lack.
  return std::string(field, length);
}

}  // namespace

void print_plugin_info(std::FILE* out, const PlugInInfo& info) {
  std::fprintf(out, "PlugInInfo\n");
  std::fprintf(out, "  offset 0:    %d\n", info.reserved_0);
  std::fprintf(out, "  offset 4:    %d\n", info.host_constant);
  // The temporary string lives until the fprintf call ends, which keeps its c_str() valid.
  std::fprintf(out, "  description: \"%s\"\n", field_text(info.description).c_str());
  std::fprintf(out, "  offset 48:   %d\n", info.reserved_48);
  std::fprintf(out, "  formats:     %d\n", info.format_count);
}

void print_format_info(std::FILE* out, int index, const FormatInfo& info) {
  std::fprintf(out, "FormatInfo %d\n", index);
  std::fprintf(out, "  offset 0:       %d\n", info.reserved_0);
  // %X takes an unsigned value; the padding to eight digits shows a tag of 0x12 as 0x00000012.
  std::fprintf(out, "  format tag:     0x%08X\n", static_cast<unsigned>(info.format_tag));
  std::fprintf(out, "  description:    \"%s\"\n", field_text(info.description).c_str());
  std::fprintf(out, "  extension:      \"%s\"\n", field_text(info.extension).c_str());
  // Unlike the fields around it this is a pointer, so no array size bounds the read: the text must
  // end in a NUL. Null prints as an empty string.
  std::fprintf(out, "  extension text: \"%s\"\n", info.extension_text ? info.extension_text : "");
  std::fprintf(out, "  short name:     \"%s\"\n", field_text(info.short_name).c_str());
  std::fprintf(out, "  offset 64:      %d\n", info.reserved_64);
  // The same value in decimal and as its 32-bit pattern: -1 prints as -1 (0xFFFFFFFF).
  std::fprintf(out, "  offset 68:      %d (0x%08X)\n", info.host_flags,
               static_cast<unsigned>(info.host_flags));
  std::fprintf(out, "  offset 72:      %d\n", info.reserved_72);
  std::fprintf(out, "  offset 76:      %d\n", info.reserved_76);
}

void print_image_info(std::FILE* out, const ImageInfo& info) {
  std::fprintf(out,
               "ImageInfo: format tag 0x%08X, width %d, height %d, bits per sample %d, "
               "samples per pixel %d, pages %d\n",
               static_cast<unsigned>(info.format_tag), info.width, info.height,
               info.bits_per_sample, info.samples_per_pixel, info.page_count);
}

void print_page_info(std::FILE* out, const PageInfo& info) {
  std::fprintf(out, "PageInfo: width %d, height %d, bits per sample %d, samples per pixel %d\n",
               info.width, info.height, info.bits_per_sample, info.samples_per_pixel);
}
