// Acting on duplicates loses nothing: on seeded random trees, a resolve
// leaves every group a member with its content and journals every move, and
// undo puts back every path and byte; and the traps, each a small tree: links
// and hard links, files changed or gone since the report, a taken target, a
// folder that cannot be written, a full disk under the journal, Ctrl-C, and
// names that are not text. On Windows the Trash is the Recycle Bin, which
// Wine cannot use safely: there the program refuses it, and the tests check
// that refusal instead.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <sddl.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "base/digest.h"
#include "child_process.h"
#include "search/search.h"
#include "platform/files.h"
#include "platform/trash.h"
#include "report/json_report.h"
#include "report/json_text.h"
#include "resolve/journal.h"
#include "resolve/resolve.h"
#include "resolve/undo.h"
#include "test_tree.h"
#include "tmpfs_mount.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::Describe;
using testing::Exists;
using testing::NativePath;
using testing::ReadFile;
using testing::RunPchdupes;
using testing::TempDir;
using testing::TmpfsMount;
using testing::Utf8;

#ifndef _WIN32
// The desktop's data folder, which holds its Trash: one for this whole test
// program, set before anything asks for it (GLib reads it once).
const TempDir& TrashHome() {
  static const TempDir home;
  static const bool set = ::setenv("XDG_DATA_HOME", home.str().c_str(), 1) == 0;
  EXPECT_TRUE(set);
  return home;
}
#endif

// The Trash of these tests: a Trash of their own on POSIX systems; on
// Windows the user's own Recycle Bin, which no setting moves.
void UseTestTrash() {
#ifndef _WIN32
  TrashHome();
#endif
}

// Whether the Trash takes files here: everywhere but under Wine.
bool TrashTakesFiles() { return !testing::RunningUnderWine(); }

// A file's bytes, or a link's text.
std::string EntryText(const std::string& path) {
  return testing::IsSymlink(path) ? "link:" + testing::SymlinkText(path) : "file:" + ReadFile(path);
}

const std::string kSound = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");
const std::string kOtherSound = testing::PatchText("1 4 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");

// What a tree holds: every entry below a folder, by path, as its kind and
// its bytes (a link: its text).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = Utf8(it->path());
    if (testing::IsSymlink(path) || fs::is_regular_file(it->symlink_status()))
      entries[path] = EntryText(path);
    else if (fs::is_directory(it->symlink_status()))
      entries[path] = "folder";
  }
  return entries;
}

std::vector<std::vector<std::string>> GroupsOf(const TSearch& search) {
  std::vector<std::vector<std::string>> groups;
  const DuplicateGroups& found = search.Result().Groups;
  for (std::size_t g = 0; g < found.GroupCount(); ++g) {
    groups.emplace_back();
    for (std::uint32_t position : found.Group(g)) groups.back().push_back(search.PatchList()[position].Path());
  }
  return groups;
}

// A random collection: a few sounds in several copies, some with other
// notes (still duplicates), in nested folders, with links and hard links
// among them and names that are not text. Windows takes only names of
// UTF-16 text without control characters: there the names go beyond ASCII
// and beyond the Basic Multilingual Plane instead, and a link that cannot
// be made is a hard link.
void MakeRandomTree(const TempDir& tree, std::mt19937& random) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
#ifdef _WIN32
  const std::vector<std::string> folders = {"", "Bank A/", "Bank A/Old/", "b/", "caf\xc3\xa9/"};
  const std::vector<std::string> names = {"Pad",        "Lead", "\xe9\x9f\xb3\xe8\x89\xb2", "\xf0\x9f\x8e\xb9",
                                          "K\xc3\xa4se", "Bass (old)", "a.b"};
#else
  const std::vector<std::string> folders = {"", "Bank A/", "Bank A/Old/", "b/", "caf\xe9/"};
  const std::vector<std::string> names = {"Pad", "Lead", "new\nline", "x\x01y", "K\xe4se", "Bass (old)", "a.b"};
#endif
  std::vector<std::string> files;
  for (int n = pick(25) + 8; n > 0; --n) {
    const std::string path = tree / (folders[pick(5)] + names[pick(7)] + std::to_string(n) + ".pch");
    switch (pick(8)) {
      case 0:
        if (!files.empty()) {
          fs::create_directories(NativePath(path).parent_path());
          if (testing::MakeSymlink(files[pick(static_cast<int>(files.size()))], path)) break;
        }
        [[fallthrough]];
      case 1:
        if (!files.empty()) {
          fs::create_directories(NativePath(path).parent_path());
          fs::create_hard_link(NativePath(files[pick(static_cast<int>(files.size()))]), NativePath(path));
          break;
        }
        [[fallthrough]];
      default: {
        const int sound = pick(4);
        const std::string text = testing::PatchText("1 " + std::to_string(sound) + " 0 0 \n", "0 1 \n", "1 3 \n",
                                                    "1 Osc\n", pick(2) ? "take " + std::to_string(n) + "\n" : "");
        files.push_back(tree.Write(Utf8(fs::relative(NativePath(path), tree.path())), text));
      }
    }
  }
}

TEST(ResolveProperty, NothingIsLostAndUndoPutsEverythingBack) {
  UseTestTrash();
  std::size_t moved = 0, skipped = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir tree, reports, target;
    MakeRandomTree(tree, random);
    const auto before = Snapshot(tree.path());

    TSearch search;
    search.SetFilter(TSectionSet(0x0FC0));
    search.SetReportFolder(reports.str());
    search.FindPatches(tree.str(), true);
    search.CompareAll(false);
    const std::vector<std::vector<std::string>> groups = GroupsOf(search);

    const std::vector<KeepRule> rules = seed % 3 == 0   ? std::vector<KeepRule>{KeepRule::LongestPath}
                                        : seed % 3 == 1 ? std::vector<KeepRule>{KeepRule::Newest, KeepRule::First}
                                                        : std::vector<KeepRule>{KeepRule::First};
    const std::vector<std::string> protect = seed % 4 == 0 ? std::vector<std::string>{tree / "Bank A"}
                                                           : std::vector<std::string>{};
    const TResolvePlan plan = MakeResolvePlan(groups, rules, protect, TSectionSet(0x0FC0));
    const bool trash = seed % 2 == 0 && TrashTakesFiles();
    const std::string journalPath = reports / "journal.jsonl";
    TResolveResult result;
    {
      TJournalHeader header;
      header.trash = trash;
      header.folder = target.str();
      header.root = tree.str();
      TJournalWriter journal = TJournalWriter::Create(journalPath, header);
      std::atomic<bool> stop{false};
      result = Resolve(plan, TResolveTarget{trash, target.str()}, TResolveContext{tree.str(), search.Filter()},
                       journal, nullptr, stop);
    }
    EXPECT_TRUE(result.failure.empty()) << result.failure;
    EXPECT_EQ(result.members.size(), plan.MoveCount());
    moved += result.MovedCount();
    skipped += result.SkippedCount();

    // Every group keeps a member on disk with its content.
    for (const std::vector<std::string>& group : groups) {
      const bool kept = std::any_of(group.begin(), group.end(), [&](const std::string& path) {
        std::error_code error;
        return fs::exists(NativePath(path), error) && ReadFile(path) == before.at(path).substr(5);
      });
      EXPECT_TRUE(kept) << group.front();
    }
    // Every entry that left its place is in the journal, and lies where the
    // journal says, whole.
    const TJournalContents journal = ReadJournal(journalPath);
    EXPECT_TRUE(journal.problems.empty());
    std::map<std::string, std::string> movedTo;
    for (const TJournalEntry& entry : journal.entries)
      if (entry.state == TJournalEntry::State::Moved) movedTo[entry.move.from] = entry.move.to;
    const auto after = Snapshot(tree.path());
    std::size_t gone = 0;
    const std::set<std::string> removedFolders(journal.removedFolders.begin(), journal.removedFolders.end());
    for (const auto& [path, content] : before) {
      if (after.contains(path)) continue;
      // A folder the moves left empty goes, and says so.
      if (content == "folder") {
        EXPECT_TRUE(removedFolders.contains(path)) << path << " went without a journal line";
        continue;
      }
      ++gone;
      ASSERT_TRUE(movedTo.contains(path)) << path << " left its place without a journal line";
      EXPECT_EQ(EntryText(movedTo[path]), content) << path;
    }
    EXPECT_EQ(gone, result.MovedCount());
    EXPECT_EQ(movedTo.size(), result.MovedCount());

    std::atomic<bool> stop{false};
    const TUndoResult undone = Undo(journalPath, nullptr, stop);
    EXPECT_TRUE(undone.Complete());
    EXPECT_EQ(undone.Count(TUndoEntryResult::Outcome::Restored), result.MovedCount());
    EXPECT_EQ(Snapshot(tree.path()), before);
    // A second undo finds everything in place and changes nothing.
    EXPECT_EQ(Undo(journalPath, nullptr, stop).entries.size(), 0u);
    EXPECT_EQ(Snapshot(tree.path()), before);
  }
  // The trees are worth the name: many moves, and links that had to stay.
  EXPECT_GT(moved, 100u);
  EXPECT_GT(skipped, 5u);
}

// A tree, its JSON report, and the pchdupes commands run on them.
class ResolveTrap : public ::testing::Test {
protected:
  ResolveTrap() { UseTestTrash(); }

  // Searches the tree into report.json.
  void Find() {
    const testing::ChildResult run = RunPchdupes({"-q", "-o", reports.str(), "--json", Json(), tree.str()});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
  }
  std::string Json() const { return reports / "report.json"; }
  std::string Journal() const { return reports / "journal.jsonl"; }
  testing::ChildResult Resolve(std::vector<std::string> options) {
    options.insert(options.begin(), "resolve");
    options.insert(options.end(), {"-q", "--journal", Journal(), Json()});
    return RunPchdupes(options);
  }
  testing::ChildResult Undo() { return RunPchdupes({"undo", "-q", Journal()}); }

  TempDir tree, reports, target;
};

TEST_F(ResolveTrap, LinksAndHardLinksKeepWhatTheKeeperNeeds) {
  // The link in the protected folder stays and so does b.pch, which it leads
  // to. c is a hard link of a2.pch, the file kept over the link z-link: it is
  // that file, and stays. d, a plain copy, goes; z-link leads to the kept
  // file and goes as a link. The preview says so, and the run does it.
  tree.Write("b.pch", kSound);
  fs::create_directories(NativePath(tree / "Keep"));
  if (!testing::MakeSymlink("../b.pch", tree / "Keep/a-link.pch"))
    GTEST_SKIP() << "no symbolic links can be made here (Wine makes none; Windows needs the right to)";
  tree.Write("d.pch", kSound);
  tree.Write("Other/a2.pch", kOtherSound);
  testing::MakeSymlink(tree / "Other/a2.pch", tree / "Other/0-link.pch");
  fs::create_hard_link(tree / "Other/a2.pch", tree / "Other/c.pch");
  Find();
  const testing::ChildResult preview =
      RunPchdupes({"resolve", "--protect", tree / "Keep", Json()});
  EXPECT_EQ(preview.exitCode, 0) << Describe(preview);
  for (const std::string& line : {"keep " + (tree / "Keep/a-link.pch"), "stays " + (tree / "b.pch") +
                                  " (same file as the kept patch)", "move " + (tree / "d.pch"),
                                  "move " + (tree / "Other/0-link.pch"), "keep " + (tree / "Other/a2.pch"),
                                  "stays " + (tree / "Other/c.pch") + " (same file as the kept patch)",
                                  std::string("2 to move (")})
    EXPECT_NE(preview.out.find(line), std::string::npos) << line << "\n" << preview.out;

  const testing::ChildResult run = Resolve({"--protect", tree / "Keep", "--move-to", target.str()});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_NE(run.out.find("Moved 2 patches"), std::string::npos) << run.out;
  EXPECT_TRUE(Exists(tree / "b.pch"));
  EXPECT_TRUE(Exists(tree / "Other/c.pch"));
  EXPECT_EQ(ReadFile(tree / "Keep/a-link.pch"), kSound);
  EXPECT_EQ(ReadFile(target / "d.pch"), kSound);
  EXPECT_TRUE(testing::IsSymlink(target / "Other/0-link.pch"));
  EXPECT_EQ(testing::SymlinkText(target / "Other/0-link.pch"), tree / "Other/a2.pch");
  EXPECT_EQ(Undo().exitCode, 0);
  EXPECT_TRUE(testing::IsSymlink(tree / "Other/0-link.pch"));
  EXPECT_EQ(ReadFile(tree / "d.pch"), kSound);

  // Marks made by hand (as in the window) that would take a kept patch's
  // file: the run itself refuses them.
  TResolvePlan plan =
      MakeResolvePlan({{tree / "Keep/a-link.pch", tree / "b.pch"}, {tree / "Other/a2.pch", tree / "Other/c.pch"}},
                      std::vector<KeepRule>{KeepRule::First}, {}, TSectionSet(0x0FC0));
  for (TPlanGroup& group : plan.groups) {
    group.members[0].keep = true;
    group.members[1].keep = false;
  }
  TJournalWriter journal = TJournalWriter::Create(reports / "by-hand.jsonl", TJournalHeader{});
  std::atomic<bool> stop{false};
  const TResolveResult result =
      pchdupes::Resolve(plan, TResolveTarget{false, target.str()}, TResolveContext{tree.str(), TSectionSet(0x0FC0)},
                        journal, nullptr, stop);
  ASSERT_EQ(result.members.size(), 2u);
  EXPECT_EQ(result.MovedCount(), 0u);
  EXPECT_EQ(result.members[0].reason, "the kept link " + (tree / "Keep/a-link.pch") + " leads to it");
  EXPECT_EQ(result.members[1].reason,
            "it is the kept patch " + (tree / "Other/a2.pch") + " under another name (a hard link)");
}

#ifdef _WIN32
// Where the test above cannot make its links (under Wine, say), the hard
// links alone: a second name of the kept file stays, a copy goes, and the
// preview says so.
TEST_F(ResolveTrap, AHardLinkOfTheKeeperStays) {
  tree.Write("a.pch", kSound);
  fs::create_hard_link(NativePath(tree / "a.pch"), NativePath(tree / "b.pch"));
  tree.Write("c.pch", kSound);
  Find();
  const testing::ChildResult preview = RunPchdupes({"resolve", Json()});
  EXPECT_NE(preview.out.find("stays " + (tree / "b.pch") + " (same file as the kept patch)\n"), std::string::npos)
      << preview.out;
  EXPECT_NE(preview.out.find("1 to move"), std::string::npos) << preview.out;
  const testing::ChildResult run = Resolve({"--move-to", target.str()});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(ReadFile(tree / "b.pch"), kSound);
  EXPECT_EQ(ReadFile(target / "c.pch"), kSound);
  EXPECT_EQ(Undo().exitCode, 0);
  EXPECT_EQ(ReadFile(tree / "c.pch"), kSound);
}
#endif

TEST_F(ResolveTrap, MembersChangedGoneOrTakenAreSkippedAndTheRestGoesOn) {
  tree.Write("a.pch", kSound);
  tree.Write("changed.pch", kSound);
  tree.Write("notes-only.pch", kSound);
  tree.Write("gone.pch", kSound);
  tree.Write("taken.pch", kSound);
  tree.Write("z.pch", kSound);
  Find();
  tree.Write("changed.pch", kOtherSound);
  tree.Write("notes-only.pch", kSound + "[Notes]\nedited since\n[/Notes]\n");  // still the same sound
  fs::remove(NativePath(tree / "gone.pch"));
  target.Write("taken.pch", "already here");

  const testing::ChildResult run = Resolve({"--move-to", target.str()});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  for (const std::string& expected :
       {"skipped " + (tree / "changed.pch") + ": it is no longer a duplicate of " + (tree / "a.pch"),
        "skipped " + (tree / "gone.pch") + ": it is no longer there",
        "skipped " + (tree / "taken.pch") + ": " + (target / "taken.pch") + " already exists"})
    EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
  EXPECT_EQ(ReadFile(target / "taken.pch"), "already here");
  EXPECT_EQ(ReadFile(tree / "changed.pch"), kOtherSound);
  EXPECT_TRUE(Exists(tree / "a.pch"));
  EXPECT_FALSE(Exists(tree / "notes-only.pch"));
  EXPECT_FALSE(Exists(tree / "z.pch"));
  EXPECT_NE(run.out.find("Moved 2 patches"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3 skipped"), std::string::npos) << run.out;
}

// The kept patch vanishes between the plan and the moves: its group stays
// as it is. (A patch that is gone when planning is never chosen to stay.)
TEST_F(ResolveTrap, TheKeeperGoneLeavesItsGroupAlone) {
  const std::string a = tree.Write("a.pch", kSound), b = tree.Write("b.pch", kSound);
  const TResolvePlan plan = MakeResolvePlan({{a, b}}, std::vector<KeepRule>{KeepRule::First}, {}, TSectionSet(0xFFFF));
  fs::remove(NativePath(a));
  TJournalWriter journal = TJournalWriter::Create(Journal(), TJournalHeader{});
  std::atomic<bool> stop{false};
  const TResolveResult result =
      pchdupes::Resolve(plan, TResolveTarget{false, target.str()}, TResolveContext{tree.str(), TSectionSet(0xFFFF)},
                        journal, nullptr, stop);
  ASSERT_EQ(result.members.size(), 1u);
  EXPECT_EQ(result.members[0].reason, "the kept patch " + a + " is no longer there");
  EXPECT_TRUE(Exists(b));
  EXPECT_FALSE(result.Complete());
}

// Variants differ by design, so no sameness test can guard their moves: a
// member of a similar group moves only while it holds the bytes the search
// read, and an undo puts the moved one back.
TEST_F(ResolveTrap, VariantsMoveOnlyWhileTheyHoldTheBytesTheSearchRead) {
  const std::string a = tree.Write("a.pch", kSound), b = tree.Write("b.pch", kOtherSound),
                    c = tree.Write("c.pch", testing::PatchText("1 5 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n")),
                    d = tree.Write("d.pch", testing::PatchText("1 6 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n"));
  TSearch search;
  search.SetReportFolder(reports.str());
  search.SetFilter(TSectionSet(0x0FC0));
  // Patches of a few lines: a line apart is more than the default share.
  search.SetSimilarShare(100);
  search.FindPatches(tree.str(), true);
  search.CompareAll(false);
  search.FindSimilar(1);
  ASSERT_EQ(search.Result().Similar.groups.size(), 1u);
  std::vector<std::string> paths;
  for (const SimilarGroupMember& member : search.Result().Similar.groups[0].members)
    paths.push_back(search.PatchList()[member.position].Path());
  ASSERT_EQ(paths, (std::vector<std::string>{a, b, c, d}));
  TResolvePlan plan = MakeResolvePlan({paths}, std::vector<KeepRule>{KeepRule::First}, {}, search.Filter());
  plan.groups[0].similar = true;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const SimilarGroupMember& member = search.Result().Similar.groups[0].members[i];
    plan.groups[0].members[i].readDigest = DigestText(search.PatchList()[member.position].Patch->Digest);
  }
  // c now differs in its notes only: the same sound, other bytes. d has no
  // digest to be checked against.
  tree.Write("c.pch", ReadFile(c) + "[Notes]\nedited since\n[/Notes]\n");
  plan.groups[0].members[3].readDigest.clear();

  std::atomic<bool> stop{false};
  TResolveResult result;
  {
    TJournalHeader header;
    header.folder = target.str();
    header.root = tree.str();
    TJournalWriter journal = TJournalWriter::Create(Journal(), header);
    result = pchdupes::Resolve(plan, TResolveTarget{false, target.str()}, TResolveContext{tree.str(), search.Filter()},
                               journal, nullptr, stop);
  }
  ASSERT_EQ(result.members.size(), 3u);
  EXPECT_EQ(result.members[0].outcome, TMemberResult::Outcome::Moved);
  EXPECT_EQ(result.members[1].reason, "it has changed since the search read it");
  EXPECT_EQ(result.members[2].reason, "it has changed since the search read it");
  EXPECT_FALSE(Exists(b));
  EXPECT_EQ(ReadFile(target / "b.pch"), kOtherSound);
  EXPECT_TRUE(Exists(a) && Exists(c) && Exists(d));

  EXPECT_TRUE(pchdupes::Undo(Journal(), nullptr, stop).Complete());
  EXPECT_EQ(ReadFile(b), kOtherSound);
  EXPECT_FALSE(Exists(target / "b.pch"));
}

TEST_F(ResolveTrap, NamesThatAreNotTextAreActedOnExactly) {
#ifdef _WIN32
  // Windows takes no control characters in names, and only UTF-16 text:
  // there, names of two bytes, three and four in UTF-8 (one of them two
  // UTF-16 units), and of characters the command line treats specially.
  const std::vector<std::string> names = {"a.pch", "caf\xc3\xa9.pch", "\xe9\x9f\xb3\xe8\x89\xb2.pch",
                                          "\xf0\x9f\x8e\xb9.pch", "percent 100% & ^(x)!.pch"};
#else
  const std::vector<std::string> names = {"a.pch",          "caf\xe9.pch",   "new\nline.pch", "ctrl\x01.pch",
                                          "ctrl\\x01.pch", "t\tab.pch", "evil\xE2\x80\xAE" "hcp.pch"};
#endif
  for (const std::string& name : names) tree.Write("Bank/" + name, kSound);
  Find();
  const auto before = Snapshot(tree.path());
  const testing::ChildResult run =
      RunPchdupes({"resolve", "--move-to", target.str(), "--journal", Journal(), Json()});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  for (std::size_t i = 1; i < names.size(); ++i) {
    EXPECT_FALSE(Exists(tree / ("Bank/" + names[i]))) << names[i];
    EXPECT_EQ(ReadFile(target / ("Bank/" + names[i])), kSound) << names[i];
  }
#ifdef _WIN32
  // Shown as they are.
  for (std::size_t i = 1; i < names.size(); ++i)
    EXPECT_NE(run.out.find("moved " + (tree / ("Bank/" + names[i]))), std::string::npos) << run.out;
#else
  // Shown for reading, never raw, on the terminal; nor can a name turn
  // the text after it around.
  for (const char* shown : {"new\\nline.pch -> ", "t\\tab.pch -> ", "evil\\u202Ehcp.pch -> "})
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
  EXPECT_EQ(run.out.find('\x01'), std::string::npos);
  EXPECT_EQ(run.out.find("\xE2\x80\xAE"), std::string::npos);
#endif
  EXPECT_EQ(Undo().exitCode, 0);
  EXPECT_EQ(Snapshot(tree.path()), before);
}

#ifndef _WIN32
TEST_F(ResolveTrap, TheTrashTakesFilesAndTheFileManagerCanSeeThem) {
  tree.Write("a.pch", kSound);
  tree.Write("Sub/b.pch", kSound);
  Find();
  const testing::ChildResult run = Resolve({"--trash"});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  const std::string trash = TrashHome() / "Trash";
  EXPECT_FALSE(Exists(tree / "Sub/b.pch"));
  const TJournalContents journal = ReadJournal(Journal());
  ASSERT_EQ(journal.entries.size(), 1u);
  const TJournalEntry& entry = journal.entries[0];
  EXPECT_EQ(ReadFile(entry.move.to), kSound);
  EXPECT_TRUE(entry.move.to.starts_with(trash + "/files/")) << entry.move.to;
  EXPECT_NE(ReadFile(entry.trashInfo).find("Path=" + (tree / "Sub/b.pch")), std::string::npos);
  EXPECT_EQ(Undo().exitCode, 0);
  EXPECT_EQ(ReadFile(tree / "Sub/b.pch"), kSound);
  EXPECT_FALSE(Exists(entry.trashInfo));
}

TEST_F(ResolveTrap, AMountWithoutATrashRefusesAndNothingIsDeleted) {
  // GIO keeps no Trash on the system's internal mounts, such as /dev/shm.
  char pattern[] = "/dev/shm/pchdupes-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no /dev/shm here";
  const std::string shm = pattern;
  for (const char* name : {"/a.pch", "/b.pch"}) {
    std::FILE* file = std::fopen((shm + name).c_str(), "wb");
    std::fputs(kSound.c_str(), file);
    std::fclose(file);
  }
  const testing::ChildResult find = RunPchdupes({"-q", "-o", reports.str(), "--json", Json(), shm});
  ASSERT_EQ(find.exitCode, 0) << Describe(find);
  const testing::ChildResult run = Resolve({"--trash"});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  EXPECT_NE(run.err.find("skipped " + shm + "/b.pch: Cannot move " + shm + "/b.pch to the Trash"), std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("Moved 0 patches"), std::string::npos) << run.out;
  EXPECT_TRUE(Exists(shm + "/b.pch"));
  fs::remove_all(shm);
}
#else
// The Recycle Bin takes the file, as $R... beside the $I... file that names
// where it came from, and undo puts it back and removes the $I file. Under
// Wine, whose shell cannot recycle a file without the risk of deleting it,
// each file is refused and stays where it is. (A drive without a Recycle
// Bin, a network share, cannot be made here.)
TEST_F(ResolveTrap, TheRecycleBinTakesFilesOrRefusesThemWhole) {
  tree.Write("a.pch", kSound);
  const std::string b = tree.Write("Sub/b.pch", kSound);
  Find();
  const testing::ChildResult run = Resolve({"--trash"});
  const TJournalContents journal = ReadJournal(Journal());
  ASSERT_EQ(journal.entries.size(), 1u);
  const TJournalEntry& entry = journal.entries[0];
  if (!TrashTakesFiles()) {
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_NE(run.err.find("skipped " + b + ": Cannot move " + b + " to the Recycle Bin: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("Moved 0 patches"), std::string::npos) << run.out;
    EXPECT_EQ(entry.state, TJournalEntry::State::NotMoved);
    EXPECT_EQ(ReadFile(b), kSound);
    EXPECT_EQ(Undo().exitCode, 0);
    EXPECT_EQ(ReadFile(b), kSound);
    return;
  }
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_FALSE(Exists(b));
  EXPECT_EQ(ReadFile(entry.move.to), kSound);
  EXPECT_NE(entry.move.to.find("\\$Recycle.Bin\\"), std::string::npos) << entry.move.to;
  EXPECT_NE(entry.move.to.find("\\$R"), std::string::npos) << entry.move.to;
  EXPECT_TRUE(Exists(entry.trashInfo)) << entry.trashInfo;
  EXPECT_EQ(Undo().exitCode, 0);
  EXPECT_EQ(ReadFile(b), kSound);
  EXPECT_FALSE(Exists(entry.trashInfo));
}
#endif

// A new folder on another file system than the temporary folder's: below
// /dev/shm, a tmpfs, which Wine reaches as Z:\dev\shm; "" where there is
// none.
std::string FolderOnAnotherFileSystem() {
#ifdef _WIN32
  if (!testing::RunningUnderWine() || !platform::IsDirectory("Z:\\dev\\shm")) return "";
  const std::string folder = "Z:\\dev\\shm\\pchdupes-test-" + std::to_string(std::random_device()());
  return fs::create_directory(NativePath(folder)) ? folder : "";
#else
  char pattern[] = "/dev/shm/pchdupes-test-XXXXXX";
  return ::mkdtemp(pattern) != nullptr ? pattern : "";
#endif
}

// Moves to another file system are copies, written to the disk under a
// name of their own, then put in place; only then does the original go,
// read-only or not. Undo comes back the same way.
TEST_F(ResolveTrap, MovesToAnotherFileSystemAndBack) {
  const std::string other = FolderOnAnotherFileSystem();
  if (other.empty()) GTEST_SKIP() << "no other file system here (no /dev/shm)";
  tree.Write("a.pch", kSound);
  tree.Write("Sub/b.pch", kSound);
  const std::string c = tree.Write("c.pch", kSound);
  fs::permissions(NativePath(c), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Find();
  const auto before = Snapshot(tree.path());
  const testing::ChildResult run = Resolve({"--move-to", other});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_FALSE(Exists(tree / "Sub/b.pch"));
  EXPECT_FALSE(Exists(c));
  const auto moved = Snapshot(NativePath(other));
  EXPECT_EQ(moved.size(), 3u);  // Sub, Sub/b.pch, c.pch: no copy left under a name of its own
  for (const auto& [path, content] : moved) EXPECT_TRUE(content == "folder" || content == "file:" + kSound) << path;
  const testing::ChildResult undo = Undo();
  EXPECT_EQ(undo.exitCode, 0) << Describe(undo);
  EXPECT_EQ(Snapshot(tree.path()), before);
  EXPECT_EQ(Snapshot(NativePath(other)).size(), 0u);  // Sub, which the resolve made, went with the undo
  fs::permissions(NativePath(c), fs::perms::owner_write, fs::perm_options::add);
  fs::remove_all(NativePath(other));
}

TEST_F(ResolveTrap, AFolderThatCannotBeWrittenKeepsItsFiles) {
  fs::create_directory(tree / "ro");
  TmpfsMount mount(tree / "ro", "size=1m");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Error();
  tree.Write("a.pch", kSound);
  tree.Write("ro/b.pch", kSound);
  tree.Write("z.pch", kSound);
  Find();
  ASSERT_TRUE(mount.MakeReadOnly());
  const testing::ChildResult run = Resolve({"--move-to", target.str()});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  EXPECT_NE(run.err.find("skipped " + (tree / "ro/b.pch") + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Read-only file system"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(tree / "ro/b.pch"), kSound);
  EXPECT_FALSE(Exists(target / "ro/b.pch"));
  EXPECT_EQ(ReadFile(target / "z.pch"), kSound);
  EXPECT_EQ(Undo().exitCode, 0);
  EXPECT_EQ(ReadFile(tree / "z.pch"), kSound);
}

TEST_F(ResolveTrap, AFullDiskUnderTheJournalMovesNothingUnjournalled) {
  if (const std::string why = TmpfsMount::Unsupported(); !why.empty()) GTEST_SKIP() << why;
  for (int i = 0; i < 3000; ++i) tree.Write("bank" + std::to_string(i % 7) + "/p" + std::to_string(i) + ".pch", kSound);
  Find();
  // A disk with room for about half of the whole journal.
  ASSERT_EQ(Resolve({"--move-to", target.str()}).exitCode, 0);
  const std::uintmax_t whole = fs::file_size(Journal());
  ASSERT_EQ(Undo().exitCode, 0);
  fs::remove_all(target.path());
  const std::string small = reports / "small";
  fs::create_directory(small);
  TmpfsMount mount(small, "size=" + std::to_string(whole / 2));
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Error();
  const auto before = Snapshot(tree.path());
  const std::string journalPath = small + "/journal.jsonl";
  const testing::ChildResult run =
      RunPchdupes({"resolve", "-q", "--move-to", target.str(), "--journal", journalPath, Json()});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing more was moved"), std::string::npos) << run.err;
  // The moves the failure kept from being tried are counted, not passed over.
  EXPECT_NE(run.out.find(" not tried."), std::string::npos) << run.out;

  const TJournalContents journal = ReadJournal(journalPath);
  EXPECT_TRUE(journal.problems.empty());
  std::set<std::string> journalled(journal.removedFolders.begin(), journal.removedFolders.end());
  for (const TJournalEntry& entry : journal.entries) journalled.insert(entry.move.from);
  std::size_t gone = 0;
  for (const auto& [path, content] : before) {
    if (Exists(path) || content == "folder") continue;
    ++gone;
    EXPECT_TRUE(journalled.contains(path)) << path << " moved without its journal line";
  }
  EXPECT_GT(gone, 0u);
  EXPECT_LT(gone, 2999u);
  const testing::ChildResult undo = RunPchdupes({"undo", "-q", journalPath});
  EXPECT_EQ(Snapshot(tree.path()), before) << Describe(undo);
}

TEST_F(ResolveTrap, CtrlCHalfWayThenUndoPutsEverythingBack) {
#ifdef _WIN32
  GTEST_SKIP() << "a child without a console of its own cannot be sent Ctrl-C; tests/wine_interrupt_test.sh sends it "
                  "to the program under Wine";
#endif
  for (int i = 0; i < 3000; ++i) tree.Write("bank" + std::to_string(i % 9) + "/p" + std::to_string(i) + ".pch", kSound);
  Find();
  const auto before = Snapshot(tree.path());
  // Once a few batches have moved.
  auto halfWay = [&] {
    std::error_code error;
    return fs::file_size(NativePath(Journal()), error) > 200000 && !error;
  };
  const testing::ChildResult run =
      RunPchdupes({"resolve", "-q", "--move-to", target.str(), "--journal", Journal(), Json()},
                  std::chrono::seconds(120), halfWay);
  EXPECT_EQ(run.exitCode, 130) << Describe(run);
  EXPECT_NE(run.err.find("stopped; the journal holds every move made"), std::string::npos) << run.err;
  const auto after = Snapshot(tree.path());
  EXPECT_LT(after.size(), before.size());
  EXPECT_GT(after.size(), 9u + 1u);  // it did stop before the end

  const testing::ChildResult undo = Undo();
  EXPECT_EQ(undo.exitCode, 0) << Describe(undo);
  EXPECT_EQ(Snapshot(tree.path()), before);
}

// A resolve cut off between its moves and its record of them (a power loss):
// undo finds each file by the journal's first line alone, in the Trash too.
TEST_F(ResolveTrap, UndoNeedsOnlyTheLineBeforeEachMove) {
  for (const char* name : {"a.pch", "b.pch", "c.d.pch", "Sub/c.d.pch"}) tree.Write(name, kSound);
  Find();
  const auto before = Snapshot(tree.path());
  for (const bool trash : {true, false}) {
    if (trash && !TrashTakesFiles()) continue;
    SCOPED_TRACE(trash ? "Trash" : "folder");
    fs::remove(NativePath(Journal()));
    const testing::ChildResult run = trash ? Resolve({"--trash"}) : Resolve({"--move-to", target.str()});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // Only the first line and the "move" lines survive.
    const std::string journal = ReadFile(Journal());
    std::string cut;
    for (std::size_t at = 0; at < journal.size();) {
      const std::size_t end = journal.find('\n', at);
      const std::string line = journal.substr(at, end - at + 1);
      if (line.find("\"op\": \"moved\"") == std::string::npos) cut += line;
      at = end + 1;
    }
    ASSERT_LT(cut.size(), journal.size());
    std::ofstream(NativePath(Journal()), std::ios::binary) << cut;
    const testing::ChildResult undo = Undo();
    EXPECT_EQ(undo.exitCode, 0) << Describe(undo);
    EXPECT_EQ(Snapshot(tree.path()), before);
  }
}

// A damaged first line costs the journal its header, not its moves; a
// second undo finds them all back.
TEST_F(ResolveTrap, UndoGetsPastADamagedHeaderAndSaysWhatIsBackAlready) {
  for (const char* name : {"a.pch", "b.pch", "c.pch"}) tree.Write(name, kSound);
  Find();
  const auto before = Snapshot(tree.path());
  ASSERT_EQ(Resolve({"--move-to", target.str()}).exitCode, 0);
  std::string journal = ReadFile(Journal());
  journal.replace(0, journal.find('\n'), "{\"pchdupes_jour");
  std::ofstream(NativePath(Journal()), std::ios::binary) << journal;
  const testing::ChildResult undo = Undo();
  EXPECT_EQ(undo.exitCode, 1) << Describe(undo);
  EXPECT_NE(undo.err.find("its first line, the journal's header, is damaged"), std::string::npos) << undo.err;
  EXPECT_EQ(undo.out, "Put back 2 patches; 0 back already; 0 could not be put back.\n");
  EXPECT_EQ(Snapshot(tree.path()), before);
  const testing::ChildResult again = Undo();
  EXPECT_EQ(again.out, "Nothing to put back: all 2 are back already.\n") << Describe(again);
  // Lines of nothing but damage are no journal.
  EXPECT_EQ(RunPchdupes({"undo", reports.Write("junk.jsonl", "junk\n{\"n\": \n")}).exitCode, 1);
}

// A move to the Trash that the journal records, but whose file is neither
// there nor back: undo says so, and that nothing was deleted.
TEST_F(ResolveTrap, UndoTellsOfATrashedFileItCannotFind) {
  TJournalMove move;
  move.number = 1;
  move.from = tree / "gone.pch";
  move.trash = true;
  move.size = kSound.size();
  move.contentHash = DigestText(DigestOf(kSound));
  {
    TJournalHeader header;
    header.trash = true;
    header.root = tree.str();
    TJournalWriter journal = TJournalWriter::Create(Journal(), header);
    journal.Intend({move});
    journal.Record({TJournalWriter::Outcome{1, true, "", "", ""}});
  }
  std::atomic<bool> stop{false};
  const TUndoResult undone = pchdupes::Undo(Journal(), nullptr, stop);
  ASSERT_EQ(undone.entries.size(), 1u);
  EXPECT_EQ(undone.entries[0].outcome, TUndoEntryResult::Outcome::Refused);
  EXPECT_EQ(undone.entries[0].reason, "it cannot be found in " + std::string(platform::kTrashName) +
                                          ", where it went (it was not deleted): put it back from there");
  EXPECT_FALSE(undone.Complete());
}

#ifdef _WIN32
// The Recycle Bin of the drive that holds `path`, as Windows lays it out.
std::string RecycleBinOf(const std::string& path) {
  std::wstring volume(MAX_PATH + 1, L'\0');
  EXPECT_TRUE(::GetVolumePathNameW(NativePath(path).wstring().c_str(), volume.data(), MAX_PATH));
  volume.resize(std::wcslen(volume.c_str()));
  HANDLE token = nullptr;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  EXPECT_TRUE(::GetTokenInformation(token, TokenUser, user.data(), size, &size));
  ::CloseHandle(token);
  wchar_t* sid = nullptr;
  EXPECT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid));
  const std::string bin = Utf8(fs::path(volume + L"$Recycle.Bin\\" + sid + L"\\"));
  ::LocalFree(sid);
  return bin;
}

// The $I file the Recycle Bin writes beside a file it holds: version 2
// (Windows 10 and later) counts the characters of the path, version 1
// (Vista to 8.1) gives it 260.
std::string RecycleRecord(int version, const std::string& original, std::uint64_t size) {
  const std::wstring path = NativePath(original).wstring();
  std::string record(24, '\0');
  const std::uint64_t number = static_cast<std::uint64_t>(version);
  std::memcpy(record.data(), &number, 8);
  std::memcpy(record.data() + 8, &size, 8);
  const std::size_t characters = version == 2 ? path.size() + 1 : MAX_PATH;
  if (version == 2) {
    const auto count = static_cast<std::uint32_t>(characters);
    record.append(reinterpret_cast<const char*>(&count), 4);
  }
  std::wstring text = path;
  text.resize(characters, L'\0');
  record.append(reinterpret_cast<const char*>(text.data()), characters * sizeof(wchar_t));
  return record;
}

// A resolve cut off after its "move" lines, whose files went to the Recycle
// Bin: undo finds each by the bin's own records alone, in either version,
// passes over a record of the same place whose file is another, and puts
// them back. The bin is made by hand, as Windows keeps it (Wine has none).
TEST_F(ResolveTrap, UndoFindsRecycledFilesByTheRecycleBinsRecords) {
  const std::string b = tree.Write("Sub/b.pch", kSound), c = tree.Write("c.pch", kSound);
  const std::string bin = RecycleBinOf(b);
  platform::MakeDirectories(bin);
  const std::string tag = "PCH" + std::to_string(std::random_device()() % 1000000);
  std::vector<TJournalMove> moves;
  std::vector<std::string> made;
  for (const auto& [path, version] : {std::pair{b, 2}, std::pair{c, 1}}) {
    const platform::FileStatus status = platform::LinkStatus(path);
    TJournalMove move;
    move.number = moves.size() + 1;
    move.from = path;
    move.trash = true;
    move.size = status.size;
    move.contentHash = DigestText(DigestOf(kSound));
    move.device = status.device;
    move.inode = status.inode;
    moves.push_back(move);
    const std::string name = tag + std::to_string(version) + ".pch";
    ASSERT_TRUE(::MoveFileExW(NativePath(path).c_str(), NativePath(bin + "$R" + name).c_str(), 0));
    std::ofstream(NativePath(bin + "$I" + name), std::ios::binary) << RecycleRecord(version, path, status.size);
    made.insert(made.end(), {bin + "$R" + name, bin + "$I" + name});
  }
  // Another file recycled from the same place, earlier.
  const std::string other = tag + "0.pch";
  std::ofstream(NativePath(bin + "$R" + other), std::ios::binary) << kSound;
  std::ofstream(NativePath(bin + "$I" + other), std::ios::binary) << RecycleRecord(2, b, kSound.size());
  {
    TJournalHeader header;
    header.trash = true;
    header.root = tree.str();
    TJournalWriter journal = TJournalWriter::Create(Journal(), header);
    journal.Intend(moves);
  }
  std::atomic<bool> stop{false};
  const TUndoResult undone = pchdupes::Undo(Journal(), nullptr, stop);
  EXPECT_TRUE(undone.Complete());
  EXPECT_EQ(undone.Count(TUndoEntryResult::Outcome::Restored), 2u);
  EXPECT_EQ(ReadFile(b), kSound);
  EXPECT_EQ(ReadFile(c), kSound);
  for (const std::string& path : made) EXPECT_FALSE(Exists(path)) << path;
  EXPECT_TRUE(Exists(bin + "$R" + other));
  EXPECT_TRUE(Exists(bin + "$I" + other));
  platform::RemoveFile(bin + "$R" + other);
  platform::RemoveFile(bin + "$I" + other);
}
#endif

TEST_F(ResolveTrap, UndoNeverReplacesAFileThatCameBack) {
  tree.Write("a.pch", kSound);
  tree.Write("b.pch", kSound);
  tree.Write("c.pch", kSound);
  Find();
  ASSERT_EQ(Resolve({"--move-to", target.str()}).exitCode, 0);
  tree.Write("b.pch", "a new file in its place");
  const testing::ChildResult undo = Undo();
  EXPECT_EQ(undo.exitCode, 1) << Describe(undo);
  EXPECT_NE(undo.err.find("not put back " + (tree / "b.pch") + ": a file has appeared in its place since; the moved "
                                                                "one stays at " + (target / "b.pch")),
            std::string::npos)
      << undo.err;
  EXPECT_EQ(ReadFile(tree / "b.pch"), "a new file in its place");
  EXPECT_EQ(ReadFile(target / "b.pch"), kSound);
  EXPECT_EQ(ReadFile(tree / "c.pch"), kSound);
  // Once the way is clear, the same undo finishes the work.
  fs::remove(NativePath(tree / "b.pch"));
  EXPECT_EQ(Undo().exitCode, 0);
  EXPECT_EQ(ReadFile(tree / "b.pch"), kSound);
}

// A protected folder named otherwise than the search named it is the same
// folder; one that holds no patch of the report is a mistake, said before
// anything moves.
TEST_F(ResolveTrap, ProtectedFoldersByIdentityAndOnesThatHoldNothing) {
  tree.Write("coll/bank1/a.pch", kSound);
  tree.Write("coll/bank2/b.pch", kSound);
  fs::create_directories(NativePath(tree / "coll/empty"));
  if (!testing::MakeSymlink(tree / "coll", reports / "alias"))
    GTEST_SKIP() << "no symbolic links can be made here (Wine makes none; Windows needs the right to)";
  // Searched through the link, protected by the real path, and the other way round.
  for (const auto& [root, protect] : {std::pair{reports / "alias", tree / "coll/bank2"},
                                      std::pair{tree / "coll", reports / "alias/bank2"}}) {
    SCOPED_TRACE(root);
    fs::remove(NativePath(Journal()));
    ASSERT_EQ(RunPchdupes({"-q", "-o", reports.str(), "--json", Json(), root}).exitCode, 0);
    const testing::ChildResult run = Resolve({"--protect", protect, "--move-to", target.str()});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(Exists(tree / "coll/bank2/b.pch"));
    EXPECT_EQ(ReadFile(target / "bank1/a.pch"), kSound);
    ASSERT_EQ(Undo().exitCode, 0);
  }
  fs::remove(NativePath(Journal()));
  const auto before = Snapshot(tree.path());
  const testing::ChildResult empty = Resolve({"--protect", tree / "coll/empty", "--move-to", target.str()});
  EXPECT_EQ(empty.exitCode, 2) << Describe(empty);
  EXPECT_NE(empty.err.find("--protect " + (tree / "coll/empty") + ": no patch of the report is in it"),
            std::string::npos)
      << empty.err;
  EXPECT_EQ(Snapshot(tree.path()), before);
  EXPECT_FALSE(Exists(Journal()));
}

// Patches that lack every compared section are duplicates of each other in
// the report, but no resolve moves them unless told to.
TEST_F(ResolveTrap, GroupsThatMatchOnNothingAreLeftAloneUnlessIncluded) {
  tree.Write("a.pch", kSound);
  tree.Write("b.pch", kSound);
  tree.Write("empty.pch", "");
  tree.Write("random.pch", std::string("\x01\x9C\xFF\0binary\x7F", 11));
  Find();
  const std::string report = ReadFile(Json());
  const std::size_t flag = report.find("\"all_compared_missing\": true");
  EXPECT_NE(flag, std::string::npos) << report;
  EXPECT_LT(report.rfind("empty.pch", flag), flag);
  EXPECT_EQ(report.find("\"all_compared_missing\"", flag + 1), std::string::npos) << report;

  const testing::ChildResult preview = RunPchdupes({"resolve", Json()});
  EXPECT_NE(preview.out.find("left alone: none of them has any of the compared sections"), std::string::npos)
      << preview.out;
  EXPECT_NE(preview.out.find("2 groups: 3 patches to keep, 1 to move"), std::string::npos) << preview.out;
  const testing::ChildResult run = Resolve({"--move-to", target.str()});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  // -q: the summary only.
  EXPECT_EQ(run.out.find("moved "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Moved 1 patch ("), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 group is left alone: none of their patches has any of the compared sections"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(Exists(tree / "empty.pch"));
  EXPECT_TRUE(Exists(tree / "random.pch"));
  ASSERT_EQ(Undo().exitCode, 0);
  fs::remove(NativePath(Journal()));
  const testing::ChildResult included = Resolve({"--include-empty", "--move-to", target.str()});
  EXPECT_EQ(included.exitCode, 0) << Describe(included);
  EXPECT_NE(included.out.find("Moved 2 patches ("), std::string::npos) << included.out;
  EXPECT_TRUE(Exists(target / "random.pch"));
}

// A member that is no longer what the search found is named and left
// alone, in the preview as in the run.
TEST_F(ResolveTrap, AMemberOfAnotherKindSinceTheSearchIsSkipped) {
  for (const char* name : {"a.pch", "b.pch", "c.pch", "d.pch"}) tree.Write(name, kSound);
  Find();
  fs::remove(NativePath(tree / "c.pch"));
  if (!testing::MakeSymlink(tree / "a.pch", tree / "c.pch"))
    GTEST_SKIP() << "no symbolic links can be made here (Wine makes none; Windows needs the right to)";
  fs::remove(NativePath(tree / "d.pch"));
  fs::create_directories(NativePath(tree / "d.pch"));
  const testing::ChildResult preview = RunPchdupes({"resolve", Json()});
  EXPECT_NE(preview.out.find("skip " + (tree / "c.pch") + " (no longer a file, as the search found it)\n"),
            std::string::npos)
      << preview.out;
  EXPECT_NE(preview.out.find("1 patch to keep, 1 to move"), std::string::npos) << preview.out;
  const testing::ChildResult run = Resolve({"--move-to", target.str()});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  EXPECT_NE(run.err.find("skipped " + (tree / "c.pch") + ": it is now a link, not a file"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("skipped " + (tree / "d.pch") + ": it is now a folder, not a file"), std::string::npos)
      << run.err;
  EXPECT_TRUE(testing::IsSymlink(tree / "c.pch"));
  EXPECT_EQ(ReadFile(target / "b.pch"), kSound);
  EXPECT_FALSE(Exists(target / "c.pch"));
}

// A hand-edited member that leads out of the root goes nowhere outside the
// target folder: it is skipped.
// Every action checks the root: a member given as a way out of it by "..",
// or as a path elsewhere, stays where it is, for the Trash as for a folder.
TEST_F(ResolveTrap, AMemberOutsideTheRootIsRefused) {
  tree.Write("a.pch", kSound);
  tree.Write("b.pch", kSound);
  Find();
  const std::string pristine = ReadFile(Json());
  const std::string outsideName = Utf8(tree.path().filename()) + "-outside.pch";
  const std::string outside = Utf8(tree.path().parent_path() / outsideName);
  auto quoted = [](const std::string& path) {
    std::string text;
    AppendJsonString(text, path);
    return text;
  };
  for (const bool trash : {false, true}) {
    if (trash && !TrashTakesFiles()) continue;
    for (const std::string& given : {tree / ("../" + outsideName), outside}) {
      SCOPED_TRACE((trash ? "Trash, " : "folder, ") + given);
      std::ofstream(NativePath(outside), std::ios::binary) << kSound;
      std::string report = pristine;
      const std::string member = quoted(tree / "b.pch");
      ASSERT_NE(report.find(member), std::string::npos) << report;
      report.replace(report.find(member), member.size(), quoted(given));
      std::ofstream(NativePath(Json()), std::ios::binary) << report;
      fs::remove(NativePath(Journal()));
      const testing::ChildResult run = Resolve(trash ? std::vector<std::string>{"--trash"}
                                                     : std::vector<std::string>{"--move-to", target.str()});
      EXPECT_EQ(run.exitCode, 1) << Describe(run);
      EXPECT_NE(run.err.find(": it is not below the root " + tree.str()), std::string::npos) << run.err;
      EXPECT_EQ(ReadFile(outside), kSound);
      fs::remove(NativePath(outside));
    }
  }
}

#ifndef _WIN32
// "-" reads the report from the standard input, as --json - writes it.
TEST_F(ResolveTrap, TheReportComesFromTheStandardInput) {
  tree.Write("a.pch", kSound);
  tree.Write("b.pch", kSound);
  const std::string command = std::string(PCHDUPES_EXECUTABLE) + " -q --json - -o '" + reports.str() + "' '" +
                              tree.str() + "' 2>/dev/null | " + PCHDUPES_EXECUTABLE + " resolve -q --move-to '" +
                              target.str() + "' --journal '" + Journal() + "' - > '" + (reports / "resolve.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(ReadFile(target / "b.pch"), kSound);
  EXPECT_NE(ReadFile(reports / "resolve.txt").find("Moved 1 patch"), std::string::npos);
  EXPECT_EQ(Undo().exitCode, 0);
}
#endif

TEST_F(ResolveTrap, BadReportsAndUsageChangeNothing) {
  tree.Write("a.pch", kSound);
  tree.Write("b.pch", kSound);
  Find();
  const std::string report = ReadFile(Json());
  int variants = 0;
  auto variant = [&](const std::string& from, const std::string& to) {
    std::string text = report;
    text.replace(text.find(from), from.size(), to);
    return reports.Write("variant" + std::to_string(++variants) + ".json", text);
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"resolve", "--trash", reports / "missing.json"}, 1, "missing.json: cannot be read"},
      {{"resolve", "--trash", reports.Write("bad.json", "{\"format\": ")}, 1, "not a JSON report of pchdupes"},
      {{"resolve", "--trash", variant("\"format_version\": " + std::to_string(kJsonReportVersion),
                                     "\"format_version\": " + std::to_string(kJsonReportVersion + 1))}, 1,
       "a report of another version of pchdupes"},
      {{"resolve", "--trash", variant("\"format\": \"pchdupes report\",", "")}, 1, "an earlier version of pchdupes"},
      {{"resolve", "--trash", variant("\"sections\"", "\"old_sections\"")}, 1, "the sections of the search are missing"},
      {{"resolve", "--trash", variant("\"poly-module-dump\"", "\"bogus\"")}, 1, "not section words"},
      {{"resolve", "--keep", "biggest", Json()}, 2, "unknown keep rule 'biggest'"},
      {{"resolve", "--trash", "--move-to", target.str(), Json()}, 2, "excludes"},
      {{"resolve", "--protect", tree / "none", Json()}, 2, "not a folder"},
      {{"resolve", "--move-to", tree / "a.pch", Json()}, 2, "not a folder"},
      {{"resolve", "--move-to", tree / "a.pch/sub", Json()}, 2, (tree / "a.pch") + " is a file, not a folder"},
      {{"resolve", "--move-to", "", Json()}, 2, "--move-to \"\": name a folder"},
      {{"resolve", "--move-to", tree.str(), Json()}, 2, "the search's root itself; the next search would find"},
      {{"resolve", "--move-to", tree / "new/moved", Json()}, 2, "inside the search's root " + tree.str()},
      {{"resolve"}, 2, "pchdupes resolve: REPORT is required"},
      {{"resolve", "--trash", "--journal", tree / "a.pch", Json()}, 2, "exists already"},
      {{"undo", reports / "missing.jsonl"}, 1, "Cannot read"},
      {{"undo", Json()}, 1, "is not a pchdupes journal"},
  };
  const auto before = Snapshot(tree.path());
  for (const Case& c : cases) {
    const testing::ChildResult run = RunPchdupes(c.args);
    EXPECT_EQ(run.exitCode, c.status) << ::testing::PrintToString(c.args) << Describe(run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\n" << run.err;
    EXPECT_EQ(Snapshot(tree.path()), before);
  }
  // Without --trash or --move-to: the plan, and nothing changes.
  const testing::ChildResult plan = RunPchdupes({"resolve", Json()});
  EXPECT_EQ(plan.exitCode, 0) << Describe(plan);
  EXPECT_EQ(plan.out.substr(0, plan.out.find("\n\n")), "keep " + (tree / "a.pch") + " (chosen: first)\nmove " + (tree / "b.pch"));
  EXPECT_NE(plan.out.find("1 group: 1 patch to keep, 1 to move"), std::string::npos) << plan.out;
  EXPECT_EQ(Snapshot(tree.path()), before);
  EXPECT_FALSE(Exists(Journal()));
}

}  // namespace
}  // namespace pchdupes
