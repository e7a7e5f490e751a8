// pchdupes resolve --similar and --only-under end to end: on chains of
// versions of a sound (with re-saves, a protected folder, a limit to some
// folders, edits since the search, a link) one version of each group stays,
// the others move, and undo puts every byte back; and the reports and
// folders that are refused before anything moves.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "base/digest.h"
#include "child_process.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::Describe;
using testing::NativePath;
using testing::PatchText;
using testing::ReadFile;
using testing::RunPchdupes;
using testing::TempDir;
using testing::Utf8;

// A patch of twelve modules whose parameters differ from version to
// version in `changed` lines.
std::string Version(int sound, int changed, std::string_view notes = "") {
  std::string modules, parameters;
  for (int m = 1; m <= 12; ++m) {
    modules += std::to_string(m) + " " + std::to_string(sound) + " 0 0 \n";
    parameters += std::to_string(m) + " 3 4 " + std::to_string(m <= changed ? 90 + m : 64) + " \n";
  }
  return PatchText(modules, "", parameters, "1 Osc\n", notes);
}

// New bytes for a patch, as an editor that keeps its time would write them:
// only its digest tells.
void EditKeepingTime(const TempDir& tree, const std::string& relative, const std::string& text) {
  const fs::file_time_type time = fs::last_write_time(NativePath(tree / relative));
  tree.Write(relative, text);
  fs::last_write_time(NativePath(tree / relative), time);
}

std::string EntryText(const std::string& path) {
  return testing::IsSymlink(path) ? "link:" + testing::SymlinkText(path) : "file:" + ReadFile(path);
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = Utf8(it->path());
    if (testing::IsSymlink(path) || fs::is_regular_file(it->symlink_status())) entries[path] = EntryText(path);
  }
  return entries;
}

// The paths of the files below `root`, relative to it, with '/' between names.
std::vector<std::string> FilesBelow(const TempDir& root) {
  std::vector<std::string> files;
  for (const auto& [path, text] : Snapshot(root.path())) {
    std::string relative = Utf8(fs::relative(NativePath(path), root.path()));
    for (char& c : relative)
      if (c == '\\') c = '/';
    files.push_back(relative);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Two chains of versions. Pad: v1 (oldest), v2, a re-save of v2 with other
// notes, and v3 (newest) in another folder. Bass: b1, then b2 (newer).
struct VersionTree {
  VersionTree() {
    const auto now = fs::file_time_type::clock::now();
    auto write = [&](const std::string& name, const std::string& text, int hoursAgo) {
      const std::string path = tree.Write(name, text);
      fs::last_write_time(NativePath(path), now - std::chrono::hours(hoursAgo));
      return path;
    };
    v1 = write("Packs/Zed/pad-v1.pch", Version(1, 0), 40);
    v2 = write("Packs/Zed/pad-v2.pch", Version(1, 1), 30);
    resave = write("Packs/Zed/pad-v2 resaved.pch", Version(1, 1, "saved again\n"), 20);
    v3 = write("Mine/pad-v3.pch", Version(1, 2), 10);
    b1 = write("Packs/Zed/bass-1.pch", Version(2, 0), 40);
    b2 = write("Packs/Old/bass-2.pch", Version(2, 1), 30);
    groups = {{{v1, 0, -1}, {v2, 1, -1}, {resave, 1, 1}, {v3, 2, -1}}, {{b1, 0, -1}, {b2, 1, -1}}};
  }

  struct Member {
    std::string path;
    unsigned lines;  // to the group's newest
    int copyOf;
  };

  // The report a search with --json and similar groups writes, in the given
  // format: a real search's report with the groups of similar patches put
  // in, each member's digest that of its bytes now.
  std::string Report(int version = 3) {
    const ChildResult run = RunPchdupes({"-q", "-o", reports.str(), "--json", reports / "search.json", tree.str()});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    nlohmann::json report = nlohmann::json::parse(ReadFile(reports / "search.json"));
    report["format_version"] = version;
    report["options"]["similar"] = 2;
    nlohmann::json similar = nlohmann::json::array();
    for (const std::vector<Member>& group : groups) {
      nlohmann::json members = nlohmann::json::array(), lines = members, digests = members, kinds = members,
                     copies = members;
      for (const Member& member : group) {
        members.push_back(member.path);
        lines.push_back(member.lines);
        digests.push_back(DigestText(DigestOf(ReadFile(member.path))));
        kinds.push_back(testing::IsSymlink(member.path) ? "link" : "file");
        copies.push_back(member.copyOf < 0 ? nlohmann::json(nullptr) : nlohmann::json(member.copyOf));
      }
      nlohmann::json entry = {{"members", members}, {"lines", lines}};
      if (version >= 3) {
        entry.update({{"digests", digests}, {"kinds", kinds}, {"copy_of", copies}, {"kept", group.size() - 1}});
        report["options"]["similar_share"] = 25;
      }
      similar.push_back(entry);
    }
    report["similar_pairs"] = nlohmann::json::array();
    report["similar_groups"] = similar;
    return reports.Write("report.json", report.dump(2));
  }

  std::string Journal() const { return reports / "journal.jsonl"; }
  ChildResult Resolve(const std::string& report, std::vector<std::string> options) {
    options.insert(options.begin(), {"resolve", "--similar"});
    options.insert(options.end(), {"-q", "--journal", Journal(), "--move-to", target.str(), report});
    return RunPchdupes(options);
  }

  TempDir tree, reports, target;
  std::string v1, v2, resave, v3, b1, b2;
  std::vector<std::vector<Member>> groups;
};

class SimilarResolve : public ::testing::Test, public VersionTree {};

TEST_F(SimilarResolve, ThePlanKeepsTheNewestAndSaysWhyFolderByFolder) {
  const std::string report = Report();
  const auto before = Snapshot(tree.path());
  const ChildResult plan = RunPchdupes({"resolve", "--similar", report});
  ASSERT_EQ(plan.exitCode, 0) << Describe(plan);
  const std::string expected = "move " + v1 + "\nmove " + v2 + "\nmove " + resave + "\nkeep " + v3 +
                               " (chosen: newest)\n\nmove " + b1 + "\nkeep " + b2 + " (chosen: newest)\n\n" +
                               "By folder, below " + tree.str() + ":\n  " +
                               Utf8(fs::path("Packs") / "Zed") + ": 4 move, 0 stay\n\n" +
                               "2 similar groups: 2 patches to keep, 4 to move";
  EXPECT_EQ(plan.out.substr(0, expected.size()), expected) << plan.out;
  EXPECT_EQ(Snapshot(tree.path()), before);

  // Limited to some folders, the rest stays and the summary says so; the
  // rules still name what decided where they choose.
  const ChildResult limited =
      RunPchdupes({"resolve", "--similar", "--keep", "oldest", "--only-under", tree / "Packs", report});
  ASSERT_EQ(limited.exitCode, 0) << Describe(limited);
  for (const std::string& line :
       std::vector<std::string>{"move " + v1 + "\n", "move " + v2 + "\n", "keep " + v3 + " (outside --only-under)\n",
        "keep " + b1 + " (chosen: oldest)\n", "move " + b2 + "\n", ": 3 move, 1 stay\n", ": 1 move, 0 stay\n"})
    EXPECT_NE(limited.out.find(line), std::string::npos) << line << "\n" << limited.out;
  EXPECT_EQ(Snapshot(tree.path()), before);
}

// Each case a fresh tree: what moves, what stays and why, and undo puts
// every byte back.
TEST_F(SimilarResolve, MovesWhatThePlanSaysAndUndoPutsEveryByteBack) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::function<void(VersionTree&)> afterSearch;  // an edit since the search
    int status;
    std::vector<std::string> moved;  // below the target
    std::string skipped;             // the reason for a skip, if any ("kept": the kept pad's)
  };
  const std::vector<Case> cases = {
      {"the newest stays", {}, nullptr, 0,
       {"Packs/Zed/bass-1.pch", "Packs/Zed/pad-v1.pch", "Packs/Zed/pad-v2 resaved.pch", "Packs/Zed/pad-v2.pch"}, ""},
      // As with duplicates, a protected member is the group's keeper.
      {"a protected folder", {"--protect", "Packs/Zed"}, nullptr, 0, {"Packs/Old/bass-2.pch", "Mine/pad-v3.pch"}, ""},
      {"only under a folder", {"--only-under", "Packs/Zed"}, nullptr, 0,
       {"Packs/Zed/bass-1.pch", "Packs/Zed/pad-v1.pch", "Packs/Zed/pad-v2 resaved.pch", "Packs/Zed/pad-v2.pch"}, ""},
      // The newest pad stays outside, so every version inside goes.
      {"only under, oldest kept", {"--only-under", "Packs", "--keep", "oldest"}, nullptr, 0,
       {"Packs/Old/bass-2.pch", "Packs/Zed/pad-v1.pch", "Packs/Zed/pad-v2 resaved.pch", "Packs/Zed/pad-v2.pch"}, ""},
      {"a member edited since the search", {},
       [](VersionTree& s) { EditKeepingTime(s.tree, "Packs/Zed/pad-v1.pch", Version(1, 0, "edited\n")); }, 1,
       {"Packs/Zed/bass-1.pch", "Packs/Zed/pad-v2 resaved.pch", "Packs/Zed/pad-v2.pch"},
       "it has changed since the search read it"},
      {"the kept patch edited since the search", {},
       [](VersionTree& s) { EditKeepingTime(s.tree, "Mine/pad-v3.pch", Version(1, 3)); }, 1,
       {"Packs/Zed/bass-1.pch"}, "kept"},
  };
  for (const Case& c : cases) {
    VersionTree s;
    const std::string report = s.Report();
    if (c.afterSearch) c.afterSearch(s);
    const auto before = Snapshot(s.tree.path());
    std::vector<std::string> options;
    for (const std::string& option : c.options)
      options.push_back(option.starts_with("Packs") ? s.tree / option : option);
    const ChildResult run = s.Resolve(report, options);
    EXPECT_EQ(run.exitCode, c.status) << c.name << "\n" << Describe(run);
    std::vector<std::string> moved = c.moved;
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(FilesBelow(s.target), moved) << c.name;
    if (!c.skipped.empty()) {
      // The message names the tree of this case.
      const std::string reason = c.skipped == "kept" ? "the kept patch " + (s.tree / "Mine/pad-v3.pch") +
                                                           " has changed since the search read it"
                                                     : c.skipped;
      EXPECT_NE(run.err.find(reason), std::string::npos) << c.name << "\n" << run.err;
    }
    for (const std::string& path : moved)
      EXPECT_EQ(EntryText(s.target / path), before.at(s.tree / path)) << c.name << ": " << path;
    const ChildResult undo = RunPchdupes({"undo", "-q", s.Journal()});
    EXPECT_EQ(undo.exitCode, 0) << c.name << "\n" << Describe(undo);
    EXPECT_EQ(Snapshot(s.tree.path()), before) << c.name;
  }
}

// The report a search with --similar writes, acted on as it is.
TEST_F(SimilarResolve, ActsOnTheReportOfARealSearch) {
  const std::string report = reports / "real.json";
  const ChildResult search =
      RunPchdupes({"-q", "-o", reports.str(), "--similar", "2", "--json", report, tree.str()});
  ASSERT_EQ(search.exitCode, 0) << Describe(search);
  const auto before = Snapshot(tree.path());
  const ChildResult plan = RunPchdupes({"resolve", "--similar", report});
  ASSERT_EQ(plan.exitCode, 0) << Describe(plan);
  for (const std::string& line :
       std::vector<std::string>{"keep " + v3 + " (chosen: newest)\n", "keep " + b2 + " (chosen: newest)\n",
                                "move " + v1 + "\n", "move " + v2 + "\n", "move " + resave + "\n", "move " + b1 + "\n",
                                "2 similar groups: 2 patches to keep, 4 to move"})
    EXPECT_NE(plan.out.find(line), std::string::npos) << line << "\n" << plan.out;
  const ChildResult run = Resolve(report, {});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"Packs/Zed/bass-1.pch", "Packs/Zed/pad-v1.pch",
                                                          "Packs/Zed/pad-v2 resaved.pch", "Packs/Zed/pad-v2.pch"}));
  EXPECT_EQ(RunPchdupes({"undo", "-q", Journal()}).exitCode, 0);
  EXPECT_EQ(Snapshot(tree.path()), before);
}

TEST_F(SimilarResolve, AFileIsKeptRatherThanALinkToIt) {
  const std::string link = tree / "Mine/pad-v3 link.pch";
  if (!testing::MakeSymlink(v3, link))
    GTEST_SKIP() << "no symbolic links can be made here (Wine makes none; Windows needs the right to)";
  // The link comes first and is as new as what it leads to: the file wins
  // that tie, and the newest rule decides against the others.
  groups[0].insert(groups[0].begin(), Member{link, 2, 4});
  const std::string report = Report();
  const auto before = Snapshot(tree.path());
  const ChildResult plan = RunPchdupes({"resolve", "--similar", report});
  EXPECT_NE(plan.out.find("move " + link + "\n"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("keep " + v3 + " (chosen: newest)\n"), std::string::npos) << plan.out;
  const ChildResult run = Resolve(report, {});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_TRUE(testing::IsSymlink(target / "Mine/pad-v3 link.pch"));
  EXPECT_EQ(ReadFile(v3), Version(1, 2));
  EXPECT_EQ(RunPchdupes({"undo", "-q", Journal()}).exitCode, 0);
  EXPECT_EQ(Snapshot(tree.path()), before);
}

// Refused before anything moves, with a message that says why.
TEST_F(SimilarResolve, ReportsAndFoldersThatCannotBeActedOn) {
  const std::string v2Report = reports / "v2.json";
  fs::copy_file(NativePath(Report(2)), NativePath(v2Report));
  const std::string v3Report = Report(3);
  const std::string plain = reports / "search.json";  // no similar search
  fs::create_directories(NativePath(tree / "Empty"));
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"format 2 says no digests", {"resolve", "--similar", "--move-to", target.str(), v2Report},
       "has no similar groups to act on: its format (2) does not say which bytes the search read"},
      {"no similar search", {"resolve", "--similar", "--move-to", target.str(), plain},
       "has no similar groups to act on: the search did not look for similar patches"},
      {"an --only-under folder with no member", {"resolve", "--similar", "--move-to", target.str(), "--only-under", tree / "Empty",
       v3Report}, "--only-under " + (tree / "Empty") + ": no patch of the report's similar groups is in it"},
      {"the same for duplicates", {"resolve", "--move-to", target.str(), "--only-under", tree / "Empty", plain},
       "--only-under " + (tree / "Empty") + ": no patch of the report is in it"},
      {"not a folder", {"resolve", "--only-under", v1, plain}, "--only-under " + v1 + ": not a folder"},
  };
  const auto before = Snapshot(tree.path());
  for (const Case& c : cases) {
    const ChildResult run = RunPchdupes(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.name << "\n" << Describe(run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_EQ(Snapshot(tree.path()), before) << c.name;
  }
  EXPECT_TRUE(FilesBelow(target).empty());
}

// --only-under on duplicates: the copies outside stay, and a group wholly
// inside keeps one.
TEST(OnlyUnderDuplicates, MovesOnlyBelowTheFolders) {
  TempDir tree, reports, target;
  const std::string sound = Version(5, 0), other = Version(6, 0);
  tree.Write("Mine/a.pch", sound);
  tree.Write("Packs/a copy.pch", sound);
  tree.Write("Packs/b.pch", other);
  tree.Write("Packs/b copy.pch", other);
  const std::string report = reports / "report.json";
  ASSERT_EQ(RunPchdupes({"-q", "-o", reports.str(), "--json", report, tree.str()}).exitCode, 0);
  const auto before = Snapshot(tree.path());
  const ChildResult plan = RunPchdupes({"resolve", "--only-under", tree / "Packs", report});
  for (const std::string& line : {"keep " + (tree / "Mine/a.pch") + " (outside --only-under)\n",
                                  "move " + (tree / "Packs/a copy.pch") + "\n", std::string("Packs: 2 move, 1 stay\n")})
    EXPECT_NE(plan.out.find(line), std::string::npos) << line << "\n" << plan.out;
  const ChildResult run = RunPchdupes({"resolve", "-q", "--only-under", tree / "Packs", "--move-to", target.str(),
                                       "--journal", reports / "journal.jsonl", report});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(FilesBelow(target).size(), 2u) << run.out;
  EXPECT_EQ(ReadFile(target / "Packs/a copy.pch"), sound);
  EXPECT_EQ(ReadFile(tree / "Mine/a.pch"), sound);
  EXPECT_EQ(RunPchdupes({"undo", "-q", reports / "journal.jsonl"}).exitCode, 0);
  EXPECT_EQ(Snapshot(tree.path()), before);
}

}  // namespace
}  // namespace pchdupes
