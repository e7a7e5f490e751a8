// Held folders and entries: what is acted on is what was opened and
// checked, whatever is renamed, swapped or written meanwhile, and a move
// never replaces or loses anything.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/held_entries.h"
#include "platform/files.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using platform::HeldEntry;
using platform::HeldFolder;
using platform::MoveOutcome;
using testing::Exists;
using testing::TempDir;

const std::string kSep(1, platform::kSeparator);

// A file's bytes, while it may be held: on Windows a held file is open for
// removal, and only an open that shares that may read it meanwhile.
std::string ReadFile(const std::string& path) {
#ifdef _WIN32
  const HANDLE file = ::CreateFileW(testing::NativePath(path).wstring().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  ::CloseHandle(file);
  return text;
#else
  return testing::ReadFile(path);
#endif
}

bool Rename(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(testing::NativePath(from), testing::NativePath(to), error);
  return !error;
}

// Appends to a file; false when the system refuses to open it for writing.
bool Append(const std::string& path, std::string_view text) {
  std::ofstream out(testing::NativePath(path), std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out.flush());
}

// A link to a folder: a junction where Windows makes one without any right
// to, else a symbolic link. False where neither can be made (Wine).
bool MakeFolderLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  const std::wstring at = testing::NativePath(link).wstring();
  if (::CreateDirectoryW(at.c_str(), nullptr)) {
    const HANDLE folder = ::CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // A junction's reparse data: the target in the system's form, then an
    // empty name to show.
    const std::wstring substitute = L"\\??\\" + fs::absolute(testing::NativePath(target)).wstring();
    const WORD length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    std::vector<char> data(16 + length + 2 * sizeof(wchar_t), 0);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD header[6] = {static_cast<WORD>(data.size() - 8), 0, 0, length, static_cast<WORD>(length + 2), 0};
    std::memcpy(data.data(), &tag, sizeof tag);
    std::memcpy(data.data() + 4, header, sizeof header);
    std::memcpy(data.data() + 16, substitute.data(), length);
    DWORD ignored = 0;
    const bool made = folder != INVALID_HANDLE_VALUE &&
                      ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                        nullptr, 0, &ignored, nullptr);
    if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
    if (made && testing::IsSymlink(link)) return true;
    ::RemoveDirectoryW(at.c_str());
  }
#endif
  return testing::MakeSymlink(target, link);
}

constexpr const char* kNoLinks = "no links can be made here (Wine makes none; Windows needs the right to)";

HeldEntry Open(const HeldFolder& folder, std::string_view name) {
  std::optional<HeldEntry> entry = platform::OpenEntry(folder, name);
  if (!entry) throw std::runtime_error("nothing at " + std::string(name));
  return std::move(*entry);
}

MoveOutcome Move(const HeldEntry& entry, const platform::FileStatus& checked, const HeldFolder& from,
                 std::string_view fromName, const HeldFolder& to, std::string_view toName) {
  const std::string part = std::string(toName) + ".part";
  return platform::MoveHeldEntry(entry, checked, {from, fromName, to, toName, part});
}

class HeldEntries : public ::testing::Test {
protected:
  TempDir dir;
  HeldFolder base = platform::OpenFolder(dir.str());
};

// What is in the way of a folder's name, below a held base: refused by
// both ways down, and nothing is made on the far side of a link.
void ExpectRefusedOnTheWay(const HeldFolder& base, const std::string& elsewhere) {
  EXPECT_THROW(platform::OpenFolderBelow(base, "a" + kSep + "b"), platform::ELinkInPath);
  EXPECT_THROW(platform::OpenFolderBelow(base, "a"), platform::ELinkInPath);
  std::vector<std::string> made;
  EXPECT_THROW(platform::MakeFolderBelow(base, "a/new/deeper", made), platform::ELinkInPath);
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(Exists(elsewhere + kSep + "new"));
}

TEST_F(HeldEntries, AFileInPlaceOfAFolderIsRefusedOnTheWay) {
  dir.Write("a", "not a folder");
  ExpectRefusedOnTheWay(base, dir / "a");
  EXPECT_EQ(ReadFile(dir / "a"), "not a folder");
}

TEST_F(HeldEntries, AFolderSwappedForALinkBelowAHeldBaseIsNotFollowed) {
  dir.Write("a/b/x.pch", "x");
  dir.Write("elsewhere/b/y.pch", "y");
  ASSERT_NO_THROW(platform::OpenFolderBelow(base, "a/b"));
  // Not held itself, "a" can be renamed; a link takes its place.
  ASSERT_TRUE(Rename(dir / "a", dir / "a-real"));
  if (!MakeFolderLink(dir / "elsewhere", dir / "a")) GTEST_SKIP() << kNoLinks;
  ExpectRefusedOnTheWay(base, dir / "elsewhere");
}

TEST_F(HeldEntries, MakeFolderBelowTellsWhatItMadeOutermostFirst) {
  dir.Write("x/keep.pch", "k");
  std::vector<std::string> made;
  const HeldFolder deep = platform::MakeFolderBelow(base, "x/y/z", made);
  EXPECT_EQ(made, (std::vector<std::string>{"x" + kSep + "y", "x" + kSep + "y" + kSep + "z"}));
  EXPECT_EQ(deep.Path(), dir / "x/y/z");
  EXPECT_TRUE(fs::is_directory(testing::NativePath(dir / "x/y/z")));
  made.clear();
  platform::MakeFolderBelow(base, "x/y/z", made);
  EXPECT_TRUE(made.empty());
}

// A held folder stays the one it was opened as: on POSIX systems it can be
// renamed away and replaced, and a move through it still comes from and
// goes to it; on Windows neither it nor a folder above it on the way can be
// renamed while it is held, even once the base it was opened from is let go.
TEST_F(HeldEntries, AHeldFolderStaysTheOneThatWasOpened) {
  dir.Write("a/b/f.pch", "first");
  dir.Write("out/g.pch", "second");
  const HeldFolder out = platform::OpenFolderBelow(base, "out");
  const HeldFolder held = platform::OpenFolderBelow(base, "a/b");
  base = HeldFolder();
#ifdef _WIN32
  EXPECT_FALSE(Rename(dir / "a", dir / "a-old"));
  EXPECT_FALSE(Rename(dir / "a/b", dir / "a/b-old"));
  EXPECT_FALSE(Rename(dir.str(), dir.str() + "-old"));
  const std::string heldPath = dir / "a/b";
#else
  ASSERT_TRUE(Rename(dir / "a", dir / "a-old"));
  dir.Write("a/b/f.pch", "impostor");
  const std::string heldPath = dir / "a-old/b";
#endif
  const HeldEntry f = Open(held, "f.pch");
  EXPECT_EQ(Move(f, platform::StatusOf(f), held, "f.pch", out, "f.pch"), MoveOutcome::Moved);
  EXPECT_EQ(ReadFile(dir / "out/f.pch"), "first");
  EXPECT_FALSE(Exists(heldPath + kSep + "f.pch"));
  const HeldEntry g = Open(out, "g.pch");
  EXPECT_EQ(Move(g, platform::StatusOf(g), out, "g.pch", held, "g.pch"), MoveOutcome::Moved);
  EXPECT_EQ(ReadFile(heldPath + kSep + "g.pch"), "second");
#ifndef _WIN32
  EXPECT_EQ(ReadFile(dir / "a/b/f.pch"), "impostor");
  EXPECT_FALSE(Exists(dir / "a/b/g.pch"));
#endif
}

TEST_F(HeldEntries, AMoveNeverReplacesWhatIsThere) {
  struct Case {
    const char* what;
    std::function<void()> put;  // puts it at out/f.pch
    std::function<bool()> intact;
  };
  const std::string target = dir / "out/f.pch";
  const std::vector<Case> cases = {
      {"a file", [&] { dir.Write("out/f.pch", "theirs"); }, [&] { return ReadFile(target) == "theirs"; }},
      {"a file named in other case", [&] { dir.Write("out/F.PCH", "theirs"); },
       [&] { return ReadFile(dir / "out/F.PCH") == "theirs"; }},
      {"a folder", [&] { dir.Write("out/f.pch/inside", "in"); },
       [&] { return ReadFile(dir / "out/f.pch/inside") == "in"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(testing::NativePath(dir / "out"));
    c.put();
    dir.Write("src/f.pch", "ours");
    const HeldFolder src = platform::OpenFolderBelow(base, "src");
    const HeldFolder out = platform::OpenFolderBelow(base, "out");
    const HeldEntry f = Open(src, "f.pch");
    const MoveOutcome outcome = Move(f, platform::StatusOf(f), src, "f.pch", out, "f.pch");
#ifndef _WIN32
    // Names differ in case only on Windows.
    if (std::string_view(c.what) == "a file named in other case") {
      EXPECT_EQ(outcome, MoveOutcome::Moved);
      EXPECT_TRUE(c.intact());
      continue;
    }
#endif
    EXPECT_EQ(outcome, MoveOutcome::Taken);
    EXPECT_EQ(ReadFile(dir / "src/f.pch"), "ours");
    EXPECT_TRUE(c.intact());
    EXPECT_FALSE(Exists(dir / "out/f.pch.part"));
  }
}

// `checked` was taken from an earlier hold, as a plan or a journal keeps
// it: what is at the name when it is held again may no longer be it.
TEST_F(HeldEntries, AnEntryChangedBeforeItWasHeldAgainDoesNotMove) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    std::string left;  // what is at the name after
  };
  const std::vector<Case> cases = {
      {"bytes added", [](const std::string& path) { ASSERT_TRUE(Append(path, "+")); }, "checked+"},
      // Same size: only the time tells.
      {"rewritten with other bytes of the same size",
       [&](const std::string& path) {
         const auto time = fs::last_write_time(testing::NativePath(path));
         dir.Write("src/f.pch", "CHECKED");
         fs::last_write_time(testing::NativePath(path), time + std::chrono::hours(1));
       },
       "CHECKED"},
      {"replaced by another file",
       [&](const std::string& path) {
         ASSERT_TRUE(Rename(path, dir / "src/aside.pch"));
         dir.Write("src/other.pch", "checked");
         ASSERT_TRUE(Rename(dir / "src/other.pch", path));
       },
       "checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(testing::NativePath(dir / "src"));
    fs::remove_all(testing::NativePath(dir / "out"));
    const std::string path = dir.Write("src/f.pch", "checked");
    dir.Write("out/.keep", "");
    const HeldFolder src = platform::OpenFolderBelow(base, "src");
    const HeldFolder out = platform::OpenFolderBelow(base, "out");
    platform::FileStatus checked;
    {
      const HeldEntry first = Open(src, "f.pch");
      checked = platform::StatusOf(first);
      const platform::FileContents bytes = platform::ReadHeldFile(first, path);
      EXPECT_EQ(std::string(bytes.data.get(), bytes.size), "checked");
    }
    c.change(path);
    const HeldEntry again = Open(src, "f.pch");
    // Not moved even for a moment, to be put back.
    bool renamed = false;
    platform::SetMoveStepHookForTesting([&](platform::MoveStep) { renamed = true; });
    EXPECT_EQ(Move(again, checked, src, "f.pch", out, "f.pch"), MoveOutcome::Changed);
    platform::SetMoveStepHookForTesting({});
    EXPECT_FALSE(renamed);
    EXPECT_EQ(ReadFile(path), c.left);
    EXPECT_FALSE(Exists(dir / "out/f.pch"));
  }
}

// While held, a file cannot change unseen: on POSIX systems a write or a
// swap happens, before the move or between its last look and its rename,
// and the move says Changed with the file back at its name; on Windows the
// system refuses the write and the swap, and the file moves as it was.
TEST_F(HeldEntries, WhileHeldAnEntryCannotChangeUnseen) {
  struct Change {
    const char* what;
    std::function<bool(const std::string& path)> make;  // false when refused
  };
  const std::vector<Change> changes = {
      {"written to", [](const std::string& path) { return Append(path, "+"); }},
      {"swapped at its name for another file",
       [&](const std::string& path) {
         if (!Rename(path, dir / "src/aside.pch")) return false;
         dir.Write("src/other.pch", "checked");
         return Rename(dir / "src/other.pch", path);
       }},
      {"replaced by another file",
       [&](const std::string& path) {
         dir.Write("src/other.pch", "checked");
         return Rename(dir / "src/other.pch", path);
       }},
  };
  struct ClearHook {
    ~ClearHook() { platform::SetMoveStepHookForTesting({}); }
  } clearHook;
  for (const bool atTheRename : {false, true}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(c.what) + (atTheRename ? " right before the rename" : " before the move"));
      fs::remove_all(testing::NativePath(dir / "src"));
      fs::remove_all(testing::NativePath(dir / "out"));
      const std::string path = dir.Write("src/f.pch", "checked");
      dir.Write("out/.keep", "");
      const HeldFolder src = platform::OpenFolderBelow(base, "src");
      const HeldFolder out = platform::OpenFolderBelow(base, "out");
      const HeldEntry f = Open(src, "f.pch");
      const platform::FileStatus checked = platform::StatusOf(f);
      bool changed = false;
      if (atTheRename) {
        platform::SetMoveStepHookForTesting([&](platform::MoveStep step) {
          if (step == platform::MoveStep::BeforeMove) changed = c.make(path);
        });
      } else {
        changed = c.make(path);
      }
      const MoveOutcome outcome = Move(f, checked, src, "f.pch", out, "f.pch");
      platform::SetMoveStepHookForTesting({});
#ifdef _WIN32
      EXPECT_FALSE(changed);
      EXPECT_EQ(outcome, MoveOutcome::Moved);
      EXPECT_EQ(ReadFile(dir / "out/f.pch"), "checked");
      EXPECT_FALSE(Exists(path));
#else
      ASSERT_TRUE(changed);
      EXPECT_EQ(outcome, MoveOutcome::Changed);
      EXPECT_FALSE(Exists(dir / "out/f.pch"));
      EXPECT_TRUE(Exists(path));
#endif
    }
  }
}

TEST_F(HeldEntries, OpenEntryHoldsOnlyFilesAndLinks) {
  dir.Write("f.pch", "f");
  dir.Write("folder.pch/inside", "");
  std::optional<HeldEntry> file = platform::OpenEntry(base, "f.pch");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Kind(), platform::EntryKind::File);
  EXPECT_FALSE(platform::OpenEntry(base, "gone.pch"));
  EXPECT_THROW(platform::OpenEntry(base, "folder.pch"), EInOutError);
  EXPECT_THROW(platform::OpenEntry(base, ".."), EInOutError);
#ifndef _WIN32
  // A FIFO would block a plain open until a writer came.
  ASSERT_EQ(::mkfifo((dir / "pipe.pch").c_str(), 0600), 0);
  EXPECT_THROW(platform::OpenEntry(base, "pipe.pch"), EInOutError);
#endif
}

TEST_F(HeldEntries, ALinkIsMovedAsTheLinkItself) {
  dir.Write("target.pch", "target");
  dir.Write("out/.keep", "");
  if (!testing::MakeSymlink("target.pch", dir / "link.pch")) GTEST_SKIP() << kNoLinks;
  const HeldFolder out = platform::OpenFolderBelow(base, "out");
  const HeldEntry link = Open(base, "link.pch");
  EXPECT_EQ(link.Kind(), platform::EntryKind::Link);
  EXPECT_EQ(platform::ReadHeldLink(link, dir / "link.pch"), "target.pch");
  EXPECT_THROW(platform::ReadHeldFile(link, dir / "link.pch"), EInOutError);
  EXPECT_EQ(Move(link, platform::StatusOf(link), base, "link.pch", out, "link.pch"), MoveOutcome::Moved);
  EXPECT_TRUE(testing::IsSymlink(dir / "out/link.pch"));
  EXPECT_EQ(testing::SymlinkText(dir / "out/link.pch"), "target.pch");
  EXPECT_EQ(ReadFile(dir / "target.pch"), "target");
  EXPECT_FALSE(Exists(dir / "link.pch"));
}

TEST_F(HeldEntries, RemoveHeldEntryRemovesOnlyTheHeldFileAtThatName) {
  const std::string kept = dir.Write("kept.pch", "kept");
  const std::string other = dir.Write("other.pch", "other");
  HeldEntry held = Open(base, "kept.pch");
  EXPECT_FALSE(platform::RemoveHeldEntry(base, "other.pch", held));
  EXPECT_FALSE(platform::RemoveHeldEntry(base, "gone.pch", held));
  EXPECT_EQ(ReadFile(kept), "kept");
  EXPECT_EQ(ReadFile(other), "other");
  EXPECT_TRUE(platform::RemoveHeldEntry(base, "kept.pch", held));
  EXPECT_FALSE(Exists(kept));
  // The name is free at once.
  EXPECT_FALSE(platform::StatusAt(base, "kept.pch").exists);
  EXPECT_EQ(ReadFile(other), "other");
}

// A second name of the held file (a hard link) is the same file, but a
// rename or removal through a handle acts on the name it was opened by:
// whatever is done by the other name, the first stays.
TEST_F(HeldEntries, AnotherNameOfTheHeldFileIsNeverTakenForTheOne) {
  const std::string first = dir.Write("first.pch", "same");
  std::error_code error;
  fs::create_hard_link(testing::NativePath(first), testing::NativePath(dir / "second.pch"), error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  dir.Write("out/.keep", "");
  const HeldFolder out = platform::OpenFolderBelow(base, "out");
  {
    const HeldEntry held = Open(base, "first.pch");
    const MoveOutcome outcome = Move(held, platform::StatusOf(held), base, "second.pch", out, "second.pch");
    EXPECT_EQ(ReadFile(first), "same");
    EXPECT_EQ(Exists(dir / "second.pch"), outcome != MoveOutcome::Moved);
  }
  if (!Exists(dir / "second.pch"))
    fs::create_hard_link(testing::NativePath(first), testing::NativePath(dir / "second.pch"));
  HeldEntry held = Open(base, "first.pch");
  const bool removed = platform::RemoveHeldEntry(base, "second.pch", held);
  EXPECT_EQ(ReadFile(first), "same");
  EXPECT_EQ(Exists(dir / "second.pch"), !removed);
}

// Looking at many paths folder by folder tells what looking at each by its
// path does, whatever is there, missing, or reached through a link.
TEST_F(HeldEntries, LinkStatusesOfTellWhatLinkStatusTellsOfEachPath) {
  dir.Write("Bank/a.pch", "a");
  dir.Write("Bank/b.pch", "bb");
  dir.Write("Bank/Deeper/c.pch", "ccc");
  dir.Write("top.pch", "t");
  std::vector<std::string> paths = {
      dir / "Bank/a.pch", dir / "Bank/Deeper/c.pch", dir / "Bank/b.pch", dir / "Bank/gone.pch",
      dir / "Missing/x.pch", dir / "top.pch", dir / "Bank/Deeper", dir / "Bank/a.pch",
      dir / "top.pch/under-a-file.pch",
  };
  if (MakeFolderLink(dir / "Bank", dir / "Linked")) paths.push_back(dir / "Linked/b.pch");
  if (testing::MakeSymlink("a.pch", dir / "Bank/link.pch")) paths.push_back(dir / "Bank/link.pch");
  const std::vector<platform::FileStatus> statuses = platform::LinkStatusesOf(paths);
  ASSERT_EQ(statuses.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const platform::FileStatus alone = platform::LinkStatus(paths[i]);
    EXPECT_EQ(statuses[i].exists, alone.exists);
    EXPECT_EQ(statuses[i].kind, alone.kind);
    EXPECT_EQ(statuses[i].size, alone.size);
    EXPECT_EQ(statuses[i].modifiedNs, alone.modifiedNs);
    EXPECT_TRUE(!alone.exists || statuses[i].SameFile(alone));
  }
  EXPECT_TRUE(statuses[0].exists);
  EXPECT_FALSE(statuses[3].exists);
  EXPECT_FALSE(statuses[4].exists);
}

TEST_F(HeldEntries, RemoveEmptyFolderRemovesOnlyAnEmptyFolder) {
  dir.Write("full/inside.pch", "inside");
  dir.Write("file", "file");
  fs::create_directory(testing::NativePath(dir / "empty"));
  fs::create_directory(testing::NativePath(dir / "target"));
  const bool linked = MakeFolderLink(dir / "target", dir / "link");
  EXPECT_FALSE(platform::RemoveEmptyFolder(base, "full"));
  EXPECT_EQ(ReadFile(dir / "full/inside.pch"), "inside");
  EXPECT_FALSE(platform::RemoveEmptyFolder(base, "file"));
  EXPECT_EQ(ReadFile(dir / "file"), "file");
  EXPECT_FALSE(platform::RemoveEmptyFolder(base, "gone"));
  if (linked) {
    // A link to an empty folder is not one.
    EXPECT_FALSE(platform::RemoveEmptyFolder(base, "link"));
    EXPECT_TRUE(testing::IsSymlink(dir / "link"));
  }
  EXPECT_TRUE(fs::is_directory(testing::NativePath(dir / "target")));
  EXPECT_TRUE(platform::RemoveEmptyFolder(base, "empty"));
  EXPECT_FALSE(Exists(dir / "empty"));
}

TEST(HeldEntryPaths, SplitLastNameTakesTheLastName) {
  using Split = std::pair<std::string_view, std::string_view>;
  EXPECT_EQ(platform::SplitLastName("a/b/c.pch"), (Split{"a/b", "c.pch"}));
  EXPECT_EQ(platform::SplitLastName("c.pch"), (Split{"", "c.pch"}));
  // A root keeps its separator: "" is no folder, and "C:" alone is the
  // current folder of drive C.
  EXPECT_EQ(platform::SplitLastName("/c.pch"), (Split{"/", "c.pch"}));
#ifdef _WIN32
  EXPECT_EQ(platform::SplitLastName("C:\\a\\b/c.pch"), (Split{"C:\\a\\b", "c.pch"}));
  EXPECT_EQ(platform::SplitLastName("C:\\a/c.pch"), (Split{"C:\\a", "c.pch"}));
  EXPECT_EQ(platform::SplitLastName("C:\\c.pch"), (Split{"C:\\", "c.pch"}));
#endif
}

// A folder on another file system than the temporary folder, or none.
std::string OtherFileSystem(const std::string& here) {
#ifdef _WIN32
  // Wine's drive Z: is the whole POSIX tree, where /dev/shm is a tmpfs.
  if (!testing::RunningUnderWine()) return {};
  const std::string shm = "Z:\\dev\\shm";
#else
  const std::string shm = "/dev/shm";
#endif
  const platform::FileStatus there = platform::Status(shm), ours = platform::Status(here);
  if (there.kind != platform::EntryKind::Directory || there.device == ours.device) return {};
  std::random_device random;
  const std::string folder = shm + kSep + "pchdupes-held-" + std::to_string(random());
  std::error_code error;
  return fs::create_directory(testing::NativePath(folder), error) ? folder : std::string();
}

// Across file systems the file is copied whole, with its times and its
// read-only mark, and the original goes only once the copy is in place;
// a taken name or a taken part name leaves both sides as they were.
TEST_F(HeldEntries, AMoveToAnotherFileSystemCopiesThenRemoves) {
  const std::string other = OtherFileSystem(dir.str());
  if (other.empty()) GTEST_SKIP() << "no other file system here (POSIX: /dev/shm; Windows: Wine's Z:\\dev\\shm)";
  struct RemoveAfter {
    std::string folder;
    ~RemoveAfter() {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(testing::NativePath(folder), ignored))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
      fs::remove_all(testing::NativePath(folder), ignored);
    }
  } removeAfter{other};
  const HeldFolder to = platform::OpenFolder(other);
  const std::string source = dir.Write("f.pch", "bytes to move");
  const auto time = fs::last_write_time(testing::NativePath(source)) - std::chrono::hours(24);
  fs::last_write_time(testing::NativePath(source), time);
  const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(testing::NativePath(source), writable, fs::perm_options::remove);

  std::ofstream(testing::NativePath(other + kSep + "taken.pch")) << "theirs";
  std::ofstream(testing::NativePath(other + kSep + "part.pch")) << "in the way";
  {
    const HeldEntry f = Open(base, "f.pch");
    EXPECT_EQ(platform::MoveHeldEntry(f, platform::StatusOf(f), {base, "f.pch", to, "taken.pch", "free.part"}),
              MoveOutcome::Taken);
    EXPECT_THROW(platform::MoveHeldEntry(f, platform::StatusOf(f), {base, "f.pch", to, "f.pch", "part.pch"}),
                 EInOutError);
  }
  EXPECT_EQ(ReadFile(source), "bytes to move");
  EXPECT_EQ(ReadFile(other + kSep + "taken.pch"), "theirs");
  EXPECT_EQ(ReadFile(other + kSep + "part.pch"), "in the way");
  EXPECT_FALSE(Exists(other + kSep + "free.part"));
  EXPECT_FALSE(Exists(other + kSep + "f.pch"));

  const HeldEntry f = Open(base, "f.pch");
  EXPECT_EQ(platform::MoveHeldEntry(f, platform::StatusOf(f), {base, "f.pch", to, "f.pch", "f.part"}),
            MoveOutcome::Moved);
  const std::string moved = other + kSep + "f.pch";
  EXPECT_EQ(ReadFile(moved), "bytes to move");
  EXPECT_FALSE(Exists(source));
  EXPECT_FALSE(Exists(other + kSep + "f.part"));
  EXPECT_EQ(fs::last_write_time(testing::NativePath(moved)), time);
  EXPECT_EQ(fs::status(testing::NativePath(moved)).permissions() & fs::perms::owner_write, fs::perms::none);
}

}  // namespace
}  // namespace pchdupes
