/*
 * Holds the file helpers the tests share: a temporary folder that makes itself under a random name
 * and removes itself with everything in it, writing and reading files, the system's words for
 * common failures, symbolic links, and a builder of patch text. Paths come in and go out as UTF-8
 * and are turned into native paths on the way. On Windows the system itself is asked for the error
 * texts and the links; elsewhere the standard library and fixed strings serve.
 */
#include "test_tree.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include "platform/files.h"
#endif

namespace pchdupes::testing {

#ifdef _WIN32
std::filesystem::path NativePath(std::string_view utf8) {
  // Copying the bytes into a u8string makes filesystem::path read them as UTF-8 rather than in the
  // ANSI code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
#else
// On POSIX systems a path is a string of bytes, so UTF-8 passes through unchanged.
std::filesystem::path NativePath(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }
std::string Utf8(const std::filesystem::path& path) { return path.string(); }
#endif

TempDir::TempDir() {
  std::random_device random;
  // create_directory returns false when the name is already taken, so a clash just draws another
  // number; after 100 clashes it throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("pchdupes-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Folders made unreadable by a test must not outlive it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view relative) const {
  // make_preferred turns '/' into '\' on Windows, so "a/b.pch" under folder T gives "T\a\b.pch".
  return Utf8((path_ / NativePath(relative)).make_preferred());
}

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path file = (path_ / NativePath(relative)).make_preferred();
  // Folders along the path are made first; for a bare file name the parent is the temporary
  // folder, which already exists.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The stream is checked after the write, so failing to open and failing to write both throw. The
  // full path is returned as UTF-8.
  if (!out) throw std::runtime_error("cannot write " + Utf8(file));
  return Utf8(file);
}

#ifdef _WIN32
namespace {
// FormatMessage's text, ended as the program ends it.
std::string SystemReason(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  // The length leaves out the terminating null. The trimming below strips trailing spaces, dots,
  // CR and LF, so "text.\r\n" becomes "text".
  std::string text = Utf8(std::filesystem::path(std::wstring(buffer, length)));
  ::LocalFree(buffer);
  while (!text.empty() && std::string_view(" .\r\n").find(text.back()) != std::string_view::npos) text.pop_back();
  return text;
}
}  // namespace

std::string MissingFolderReason() { return SystemReason(ERROR_PATH_NOT_FOUND); }
std::string MissingFileReason() { return SystemReason(ERROR_FILE_NOT_FOUND); }
// On Windows a file in the middle of a path gives the same path-not-found error as a missing
// folder.
std::string FileInTheWayReason() { return SystemReason(ERROR_PATH_NOT_FOUND); }
std::string InvalidNameReason() { return SystemReason(ERROR_INVALID_NAME); }
#else
std::string MissingFolderReason() { return "No such file or directory"; }
std::string MissingFileReason() { return "No such file or directory"; }
std::string FileInTheWayReason() { return "Not a directory"; }
#endif

#ifdef _WIN32
bool MakeSymlink(const std::string& target, const std::string& link) {
  const std::wstring at = NativePath(link).wstring();
  if (!::CreateSymbolicLinkW(at.c_str(), NativePath(target).wstring().c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  // The call can succeed without leaving a link, so the result is checked, and whatever was made
  // at `link` is deleted.
  if (IsSymlink(link)) return true;
  ::DeleteFileW(at.c_str());
  return false;
}

bool IsSymlink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(NativePath(path).wstring().c_str());
  // Every reparse point counts here, not only symbolic links.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string SymlinkText(const std::string& path) { return platform::ReadLink(path); }

bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports wine_get_version, and the one in Windows does not.
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#else
bool MakeSymlink(const std::string& target, const std::string& link) {
  // A failure throws filesystem_error, so this version returns only true.
  std::filesystem::create_symlink(target, link);
  return true;
}

bool IsSymlink(const std::string& path) { return std::filesystem::is_symlink(std::filesystem::symlink_status(path)); }

std::string SymlinkText(const std::string& path) { return std::filesystem::read_symlink(path).string(); }

bool RunningUnderWine() { return false; }
#endif

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow the link, so a link whose target is gone still counts; an error
  // gives false instead of throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(NativePath(path), error));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    // Every line, the last included, must end in CR LF: "a\r\nb\r\n" gives {"a", "b"}, an empty
    // file gives no lines, and "a\r\nb" throws.
    if (end == std::string::npos) throw std::runtime_error(path + ": last line does not end with CR LF");
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string PatchText(std::string_view modules, std::string_view cables, std::string_view parameters,
                      std::string_view names, std::string_view notes) {
  std::string text = "[Header]\nVersion=3.0\n[/Header]\n";
  // Each section is written twice: first with "1 " and the given body, then with "0 " and an empty
  // body.
  auto pair = [&](std::string_view name, std::string_view poly) {
    text += "[" + std::string(name) + "]\n1 \n" + std::string(poly) + "[/" + std::string(name) + "]\n";
    text += "[" + std::string(name) + "]\n0 \n[/" + std::string(name) + "]\n";
  };
  pair("ModuleDump", modules);
  pair("CableDump", cables);
  pair("ParameterDump", parameters);
  pair("NameDump", names);
  // The Notes section is added only when notes is not empty.
  if (!notes.empty()) text += "[Notes]\n" + std::string(notes) + "[/Notes]\n";
  return text;
}

}  // namespace pchdupes::testing
