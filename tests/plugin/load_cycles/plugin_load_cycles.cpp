// A host that loads the plug-in, uses it and unloads it again, many times,
// and reports how much heap the process keeps for each cycle.
//
// It links none of the project's libraries, so that everything the module
// brings with it (the desktop library included) leaves with it.
// Usage: plugin_load_cycles MODULE FILE.sid CYCLES; prints the bytes still
// allocated after the cycles beyond those allocated after a warm-up.
#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/host_abi.h"

// Under a sanitizer, its own allocator serves the heap; its run-time answers
// for it (GCC ships no header declaring the call).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEX_SANITIZER_HEAP 1
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

std::size_t allocated_bytes() {
#ifdef ORVEX_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

struct Stream {
  std::vector<std::uint8_t> bytes;
  static std::int32_t IDP_CDECL read(std::uintptr_t, std::uint32_t, std::uint32_t* available) {
    *available = UINT32_MAX;  // the whole buffer is there from the start
    return 1;
  }
};

template <typename Proc>
Proc find(void* module, const char* name) {
  void* symbol = ::dlsym(module, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "no export %s\n", name);
    std::exit(2);
  }
  return reinterpret_cast<Proc>(symbol);
}

// Loads, initialises, opens the file both as a file and as a stream, closes
// and unloads: every kind of process-wide state the module makes.
void cycle(const char* module_path, const std::string& file, Stream& stream) {
  void* module = ::dlopen(module_path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
    std::exit(2);
  }
  auto init = find<IDP_InitProc>(module, "IDP_Init");
  auto open = find<IDP_OpenImageProc>(module, "IDP_OpenImage");
  auto info = find<IDP_GetImageInfoProc>(module, "IDP_GetImageInfo");
  auto close = find<IDP_CloseImageProc>(module, "IDP_CloseImage");
  HostInitInfo host{};
  std::snprintf(host.registry_name_1, sizeof host.registry_name_1, "Load Cycles");
  std::snprintf(host.registry_name_2, sizeof host.registry_name_2, "Host");
  if (init(&host) != 0) std::exit(3);

  ImageSource file_source{};
  file_source.name = file.c_str();
  file_source.buffer = stream.bytes.data();
  ImageSource stream_source{};
  stream_source.kind = kStreamSource;
  stream_source.name = "cycle.sid";
  stream_source.buffer = stream.bytes.data();
  stream_source.size = static_cast<std::uint32_t>(stream.bytes.size());
  stream_source.read = &Stream::read;
  for (const ImageSource* source : {&file_source, &stream_source}) {
    PlugInImage* image = nullptr;
    ImageInfo image_info{};
    if (open(source, &image) != 0 || info(image, &image_info) != 0) std::exit(4);
    close(image);
  }
  ::dlclose(module);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: plugin_load_cycles MODULE FILE.sid CYCLES\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  Stream stream{std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
  if (stream.bytes.size() < 4) return 2;
  int cycles = std::atoi(argv[3]);
  // The first cycles fill caches of the loader and the C++ run-time.
  for (int i = 0; i < 5; ++i) cycle(argv[1], argv[2], stream);
  std::size_t before = allocated_bytes();
  for (int i = 0; i < cycles; ++i) cycle(argv[1], argv[2], stream);
  std::size_t after = allocated_bytes();
  std::printf("%lld\n", static_cast<long long>(after) - static_cast<long long>(before));
  return 0;
}
