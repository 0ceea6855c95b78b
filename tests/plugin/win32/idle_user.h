// The user who closes every dialog that no test plays (see loaded_plugin_win32.cpp).
#pragma once

namespace PluginTest {

// While one lives, dialogs that show are left to the test that plays them.
class IdleUserPause {
 public:
  IdleUserPause();
  ~IdleUserPause();
  IdleUserPause(const IdleUserPause&) = delete;
  IdleUserPause& operator=(const IdleUserPause&) = delete;
};

}  // namespace PluginTest
