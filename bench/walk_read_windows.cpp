// walkread.exe: the floor of the benchmarks on Windows (and under Wine).
// Walks ROOT with FindFirstFileExW and reads every patch file (*.pch, any
// letter case) once with CreateFileW and one ReadFile into one reused
// buffer, on one thread, and nothing else. Each of these calls is what any
// program that reads the files pays; under Wine each open and close is also
// a round trip to the wine server.
//
//   walkread.exe ROOT
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

bool IsPatchFileName(const wchar_t* name) {
  const std::wstring text(name);
  const std::size_t dot = text.rfind(L'.');
  if (dot == std::wstring::npos || text.size() - dot != 4) return false;
  auto lower = [](wchar_t c) { return static_cast<wchar_t>(c | 0x20); };
  return lower(text[dot + 1]) == L'p' && lower(text[dot + 2]) == L'c' && lower(text[dot + 3]) == L'h';
}

struct Totals {
  std::size_t files = 0;
  unsigned long long bytes = 0;
  unsigned sum = 0;  // of the bytes read, so that the reads cannot be optimised away
  std::size_t capacity = 1 << 16;
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(capacity);
};

void ReadFileOnce(const std::wstring& path, Totals& totals) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size;
  if (::GetFileSizeEx(file, &size)) {
    const auto wanted = static_cast<std::size_t>(size.QuadPart) + 1;
    if (wanted > totals.capacity) {
      totals.capacity = wanted * 2;
      totals.buffer = std::make_unique<char[]>(totals.capacity);
    }
    DWORD got = 0;
    if (::ReadFile(file, totals.buffer.get(), static_cast<DWORD>(wanted), &got, nullptr) && got > 0) {
      totals.bytes += got;
      totals.sum += static_cast<unsigned char>(totals.buffer[got - 1]);
    }
    ++totals.files;
  }
  ::CloseHandle(file);
}

void Walk(const std::wstring& folder, Totals& totals) {
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> folders;
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) folders.push_back(folder + L"\\" + name);
    } else if (IsPatchFileName(name)) {
      ReadFileOnce(folder + L"\\" + name, totals);
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  for (const std::wstring& sub : folders) Walk(sub, totals);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: walkread ROOT\n", stderr);
    return 2;
  }
  std::wstring root = argv[1];
  while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  if (::GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "walkread: cannot open the root (error %lu)\n", ::GetLastError());
    return 1;
  }
  Totals totals;
  Walk(root, totals);
  std::printf("files %zu\nbytes %llu\nchecksum %u\n", totals.files, totals.bytes, totals.sum);
  return 0;
}
