// AppPath: the folder of the running program, the default root and the
// folder the reports go to.
#pragma once

#include <string>
#include <string_view>

namespace pchdupes {

// The absolute folder of the running executable, ending in "/". Worked out
// on first use, which the programs make before any window exists.
const std::string& AppPath();

// The folder part of an executable's path, cut after its last separator.
std::string AppPathFrom(std::string_view executablePath);

}  // namespace pchdupes
