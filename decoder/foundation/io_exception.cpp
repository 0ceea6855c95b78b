// Raised when reading, writing, opening, closing or finding a file fails.
#include "decoder/foundation/io_exception.h"

#include <string>

#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/status_codes.h"

namespace Orvex {
namespace {

// Composes the complete text before the base Exception is constructed, since the base takes it
// ready-made. The constructors with a kind draw its wording from kind_text() and differ in what
// they put around it: the general sentence, the path or a bare name.
std::string problem_with_kind(std::uint32_t kind) {
  std::string text = status_message(kIOProblemHasOccurred);
  text += ' ';
  text += IOException::kind_text(kind);
  return text;
}

std::string problem_with_kind_and_path(std::uint32_t kind, const FileSpecification& file) {
  std::string text = problem_with_kind(kind);
  text += ' ';
  text += file.path();
  return text;
}

std::string kind_and_name(std::uint32_t kind, const char* name) {
  std::string text = IOException::kind_text(kind);
  text += ' ';
  if (name) text += name;
  return text;
}

}  // namespace

const char* IOException::kind_text(std::uint32_t kind) {
  if (kind < KIND_READ || kind > KIND_FIND) return "";
  // Relies on the catalogue codes following kCannotReadFile in the order of Kind: KIND_FIND (5)
  // gives kCannotReadFile + 4. The range test above keeps KIND_NONE from wrapping the unsigned
  // subtraction.
  return status_message(kCannotReadFile + (kind - KIND_READ));
}

IOException::IOException() : Exception(kIOProblemHasOccurred) {}

IOException::IOException(std::uint32_t kind) : Exception(problem_with_kind(kind)), kind_(kind) {}

IOException::IOException(const FileSpecification& file, std::uint32_t kind)
    : Exception(problem_with_kind_and_path(kind, file)), kind_(kind) {}

IOException::IOException(const char* name, std::uint32_t kind)
    : Exception(kind_and_name(kind, name)), kind_(kind) {}

IOException::~IOException() = default;

}  // namespace Orvex
