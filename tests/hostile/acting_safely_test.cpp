// Acting on files while the file system changes under the program: a file
// edited between the last look and the move, folders of the collection or
// of the target swapped for links, moves to another file system cut short
// by a crash at each step, a setuid file of another user, hostile journals.
// The changes are made at the moment that matters through the platform's
// move-step hook; a crash is a child process that ends itself there.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/digest.h"
#include "platform/held_entries.h"
#include "platform/files.h"
#include "resolve/journal.h"
#include "resolve/resolve.h"
#include "resolve/undo.h"
#include "test_tree.h"
#include "tmpfs_mount.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::TmpfsMount;

const TSectionSet kSections(0x0FC0);
const std::string kSound = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");
// The same sound with other notes: still a duplicate, but other bytes.
const std::string kSameSound = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n", "1 Osc\n", "x\n");
// One digit of the module dump changed, as a user's edit would.
const std::string kEdited = testing::PatchText("1 4 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");

// Every entry below a folder, folders included, as its bytes ("folder" for
// a folder, "link:" and its text for a link).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(root)) return entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status status = it->symlink_status();
    const std::string path = it->path().string();
    entries[path] = fs::is_symlink(status)   ? "link:" + fs::read_symlink(it->path()).string()
                    : fs::is_directory(status) ? "folder"
                                               : ReadFile(path);
  }
  return entries;
}

// Whether any name below `root` is a part file that a move left.
bool HoldsPartFile(const fs::path& root) {
  if (!fs::exists(root)) return false;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename().string().find(".pchdupes-part") != std::string::npos) return true;
  return false;
}

// Runs `body` at each move step the test names, then no more.
class StepHook {
public:
  explicit StepHook(std::function<void(platform::MoveStep, int)> body) {
    platform::SetMoveStepHookForTesting([this, body = std::move(body)](platform::MoveStep step) {
      body(step, step == platform::MoveStep::BeforeMove ? ++moves_ : moves_);
    });
  }
  ~StepHook() { platform::SetMoveStepHookForTesting({}); }

private:
  int moves_ = 0;
};

class ActingSafely : public ::testing::Test {
protected:
  // A plan that keeps the first of each group and moves the others.
  TResolvePlan Plan(const std::vector<std::vector<std::string>>& groups) {
    return MakeResolvePlan(groups, std::vector<KeepRule>{KeepRule::First}, {}, kSections);
  }
  TResolveResult Run(const TResolvePlan& plan, const std::string& to,
                     std::shared_ptr<const TTargetHold> hold = nullptr) {
    TJournalHeader header;
    header.folder = to;
    header.root = tree.str();
    header.started = UtcTimestamp();
    TJournalWriter journal = TJournalWriter::Create(JournalPath(), header);
    const std::atomic<bool> stop{false};
    return Resolve(plan, TResolveTarget{false, to, std::move(hold)}, TResolveContext{tree.str(), kSections}, journal,
                   nullptr, stop);
  }
  TUndoResult UndoAll() {
    const std::atomic<bool> stop{false};
    return Undo(JournalPath(), nullptr, stop);
  }
  std::string JournalPath() { return reports / ("journal-" + std::to_string(journals_) + ".jsonl"); }
  void NextJournal() { ++journals_; }

  // A folder on another file system, or "" (and the test skips).
  std::string OtherFileSystem() {
    if (!mount_) {
      fs::create_directory(other.path() / "mnt");
      mount_ = std::make_unique<TmpfsMount>((other.path() / "mnt").string(), "size=8m");
    }
    return mount_->Mounted() ? (other.path() / "mnt").string() : "";
  }

  TempDir tree, target, elsewhere, reports, other;

private:
  int journals_ = 0;
  std::unique_ptr<TmpfsMount> mount_;
};

const TMemberResult* ResultFor(const TResolveResult& result, const std::string& path) {
  for (const TMemberResult& member : result.members)
    if (member.path == path) return &member;
  return nullptr;
}

// An edit that lands between the last look and the move, or while the copy
// to another file system is written, is never moved: the file goes back (or
// the copy is dropped) and is named as changed.
TEST_F(ActingSafely, AnEditDuringTheMoveIsPutBack) {
  struct Case {
    const char* name;
    bool otherFileSystem;
    platform::MoveStep step;
  };
  for (const Case& c : {Case{"rename", false, platform::MoveStep::BeforeMove},
                        Case{"copy, before it", true, platform::MoveStep::BeforeMove},
                        Case{"copy, once written", true, platform::MoveStep::CopyWritten}}) {
    SCOPED_TRACE(c.name);
    std::string to = target.str() + "/" + c.name;
    if (c.otherFileSystem) {
      if (OtherFileSystem().empty()) GTEST_SKIP() << "cannot mount a tmpfs here";
      to = OtherFileSystem() + "/" + c.name;
    }
    const std::string a = tree.Write("a.pch", kSound), b = tree.Write("b.pch", kSound);
    const TResolvePlan plan = Plan({{a, b}});
    TResolveResult result;
    {
      const StepHook hook([&](platform::MoveStep step, int) {
        if (step == c.step) std::ofstream(b, std::ios::binary | std::ios::trunc) << kEdited;
      });
      result = Run(plan, to);
    }
    ASSERT_EQ(result.members.size(), 1u);
    EXPECT_EQ(result.MovedCount(), 0u);
    EXPECT_EQ(result.members[0].reason, "it changed after it was checked");
    EXPECT_EQ(ReadFile(b), kEdited);
    EXPECT_EQ(Snapshot(to).count(to + "/b.pch"), 0u);
    EXPECT_FALSE(HoldsPartFile(to));
    NextJournal();
  }
}

// A folder of the collection swapped for a link, before the resolve or
// between two of its moves: nothing is taken through the link.
TEST_F(ActingSafely, AFolderOfTheRootTurnedIntoALinkIsNotFollowed) {
  for (const bool duringTheMoves : {false, true}) {
    SCOPED_TRACE(duringTheMoves ? "between two moves" : "before the resolve");
    const std::string set = "Live Set " + std::to_string(duringTheMoves);
    const std::string keep = tree.Write("keep.pch", kSound);
    const std::string b = tree.Write(set + "/b.pch", kSameSound);
    const std::string c = tree.Write(set + "/c.pch", kSameSound);
    const std::string copy = elsewhere.Write(set + "/b.pch", kSameSound);
    elsewhere.Write(set + "/c.pch", kSameSound);
    const TResolvePlan plan = Plan({{keep, b, c}});
    auto swap = [&] {
      fs::rename(tree / set, tree / (set + ".real"));
      fs::create_directory_symlink(elsewhere / set, tree / set);
    };
    const auto outside = Snapshot(elsewhere.path());
    TResolveResult result;
    {
      const StepHook hook([&](platform::MoveStep step, int move) {
        if (duringTheMoves && step == platform::MoveStep::BeforeMove && move == 1) swap();
      });
      if (!duringTheMoves) swap();
      result = Run(plan, target / set);
    }
    EXPECT_EQ(Snapshot(elsewhere.path()), outside) << "a file outside the root was moved";
    const TMemberResult* last = ResultFor(result, c);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->reason.find("is a link, which is not followed"), std::string::npos) << last->reason;
    EXPECT_FALSE(result.Complete());
    // What was moved is the collection's own file, checked as it was.
    for (const auto& [path, content] : Snapshot(target / set))
      EXPECT_TRUE(content == "folder" || content == kSameSound) << path;
    EXPECT_TRUE(Exists(copy));
    NextJournal();
  }
}

// However the target's path is changed between the plan and the moves, or
// between two moves, every move goes into the folder that was held, or does
// not happen.
TEST_F(ActingSafely, MovesNeverLandOutsideTheTarget) {
  struct Case {
    const char* name;
    const char* target;  // below `target`
    bool exists;         // the target is there when held
    std::function<void(const TempDir& base, const TempDir& elsewhere)> swap;
    bool atFirstMove;
    const char* landsIn;  // below `target`, or "" when nothing may move
  };
  const std::vector<Case> cases = {
      {"a missing target appears as a link", "new", false,
       [](const TempDir& base, const TempDir& away) { fs::create_directory_symlink(away.path(), base / "new"); },
       false, ""},
      {"an empty target swapped for a link", "empty", true,
       [](const TempDir& base, const TempDir& away) {
         fs::rename(base / "empty", base / "empty.held");
         fs::create_directory_symlink(away.path(), base / "empty");
       },
       false, "empty.held"},
      {"a parent of the target swapped for a link", "parent/t", true,
       [](const TempDir& base, const TempDir& away) {
         fs::create_directory(away / "t");
         fs::rename(base / "parent", base / "parent.held");
         fs::create_directory_symlink(away.path(), base / "parent");
       },
       false, "parent.held/t"},
      {"a folder the resolve made swapped after its first move", "made", true,
       [](const TempDir& base, const TempDir& away) {
         fs::rename(base / "made/Sub", base / "made/Sub.held");
         fs::create_directory_symlink(away.path(), base / "made/Sub");
       },
       true, "made/Sub.held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir base, away;
    fs::remove_all(tree.path());
    fs::create_directory(tree.path());
    const std::string keep = tree.Write("a.pch", kSound);
    const std::string b = tree.Write("Sub/b.pch", kSameSound);
    const std::string d = tree.Write("Sub/d.pch", kSameSound);
    const std::string to = base / c.target;
    if (c.exists) fs::create_directories(to);
    const TResolvePlan plan = Plan({{keep, b, d}});
    const std::shared_ptr<const TTargetHold> hold = HoldTargetFolder(to);
    TResolveResult result;
    {
      const StepHook hook([&](platform::MoveStep step, int move) {
        if (c.atFirstMove && step == platform::MoveStep::BeforeMove && move == 1) c.swap(base, away);
      });
      if (!c.atFirstMove) c.swap(base, away);
      result = Run(plan, to, hold);
    }
    for (const auto& [path, content] : Snapshot(away.path()))
      EXPECT_EQ(content, "folder") << path << " was moved outside the target";
    // Nothing lost: each member is in its place or in the held folder.
    for (const std::string& member : {b, d}) {
      const std::string name = fs::path(member).filename().string();
      const bool inPlace = Exists(member);
      const std::string moved = base / (std::string(c.landsIn) + (c.atFirstMove ? "/" : "/Sub/") + name);
      EXPECT_TRUE(inPlace || (*c.landsIn != '\0' && Exists(moved))) << member;
      EXPECT_FALSE(inPlace && Exists(moved)) << member;
    }
    if (*c.landsIn == '\0') {
      EXPECT_EQ(result.MovedCount(), 0u);
      EXPECT_FALSE(result.Complete());
    } else {
      EXPECT_GE(result.MovedCount(), 1u);
    }
    NextJournal();
  }
}

// A copy made for a move to another file system never carries the setuid,
// setgid or sticky bit, and keeps the owner and group when the
// administrator moves it; so does the copy undo brings back.
TEST_F(ActingSafely, ACopyNeverCarriesSetuidAndKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root, to give a file to another user";
  const std::string to = OtherFileSystem();
  if (to.empty()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string a = tree.Write("a.pch", kSound);
  struct Case {
    const char* name;
    mode_t mode;
  };
  std::vector<std::string> members = {a};
  for (const Case& c : {Case{"setuid.pch", 04755}, Case{"setgid.pch", 02750}, Case{"sticky.pch", 01644}}) {
    const std::string path = tree.Write(c.name, kSameSound);
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    members.push_back(path);
  }
  const TResolveResult result = Run(Plan({members}), to);
  EXPECT_TRUE(result.Complete());
  auto check = [](const std::string& path, mode_t mode) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode & 0777) << path;
    EXPECT_EQ(st.st_uid, 12345u) << path;
    EXPECT_EQ(st.st_gid, 23456u) << path;
  };
  check(to + "/setuid.pch", 04755);
  check(to + "/setgid.pch", 02750);
  check(to + "/sticky.pch", 01644);
  EXPECT_TRUE(UndoAll().Complete());
  check(tree / "setuid.pch", 04755);
  check(tree / "setgid.pch", 02750);
  check(tree / "sticky.pch", 01644);
}

// Runs `action` in a child process that ends itself, as a crash would, at
// the given step of its first move.
void CrashAt(platform::MoveStep at, const std::function<void()>& action) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::SetMoveStepHookForTesting([at](platform::MoveStep step) {
      if (step == at) ::_exit(99);
    });
    action();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 99) << "the child never reached the step";
}

// A move to another file system cut short at each of its steps, in a
// resolve or in an undo, is finished or taken back by the next undo or
// resolve: no part file is left anywhere, and a patch found in both places
// is kept once.
TEST_F(ActingSafely, MovesCutShortAreFinishedOrTakenBack) {
  const std::string to = OtherFileSystem();
  if (to.empty()) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Case {
    const char* name;
    platform::MoveStep step;
    bool inUndo;       // the crash comes during the undo, else during the resolve
    bool thenResolve;  // after a crashed resolve: resolve again, else undo
  };
  for (const Case& c : {Case{"resolve, copy written; undo", platform::MoveStep::CopyWritten, false, false},
                        Case{"resolve, copy placed; undo", platform::MoveStep::CopyPlaced, false, false},
                        Case{"resolve, copy written; resolve again", platform::MoveStep::CopyWritten, false, true},
                        Case{"resolve, copy placed; resolve again", platform::MoveStep::CopyPlaced, false, true},
                        Case{"undo, copy written; undo again", platform::MoveStep::CopyWritten, true, false},
                        Case{"undo, copy placed; undo again", platform::MoveStep::CopyPlaced, true, false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tree.path());
    fs::create_directory(tree.path());
    for (const auto& entry : fs::directory_iterator(to)) fs::remove_all(entry.path());
    const std::string a = tree.Write("Bank/a.pch", kSound), b = tree.Write("Bank/b.pch", kSameSound);
    const TResolvePlan plan = Plan({{a, b}});
    const auto before = Snapshot(tree.path());
    if (c.inUndo) {
      ASSERT_TRUE(Run(plan, to).Complete());
      CrashAt(c.step, [&] { UndoAll(); });
      const TUndoResult again = UndoAll();
      EXPECT_TRUE(again.Complete());
      EXPECT_FALSE(again.notes.empty()) << "the undo says nothing of what it tidied";
      EXPECT_EQ(Snapshot(tree.path()), before);
    } else {
      CrashAt(c.step, [&] { Run(plan, to); });
      if (c.thenResolve) {
        NextJournal();
        EXPECT_TRUE(Run(plan, to).Complete());
        EXPECT_FALSE(Exists(b));
        EXPECT_EQ(ReadFile(to + "/Bank/b.pch"), kSameSound);
      } else {
        EXPECT_TRUE(UndoAll().Complete());
        EXPECT_EQ(Snapshot(tree.path()), before);
      }
    }
    EXPECT_FALSE(HoldsPartFile(tree.path()));
    EXPECT_FALSE(HoldsPartFile(to));
    NextJournal();
  }
}

// The folders a resolve empties go, and undo makes them again; the folders
// it made in the target go again with the undo.
TEST_F(ActingSafely, EmptiedFoldersGoAndComeBack) {
  const std::string a = tree.Write("Library/a.pch", kSound);
  const std::string b = tree.Write("Downloads/Pack/Bank 1/b.pch", kSameSound);
  const std::string c = tree.Write("Downloads/Pack/Bank 2/c.pch", kSameSound);
  fs::create_directories(tree / "Downloads/Empty before");
  const auto before = Snapshot(tree.path());
  const std::string to = target / "moved";
  ASSERT_TRUE(Run(Plan({{a, b, c}}), to).Complete());
  EXPECT_FALSE(Exists(tree / "Downloads/Pack"));
  EXPECT_TRUE(Exists(tree / "Downloads/Empty before"));
  EXPECT_TRUE(Exists(tree / "Downloads"));
  const TJournalContents journal = ReadJournal(JournalPath());
  EXPECT_EQ(journal.removedFolders.size(), 3u);
  EXPECT_FALSE(journal.madeFolders.empty());
  EXPECT_TRUE(UndoAll().Complete());
  EXPECT_EQ(Snapshot(tree.path()), before);
  EXPECT_FALSE(Exists(to)) << "the target the resolve made is left behind";
}

// A journal is checked, never obeyed: what lies outside the root and the
// folder its header names is refused and named, a Trash record it makes up
// deletes nothing, and a journal another user may write is refused whole.
TEST_F(ActingSafely, UndoActsOnlyWithinWhatTheJournalHeaderNames) {
  const std::string victim = elsewhere.Write("victim.pch", kSound);
  const std::string info = elsewhere.Write("precious.txt", "keep me");
  const std::string hash = DigestText(DigestOf(kSound));
  const std::string size = std::to_string(kSound.size());
  auto journal = [&](const std::string& lines) {
    NextJournal();
    std::ofstream(JournalPath()) << "{\"pchdupes_journal\": 1, \"action\": \"move-to\", \"folder\": \"" +
                                        target.str() + "\", \"root\": \"" + tree.str() +
                                        "\", \"sections\": [], \"started\": \"2026-12-17T00:00:00Z\"}\n" + lines;
    ::chmod(JournalPath().c_str(), 0600);
  };
  struct Case {
    const char* name;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"from outside the root",
       "{\"n\": 1, \"op\": \"move\", \"from\": \"" + elsewhere.str() + "/back.pch\", \"to\": \"" + target.str() +
           "/x.pch\", \"trash\": false, \"kind\": \"file\", \"size\": " + size + ", \"xxh128\": \"" + hash + "\"}\n"},
      {"to outside the target",
       "{\"n\": 1, \"op\": \"move\", \"from\": \"" + tree.str() + "/taken.pch\", \"to\": \"" + victim +
           "\", \"trash\": false, \"kind\": \"file\", \"size\": " + size + ", \"xxh128\": \"" + hash + "\"}\n"},
      {"a way out of the root by ..",
       "{\"n\": 1, \"op\": \"move\", \"from\": \"" + tree.str() + "/../x/taken.pch\", \"to\": \"" + target.str() +
           "/../" + fs::path(elsewhere.path()).filename().string() + "/victim.pch\", \"trash\": false, \"kind\": " +
           "\"file\", \"size\": " + size + ", \"xxh128\": \"" + hash + "\"}\n"},
      {"a made-up Trash record",
       "{\"n\": 1, \"op\": \"move\", \"from\": \"" + tree.str() + "/taken.pch\", \"trash\": true, \"kind\": " +
           "\"file\", \"size\": " + size + ", \"xxh128\": \"" + hash + "\"}\n{\"n\": 1, \"op\": \"moved\", \"to\": \"" +
           victim + "\", \"trash_info\": \"" + info + "\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal(c.lines);
    const TUndoResult result = UndoAll();
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].outcome, TUndoEntryResult::Outcome::Refused);
    EXPECT_NE(result.entries[0].reason.find("nothing was done"), std::string::npos) << result.entries[0].reason;
    EXPECT_EQ(ReadFile(victim), kSound);
    EXPECT_EQ(ReadFile(info), "keep me");
    EXPECT_FALSE(Exists(tree / "taken.pch"));
  }
  // Written by anyone: nothing it says is acted on.
  journal("{\"n\": 1, \"op\": \"move\", \"from\": \"" + tree.str() + "/victim.pch\", \"to\": \"" + target.str() +
          "/victim.pch\", \"trash\": false, \"kind\": \"file\", \"size\": " + size + ", \"xxh128\": \"" + hash +
          "\"}\n");
  target.Write("victim.pch", kSound);
  ::chmod(JournalPath().c_str(), 0666);
  EXPECT_THROW(UndoAll(), std::invalid_argument);
  EXPECT_TRUE(Exists(target / "victim.pch"));
  // And its own journal is the user's alone.
  NextJournal();
  TJournalWriter::Create(JournalPath(), TJournalHeader{});
  struct stat st {};
  ASSERT_EQ(::stat(JournalPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace pchdupes

#endif  // !_WIN32
