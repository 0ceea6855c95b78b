// Parsing of the decode command line.
#include "tools/sidtool/decode_options.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "tools/sidtool/command.h"

namespace Orvex::Sidtool {

// Turns the words after "decode" into a DecodeOptions, or throws UsageError at the first word it
// cannot accept. parse_decode_options walks the words once, left to right, handing number text to
// parse_int and region text to parse_region, which splits it and calls parse_int on each piece.
// Checks that need the whole command line, that an input and an output are named, wait until the
// loop is over. The usage text is separate data, so a new option needs both a branch in the loop
// and its lines here.
const char* const kDecodeUsage =
    "usage: sidtool decode FILE -o OUT [--level L] [--region X,Y,W,H] [--threads N] [--progress]\n"
    "\n"
    "Decodes a MrSID image into OUT, a .bmp, .png, .ppm or .pgm file chosen by its\n"
    "extension (.pgm always grey, .ppm always colour, .bmp and .png as the image is).\n"
    "\n"
    "  -o, --output OUT    the file to write\n"
    "  --level L           resolution level: 0 is full size (the default), each\n"
    "                      level above halves width and height, up to the image's\n"
    "                      number of levels; negative levels magnify\n"
    "  --region X,Y,W,H    decode only W x H pixels from column X and row Y of that\n"
    "                      level (default: the whole picture); parts outside the\n"
    "                      picture are filled with the image's default pixel, or black\n"
    "  --threads N         decode on N threads, each on its own band of rows\n"
    "                      (default: the cores this process may run on; 1 decodes\n"
    "                      on this thread alone); the pixels are the same for any N.\n"
    "                      BMP, PPM and PGM rows are written in place as the bands\n"
    "                      finish them; a PNG, and a pipe or device, take rows from\n"
    "                      the top, so the threads take bands of two strips in turn\n"
    "                      and strips that finish early wait for those above them.\n"
    "                      PNG is one compressed stream: above 1 it is deflated on N\n"
    "                      threads in pieces of 1 MiB (the same file for every N\n"
    "                      above 1; with 1, the one deflate of libpng)\n"
    "  --progress          show a progress bar on standard error\n"
    "  --whole-buffer      decode into one buffer of the whole output before writing\n"
    "                      it (default: each finished strip is written at once)\n"
    "  --plain-kernels     run the whole decode on the plain kernels, without the\n"
    "                      processor's vector instructions (AVX2, AVX-512): the same\n"
    "                      output, for measuring what those instructions gain\n"
    "  -h, --help          show this help\n"
    "\n"
    "Ctrl-C stops a decode; the unfinished output file is removed.\n";

namespace {

// strtoll stops at the first character it cannot use, so "12x" leaves end on the x and is refused,
// and so is "abc", where end stays at the start. Reading into long long lets 3000000000 arrive
// whole and fail the 32-bit limits instead of being cut by the cast.
std::int32_t parse_int(const std::string& text, const std::string& what) {
  if (text.empty()) throw UsageError{what + " needs a number"};
  // strtoll sets errno on overflow but never clears it, so a leftover ERANGE would refuse a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    throw UsageError{what + ": '" + text + "' is not a whole number in range"};
  }
  return static_cast<std::int32_t>(value);
}

Region parse_region(const std::string& text) {
  // Starting with one empty piece gives one piece more than there are commas: "10,20,300," yields
  // four, and parse_int then refuses the empty last one.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (parts.size() != 4) throw UsageError{"--region wants X,Y,W,H, got '" + text + "'"};
  Region region{parse_int(parts[0], "--region X"), parse_int(parts[1], "--region Y"),
                parse_int(parts[2], "--region W"), parse_int(parts[3], "--region H")};
  // Only the size is checked: a negative X or Y passes, as a region may reach outside the picture.
  if (region.width < 1 || region.height < 1) {
    throw UsageError{"--region: width and height must be at least 1"};
  }
  return region;
}

}  // namespace

DecodeOptions parse_decode_options(const std::vector<std::string>& args) {
  DecodeOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Advances i past the value, so the loop's own step lands on the next option. The following
    // word is taken whatever it looks like, which is what lets "--level -1" work.
    auto value = [&](const char* name) -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{std::string(name) + " needs a value"};
      return args[++i];
    };
    // Returns before the checks for input and output, so "--help" alone is accepted; a bad word
    // before it still throws first.
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return options;
    } else if (arg == "-o" || arg == "--output") {
      options.output = value("-o");
    } else if (arg == "--level") {
      options.level = parse_int(value("--level"), "--level");
    } else if (arg == "--region") {
      options.region = parse_region(value("--region"));
    } else if (arg == "--progress") {
      options.progress = true;
    } else if (arg == "--threads") {
      options.threads = parse_int(value("--threads"), "--threads");
      // A typed 0 is refused, so 0 in the result always means that the option was absent.
      if (options.threads < 1) throw UsageError{"--threads must be at least 1"};
    } else if (arg == "--whole-buffer") {
      options.whole_buffer = true;
    } else if (arg == "--plain-kernels") {
      options.plain_kernels = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this branch and is taken as the input name.
      throw UsageError{"unknown option '" + arg + "'"};
    } else if (options.input.empty()) {
      options.input = arg;
    } else {
      throw UsageError{"more than one input file: '" + options.input + "' and '" + arg + "'"};
    }
  }
  if (options.input.empty()) throw UsageError{"no input file"};
  if (options.output.empty()) throw UsageError{"no output file (-o OUT)"};
  return options;
}

}  // namespace Orvex::Sidtool
