// Small trees of files in a temporary folder, for the tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pchdupes::testing {

// A path given as UTF-8, as the program takes paths, and back again. Plain
// std::string would be read in the ANSI code page on Windows.
std::filesystem::path NativePath(std::string_view utf8);
std::string Utf8(const std::filesystem::path& path);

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
  std::string str() const { return Utf8(path_); }
  // A path inside the folder, with the system's separators.
  std::string operator/(std::string_view relative) const;

  // Writes a file (and its folders) at a path relative to this folder.
  std::string Write(std::string_view relative, std::string_view content) const;

private:
  std::filesystem::path path_;
};

// The system's words for failures the tests bring about, as the program's
// messages give them: a folder that is not there, a file that is not there,
// a file where a folder should be, and (on Windows) a name the system cannot take.
std::string MissingFolderReason();
std::string MissingFileReason();
std::string FileInTheWayReason();
#ifdef _WIN32
std::string InvalidNameReason();
#endif

// A symbolic link at `link` to `target`, both UTF-8. Throws where links can
// be made and this one cannot; false where the system makes none (Windows
// without the right to, and Wine, which says yes and makes nothing).
bool MakeSymlink(const std::string& target, const std::string& link);
// Whether `path` is a symbolic link, and its text, as std::filesystem tells
// on POSIX systems; on Windows, where the standard library of mingw-w64
// knows no links, as the system does.
bool IsSymlink(const std::string& path);
std::string SymlinkText(const std::string& path);
// Whether anything is at `path` (UTF-8); a link counts as itself, even one
// whose target is gone.
bool Exists(const std::string& path);

// Whether the tests run under Wine rather than Windows itself (never on
// POSIX systems): Wine's shell cannot recycle a file without the risk of
// deleting it, so the program refuses the Recycle Bin there.
bool RunningUnderWine();

std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);  // split at CR LF

// A patch file in the usual layout, built from its poly area dumps; every
// argument is the body of one section ("" leaves out the Notes section).
std::string PatchText(std::string_view modules, std::string_view cables, std::string_view parameters,
                      std::string_view names = "1 Osc\n", std::string_view notes = "");

}  // namespace pchdupes::testing
