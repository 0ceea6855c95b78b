// Runs a built program as a separate process and collects what it printed.
#include "tests/support/program_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/file_bytes.h"
#include "tests/support/user_folders.h"

namespace Orvex::TestSupport {
namespace {

// Arguments reach the program unchanged whatever they hold.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& scratch_folder) {
  const std::string out = scratch_folder + "/stdout";
  const std::string err = scratch_folder + "/stderr";
  std::string command = shell_quoted(program);
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  command += " >" + shell_quoted(out) + " 2>" + shell_quoted(err) + " </dev/null";
  const int status = std::system(command.c_str());
  Outcome result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = Orvex::TestSupport::read_file(out);
  result.err = Orvex::TestSupport::read_file(err);
  return result;
}

}  // namespace Orvex::TestSupport
