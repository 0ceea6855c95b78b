// Runs a built program as a separate process, the way a user's shell would,
// and collects its exit code and both output streams.
#pragma once

#include <string>
#include <vector>

namespace Orvex::TestSupport {

struct Outcome {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args and no input; its output goes through files in
// scratch_folder.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& scratch_folder);

}  // namespace Orvex::TestSupport
