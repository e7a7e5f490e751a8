// What the held entries of every system share.
#include <mutex>
#include <utility>

#include "platform/held_entries.h"

namespace pchdupes::platform {

namespace {

std::mutex hookLock;
MoveStepHook moveStepHook;

}  // namespace

ELinkInPath::ELinkInPath(const std::string& path, bool isLink)
    : EInOutError(TFailure{"Cannot open the folder", path, isLink ? "it is a link, which is not followed" : "it is not a folder"},
                  path + (isLink ? " is a link, which is not followed" : " is not a folder")) {}

std::pair<std::string_view, std::string_view> SplitLastName(std::string_view path) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (IsSeparator(path[i])) last = i;
  if (last == std::string_view::npos) return {std::string_view(), path};
  // A root keeps its separator: "" is no folder, and "C:" alone is the
  // current folder of drive C.
  const std::size_t root = RootLength(path);
  return {path.substr(0, last < root ? root : last), path.substr(last + 1)};
}

void SetMoveStepHookForTesting(MoveStepHook hook) {
  const std::lock_guard lock(hookLock);
  moveStepHook = std::move(hook);
}

void detail::AtMoveStep(MoveStep step) {
  MoveStepHook hook;
  {
    const std::lock_guard lock(hookLock);
    if (!moveStepHook) return;
    hook = moveStepHook;
  }
  hook(step);
}

}  // namespace pchdupes::platform
