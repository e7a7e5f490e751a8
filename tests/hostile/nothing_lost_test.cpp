// Nothing is lost: on seeded random trees, every patch file the selection
// rules pick appears exactly once, in dump.txt when it reads and in
// errors.txt when it does not, and every patch read that has a duplicate
// heads a block of out.txt listing exactly its duplicates. The expected
// selection comes from std::filesystem and the rules, not from the walk.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "search/search.h"
#include "report/report.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::ReadLines;
using testing::TempDir;

constexpr int kFailing = -1;

// Patch texts of a few classes; the variants of a class read the same on
// every section slot, so that two files are duplicates exactly when they are
// of one class.
std::string ClassText(int c, int variant) {
  std::string text = "[Header]\nVersion=3.0\n[/Header]\n[ModuleDump]\n1 \n" + std::to_string(c % 3) +
                     " 3 0 0 \n[/ModuleDump]\n[Notes]\nclass " + std::to_string(c) + "\n[/Notes]\n";
  switch (variant) {
    case 0: return text;
    case 1: {
      std::string crlf;
      for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      return crlf;
    }
    case 2: return text + "\x1a[Notes]\nafter the end\n";
    case 3: return "[Info]\nfrom another editor\n[/Info]\n" + text + "[KnobMapDump]\n1 2\n[/KnobMapDump]\n";
    default: return text.substr(0, text.size() - 1);  // no line feed after the last line
  }
}

bool SelectedName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  std::string extension = name.substr(dot + 1);
  for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return extension == "pch";
}

class RandomTree {
public:
  RandomTree(const TempDir& dir, unsigned seed) : dir_(dir), random_(seed) {
    folders_.push_back(dir.path());
    for (int n = Pick(30) + 10; n > 0; --n) AddEntry();
  }

  // The outcome of reading each real file: its class, or kFailing.
  const std::map<fs::path, int>& Files() const { return files_; }

private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  template <class T>
  const T& Choose(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Pick(static_cast<int>(items.size())))];
  }

  std::string FileName() {
    static const std::vector<std::string> bases = {"Pad", "pad", "PAD", "Lead", "a.b", "x.y.z", ".hidden",
                                                   "Song v1.2", "", "pch", "Bass (old)"};
    static const std::vector<std::string> extensions = {".pch", ".pch", ".pch", ".PCH", ".Pch", ".pchx",
                                                        ".pc",  ".pch.bak", "", ".txt",
#ifndef _WIN32  // Windows drops a space at the end of a name
                                                        ".pch "
#endif
    };
    return Choose(bases) + Choose(extensions);
  }

  fs::path Free(const fs::path& folder, const std::string& name) {
    fs::path path = folder / name;
    for (int n = 2; fs::exists(fs::symlink_status(path)); ++n) path = folder / (name + "~" + std::to_string(n));
    // A suffix may make the name unselectable; that is fine, the expectation
    // is worked out from the names as they are.
    return path;
  }

  void Write(const fs::path& path, const std::string& text, int outcome) {
    dir_.Write(fs::relative(path, dir_.path()).string(), text);
    files_[path] = outcome;
  }

  void AddEntry() {
    const fs::path folder = Choose(folders_);
    switch (Pick(12)) {
      case 0: case 1: {  // a folder, hidden or not, or named like a patch
        static const std::vector<std::string> names = {"Bank", "bank", "BANK", ".git", ".hidden", "d.pch",
                                                       "Sub.dir", "Live Set"};
        const fs::path path = Free(folder, Choose(names));
        fs::create_directory(path);
        folders_.push_back(path);
        break;
      }
      case 2: Write(Free(folder, FileName()), Pick(2) ? "[Header]\nInfo=1\n" : "[header]\r\nINFO\r\n", kFailing); break;
#ifndef _WIN32  // Windows has no FIFOs, and Wine shows no links: patches instead
      case 3: {  // something that is no regular file
        const fs::path path = Free(folder, FileName());
        if (Pick(2))
          ::mkfifo(path.c_str(), 0644);
        else
          fs::create_symlink(folder / "missing", path);
        break;
      }
      case 4: {  // a link to a file or folder made before
        const fs::path path = Free(folder, FileName());
        if (!files_.empty() && Pick(3)) {
          auto target = files_.begin();
          std::advance(target, Pick(static_cast<int>(files_.size())));
          fs::create_symlink(target->first, path);
        } else {
          fs::create_directory_symlink(Choose(folders_), path);
        }
        break;
      }
#endif
      default: {  // a patch of one of a few classes
        const int c = Pick(6);
        Write(Free(folder, FileName()), ClassText(c, Pick(5)), c);
      }
    }
  }

  const TempDir& dir_;
  std::mt19937 random_;
  std::vector<fs::path> folders_;
  std::map<fs::path, int> files_;
};

TEST(NothingLost, EverySelectedFileIsReportedOnceAndEveryDuplicateHeadsABlock) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir tree, reports;
    const RandomTree generated(tree, seed);

    // The selection, by the rules: every entry named like a patch that is no
    // directory, in every folder except those beginning with "." and links.
    std::multiset<std::string> expectRead, expectFailed;
    std::map<std::string, int> classOf;
    for (auto it = fs::recursive_directory_iterator(tree.path()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (it->is_directory() && !it->is_symlink()) {
        if (name.front() == '.') it.disable_recursion_pending();
        continue;
      }
      if (!SelectedName(name)) continue;
      std::error_code error;
      int outcome = kFailing;
#ifdef _WIN32
      // No links here: every file is itself.
      if (fs::is_regular_file(it->path(), error)) outcome = generated.Files().at(it->path());
#else
      if (fs::is_regular_file(it->path(), error)) outcome = generated.Files().at(fs::canonical(it->path()));
#endif
      (outcome == kFailing ? expectFailed : expectRead).insert(it->path().string());
      if (outcome != kFailing) classOf[it->path().string()] = outcome;
    }

    TSearch search;
    search.SetFilter(TSectionSet(0xFFFF));
    search.SetReportFolder(reports.str());
    search.FindPatches(tree.str(), true);
    search.CompareAll(false);

    const std::vector<std::string> dump = ReadLines(reports / kDumpFileName);
    const std::vector<std::string> errors = ReadLines(reports / kErrorsFileName);
    EXPECT_EQ(std::multiset<std::string>(dump.begin(), dump.end()), expectRead);
    EXPECT_EQ(std::multiset<std::string>(errors.begin(), errors.end()), expectFailed);

    // out.txt: the blocks by their heads, in the order of dump.txt.
    const std::vector<std::string> out = ReadLines(reports / kOutFileName);
    std::vector<std::pair<std::string, std::set<std::string>>> blocks;
    for (const std::string& line : out) {
      if (line.empty()) {
        blocks.emplace_back();
        continue;
      }
      ASSERT_FALSE(blocks.empty()) << "out.txt does not start with a blank line";
      if (blocks.back().first.empty())
        blocks.back().first = line;
      else if (line.starts_with(kDuplicateIndent))
        blocks.back().second.insert(line.substr(kDuplicateIndent.size()));
      else
        ADD_FAILURE() << "stray line in out.txt: " << line;
    }
    std::vector<std::pair<std::string, std::set<std::string>>> expected;
    for (const std::string& path : dump) {
      std::set<std::string> others;
      for (const auto& [other, c] : classOf)
        if (other != path && c == classOf[path]) others.insert(other);
      if (!others.empty()) expected.emplace_back(path, others);
    }
    EXPECT_EQ(blocks, expected);
  }
}

}  // namespace
}  // namespace pchdupes
