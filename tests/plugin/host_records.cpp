// The host's records as the plug-in tests build them, and the test key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/win32_registry.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/file_bytes.h"

namespace PluginTest {

// Builds what the plug-in reads from its host: the record for init, the registry value that sets
// the resolution limit, and image sources backed by a file or by a callback. The source records
// hold raw pointers into the members of the object around them, so that object must stay alive and
// in place while its record is in use. A stream source also passes its own address as read_value,
// which the static callback casts back to reach its state.
HostInitInfo host_record(const char* first, const char* second) {
  HostInitInfo host{};
  // A name longer than its field is cut and still ends in a NUL.
  std::snprintf(host.registry_name_1, sizeof host.registry_name_1, "%s", first);
  std::snprintf(host.registry_name_2, sizeof host.registry_name_2, "%s", second);
  return host;
}

void store_max_resolution(const std::vector<std::uint8_t>& bytes, std::uint32_t type) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExA(key, "MaxResolution", 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

void store_max_resolution_index(std::int32_t index) {
  auto value = static_cast<std::uint32_t>(index);
  // Stored lowest byte first: 4 becomes 04 00 00 00. The conversion to unsigned keeps the shifts
  // well defined for a negative index, so -1 gives four FF bytes.
  store_max_resolution({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                        static_cast<std::uint8_t>(value >> 16),
                        static_cast<std::uint8_t>(value >> 24)});
}

FileSourceRecord::FileSourceRecord(const std::string& path) : path_(path), head_(64, 0) {
  std::vector<std::uint8_t> bytes = Orvex::TestSupport::read_file_bytes(path);
  // A file shorter than 64 bytes leaves the rest of head_ zero.
  std::copy_n(bytes.begin(), std::min(bytes.size(), head_.size()), head_.begin());
  record_.kind = 0;
  record_.name = path_.c_str();
  record_.buffer = head_.data();
}

// Members initialise in the order of their declaration, so bytes_ is already filled when buffer_
// takes its size; the parameter has been moved from by then. The buffer starts as zeros, and read
// copies the bytes in as they are asked for.
StreamSourceRecord::StreamSourceRecord(std::string name, std::vector<std::uint8_t> bytes,
                                       std::uint32_t chunk)
    : name_(std::move(name)), bytes_(std::move(bytes)), buffer_(bytes_.size()), chunk_(chunk) {
  record_.kind = kStreamSource;
  record_.name = name_.c_str();
  record_.buffer = buffer_.data();
  record_.size = static_cast<std::uint32_t>(bytes_.size());
  record_.read = &StreamSourceRecord::read;
  record_.read_value = reinterpret_cast<std::uintptr_t>(this);
}

std::int32_t IDP_CDECL StreamSourceRecord::read(std::uintptr_t value, std::uint32_t needed,
                                                std::uint32_t* available) {
  auto* self = reinterpret_cast<StreamSourceRecord*>(value);
  ++self->calls_;
  // Answers success without touching *available or the buffer, so the caller sees whatever value
  // it had put there.
  if (self->lie_) return 1;
  // Whole chunks are delivered until the request is met: with chunks of 333, a request for 400
  // bytes ends at 666, and 666 is reported. A request already met copies nothing.
  while (self->delivered_ < needed) {
    // Tested before each chunk, so the total may pass fail_after_: a limit of 500 with chunks of
    // 333 stops at 666. A refusal leaves *available unset.
    if (self->delivered_ >= self->bytes_.size() || self->delivered_ >= self->fail_after_) return 0;
    std::uint32_t step = std::min<std::uint32_t>(
        self->chunk_, static_cast<std::uint32_t>(self->bytes_.size()) - self->delivered_);
    std::copy_n(self->bytes_.begin() + self->delivered_, step,
                self->buffer_.begin() + self->delivered_);
    self->delivered_ += step;
  }
  *available = self->delivered_;
  return 1;
}

}  // namespace PluginTest
