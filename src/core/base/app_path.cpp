/*
 * Takes the running program's folder from its executable path, cut after the last separator, and
 * keeps it for later calls.
 */
#include "base/app_path.h"

#include "platform/files.h"
#include "platform/process.h"

namespace pchdupes {

std::string AppPathFrom(std::string_view executablePath) {
  const std::size_t cut = executablePath.rfind(platform::kSeparator);
  // A bare name with no separator yields empty text.
  if (cut == std::string_view::npos) return std::string();
  return std::string(executablePath.substr(0, cut + 1));
}

const std::string& AppPath() {
  static const std::string path = AppPathFrom(platform::ExecutablePath());
  return path;
}

}  // namespace pchdupes
