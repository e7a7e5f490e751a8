// walkread: the floor of the benchmarks. Walks ROOT and reads every patch
// file (*.pch, any letter case) once, with one read into one reused buffer,
// and nothing else. No duplicate finder that reads the files can be much
// faster than this.
//
//   walkread ROOT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsPatchFileName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  auto lower = [](char c) { return static_cast<char>(c | 0x20); };
  return lower(name[dot + 1]) == 'p' && lower(name[dot + 2]) == 'c' && lower(name[dot + 3]) == 'h';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: walkread ROOT\n", stderr);
    return 2;
  }
  std::size_t files = 0;
  unsigned long long bytes = 0;
  std::size_t capacity = 1 << 16;
  auto buffer = std::make_unique<char[]>(capacity);
  // A checksum of the bytes read, so that the reads cannot be optimised away.
  unsigned sum = 0;

  std::error_code error;
  for (fs::recursive_directory_iterator it(argv[1], error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_directory(ignored) || !IsPatchFileName(it->path().filename().native())) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
      const auto size = static_cast<std::size_t>(st.st_size) + 1;
      if (size > capacity) {
        capacity = size * 2;
        buffer = std::make_unique<char[]>(capacity);
      }
      const ssize_t got = ::read(fd, buffer.get(), size);
      if (got > 0) {
        bytes += static_cast<unsigned long long>(got);
        sum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(got) - 1]);
      }
      ++files;
    }
    ::close(fd);
  }
  if (error) {
    std::fprintf(stderr, "walkread: %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  std::printf("files %zu\nbytes %llu\nchecksum %u\n", files, bytes, sum);
  return 0;
}
