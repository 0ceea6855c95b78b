// The info command: the image's own description followed by its metadata listing.
#include <cstdio>
#include <exception>
#include <iostream>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/mrsid_file.h"
#include "decoder/mrsid/mrsid_image.h"
#include "tools/sidtool/command.h"

namespace Orvex::Sidtool {
namespace {

// Reads the arguments of the info command, opens the one file they name and prints its description
// to standard output. Usage errors return kExitUsage before the file is opened. Exceptions from
// the library and from the standard library both end as one line on standard error and
// kExitFailure. The functions are local to this file, so the dispatcher reaches them through
// kInfoCommand.
constexpr const char* kInfoUsage =
    "usage: sidtool info FILE\n"
    "\n"
    "Describes a MrSID image: size, samples per pixel, levels, georeferencing and\n"
    "file version, then lists its metadata.\n";

void info_help(std::ostream& out) { out << kInfoUsage; }

int run_info(const std::vector<std::string>& args) {
  std::string path;
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      info_help(std::cout);
      return kExitOk;
    }
    // A lone "-" has size 1 and is taken as a file name, while "-x" is rejected as an option.
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "sidtool info: unknown option '%s'\n", arg.c_str());
      return kExitUsage;
    }
    if (!path.empty()) {
      std::fprintf(stderr, "sidtool info: one file at a time, got '%s' and '%s'\n", path.c_str(),
                   arg.c_str());
      return kExitUsage;
    }
    path = arg;
  }
  if (path.empty()) {
    std::fputs("sidtool info: no input file\n(sidtool info --help shows the usage)\n", stderr);
    return kExitUsage;
  }

  try {
    MrSIDFile file(FileSpecification(path.c_str()), 0);
    CountedPointer<MrSIDImage> image = file.image();
    // The description ends with the metadata listing.
    image->dump(std::cout);
    std::cout.flush();
    // The state is read after the flush, since buffered output may fail only when it is really
    // written, for example to a full disk.
    return std::cout ? kExitOk : kExitFailure;
  } catch (const Exception& error) {
    std::fprintf(stderr, "sidtool info: %s: %s\n", path.c_str(),
                 error.message() ? error.message() : "unknown library error");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sidtool info: %s: %s\n", path.c_str(), error.what());
  }
  return kExitFailure;
}

}  // namespace

const Command kInfoCommand = {"info", "the description and metadata of a MrSID file", info_help,
                              run_info};

}  // namespace Orvex::Sidtool
