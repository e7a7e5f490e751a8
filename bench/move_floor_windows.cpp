// movefloor.exe: the floor of a move on Windows (and under Wine). Moves each
// file named in LIST (one path below FROM per line, UTF-8) to the same path
// below TO, making the folders on the way, with MoveFileExW and nothing
// else: no check before or after, no journal. A move that checks each file
// and keeps a journal cannot be much faster than this.
//
//   movefloor.exe FROM TO LIST
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::wstring Wide(const std::string& text) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Makes every folder of `path` below `base` that is missing.
void MakeFoldersOf(const std::wstring& base, const std::wstring& path) {
  for (std::size_t cut = path.find(L'\\'); cut != std::wstring::npos; cut = path.find(L'\\', cut + 1))
    ::CreateDirectoryW((base + L"\\" + path.substr(0, cut)).c_str(), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: movefloor FROM TO LIST\n", stderr);
    return 2;
  }
  const std::wstring from = argv[1], to = argv[2];
  ::CreateDirectoryW(to.c_str(), nullptr);
  std::ifstream list(argv[3]);
  std::size_t moved = 0, failed = 0;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::wstring relative = Wide(line);
    for (wchar_t& c : relative)
      if (c == L'/') c = L'\\';
    MakeFoldersOf(to, relative);
    if (::MoveFileExW((from + L"\\" + relative).c_str(), (to + L"\\" + relative).c_str(), MOVEFILE_COPY_ALLOWED))
      ++moved;
    else
      ++failed;
  }
  std::printf("moved %zu\nfailed %zu\n", moved, failed);
  return failed == 0 ? 0 : 1;
}
