// sidhost: a stand-in for the host viewer. It loads a plug-in module, drives its
// exports as a viewer does and writes the decoded page as a .bmp file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "decoder/foundation/exception.h"
#include "platform/win32_memory.h"
#include "plugin/host_abi.h"
#include "tools/sidhost/dialog_commands.h"
#include "tools/sidhost/host_source.h"
#include "tools/sidhost/page_bitmap.h"
#include "tools/sidhost/plugin_module.h"
#include "tools/sidhost/record_printer.h"

namespace {

// Drives a plug-in through a viewer's sequence of calls: initialise, describe itself, show dialogs
// if asked, open an image, decode its first page and save it. The command line is parsed
// completely before the module is loaded. Most answers pass through check, which turns a failure
// into an exception; main prints it and exits with 1, while a bad command line prints the usage
// and exits with 2. Cleanup rests on destructors, so the order in which run declares its objects
// matters.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::uint32_t kDefaultChunk = 64 * 1024;

constexpr const char* kUsage =
    "usage: sidhost MODULE [--settings N|cancel|show] [--help-topic N]\n"
    "               [FILE -o OUT.bmp [--stream [--chunk BYTES]]]\n"
    "  MODULE          the plug-in module to load (a path)\n"
    "  --settings N    open the settings dialog, choose entry N and press OK\n"
    "                  (--settings cancel presses Cancel, --settings show leaves\n"
    "                  the dialog to the user); before any decode\n"
    "  --help-topic N  ask the plug-in's help for request N; before any decode\n"
    "  FILE            the MrSID image to open\n"
    "  -o OUT.bmp      where to write the decoded page\n"
    "  --stream        hand the image over as a stream source instead of a file\n"
    "  --chunk BYTES   bytes the stream's read callback delivers at a time (default 65536)\n";

struct Options {
  std::string module;
  std::string image;
  std::string output;
  bool stream = false;
  std::uint32_t chunk = kDefaultChunk;
  // An empty optional means that the command was not given; zero is a valid number for both.
  std::optional<SettingsChoice> settings;
  std::optional<std::int32_t> help_request;
};

// A type of its own lets main answer a bad command line with the usage text and its own exit
// status.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::uint32_t parse_chunk(const std::string& text) {
  // Only digits are let through, because strtoull would also accept signs and leading blanks. Ten
  // digits cannot overflow its result, so the range test below sees the true value.
  if (text.empty() || text.size() > 10 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError("--chunk needs a number of bytes, not \"" + text + "\"");
  }
  unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (value == 0 || value > UINT32_MAX) {
    throw UsageError("--chunk must be between 1 and 4294967295");
  }
  return static_cast<std::uint32_t>(value);
}

Options parse_options(int argc, char** argv) {
  Options options;
  bool chunk_given = false;
  std::string positional[2];
  int positional_count = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o") {
      if (i + 1 >= argc) throw UsageError("-o needs a file name");
      // The next argument is taken as the value whatever it looks like, even when it starts with a
      // dash. A repeated option replaces the earlier value.
      options.output = argv[++i];
    } else if (arg == "--stream") {
      options.stream = true;
    } else if (arg == "--chunk") {
      if (i + 1 >= argc) throw UsageError("--chunk needs a number of bytes");
      options.chunk = parse_chunk(argv[++i]);
      chunk_given = true;
    } else if (arg == "--settings" || arg == "--help-topic") {
      if (i + 1 >= argc) throw UsageError(arg + " needs a number");
      try {
        if (arg == "--settings") {
          options.settings = parse_settings_choice(argv[++i]);
        } else {
          options.help_request = parse_help_request(argv[++i]);
        }
      } catch (const std::invalid_argument& error) {
        // The parsers throw std::invalid_argument, which main's first handler does not catch; it
        // is rethrown as a usage error with the option's name in front.
        throw UsageError(arg + ": " + error.what());
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here and counts as a positional argument.
      throw UsageError("unknown option " + arg);
    } else {
      if (positional_count == 2) throw UsageError("unexpected argument " + arg);
      positional[positional_count++] = arg;
    }
  }
  if (positional_count < 1) throw UsageError("no module given");
  // A settings or help command is work enough by itself, so the image may then be left out.
  bool dialogs_only = options.settings || options.help_request;
  if (positional_count < 2 && !dialogs_only) throw UsageError("no image file given");
  if (positional_count < 2 && (!options.output.empty() || options.stream)) {
    throw UsageError("-o and --stream need an image file");
  }
  if (positional_count == 2 && options.output.empty()) {
    throw UsageError("no output file given (-o OUT.bmp)");
  }
  // Tested after the loop, so that --chunk may come before --stream.
  if (chunk_given && !options.stream) throw UsageError("--chunk applies only with --stream");
  options.module = positional[0];
  if (positional_count == 2) options.image = positional[1];
  return options;
}

void check(std::int32_t result, const char* call) {
  if (result != IDP_OK) {
    throw std::runtime_error(std::string(call) + " answered " + std::to_string(result));
  }
}

// Closes the image however the run ends, as a viewer would.
struct ImageHandle {
  // Held by reference, so the module that owns the exports must outlive this handle. The image
  // stays null until an open succeeds in setting it, and then nothing is closed.
  const PlugInExports& exports;
  PlugInImage* image = nullptr;
  ~ImageHandle() {
    if (image) exports.close_image(image);
  }
};

void write_page(const PlugInExports& exports, PlugInImage* image, const std::string& output) {
  // Decodes page 0 and saves its bitmap. The summary must come before the write, as it proves that
  // the block holds all the bytes to be written.
  PageBitmap page{};
  check(exports.page_decode(image, 0, &page), "IDP_PageDecode");
  if (page.bitmap == nullptr) throw std::runtime_error("IDP_PageDecode returned no bitmap");
  // The bitmap is the host's now: freed whatever happens next.
  struct BitmapOwner {
    HGLOBAL bitmap;
    ~BitmapOwner() { GlobalFree(bitmap); }
  } owner{page.bitmap};
  const auto* block = static_cast<const std::uint8_t*>(GlobalLock(page.bitmap));
  // GlobalSize may report more than was asked for at allocation; summarize_dib accepts a larger
  // block and works out the bitmap's own size.
  DibSummary dib = summarize_dib(block, GlobalSize(page.bitmap));
  write_bmp_file(output, block, dib);
  GlobalUnlock(page.bitmap);
  std::printf("Bitmap: %d x %d, %d bits per pixel, row size %zu, %zu bytes, written to %s\n",
              dib.width, dib.height, dib.bit_count, dib.row_size, dib.size, output.c_str());
}

int run(const Options& options) {
  // Declared first and so destroyed last: the exports are still needed when the image handle
  // closes.
  PlugInModule module(options.module);
  const PlugInExports& exports = module.exports();

  HostInitInfo host{};
  std::snprintf(host.registry_name_1, sizeof host.registry_name_1, "Orvex");
  std::snprintf(host.registry_name_2, sizeof host.registry_name_2, "sidhost");
  check(exports.init(&host), "IDP_Init");

  PlugInInfo* info = nullptr;
  check(exports.get_plugin_info(&info), "IDP_GetPlugInInfo");
  if (info == nullptr) throw std::runtime_error("IDP_GetPlugInInfo gave no record");
  print_plugin_info(stdout, *info);
  // A null format table ends the loop at once, whatever the count says.
  for (int i = 0; i < info->format_count && info->formats; ++i) {
    print_format_info(stdout, i, info->formats[i]);
  }

  if (options.settings) run_settings_dialog(stdout, exports, *options.settings);
  if (options.help_request) run_help_request(stdout, exports, *options.help_request);
  // Without an image the run ends here as a success, after any dialogs.
  if (options.image.empty()) return 0;

  // The sources live at function level so that the pointer taken in the branches below stays
  // valid. emplace builds them in place, which matters because their records point into the
  // objects themselves.
  std::optional<FileSource> file;
  std::optional<StreamSource> stream;
  const ImageSource* source = nullptr;
  if (options.stream) {
    stream.emplace(options.image, options.chunk);
    source = &stream->record();
  } else {
    file.emplace(options.image);
    source = &file->record();
  }

  // Declared after the sources, so the image is closed before the source it was opened from is
  // destroyed.
  ImageHandle handle{exports};
  std::int32_t opened = exports.open_image(source, &handle.image);
  // Printed before the answer is examined, so a failed open still shows how much of the stream was
  // read.
  if (stream) {
    std::printf("Stream: %u of %u bytes delivered in %u callback calls of up to %u bytes\n",
                stream->delivered(), stream->record().size, stream->callback_calls(),
                options.chunk);
  }
  if (opened == IDP_ERROR_NOT_MRSID) {
    // -6 is the plug-in's one answer for every failed open.
    throw std::runtime_error(
        "IDP_OpenImage answered -6: " + options.image +
        (stream ? " is not a MrSID image the plug-in can open, or its stream could not be staged"
                  " in the temporary folder"
                : " is not a MrSID image the plug-in can open, or it could not be read"));
  }
  check(opened, "IDP_OpenImage");

  ImageInfo image_info{};
  check(exports.get_image_info(handle.image, &image_info), "IDP_GetImageInfo");
  print_image_info(stdout, image_info);
  PageInfo page_info{};
  check(exports.get_page_info(handle.image, 0, &page_info), "IDP_GetPageInfo");
  print_page_info(stdout, page_info);

  write_page(exports, handle.image, options.output);
  // Grey pictures are known as such only after their decode.
  check(exports.get_image_info(handle.image, &image_info), "IDP_GetImageInfo");
  print_image_info(stdout, image_info);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared outside the first try block because the second one uses it.
  Options options;
  try {
    options = parse_options(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "sidhost: %s\n%s", error.what(), kUsage);
    return kExitUsage;
  }
  try {
    return run(options);
  } catch (const std::exception& error) {
    // Flushing first puts the results already printed ahead of the error when both streams go to
    // the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "sidhost: %s\n", error.what());
    return kExitFailure;
  } catch (const Orvex::Exception& error) {
    std::fflush(stdout);
    // A null message must not reach %s, so a fixed text is printed instead.
    std::fprintf(stderr, "sidhost: %s\n", error.message() ? error.message() : "unknown error");
    return kExitFailure;
  }
}
