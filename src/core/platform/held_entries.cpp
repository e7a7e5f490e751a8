// What the held entries of every system share.
#include <algorithm>
#include <mutex>
#include <numeric>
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

std::vector<FileStatus> LinkStatusesOf(const std::vector<std::string>& paths) {
  std::vector<FileStatus> statuses(paths.size());
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Folder by folder, one held at a time.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return SplitLastName(paths[a]).first < SplitLastName(paths[b]).first;
  });
  HeldFolder folder;
  std::optional<std::string_view> opened;
  for (const std::size_t i : order) {
    const auto [parent, name] = SplitLastName(paths[i]);
    if (opened != parent) {
      opened = parent;
      folder = HeldFolder();
      if (!parent.empty()) {
        try {
          folder = OpenFolder(std::string(parent));
        } catch (const EInOutError&) {
          // Not there, or no folder: each path tells for itself.
        }
      }
    }
    FileStatus status;
    if (folder.IsOpen()) status = StatusAt(folder, name);
    // Nothing found, or something that cannot be opened even to look at
    // it: a look by its path tells as much as it can.
    const bool known = status.exists && (status.device != 0 || status.inode != 0);
    statuses[i] = known ? status : LinkStatus(paths[i]);
  }
  return statuses;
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
