// sidtool: command-line access to MrSID files; dispatches to one subcommand per file.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/sidtool/command.h"

namespace {

using Orvex::Sidtool::Command;

// Looks up the first argument in a table of commands and hands the rest to the match, whose result
// becomes the exit status. The usage text walks the same table, so an entry added here is both
// listed and runnable. Usage goes to standard output on request, to standard error otherwise.
const Command* const kCommands[] = {&Orvex::Sidtool::kEncodeCommand, &Orvex::Sidtool::kInfoCommand,
                                    &Orvex::Sidtool::kDecodeCommand};

void print_usage(std::ostream& out) {
  out << "usage: sidtool COMMAND [OPTIONS]\n\ncommands:\n";
  for (const Command* c : kCommands) out << "  " << c->name << "  " << c->summary << "\n";
  out << "\n'sidtool COMMAND --help' describes a command's options.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage(std::cerr);
    return Orvex::Sidtool::kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    print_usage(std::cout);
    return Orvex::Sidtool::kExitOk;
  }
  for (const Command* c : kCommands) {
    // For "sidtool info a.sid" the command receives only "a.sid"; with argc 2 the range is empty.
    if (name == c->name) return c->run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::cerr << "sidtool: unknown command '" << name << "'\n\n";
  print_usage(std::cerr);
  return Orvex::Sidtool::kExitUsage;
}
