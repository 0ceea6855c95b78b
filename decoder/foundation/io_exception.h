// Raised when reading, writing, opening, closing or finding a file fails.
#pragma once

#include <cstdint>

#include "decoder/foundation/exception.h"

namespace Orvex {

class FileSpecification;

class IOException : public Exception {
 public:
  // What failed; each kind has the catalogue text named beside it.
  enum Kind : std::uint32_t {
    KIND_NONE = 0,
    KIND_READ = 1,   // "Cannot read file"
    KIND_WRITE = 2,  // "Cannot write file"
    KIND_OPEN = 3,   // "Cannot open file"
    KIND_CLOSE = 4,  // "Cannot close file"
    KIND_FIND = 5,   // "Cannot find file"
  };

  // "An I/O problem has occurred."
  IOException();
  // "An I/O problem has occurred." and the kind text, a blank between.
  explicit IOException(std::uint32_t kind);
  // As above, then a blank and the file's path.
  IOException(const FileSpecification& file, std::uint32_t kind);
  // The kind text, a blank and the name (a null name counts as empty).
  IOException(const char* name, std::uint32_t kind);
  ~IOException() override;

  std::uint32_t kind() const { return kind_; }

  // The text of a kind: empty for KIND_NONE and for values outside Kind.
  static const char* kind_text(std::uint32_t kind);

 private:
  std::uint32_t kind_ = KIND_NONE;
};

}  // namespace Orvex
