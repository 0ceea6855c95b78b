// The plug-in's help file and its topics.
#include "plugin/help_topics.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/desktop/html_help.h"
#include "platform/win32_files.h"
#include "platform/win32_module.h"
#include "platform/win32_text.h"
#include "plugin/host_abi.h"
#include "plugin/module_state.h"

namespace {

constexpr const char* kHelpExtension = ".chm";

// The help state: the module handle from IDP_Init, and the help file path,
// computed on the first request and kept for the process. The host may ask
// for help and call IDP_Init on several threads; one lock guards both.
std::mutex help_lock;
HINSTANCE help_module = nullptr;
char help_file_path[MAX_PATH] = {};

// A path cut to fit the buffer could name another file, so only a whole
// path is used. Called with the help lock held.
void compute_help_file_path() {
  // Before IDP_Init hands the module over, a null handle would name the
  // host's program, whose help is not ours: the module's own handle stands in.
  HINSTANCE module = help_module != nullptr ? help_module : module_state().instance;
  char module_path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(module, module_path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  std::string path = help_file_path_for(std::string_view(module_path, length));
  std::memcpy(help_file_path, path.c_str(), path.size() + 1);
}

// The help system's description, in the ANSI code page.
std::string narrow(BSTR description) {
  int size = WideCharToMultiByte(CP_ACP, 0, description, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::vector<char> text(static_cast<std::size_t>(size));
  if (WideCharToMultiByte(CP_ACP, 0, description, -1, text.data(), size, nullptr, nullptr) !=
      size) {
    return std::string();
  }
  return std::string(text.data());
}

std::string help_file() {
  std::lock_guard guard(help_lock);
  if (help_file_path[0] == '\0') compute_help_file_path();
  return help_file_path;
}

// The help system hands the description over; it goes however the report ends.
struct OwnedDescription {
  BSTR text = nullptr;
  ~OwnedDescription() { SysFreeString(text); }
};

void report_help_error(HWND owner, const std::string& file) {
  HH_LAST_ERROR last_error = {sizeof(HH_LAST_ERROR), S_OK, nullptr};
  HWND answer =
      HtmlHelpA(owner, nullptr, HH_GET_LAST_ERROR, reinterpret_cast<DWORD_PTR>(&last_error));
  OwnedDescription description{last_error.description};
  if (answer != nullptr && FAILED(last_error.hr) && description.text != nullptr) {
    std::string text = narrow(description.text);
    MessageBoxA(owner, text.c_str(), file.c_str(), MB_OK);
  }
}

}  // namespace

void set_help_module(HINSTANCE module) {
  std::lock_guard guard(help_lock);
  help_module = module;
}

std::string help_file_path_for(std::string_view module_path) {
  std::size_t cut = module_path.size();
  for (std::size_t i = module_path.size(); i-- > 0;) {
    char c = module_path[i];
    if (c == '\\' || c == '/') break;
    if (c == '.') {
      cut = i;
      break;
    }
  }
  std::string path = std::string(module_path.substr(0, cut)) + kHelpExtension;
  if (path.size() >= MAX_PATH || path.find('\0') != std::string::npos) return std::string();
  return path;
}

void show_help_topic(HWND owner, int topic) {
  std::string file = help_file();
  UINT command = topic == 0 ? HH_DISPLAY_TOC : HH_HELP_CONTEXT;
  HWND window = HtmlHelpA(GetDesktopWindow(), file.c_str(), command,
                          static_cast<DWORD_PTR>(static_cast<unsigned>(topic)));
  if (window != nullptr) {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return;
  }
  report_help_error(owner, file);
}

std::int32_t answer_help_request(HWND owner, std::int32_t request) {
  if (request == kHelpContentsRequest) {
    show_help_topic(owner, kContentsTopic);
  } else if (request == kHelpIndexRequest) {
    show_help_topic(owner, kIndexTopic);
  } else {
    return IDP_ERROR_UNKNOWN_HELP_REQUEST;
  }
  return IDP_OK;
}
