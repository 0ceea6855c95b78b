// IDP_Init's work: records, registry key, MaxResolution and staging path.
#include "plugin/plugin_init.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32_error_codes.h"
#include "platform/win32_files.h"
#include "platform/win32_registry.h"
#include "plugin/help_topics.h"
#include "plugin/module_state.h"
#include "plugin/plugin_resources.h"

namespace {

constexpr const char* kFormatDescription = "Orvex MrSID File";
constexpr const char* kFormatExtension = "SID";
constexpr std::int32_t kFormatHostFlags = 14135255;  // 0x00D7AFD7
constexpr std::int32_t kPlugInHostConstant = 100;

void fill_format_info(FormatInfo& info) {
  std::memset(&info, 0, sizeof info);
  info.format_tag = kSidFormatTag;
  std::snprintf(info.description, sizeof info.description, "%s", kFormatDescription);
  std::snprintf(info.extension, sizeof info.extension, "%s", kFormatExtension);
  info.extension_text = kFormatExtension;
  // Exactly the four bytes of the field: three letters and the NUL.
  std::memcpy(info.short_name, "SID", sizeof info.short_name);
  info.host_flags = kFormatHostFlags;
}

void fill_plugin_info(PlugInInfo& info, FormatInfo* format, HINSTANCE instance) {
  std::memset(&info, 0, sizeof info);
  info.host_constant = kPlugInHostConstant;
  LoadStringA(instance, kDescriptionStringId, info.description, sizeof info.description);
  info.format_count = 1;
  info.formats = format;
}

// Hosts read the records without any lock, also while another thread calls
// IDP_Init: each record is built aside and copied over the published one only
// when its bytes differ, so a reader sees the zero record before the first
// init and the final bytes after it, never a record half rewritten.
template <typename Record>
void publish(Record& published, const Record& fresh) {
  if (std::memcmp(&published, &fresh, sizeof published) != 0) {
    std::memcpy(&published, &fresh, sizeof published);
  }
}

// A name must end inside its field of the host's record; one that fills the
// field has no NUL there and is refused rather than read beyond the record.
bool bounded_name(const char (&field)[40], std::string* name) {
  const void* end = std::memchr(field, '\0', sizeof field);
  if (end == nullptr) return false;
  *name = field;
  return true;
}

// The key "Software\<name 1>\<name 2>\PlugIns\SID", or empty when the names
// are missing or the path would not fit its 256-byte buffer (a cut path
// could name another program's key).
void build_registry_key(const HostInitInfo* host, char (&key)[kRegistryKeyCapacity]) {
  key[0] = '\0';
  std::string first, second;
  if (host == nullptr || !bounded_name(host->registry_name_1, &first) ||
      !bounded_name(host->registry_name_2, &second)) {
    return;
  }
  std::string path = "Software\\" + first + "\\" + second + "\\PlugIns\\SID";
  if (path.size() >= sizeof key) return;
  std::memcpy(key, path.c_str(), path.size() + 1);
}

// Keeps the current index unless the value holds exactly four bytes that name
// a row of the table; the value's type plays no part.
void read_max_resolution(const char* key_path, std::int32_t* index) {
  if (key_path[0] == '\0') return;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  std::uint8_t bytes[4] = {};
  DWORD size = sizeof bytes;
  LONG status = RegQueryValueExA(key, kMaxResolutionValueName, nullptr, nullptr, bytes, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size != sizeof bytes) return;
  std::int32_t value = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
  if (valid_max_resolution_index(value)) *index = value;
}

}  // namespace

void initialize_plugin(const HostInitInfo* host) {
  ModuleState& state = module_state();
  // Init takes the lock too, so that it never rewrites what an open on
  // another thread is reading.
  {
    PlugInLockGuard lock;
    FormatInfo format_info;
    fill_format_info(format_info);
    publish(state.format_info, format_info);
    PlugInInfo plugin_info;
    fill_plugin_info(plugin_info, &state.format_info, state.instance);
    publish(state.plugin_info, plugin_info);
    build_registry_key(host, state.registry_key);
    state.initialized = true;
    read_max_resolution(state.registry_key, &state.max_resolution_index);
    state.staging.open_folder();
  }
  // The help component has a lock of its own, never taken inside PlugInLock.
  set_help_module(state.instance);
}
