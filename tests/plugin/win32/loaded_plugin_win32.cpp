// The Windows module as a test loads it: a fresh copy by path with
// LoadLibraryA, exports by name with GetProcAddress.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tests/plugin/loaded_plugin.h"
#include "tests/plugin/win32/idle_user.h"
#include "tools/sidhost/win32/dialog_driver.h"

namespace PluginTest {
namespace {

// Windows keeps a loaded module's file open, so a copy can go only after its
// module has left the process: those still loaded at exit are unloaded and
// removed then.
class ModuleCopies {
 public:
  ~ModuleCopies() {
    std::lock_guard guard(lock_);
    for (const auto& [module, path] : loaded_) {
      FreeLibrary(module);
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }
  void add(HMODULE module, const std::string& path) {
    std::lock_guard guard(lock_);
    loaded_.emplace_back(module, path);
  }
  void forget(HMODULE module) {
    std::lock_guard guard(lock_);
    std::erase_if(loaded_, [module](const auto& entry) { return entry.first == module; });
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<HMODULE, std::string>> loaded_;
};

ModuleCopies& copies() {
  static ModuleCopies instance;
  return instance;
}

// Beside the test program, not in the temporary folder, whose files the
// tests count; no help file lies beside a copy unless a test puts one there.
std::string fresh_copy_of_module() {
  static std::atomic<int> serial{0};
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::filesystem::path copy = std::filesystem::path(program).parent_path() /
                               ("orvex_sid_" + std::to_string(GetCurrentProcessId()) + "_" +
                                std::to_string(serial++) + ".dll");
  std::filesystem::copy_file(module_path(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

// A dialog that no test plays is closed by its close box as soon as it shows,
// as a user with nothing to do there would: the settings dialog then
// cancels and a message box ends.
std::atomic<int> pauses{0};

void close_unplayed_dialog(HWND dialog) {
  if (pauses.load() == 0) PostMessageA(dialog, WM_CLOSE, 0, 0);
}

class IdleUser : public ::testing::Environment {
 public:
  void SetUp() override {
    watcher_ = std::make_unique<DialogDriver::DialogWatcher>(close_unplayed_dialog);
  }
  void TearDown() override { watcher_.reset(); }

 private:
  std::unique_ptr<DialogDriver::DialogWatcher> watcher_;
};

const auto* const idle_user_environment = ::testing::AddGlobalTestEnvironment(new IdleUser);

}  // namespace

IdleUserPause::IdleUserPause() { ++pauses; }
IdleUserPause::~IdleUserPause() { --pauses; }

std::string module_path() { return std::string(ORVEX_BINARY_DIR) + "/plugin/orvex_sid.dll"; }

LoadedPlugIn::LoadedPlugIn() : handle_(nullptr), path_(fresh_copy_of_module()) {
  handle_ = load_module(path_);
  copies().add(static_cast<HMODULE>(handle_), path_);
  static_cast<PlugInExports&>(*this) = find_exports(handle_, path_);
}

bool LoadedPlugIn::unload() {
  if (handle_ == nullptr) return false;
  auto module = static_cast<HMODULE>(handle_);
  copies().forget(module);
  unload_module(module);
  handle_ = nullptr;
  bool gone = GetModuleHandleA(path_.c_str()) == nullptr;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  return gone;
}

void* LoadedPlugIn::symbol(const char* name) const { return module_symbol(handle_, name); }

// Every load is a fresh copy of the module and FreeLibrary runs its detach,
// so on Windows the body needs no process of its own.
bool in_child_process(void (*body)()) {
  body();
  return !::testing::Test::HasFailure();
}

}  // namespace PluginTest
