// pchgen: writes a made-up patch collection for the benchmarks.
//
//   pchgen --count N --seed S [--max-modules M] OUTDIR
//
// OUTDIR must be missing or empty. Prints what it wrote; the line
// "bytes N" is the collection's total size.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "collection.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fputs("usage: pchgen --count N --seed S [--max-modules M] OUTDIR\n", stderr);
  return 2;
}

bool ParseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t count = 0;
  std::uint64_t seed = 1;
  std::uint64_t maxModules = pchdupes::bench::Collection::kNoModuleCap;
  bool haveCount = false;
  std::string root;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if ((arg == "--count" || arg == "--seed") && a + 1 < argc) {
      std::uint64_t& target = arg == "--count" ? count : seed;
      if (!ParseNumber(argv[++a], target)) return Usage();
      haveCount = haveCount || arg == "--count";
    } else if (arg == "--max-modules" && a + 1 < argc) {
      if (!ParseNumber(argv[++a], maxModules) || maxModules < 2 || maxModules > 0xFFFFFFFFu) return Usage();
    } else if (!arg.starts_with("-") && root.empty()) {
      root = arg;
    } else {
      return Usage();
    }
  }
  if (!haveCount || root.empty()) return Usage();

  std::error_code error;
  if (fs::exists(root, error) && !fs::is_empty(root, error)) {
    std::fprintf(stderr, "pchgen: %s is not empty; give a new folder\n", root.c_str());
    return 1;
  }

  const pchdupes::bench::Collection collection(seed, static_cast<std::size_t>(count),
                                                static_cast<std::uint32_t>(maxModules));
  std::size_t kinds[5] = {};
  std::uint64_t bytes = 0;
  std::string lastFolder;
  for (std::size_t i = 0; i < collection.Count(); ++i) {
    const std::string path = root + "/" + collection.RelativePath(i);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (folder != lastFolder) {
      fs::create_directories(folder, error);
      if (error) {
        std::fprintf(stderr, "pchgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
      }
      lastFolder = folder;
    }
    const std::string text = collection.Text(i);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "pchgen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    bytes += text.size();
    ++kinds[static_cast<int>(collection.Kind(i))];
  }

  std::printf("files %zu\n", collection.Count());
  for (int k = 0; k < 5; ++k)
    std::printf("  %s %zu\n", pchdupes::bench::KindName(static_cast<pchdupes::bench::PatchKind>(k)), kinds[k]);
  std::printf("bytes %llu\n", static_cast<unsigned long long>(bytes));
  return 0;
}
