// sidtool encode: a PNG, JPEG, PNM or BMP picture into a MrSID file.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/io_exception.h"
#include "encoder/encoder_metadata.h"
#include "encoder/wavelet_encoder.h"
#include "tools/imageio/image_file.h"
#include "tools/sidtool/command.h"
#include "tools/sidtool/replaced_output.h"

namespace Orvex::Sidtool {
namespace {

// Runs one encode from the command line to the exit code. run_encode answers a help request first,
// then parse fills an EncodeArguments, and only a complete one reaches the second stage: build the
// metadata block, read the picture, let the encoder write to the path that ReplacedOutput
// supplies, commit, report. Bad arguments surface as UsageError and give kExitUsage, while a
// failure in the second stage gives kExitFailure. The small parsers throw rather than return a
// status, so parse holds no error paths of its own.
struct EncodeArguments {
  std::string input;
  std::string output;
  EncoderOptions options;
  std::vector<MetadataEntry> metadata;
  bool quiet = false;
};

void encode_help(std::ostream& out) {
  out << "usage: sidtool encode IN -o OUT.sid [OPTIONS]\n"
         "\n"
         "Codes a picture (PNG, JPEG, binary PGM/PPM/PAM or BMP; grey, RGB or CMYK) as a\n"
         "MrSID file. Colour is stored as YIQ, CMYK as YIQK.\n"
         "\n"
         "options:\n"
         "  -o, --output FILE      the MrSID file to write (required)\n"
         "  -q, --quality STEP     quantisation step: smaller is finer and larger (default 2;\n"
         "                         about 1 for near-lossless, 8-32 for small files)\n"
         "      --bpp RATE         find the finest step whose file has at most RATE bits per "
         "pixel\n"
         "      --psnr DB          find the coarsest step whose decoded picture reaches DB dB\n"
         "                         PSNR (predicted, then measured on the reconstruction)\n"
         "  -l, --levels N         wavelet levels (default: until the coarsest image is at\n"
         "                         most 64 pixels across)\n"
         "      --big-block N      big-block size in coefficients (default 256)\n"
         "      --code-block WxH   code-block size (default 256x256; one number for a square)\n"
         "      --dither           subtractive dither on the first band: larger files at the\n"
         "                         same PSNR, and beyond its first twelve values the dither\n"
         "                         pattern is this encoder's own, so such a file decodes\n"
         "                         exactly only with this decoder (or one with its pattern)\n"
         "      --no-dither        no dither (the default; written as the key IMAGE::NO_DITHER)\n"
         "  -m, --meta KEY=VALUE   add a metadata entry; VALUE is an integer, a decimal number\n"
         "                         or text; several values separated by commas make a row\n"
         "      --quiet            print nothing on success\n"
         "  -h, --help             this text\n";
}

// Both bounds are inclusive. strtod also reads "nan" and "inf"; the isfinite test is needed
// because a NaN compares false with both bounds and would pass them. errno is cleared first since
// strtod leaves an old value in place. The message prints bounds with six decimals, so 1e-6 still
// shows as 0.000001.
double parse_number(const std::string& option, const std::string& text, double low, double high) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < low || v > high) {
    throw UsageError{option + " needs a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'"};
  }
  return v;
}

// Goes through double, so "256.0" and "1e2" count as whole numbers and "2.5" does not. The range
// is checked before the cast, which keeps the cast within int.
int parse_int(const std::string& option, const std::string& text, int low, int high) {
  const double v = parse_number(option, text, low, high);
  if (v != std::floor(v)) throw UsageError{option + " needs a whole number, not '" + text + "'"};
  return static_cast<int>(v);
}

// Splits at the first equals sign, so "A=B=C" has key A and value "B=C". An empty key is refused,
// but "A=" is accepted and yields one value made from empty text.
MetadataEntry parse_metadata(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw UsageError{"--meta needs KEY=VALUE, not '" + text + "'"};
  }
  MetadataEntry entry{text.substr(0, equals), {}};
  const std::string values = text.substr(equals + 1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = values.find(',', start);
    // At the last piece comma is npos, and substr cuts the huge count down to the end of the text.
    // A trailing comma leaves start equal to the length, which substr accepts and returns as an
    // empty piece.
    entry.values.push_back(metadata_value_from_text(values.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Values of a row share one type; a row that mixes numbers and text is text.
  for (const MetadataValue& v : entry.values) {
    if (v.type() != entry.values[0].type()) {
      // Uses the unsplit text, commas included, as the single value. The assignment replaces the
      // vector being looped over and leaves v dangling, so the break must follow at once.
      entry.values = {MetadataValue::of_string(values)};
      break;
    }
  }
  return entry;
}

EncodeArguments parse(const std::vector<std::string>& args) {
  EncodeArguments a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // arg stays bound to the option's own element when i moves on, so in calls such as
    // parse_number(arg, value(), ...) the messages name the option whichever argument is evaluated
    // first.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
      return args[++i];
    };
    if (arg == "-o" || arg == "--output") {
      a.output = value();
    } else if (arg == "-q" || arg == "--quality") {
      a.options.base_step = static_cast<float>(parse_number(arg, value(), 1e-6, 1e6));
    } else if (arg == "--bpp") {
      a.options.target_bpp = parse_number(arg, value(), 1e-6, 1e4);
    } else if (arg == "--psnr") {
      a.options.target_psnr = parse_number(arg, value(), 1.0, 200.0);
    } else if (arg == "-l" || arg == "--levels") {
      a.options.levels = parse_int(arg, value(), 0, 31);
    } else if (arg == "--big-block") {
      a.options.big_block_size = parse_int(arg, value(), 1, 1 << 20);
    } else if (arg == "--code-block") {
      const std::string v = value();
      // For "512x128" x is 3, giving width 512 and height 128. For "256" x is npos, the first
      // substr takes the whole text and the height copies the width. "256x" fails on its empty
      // height.
      const std::size_t x = v.find_first_of("xX");
      a.options.code_block_width = parse_int(arg, v.substr(0, x), 1, 1 << 16);
      a.options.code_block_height = x == std::string::npos
                                        ? a.options.code_block_width
                                        : parse_int(arg, v.substr(x + 1), 1, 1 << 16);
    } else if (arg == "--dither") {
      a.options.dither = true;
    } else if (arg == "--no-dither") {
      a.options.dither = false;
    } else if (arg == "-m" || arg == "--meta") {
      a.metadata.push_back(parse_metadata(value()));
    } else if (arg == "--quiet") {
      a.quiet = true;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      throw UsageError{"unknown option " + arg};
    } else if (a.input.empty()) {
      a.input = arg;
    } else {
      throw UsageError{"more than one input picture: '" + a.input + "' and '" + arg + "'"};
    }
  }
  if (a.input.empty()) throw UsageError{"no input picture given"};
  if (a.output.empty()) throw UsageError{"no output file given (-o OUT.sid)"};
  // Waits for the end of the loop because the two may come in either order. Accepted values start
  // at 1e-6 and 1.0, so a typed target always counts as above zero.
  if (a.options.target_bpp > 0 && a.options.target_psnr > 0) {
    throw UsageError{"--bpp and --psnr exclude each other"};
  }
  return a;
}

// The help scan covers every word before any parsing, so "--help" wins even after a bad option or
// in the place of an option's value.
int run_encode(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      encode_help(std::cout);
      return kExitOk;
    }
  }
  EncodeArguments a;
  try {
    a = parse(args);
  } catch (const UsageError& e) {
    std::cerr << "sidtool encode: " << e.message << "\n(see 'sidtool encode --help')\n";
    return kExitUsage;
  }
  try {
    // Takes the same dither flag that the encoder gets below, so the metadata and the coding
    // agree.
    const std::vector<std::uint8_t> metadata = make_metadata_block(a.options.dither, a.metadata);
    const ImageIO::Image image = ImageIO::read_image(a.input);
    const int width = image.width;
    const int height = image.height;
    const int bands = image.samples();
    WaveletEncoder encoder(image.view(), a.options);
    // The encoder cannot stop midway: an interrupt removes the unfinished file
    // and ends the run, and a file that was at the path stays as it was.
    ReplacedOutput output(a.output, ReplacedOutput::OnSignal::kRemove);
    EncodeReport report;
    try {
      report = encoder.write_file(output.writing_path(), metadata);
    } catch (const IOException&) {
      // errno is saved before the message is built, since the string work could change it. The
      // message names the path the user gave, not the one being written.
      const int reason = errno;
      throw std::runtime_error("cannot write '" + a.output +
                               "': " + (reason ? std::strerror(reason) : "unknown error"));
    }
    // Reached only when write_file returned normally; the reports come after it, so "wrote" is not
    // printed for a file that failed to commit.
    output.commit();
    if (report.step_raised) {
      std::cerr << "sidtool encode: step raised to " << report.base_step
                << ": finer steps overflow the coded range at " << report.nlev << " levels\n";
    }
    // A missed target is only a warning: the file is already committed, the exit code stays
    // kExitOk, and --quiet does not silence it.
    if (!report.target_met) {
      std::cerr << "sidtool encode: warning: no step reaches the "
                << (a.options.target_bpp > 0 ? "rate" : "PSNR") << " asked for; used step "
                << report.base_step << "\n";
    }
    if (!a.quiet) {
      // Bits per picture position, not per sample: 60000 bytes at 800 x 600 make 1 bpp. Widening
      // width first keeps the product out of int, which 50000 x 50000 would overflow.
      const double bpp = 8.0 * static_cast<double>(report.file_bytes) / (double(width) * height);
      std::cout << "wrote " << a.output << ": " << width << " x " << height << ", " << bands
                << (bands == 1 ? " band, " : " bands, ") << report.nlev << " levels, step "
                << report.base_step << ", " << report.file_bytes << " bytes (" << bpp << " bpp), "
                << (report.psnr_measured ? "PSNR " : "predicted PSNR ") << report.predicted_psnr
                << " dB";
      if (report.trials > 1) std::cout << " (step found in " << report.trials << " codings)";
      std::cout << "\n";
    }
    return kExitOk;
  } catch (const Exception& e) {
    // message() may be null, and streaming a null character pointer is undefined, hence the
    // fallback word.
    std::cerr << "sidtool encode: " << (e.message() ? e.message() : "failed") << "\n";
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler has to stand before the general one.
    std::cerr << "sidtool encode: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "sidtool encode: " << e.what() << "\n";
  }
  return kExitFailure;
}

}  // namespace

// The functions above have internal linkage, so other sources reach them through the pointers in
// this entry.
const Command kEncodeCommand = {"encode", "code a PNG, JPEG, PNM or BMP picture as a MrSID file",
                                encode_help, run_encode};

}  // namespace Orvex::Sidtool
