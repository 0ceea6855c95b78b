// The plug-in module as a test loads it: a fresh copy by path, exports by
// name through sidhost's module loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/host_abi.h"
#include "tools/sidhost/plugin_module.h"

namespace PluginTest {

// The module built into ORVEX_BINARY_DIR/plugin.
std::string module_path();

// Loads a fresh instance of the module: a copy of its file under a name of
// its own, so that every load starts with new module state (the library entry
// point runs) whatever earlier loads in the process did. The instance stays
// loaded until unload() or the end of the process, where its detach runs too.
class LoadedPlugIn : public PlugInExports {
 public:
  LoadedPlugIn();
  ~LoadedPlugIn() = default;
  LoadedPlugIn(const LoadedPlugIn&) = delete;
  LoadedPlugIn& operator=(const LoadedPlugIn&) = delete;

  // Unloads now, running the detach; true when the module left the process.
  // Singletons of the library that outlive an unload are reported as leaks by
  // the leak checker at exit, so unloading tests run in a child process
  // (in_child_process) that ends without that check.
  bool unload();
  void* symbol(const char* name) const;

 private:
  void* handle_;
  std::string path_;
};

// Runs body in a forked child that ends with _exit: 0 when body added no test
// failure. Failures print in the child; the caller checks the result.
bool in_child_process(void (*body)());

// A host record with the two registry names.
HostInitInfo host_record(const char* first = "Orvex Tests", const char* second = "Viewer");
// The key IDP_Init builds from host_record().
inline constexpr const char* kTestKey = "Software\\Orvex Tests\\Viewer\\PlugIns\\SID";

// Writes "MaxResolution" under kTestKey.
void store_max_resolution(const std::vector<std::uint8_t>& bytes, std::uint32_t type = 3);
void store_max_resolution_index(std::int32_t index);

// A file source over path: the record's buffer holds the file's first bytes.
class FileSourceRecord {
 public:
  explicit FileSourceRecord(const std::string& path);
  const ImageSource* get() const { return &record_; }

 private:
  std::string path_;
  std::vector<std::uint8_t> head_;
  ImageSource record_{};
};

// A stream source whose callback hands the bytes over chunk by chunk and
// counts its calls; fail_after makes it refuse once that many bytes are out.
class StreamSourceRecord {
 public:
  StreamSourceRecord(std::string name, std::vector<std::uint8_t> bytes, std::uint32_t chunk = 1000);
  const ImageSource* get() const { return &record_; }
  ImageSource& record() { return record_; }
  int calls() const { return calls_; }
  void fail_after(std::uint32_t bytes) { fail_after_ = bytes; }
  // The callback says yes but reports no more bytes than it had.
  void lie() { lie_ = true; }

 private:
  static std::int32_t IDP_CDECL read(std::uintptr_t value, std::uint32_t needed,
                                     std::uint32_t* available);

  std::string name_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> buffer_;
  std::uint32_t chunk_;
  std::uint32_t delivered_ = 0;
  std::uint32_t fail_after_ = UINT32_MAX;
  bool lie_ = false;
  int calls_ = 0;
  ImageSource record_{};
};

}  // namespace PluginTest
