// The desktop Trash on freedesktop.org desktops, through GLib's GIO, which
// the file managers use as well. GIO does the trashing; finding the entry
// afterwards (GIO does not say where it put it) follows the layout GIO
// uses: a Trash folder with files/ and info/, in the user's data folder for
// the home file system, or at the top of another mount.
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/paths.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/trash.h"

namespace pchdupes::platform {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name GIO gives the n-th entry of one name in a Trash: "a.pch",
// "a.2.pch", "a.3.pch" ..., the number before the first dot.
std::string NumberedName(const std::string& name, int n) {
  if (n == 1) return name;
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + std::to_string(n);
  return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

// The Trash folders an entry of this file system may have gone to.
std::vector<std::string> TrashFolders(const std::string& absolute, std::uint64_t device) {
  std::vector<std::string> folders;
  folders.push_back(JoinPath(g_get_user_data_dir(), "Trash"));
  // The top of the mount that holds the entry.
  std::string top = ParentFolder(absolute);
  for (;;) {
    const std::string up = ParentFolder(top);
    struct stat st;
    if (up == top || ::stat(up.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device) break;
    top = up;
  }
  const std::string uid = std::to_string(::getuid());
  folders.push_back(JoinPath(JoinPath(top, ".Trash"), uid));
  folders.push_back(JoinPath(top, ".Trash-" + uid));
  return folders;
}

bool IsTheEntry(const std::string& path, std::uint64_t device, std::uint64_t inode) {
  const FileStatus status = LinkStatus(path);
  return status.exists && status.device == device && status.inode == inode;
}

// Whether an info file records `absolute` as the place its entry came from:
// its Path line, %-escaped, is the whole path (the home Trash) or the path
// below the top of the mount (a mount's own Trash).
bool InfoNames(const std::string& infoPath, const std::string& absolute) {
  std::string text;
  try {
    if (LinkStatus(infoPath).kind != EntryKind::File) return false;
    const FileContents contents = ReadWholeFile(infoPath, EntryKind::File);
    if (contents.size > 65536) return false;
    text.assign(contents.data.get(), contents.size);
  } catch (const std::exception&) {
    return false;
  }
  const std::size_t key = text.find("\nPath=");
  if (key == std::string::npos) return false;
  const std::size_t start = key + 6;
  const std::string escaped = text.substr(start, text.find('\n', start) - start);
  char* unescaped = g_uri_unescape_string(escaped.c_str(), nullptr);
  if (unescaped == nullptr) return false;
  const std::string path = unescaped;
  g_free(unescaped);
  if (path.empty()) return false;
  if (path.front() == '/') return path == absolute;
  return absolute.size() > path.size() && absolute.ends_with(path) && absolute[absolute.size() - path.size() - 1] == '/';
}

}  // namespace

TrashedEntry MoveToTrash(const std::string& path, const FileStatus& before) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const gboolean trashed = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (!trashed) {
    const std::string reason = error != nullptr ? error->message : "the Trash refused it";
    if (error != nullptr) g_error_free(error);
    throw ETrashRefused("Cannot move " + path + " to the Trash: " + reason);
  }
  return FindInTrash(path, before.device, before.inode).value_or(TrashedEntry{});
}

std::optional<TrashedEntry> FindInTrash(const std::string& original, std::uint64_t device, std::uint64_t inode) {
  const std::string absolute = IsAbsolutePath(original) ? original : JoinPath(CurrentDirectory(), original);
  const std::string name = BaseName(absolute);
  for (const std::string& trash : TrashFolders(absolute, device)) {
    const std::string files = JoinPath(trash, "files");
    const std::string info = JoinPath(trash, "info");
    if (!IsDirectory(files)) continue;
    auto entryAt = [&](const std::string& entryName) {
      return TrashedEntry{JoinPath(files, entryName), JoinPath(info, entryName + ".trashinfo")};
    };
    // The names GIO tries in turn, while their info files show them taken.
    for (int n = 1; n < 100000; ++n) {
      const TrashedEntry candidate = entryAt(NumberedName(name, n));
      if (IsTheEntry(candidate.path, device, inode)) return candidate;
      if (!LinkStatus(candidate.infoPath).exists && !LinkStatus(candidate.path).exists) break;
    }
    // Anywhere else in that Trash.
    std::vector<DirEntry> entries;
    if (!ListDirectory(files, entries)) continue;
    for (const DirEntry& entry : entries) {
      if (IsTheEntry(JoinPath(files, entry.name), device, inode)) return entryAt(entry.name);
    }
  }
  return std::nullopt;
}

bool IsTrashRecordOf(const TrashedEntry& entry, const std::string& original, std::uint64_t device) {
  if (entry.path.find('\0') != std::string::npos || entry.infoPath.find('\0') != std::string::npos) return false;
  const std::string absolute = IsAbsolutePath(original) ? original : JoinPath(CurrentDirectory(), original);
  const std::string name = BaseName(entry.path);
  if (name.empty() || name == "." || name == "..") return false;
  for (const std::string& trash : TrashFolders(absolute, device)) {
    if (entry.path != JoinPath(JoinPath(trash, "files"), name)) continue;
    if (entry.infoPath.empty()) return true;
    if (entry.infoPath != JoinPath(JoinPath(trash, "info"), name + ".trashinfo")) return false;
    return InfoNames(entry.infoPath, absolute);
  }
  return false;
}

void RemoveTrashInfo(const TrashedEntry& entry) {
  // Should it stay, the file manager shows an entry with nothing behind
  // it, and nothing is lost.
  if (!entry.infoPath.empty() && LinkStatus(entry.infoPath).kind == EntryKind::File) ::unlink(entry.infoPath.c_str());
}

}  // namespace pchdupes::platform
