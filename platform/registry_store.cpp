// The per-user registry store: one text file of percent-encoded keys and values.
#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "platform/posix_paths.h"

namespace Orvex::Platform {
namespace {

// Keeps registry keys and values in one text file, which lookups read whole and changes rewrite
// whole. A change creates the folder, locks a neighbouring ".lock" file, loads the store, refuses
// if the contents are not rewritable, edits them in memory and saves through a temporary file and
// a rename. Lookups take no lock: the rename swaps the file in one step, so they find either the
// old text or the new. Keys and names are folded to lower case on loading as well as on lookup, so
// both sides match.
constexpr std::uint32_t kErrorSuccess = 0;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorWriteFault = 29;
constexpr std::uint32_t kErrorDiskFull = 112;
// ERROR_BADDB: the store holds something this reader does not understand.
constexpr std::uint32_t kErrorBadStore = 1009;

constexpr const char* kHeaderLine = "orvex registry 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The store is small; a larger file is not ours: it reads as empty and is
// never replaced.
constexpr std::size_t kMaxStoreBytes = std::size_t{16} << 20;

// parse_line splits on whitespace, so a space or line break must stay outside this set and be
// escaped.
bool is_plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

// Every token starts with "=" so that an empty text still is one token.
std::string encode(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "=";
  // Unsigned on purpose: a negative char would give a negative index into digits.
  for (unsigned char c : text) {
    if (is_plain(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first: a backslash, 0x5C, becomes "%5C".
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses encode: "=a%5Cb" gives "a\b" and a lone "=" gives an empty text. A missing "=" or a
// broken escape gives none.
std::optional<std::string> decode(std::string_view token) {
  if (token.empty() || token[0] != '=') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < token.size(); ++i) {
    if (token[i] != '%') {
      out += token[i];
      continue;
    }
    // In "=%4" i is 1 and the size 3, so the cut-off escape is refused; "=%41" has size 4 and
    // passes.
    if (i + 2 >= token.size()) return std::nullopt;
    int high = hex_digit(token[i + 1]);
    int low = hex_digit(token[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Moves to the second digit; the loop's own increment then steps past it.
    i += 2;
  }
  return out;
}

std::string encode_bytes(const std::vector<std::uint8_t>& data) {
  return encode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::uint32_t error_from_errno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    default:
      return kErrorWriteFault;
  }
}

// Owns one descriptor and closes it on every way out of the scope. Copying is deleted because two
// owners would close the same number twice. A negative number from a failed open may be held and
// is not closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  // write may take fewer bytes than offered, so each round continues at done; an interrupted call
  // is simply repeated.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string RegistryStore::default_location() {
  return user_config_directory() + "/orvex/registry";
}

RegistryStore::RegistryStore(std::string file_path) : file_path_(std::move(file_path)) {}

// A leading, trailing or doubled backslash would make add_key_with_parents insert an empty key or
// one that ends in a backslash.
bool RegistryStore::valid_key_path(std::string_view key) {
  if (key.empty()) return true;
  if (key.front() == '\\' || key.back() == '\\') return false;
  return key.find("\\\\") == std::string_view::npos;
}

// Changes only the bytes A to Z, so UTF-8 sequences stay intact and the result does not depend on
// the locale.
std::string RegistryStore::canonical(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string RegistryStore::join(std::string_view parent, std::string_view child) {
  if (parent.empty()) return std::string(child);
  if (child.empty()) return std::string(parent);
  std::string out(parent);
  out += '\\';
  out += child;
  return out;
}

// For "a\b\c" this inserts "a", "a\b" and "a\b\c", so a stored key has its parents in the set too.
// Duplicates vanish in the set, and the empty root is not stored.
void RegistryStore::add_key_with_parents(Contents& contents, const std::string& key) {
  for (std::size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1)) {
    contents.keys.insert(key.substr(0, at));
  }
  if (!key.empty()) contents.keys.insert(key);
}

namespace {

// A text editor may have saved the store with CR LF line ends.
void strip_carriage_return(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// The whole regular file at path; none when it is missing. Anything else
// there (a FIFO, a folder, a link, a file too large) or a failed read makes
// the store unreadable.
struct StoreText {
  bool missing = false;
  bool readable = false;
  std::string bytes;
};

StoreText read_store_text(const std::string& path) {
  StoreText text;
  // O_NONBLOCK: opening a FIFO planted under the name must not wait for a
  // writer; only a regular file is read.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    // Only ENOENT counts as a store not yet written; after other errors, such as EACCES, the file
    // may hold data that a rewrite would destroy.
    text.missing = errno == ENOENT;
    return text;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxStoreBytes) {
    return text;
  }
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return text;
    if (n == 0) break;
    text.bytes.append(chunk, static_cast<std::size_t>(n));
    // The file can grow after fstat, so the limit is checked again while reading; readable is
    // still false here.
    if (text.bytes.size() > kMaxStoreBytes) return text;
  }
  text.readable = true;
  return text;
}

}  // namespace

// The line "V =a%5Cb =n 1 =x" stores value "n" of type 1 with the single byte "x" under "a\b", and
// adds the keys "a" and "a\b". Contents are touched only after all fields have passed, so a
// refused line leaves nothing behind.
bool RegistryStore::parse_line(const std::string& line, Contents& contents) {
  std::istringstream fields(line);
  std::string kind;
  fields >> kind;
  if (kind == "K") {
    std::string key_token;
    fields >> key_token;
    auto key = decode(key_token);
    if (fields.fail() || !key || !valid_key_path(*key)) return false;
    add_key_with_parents(contents, canonical(*key));
    return true;
  }
  if (kind == "V") {
    std::string key_token, name_token, data_token;
    std::uint32_t type = 0;
    fields >> key_token >> name_token >> type >> data_token;
    auto key = decode(key_token);
    auto name = decode(name_token);
    auto data = decode(data_token);
    // The stream has failed when a token is missing or the type is no number or too large for 32
    // bits.
    if (fields.fail() || !key || !name || !data || !valid_key_path(*key)) return false;
    add_key_with_parents(contents, canonical(*key));
    RegistryValue value{type, std::vector<std::uint8_t>(data->begin(), data->end())};
    // A later line for the same key and name replaces the earlier one.
    contents.values[{canonical(*key), canonical(*name)}] = std::move(value);
    return true;
  }
  return false;
}

RegistryStore::Contents RegistryStore::load() const {
  Contents contents;
  StoreText text = read_store_text(file_path_);
  // Contents start out rewritable, so the first change can create the missing file.
  if (text.missing) return contents;
  // The file exists from here on: the early returns below must leave this false unless nothing can
  // be lost.
  contents.rewritable = false;
  if (!text.readable) return contents;

  std::string_view bytes = text.bytes;
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  // An empty file holds nothing that a rewrite could lose.
  if (bytes.empty()) {
    contents.rewritable = true;
    return contents;
  }
  std::istringstream lines{std::string(bytes)};
  std::string line;
  std::getline(lines, line);
  strip_carriage_return(line);
  if (line != kHeaderLine) return contents;
  // Lines that are not understood are skipped, and they make the store one
  // that is never rewritten: a rewrite would drop them.
  bool every_line_understood = true;
  while (std::getline(lines, line)) {
    strip_carriage_return(line);
    if (line.empty()) continue;
    if (!parse_line(line, contents)) every_line_understood = false;
  }
  // Lines that were understood still serve lookups, even when another line bars changes.
  contents.rewritable = every_line_understood;
  return contents;
}

// Builds the whole text first, in the sorted order of the set and map, then writes it beside the
// store. Until the rename succeeds the old store stays untouched, and a failed write or rename
// removes the temporary file.
std::uint32_t RegistryStore::save(const Contents& contents) const {
  std::string text = std::string(kHeaderLine) + "\n";
  for (const std::string& key : contents.keys) text += "K " + encode(key) + "\n";
  for (const auto& [where, value] : contents.values) {
    text += "V " + encode(where.first) + " " + encode(where.second) + " " +
            std::to_string(value.type) + " " + encode_bytes(value.data) + "\n";
  }

  // The process id keeps two processes off each other's file, and the shared folder keeps the
  // rename within one file system.
  std::string temporary = file_path_ + "." + std::to_string(::getpid()) + ".tmp";
  ::unlink(temporary.c_str());
  FileDescriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return error_from_errno(errno);
  // fsync has to precede the rename, or a crash could leave the store's name on data that never
  // reached the disk.
  if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0) {
    // Taken before unlink, which may overwrite errno.
    std::uint32_t error = error_from_errno(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), file_path_.c_str()) != 0) {
    std::uint32_t error = error_from_errno(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  return kErrorSuccess;
}

bool RegistryStore::key_exists(std::string_view key) const {
  // The root is not kept in keys, so it is answered without reading the file.
  if (key.empty()) return true;
  return load().keys.count(canonical(key)) > 0;
}

// An unreadable store gives none, just as a missing value does.
std::optional<RegistryValue> RegistryStore::value(std::string_view key,
                                                  std::string_view name) const {
  Contents contents = load();
  auto found = contents.values.find({canonical(key), canonical(name)});
  if (found == contents.values.end()) return std::nullopt;
  return found->second;
}

namespace {

// Serialises read-modify-write cycles of all processes on one store file.
class StoreLock {
 public:
  // Waits until other holders let go. The lock needs a file of its own because save replaces the
  // store: a lock on the store would stay with the old, replaced file.
  explicit StoreLock(const std::string& store_path)
      : fd_(::open((store_path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                   0600)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  // Closing releases the lock. The lock file is left in place so that later processes lock the
  // same one.
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

std::uint32_t RegistryStore::create_key(std::string_view key, bool* created) {
  // The folder has to exist before the lock file can be created in it.
  if (!make_private_directories(parent_directory(file_path_))) return error_from_errno(errno);
  StoreLock lock(file_path_);
  if (!lock.held()) return error_from_errno(errno);
  // Load only under the lock: with an earlier copy, save would drop what another process wrote in
  // between.
  Contents contents = load();
  if (!contents.rewritable) return kErrorBadStore;
  std::string canonical_key = canonical(key);
  bool exists = canonical_key.empty() || contents.keys.count(canonical_key) > 0;
  // Set before save, so it is meaningful only when the call returns kErrorSuccess.
  if (created) *created = !exists;
  if (exists) return kErrorSuccess;
  add_key_with_parents(contents, canonical_key);
  return save(contents);
}

// Adds the key and its parents when missing, so create_key need not come first. An existing value
// is replaced whole, type included.
std::uint32_t RegistryStore::set_value(std::string_view key, std::string_view name,
                                       const RegistryValue& value) {
  if (!make_private_directories(parent_directory(file_path_))) return error_from_errno(errno);
  StoreLock lock(file_path_);
  if (!lock.held()) return error_from_errno(errno);
  Contents contents = load();
  if (!contents.rewritable) return kErrorBadStore;
  std::string canonical_key = canonical(key);
  add_key_with_parents(contents, canonical_key);
  contents.values[{canonical_key, canonical(name)}] = value;
  return save(contents);
}

}  // namespace Orvex::Platform
