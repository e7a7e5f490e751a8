// pchdupes: finds the patches under a folder that duplicate one another.
// A first word that names a command runs that command with the arguments
// after it; anything else is a search (so a root named like a command is
// given as ./NAME).
#include <string_view>
#include <vector>

#include "command_line.h"
#include "diff_command.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(int argc, const char* const* argv);
};

// Each command parses its own arguments; argv[0] is the command's name.
const std::vector<Command> kCommands = {
    {"diff", pchdupes::cli::DiffMain},
    {"resolve", pchdupes::cli::ResolveMain},
    {"undo", pchdupes::cli::UndoMain},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    for (const Command& command : kCommands)
      if (argv[1] == command.name) return command.run(argc - 1, argv + 1);
  }
  return pchdupes::cli::FindMain(argc, argv);
}
