// A subcommand of sidtool: its name, a one-line summary, its help and its entry.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Orvex::Sidtool {

// Exit codes of every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work failed (bad input file, write error, ...)
inline constexpr int kExitUsage = 2;    // the command line was wrong

struct Command {
  const char* name;
  const char* summary;
  void (*help)(std::ostream& out);
  // args: the words after the subcommand's name. Prints its own messages.
  int (*run)(const std::vector<std::string>& args);
};

// Each subcommand lives in its own file and is listed in main.cpp.
extern const Command kEncodeCommand;
extern const Command kInfoCommand;
extern const Command kDecodeCommand;

// Thrown by option parsing for a wrong command line; main prints it with the usage hint.
struct UsageError {
  std::string message;
};

}  // namespace Orvex::Sidtool
