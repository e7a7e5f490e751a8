// The running program: its own path, its arguments, its working folder and
// the folder where it may keep data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pchdupes::platform {

// The absolute path of the running executable, or an empty string when the
// system does not tell.
std::string ExecutablePath();

// The program's arguments as UTF-8, from main()'s. On Windows these come from
// the UTF-16 command line, since main()'s are in the ANSI code page, which
// cannot hold every name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The per-user folder where a program keeps its data, with `program`'s own
// folder below it (not made here): on Linux $XDG_DATA_HOME, or else
// ~/.local/share; on Windows %LOCALAPPDATA%. Empty when the system does not
// tell.
std::string UserDataFolder(std::string_view program);

// The working folder, or an empty string when the system does not tell.
std::string CurrentDirectory();

}  // namespace pchdupes::platform
