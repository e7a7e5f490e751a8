// pchdupes: finds the patches under a folder that duplicate one another.
// A first word that names a command runs that command with the arguments
// after it; anything else is a search (so a root named like a command is
// given as ./NAME).
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "diff_command.h"
#include "platform/console.h"
#include "platform/process.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(int argc, const char* const* argv);
};

// Each command parses its own arguments; argv[0] is the command's name.
const std::vector<Command> kCommands = {
    {"diff", pchdupes::cli::DiffMain},
    {"import", pchdupes::cli::ImportMain},
    {"resolve", pchdupes::cli::ResolveMain},
    {"undo", pchdupes::cli::UndoMain},
};

}  // namespace

int main(int argc, char** argv) {
  namespace platform = pchdupes::platform;
  platform::PrepareConsole();
  // Every command takes its arguments as UTF-8, on Windows too.
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<const char*> args;
  for (const std::string& argument : arguments) args.push_back(argument.c_str());
  args.push_back(nullptr);
  const int count = static_cast<int>(arguments.size());
  if (count > 1) {
    for (const Command& command : kCommands)
      if (args[1] == command.name) return command.run(count - 1, args.data() + 1);
  }
  return pchdupes::cli::FindMain(count, args.data());
}
