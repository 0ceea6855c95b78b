// A host that loads and unloads the module again and again keeps no memory of it.
#include <gtest/gtest.h>

#include <string>

#include "tests/plugin/loaded_plugin.h"
#include "tests/support/container_fixture.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/user_folders.h"

namespace {

TEST(PluginLoadCycles, EveryUnloadFreesWhatTheLoadMade) {
  Orvex::TestSupport::ScopedUserFolders folders;  // inherited by the host
  Orvex::TestSupport::ScratchFile file(Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(64, 48, Orvex::PixelModel::kRgb), 2));
  constexpr int kCycles = 100;
  Orvex::TestSupport::Outcome outcome = Orvex::TestSupport::run_program(
      std::string(ORVEX_BINARY_DIR) + "/tests/plugin_load_cycles",
      {PluginTest::module_path(), file.path(), std::to_string(kCycles)}, folders.root());
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  long long kept = std::stoll(outcome.out);
  // The loader keeps a few kilobytes of its own whatever the count, and the
  // sanitizers' run-time about 200 bytes a cycle; the tables that were never
  // freed kept some 1400 bytes a cycle.
  EXPECT_LT(kept, kCycles * 512) << kept / kCycles << " bytes per cycle";
}

}  // namespace
