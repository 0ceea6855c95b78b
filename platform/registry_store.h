// The per-user store behind the registry calls: keys and binary values kept in one file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Platform {

struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const RegistryValue&) const = default;
};

// Key paths ("Software\Vendor\Product") and value names are data: they are
// percent-encoded inside one store file and never become file-system paths.
// Like the Windows registry, both compare without regard to ASCII case.
// Every change is a locked read-modify-write that replaces the file atomically,
// so several processes of the same user may share the store. A store file
// that cannot be read whole (not a regular file, over 16 MiB, another header,
// a line not understood) is never replaced: changes then fail with
// ERROR_BADDB and the file stays as it is. Lines may end in CR LF, and the
// file may start with a UTF-8 byte-order mark.
class RegistryStore {
 public:
  // The store of the current user: $XDG_CONFIG_HOME/orvex/registry, or
  // ~/.config/orvex/registry when the variable is unset or not absolute.
  static std::string default_location();

  explicit RegistryStore(std::string file_path);

  const std::string& file_path() const { return file_path_; }

  // Both return a Win32 error code (0 for success).
  std::uint32_t create_key(std::string_view key, bool* created);
  std::uint32_t set_value(std::string_view key, std::string_view name, const RegistryValue& value);

  bool key_exists(std::string_view key) const;
  std::optional<RegistryValue> value(std::string_view key, std::string_view name) const;

  // A key path is valid when it is empty (the root) or made of non-empty
  // components separated by single backslashes.
  static bool valid_key_path(std::string_view key);
  static std::string canonical(std::string_view text);
  // "a\b" joined with "c" is "a\b\c"; either part may be empty.
  static std::string join(std::string_view parent, std::string_view child);

 private:
  struct Contents {
    std::set<std::string> keys;
    std::map<std::pair<std::string, std::string>, RegistryValue> values;
    // False when the file holds anything a rewrite would lose.
    bool rewritable = true;
  };

  Contents load() const;
  // Adds one "K" or "V" line; false when it is not understood.
  static bool parse_line(const std::string& line, Contents& contents);
  std::uint32_t save(const Contents& contents) const;
  static void add_key_with_parents(Contents& contents, const std::string& key);

  std::string file_path_;
};

}  // namespace Orvex::Platform
