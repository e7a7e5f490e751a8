// Small trees of files in a temporary folder, for the tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pchdupes::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  // The folder as a string, without a trailing separator.
  std::string str() const { return path_.string(); }
  std::string operator/(std::string_view relative) const { return (path_ / relative).string(); }

  // Writes a file (and its folders) at a path relative to this folder.
  std::string Write(std::string_view relative, std::string_view content) const;

private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);  // split at CR LF

// A patch file in the usual layout, built from its poly area dumps; every
// argument is the body of one section ("" leaves out the Notes section).
std::string PatchText(std::string_view modules, std::string_view cables, std::string_view parameters,
                      std::string_view names = "1 Osc\n", std::string_view notes = "");

}  // namespace pchdupes::testing
