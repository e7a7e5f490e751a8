/*
 * Handles path text by character tests and the platform's separator and root rules alone.
 * WithoutDotParts and ParentFolder keep a root whole, so neither strips its separator.
 */
#include "base/paths.h"

#include "platform/files.h"

namespace pchdupes {

std::string StripTrailingSeparator(std::string path) {
  // Example: "/a/" becomes "/a", but "/" and a drive root stay as they are.
  if (path.size() > 1 && platform::IsSeparator(path.back()) && !platform::IsDriveRoot(path)) path.pop_back();
  return path;
}

std::string WithoutDotParts(std::string_view path) {
#ifdef _WIN32
  if (path.starts_with("\\\\?\\")) return std::string(path);
#endif
  const std::size_t rootLength = platform::RootLength(path);
  std::string tidy(path.substr(0, rootLength));
  std::string_view rest = path.substr(rootLength);
  bool any = false;
  while (!rest.empty()) {
    std::size_t cut = 0;
    while (cut < rest.size() && !platform::IsSeparator(rest[cut])) ++cut;
    const std::string_view part = rest.substr(0, cut);
    // The separator written after a part is the first of its run.
    const char separator = cut < rest.size() ? rest[cut] : '\0';
    rest.remove_prefix(cut);
    while (!rest.empty() && platform::IsSeparator(rest.front())) rest.remove_prefix(1);
    // Example: "a/./b//c" keeps "a/", then "b/", then "c", giving "a/b/c".
    if (part.empty() || part == ".") continue;
    tidy.append(part);
    if (separator != '\0') tidy.push_back(separator);
    any = true;
  }
  // The separator after the last part stays only when it ended the path.
  if (any && !path.empty() && !platform::IsSeparator(path.back()) && platform::IsSeparator(tidy.back())) tidy.pop_back();
  // Example: "./." leaves nothing after the dot parts are dropped, so "." is returned; an empty
  // path stays empty.
  if (tidy.empty() && !path.empty()) return ".";
  return tidy;
}

std::string ParentFolder(std::string_view path) {
  std::size_t cut = path.size();
  while (cut > 0 && !platform::IsSeparator(path[cut - 1])) --cut;
  // A bare name like "a.pch" has no separator, so its folder is the current one.
  if (cut == 0) return ".";
  // "/a" is in "/", and "C:\a" in "C:\".
  const std::string_view parent = path.substr(0, cut - 1);
  // Example: "/a/b" gives "/a", while "/a" gives "/" because the text before its separator is
  // empty.
  if (parent.empty() || platform::IsDriveRoot(path.substr(0, cut))) return std::string(path.substr(0, cut));
  return std::string(parent);
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory);
  if (path.empty() || !platform::IsSeparator(path.back())) path.push_back(platform::kSeparator);
  path.append(name);
  return path;
}

bool IsPatchFileName(std::string_view name) {
  // rfind takes the last dot, so "my.song.pch" checks "pch"; a name ending in a dot has an empty
  // extension and fails.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.size() != 3) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(extension[0]) == 'p' && lower(extension[1]) == 'c' && lower(extension[2]) == 'h';
}

}  // namespace pchdupes
