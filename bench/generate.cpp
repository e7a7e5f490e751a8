// pchgen: writes a made-up patch collection, or a pack made against one, for
// the benchmarks.
//
//   pchgen --count N --seed S [--max-modules M] [--chains C] [--near-init] OUTDIR
//   pchgen --count N --seed S [...] --pack P [--zip FILE] [--zip-method store|deflate] OUTDIR
//
// --chains C   adds C chains of versions ("Lead v1" ... "Lead v12", one or
//              two lines apart, a day apart, with three re-saves each) in
//              Versions/ after the N patches
// --near-init  every patch of its own is the one short init patch with one
//              to four edits
// --pack P     writes, instead of the collection, a pack of P patches made
//              against the collection the other options describe: library
//              sounds under new names, notes and headers, a few library
//              files byte for byte, repeats within the pack, variants of
//              library sounds and new patches
// --zip FILE   also writes the pack as a zip file (deflated unless
//              --zip-method store), with the same paths and times
//
// OUTDIR must be missing or empty. Prints what it wrote; the line
// "bytes N" is the files' total size.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#ifdef PCHGEN_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

#include "collection.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fputs(
      "usage: pchgen --count N --seed S [--max-modules M] [--chains C] [--near-init]\n"
      "              [--pack P [--zip FILE] [--zip-method store|deflate]] OUTDIR\n",
      stderr);
  return 2;
}

bool ParseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

// Writes one file below `root`, making its folder when it is not the last
// one made, and gives it `modified` (seconds since 1970) unless that is 0.
class TreeWriter {
public:
  explicit TreeWriter(std::string root) : root_(std::move(root)) {}

  bool Write(const std::string& relative, const std::string& text, std::int64_t modified) {
    const std::string path = root_ + "/" + relative;
    const std::string folder = path.substr(0, path.rfind('/'));
    if (folder != lastFolder_) {
      std::error_code error;
      fs::create_directories(folder, error);
      if (error) {
        std::fprintf(stderr, "pchgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
      }
      lastFolder_ = folder;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "pchgen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
    if (modified != 0) {
      const struct timespec times[2] = {{modified, 0}, {modified, 0}};
      if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        std::fprintf(stderr, "pchgen: cannot set the time of %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
      }
    }
    bytes_ += text.size();
    return true;
  }

  std::uint64_t Bytes() const { return bytes_; }

private:
  std::string root_;
  std::string lastFolder_;
  std::uint64_t bytes_ = 0;
};

#ifdef PCHGEN_HAVE_LIBARCHIVE
class ZipWriter {
public:
  ZipWriter(std::string path, bool deflate) : path_(std::move(path)), archive_(archive_write_new()) {
    ok_ = archive_ != nullptr && archive_write_set_format_zip(archive_) == ARCHIVE_OK &&
          archive_write_set_options(archive_, deflate ? "zip:compression=deflate" : "zip:compression=store") ==
              ARCHIVE_OK &&
          archive_write_open_filename(archive_, path_.c_str()) == ARCHIVE_OK;
    if (!ok_) Fail();
  }
  ~ZipWriter() {
    if (archive_ != nullptr) archive_write_free(archive_);
  }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  bool Ok() const { return ok_; }

  bool Add(const std::string& name, const std::string& text, std::int64_t modified) {
    if (!ok_) return false;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
    archive_entry_set_mtime(entry, modified, 0);
    ok_ = archive_write_header(archive_, entry) == ARCHIVE_OK &&
          archive_write_data(archive_, text.data(), text.size()) == static_cast<la_ssize_t>(text.size());
    archive_entry_free(entry);
    if (!ok_) Fail();
    return ok_;
  }

  bool Close() {
    if (ok_ && archive_write_close(archive_) != ARCHIVE_OK) {
      ok_ = false;
      Fail();
    }
    return ok_;
  }

private:
  void Fail() {
    std::fprintf(stderr, "pchgen: cannot write %s: %s\n", path_.c_str(),
                 archive_ != nullptr && archive_error_string(archive_) != nullptr ? archive_error_string(archive_)
                                                                                  : "out of memory");
  }

  std::string path_;
  archive* archive_;
  bool ok_ = false;
};
#endif

std::uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t count = 0;
  std::uint64_t seed = 1;
  std::uint64_t maxModules = pchdupes::bench::Collection::kNoModuleCap;
  std::uint64_t chains = 0;
  std::uint64_t packCount = 0;
  bool nearInit = false;
  bool haveCount = false;
  bool havePack = false;
  bool deflate = true;
  std::string zipPath;
  std::string root;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if ((arg == "--count" || arg == "--seed" || arg == "--chains" || arg == "--pack") && a + 1 < argc) {
      std::uint64_t& target = arg == "--count" ? count : arg == "--seed" ? seed : arg == "--chains" ? chains : packCount;
      if (!ParseNumber(argv[++a], target)) return Usage();
      haveCount = haveCount || arg == "--count";
      havePack = havePack || arg == "--pack";
    } else if (arg == "--max-modules" && a + 1 < argc) {
      if (!ParseNumber(argv[++a], maxModules) || maxModules < 2 || maxModules > 0xFFFFFFFFu) return Usage();
    } else if (arg == "--near-init") {
      nearInit = true;
    } else if (arg == "--zip" && a + 1 < argc) {
      zipPath = argv[++a];
    } else if (arg == "--zip-method" && a + 1 < argc) {
      const std::string_view method = argv[++a];
      if (method != "store" && method != "deflate") return Usage();
      deflate = method == "deflate";
    } else if (!arg.starts_with("-") && root.empty()) {
      root = arg;
    } else {
      return Usage();
    }
  }
  if (!haveCount || root.empty() || (!zipPath.empty() && !havePack)) return Usage();
  if (havePack && count + chains == 0) {
    std::fputs("pchgen: a pack is made against a library; give it --count 1 or more\n", stderr);
    return 2;
  }
#ifndef PCHGEN_HAVE_LIBARCHIVE
  (void)deflate;
  if (!zipPath.empty()) {
    std::fputs("pchgen: this build writes no zip files (libarchive-dev was missing when it was built)\n", stderr);
    return 2;
  }
#endif

  std::error_code error;
  if (fs::exists(root, error) && !fs::is_empty(root, error)) {
    std::fprintf(stderr, "pchgen: %s is not empty; give a new folder\n", root.c_str());
    return 1;
  }

  using pchdupes::bench::Collection;
  const Collection collection(seed, static_cast<std::size_t>(count),
                              Collection::Shape{static_cast<std::uint32_t>(maxModules),
                                                static_cast<std::size_t>(chains), nearInit});
  TreeWriter tree(root);

  if (havePack) {
    using pchdupes::bench::Pack;
    using pchdupes::bench::PackKind;
    const Pack pack(collection, seed, static_cast<std::size_t>(packCount));
#ifdef PCHGEN_HAVE_LIBARCHIVE
    std::optional<ZipWriter> zip;
    if (!zipPath.empty()) {
      zip.emplace(zipPath, deflate);
      if (!zip->Ok()) return 1;
    }
#endif
    std::size_t kinds[pchdupes::bench::kPackKinds] = {};
    for (std::size_t j = 0; j < pack.Count(); ++j) {
      const std::string text = pack.Text(j);
      const std::string relative = pack.RelativePath(j);
      if (!tree.Write(relative, text, pack.ModifiedTime(j))) return 1;
#ifdef PCHGEN_HAVE_LIBARCHIVE
      if (zip && !zip->Add(relative, text, pack.ModifiedTime(j))) return 1;
#endif
      ++kinds[static_cast<int>(pack.Kind(j))];
    }
#ifdef PCHGEN_HAVE_LIBARCHIVE
    if (zip && !zip->Close()) return 1;
#endif
    std::printf("files %zu\n", pack.Count());
    for (int k = 0; k < pchdupes::bench::kPackKinds; ++k)
      std::printf("  %s %zu\n", pchdupes::bench::PackKindName(static_cast<PackKind>(k)), kinds[k]);
    std::printf("bytes %llu\n", static_cast<unsigned long long>(tree.Bytes()));
    if (!zipPath.empty()) std::printf("zip bytes %llu\n", static_cast<unsigned long long>(FileSize(zipPath)));
    return 0;
  }

  std::size_t kinds[pchdupes::bench::kPatchKinds] = {};
  for (std::size_t i = 0; i < collection.Count(); ++i) {
    if (!tree.Write(collection.RelativePath(i), collection.Text(i), collection.ModifiedTime(i))) return 1;
    ++kinds[static_cast<int>(collection.Kind(i))];
  }

  std::printf("files %zu\n", collection.Count());
  for (int k = 0; k < pchdupes::bench::kPatchKinds; ++k) {
    const auto kind = static_cast<pchdupes::bench::PatchKind>(k);
    // The chains' kinds only when there are chains, as before them.
    if (kinds[k] == 0 && (kind == pchdupes::bench::PatchKind::Version || kind == pchdupes::bench::PatchKind::Resave))
      continue;
    std::printf("  %s %zu\n", pchdupes::bench::KindName(kind), kinds[k]);
  }
  std::printf("bytes %llu\n", static_cast<unsigned long long>(tree.Bytes()));
  return 0;
}
