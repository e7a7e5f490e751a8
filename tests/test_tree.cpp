#include "test_tree.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace pchdupes::testing {

TempDir::TempDir() {
  std::random_device random;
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

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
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
    if (end == std::string::npos) throw std::runtime_error(path + ": last line does not end with CR LF");
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string PatchText(std::string_view modules, std::string_view cables, std::string_view parameters,
                      std::string_view names, std::string_view notes) {
  std::string text = "[Header]\nVersion=3.0\n[/Header]\n";
  auto pair = [&](std::string_view name, std::string_view poly) {
    text += "[" + std::string(name) + "]\n1 \n" + std::string(poly) + "[/" + std::string(name) + "]\n";
    text += "[" + std::string(name) + "]\n0 \n[/" + std::string(name) + "]\n";
  };
  pair("ModuleDump", modules);
  pair("CableDump", cables);
  pair("ParameterDump", parameters);
  pair("NameDump", names);
  if (!notes.empty()) text += "[Notes]\n" + std::string(notes) + "[/Notes]\n";
  return text;
}

}  // namespace pchdupes::testing
