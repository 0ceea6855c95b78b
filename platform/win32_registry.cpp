// Win32 registry services: open key handles over the per-user registry store.
#include "platform/win32_registry.h"

#ifndef _WIN32

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/registry_store.h"
#include "platform/win32_error_codes.h"

using Orvex::Platform::RegistryStore;
using Orvex::Platform::RegistryValue;

namespace {

// Serves registry calls from a process-wide table of numbered handles and a store object built
// afresh by each call that needs one. Opening or creating resolves the sub-key against the
// parent's path, consults the store and only then adds a handle. Querying and setting look the
// handle up, test the access recorded in it and go to the store by path. Closing just drops the
// table entry. HKEY_CURRENT_USER bypasses the table: it stands for the empty path with full
// access, and closing it does nothing.
struct OpenKey {
  std::string path;  // below HKEY_CURRENT_USER, canonical
  REGSAM access;
};

// Handles are numbers, never addresses, so a stale handle finds nothing.
struct KeyTable {
  std::mutex lock;
  std::map<std::uintptr_t, OpenKey> keys;
  std::uintptr_t next = 0x1000;
};

KeyTable& key_table() {
  // Built on first use, under the language's thread-safe initialisation, so a call made during
  // static initialisation elsewhere still finds a working table.
  static KeyTable table;
  return table;
}

RegistryStore user_store() { return RegistryStore(RegistryStore::default_location()); }

std::optional<OpenKey> find_key(HKEY key) {
  if (key == HKEY_CURRENT_USER) return OpenKey{std::string(), KEY_ALL_ACCESS};
  KeyTable& table = key_table();
  std::lock_guard guard(table.lock);
  auto found = table.keys.find(reinterpret_cast<std::uintptr_t>(key));
  if (found == table.keys.end()) return std::nullopt;
  // Returns a copy, because the lock ends here and another thread may close the handle; a call
  // already past this point finishes with the path it has.
  return found->second;
}

HKEY add_key(OpenKey key) {
  KeyTable& table = key_table();
  std::lock_guard guard(table.lock);
  // Values step by 4: the first handles are 0x1000, 0x1004 and 0x1008. As next only moves forward,
  // a closed value is not handed out again until the counter wraps, and only then can the loop
  // meet a value still in use.
  std::uintptr_t value = table.next;
  while (table.keys.count(value)) value += 4;
  table.next = value + 4;
  table.keys[value] = std::move(key);
  return reinterpret_cast<HKEY>(value);
}

// The full path of sub_key below key, or an error.
LONG resolve(HKEY key, LPCSTR sub_key, std::string* path) {
  // The handle is checked before the path, so a call with both wrong reports ERROR_INVALID_HANDLE.
  std::optional<OpenKey> parent = find_key(key);
  if (!parent) return ERROR_INVALID_HANDLE;
  std::string child = sub_key ? sub_key : "";
  if (!RegistryStore::valid_key_path(child)) return ERROR_BAD_PATHNAME;
  *path = RegistryStore::canonical(RegistryStore::join(parent->path, child));
  return ERROR_SUCCESS;
}

}  // namespace

// The access is recorded as requested, without comparing it with the parent's; query and set test
// it later. A failed call leaves *result null and no handle to close.
LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  if (LONG error = resolve(key, sub_key, &path); error != ERROR_SUCCESS) return error;
  if (!user_store().key_exists(path)) return ERROR_FILE_NOT_FOUND;
  *result = add_key(OpenKey{path, access});
  return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR, DWORD options,
                            REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                            LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (sub_key == nullptr || reserved != 0 || options != REG_OPTION_NON_VOLATILE ||
      security != nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::string path;
  if (LONG error = resolve(key, sub_key, &path); error != ERROR_SUCCESS) return error;
  bool created = false;
  RegistryStore store = user_store();
  // The store's error code is passed on as it is. Disposition and the handle are written only
  // after success.
  if (std::uint32_t error = store.create_key(path, &created); error != ERROR_SUCCESS) {
    return static_cast<LONG>(error);
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = add_key(OpenKey{path, access});
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD data_size) {
  if (reserved != nullptr || (data != nullptr && data_size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  std::optional<OpenKey> open = find_key(key);
  if (!open) return ERROR_INVALID_HANDLE;
  // KEY_READ (0x00020019) contains bit 0x0001 and passes; KEY_WRITE (0x00020006) does not.
  if ((open->access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
  std::optional<RegistryValue> value = user_store().value(open->path, value_name ? value_name : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (value->data.size() > 0xFFFFFFFFu) return ERROR_MORE_DATA;
  DWORD size = static_cast<DWORD>(value->data.size());
  if (type) *type = value->type;
  if (data == nullptr) {
    if (data_size) *data_size = size;
    return ERROR_SUCCESS;
  }
  // data_size cannot be null here, since the first check refuses data without it. With a 4-byte
  // buffer and a 10-byte value, *data_size becomes 10 and the caller can retry; the type has
  // already been reported.
  if (*data_size < size) {
    *data_size = size;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (size > 0) std::memcpy(data, value->data.data(), size);
  *data_size = size;
  return ERROR_SUCCESS;
}

LONG WINAPI RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type,
                           const BYTE* data, DWORD data_size) {
  if (reserved != 0 || (data == nullptr && data_size > 0)) return ERROR_INVALID_PARAMETER;
  std::optional<OpenKey> open = find_key(key);
  if (!open) return ERROR_INVALID_HANDLE;
  if ((open->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  // Null data gets here only with data_size 0, which makes an empty range and so an empty value.
  RegistryValue value{type, std::vector<std::uint8_t>(data, data + data_size)};
  RegistryStore store = user_store();
  return static_cast<LONG>(store.set_value(open->path, value_name ? value_name : "", value));
}

LONG WINAPI RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  KeyTable& table = key_table();
  std::lock_guard guard(table.lock);
  // erase returns the number of entries removed, so closing the same handle twice gives
  // ERROR_INVALID_HANDLE the second time.
  return table.keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                 : ERROR_INVALID_HANDLE;
}

#endif  // _WIN32
