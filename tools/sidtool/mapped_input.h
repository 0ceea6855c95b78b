// The decode reads its input through a mapping of the file. A file cut short
// while it is mapped makes the system end the process with a bus error at the
// first touch of a page past the new end; this turns that into a clean failure.
#pragma once

#include <string>

namespace Orvex::Sidtool {

// From now on, a bus error on a mapped file's page ends the process with
// "sidtool decode: <input>: ..." on standard error and the failure exit code,
// after removing the partial output (see ReplacedOutput). Any other bus error
// ends it as before.
void fail_cleanly_if_the_input_is_cut(const std::string& input);

}  // namespace Orvex::Sidtool
