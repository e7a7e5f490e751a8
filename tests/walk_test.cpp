// Which entries of a tree are read, which are reported, and which folders
// are entered.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "base/errors.h"
#include "base/paths.h"
#include "search/search.h"
#include "find/walk.h"
#include "platform/files.h"
#include "test_tree.h"
#include "unprivileged.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(Walk, SelectsNamesByTheTextAfterTheLastDot) {
  struct Case {
    const char* name;
    bool selected;
  };
  for (const Case& c : {Case{"song.pch", true}, Case{"A.PCH", true}, Case{"Pad v1.2.pch", true},
                        Case{"my.song.pch", true}, Case{".b.pch", true}, Case{"a.Pch", true},
                        Case{"a.pchx", false}, Case{"a.pc", false}, Case{"pch", false}, Case{"a.pch.bak", false},
                        Case{"a.pch ", false}, Case{"a_pch", false}}) {
    EXPECT_EQ(IsPatchFileName(c.name), c.selected) << c.name;
  }
}

TEST(Walk, TrailingSeparatorJoiningAndTheParent) {
  const std::string separator(1, platform::kSeparator);
  EXPECT_EQ(StripTrailingSeparator("/a/b/"), "/a/b");
  EXPECT_EQ(StripTrailingSeparator("/a/b"), "/a/b");
  EXPECT_EQ(StripTrailingSeparator("a//"), "a/");
  EXPECT_EQ(StripTrailingSeparator("/"), "/");
  EXPECT_EQ(JoinPath("/", "x.pch"), "/x.pch");
  EXPECT_EQ(JoinPath("/a", "x.pch"), "/a" + separator + "x.pch");
  EXPECT_EQ(JoinPath("/a/", "x.pch"), "/a/x.pch");
  EXPECT_EQ(ParentFolder("/a/b.pch"), "/a");
  EXPECT_EQ(ParentFolder("/b.pch"), "/");
  EXPECT_EQ(ParentFolder("/"), "/");
  EXPECT_EQ(ParentFolder("b.pch"), ".");
  EXPECT_EQ(ParentFolder("x/y/b.pch"), "x/y");
#ifdef _WIN32
  EXPECT_EQ(ParentFolder("C:\\b.pch"), "C:\\");
  EXPECT_EQ(ParentFolder("C:\\a\\b.pch"), "C:\\a");
  EXPECT_EQ(ParentFolder("C:/a/b.pch"), "C:/a");
  // Both separators are read; a drive's root keeps its own, since "C:"
  // alone is the current folder of drive C.
  EXPECT_EQ(StripTrailingSeparator("C:\\a\\"), "C:\\a");
  EXPECT_EQ(StripTrailingSeparator("C:\\"), "C:\\");
  EXPECT_EQ(StripTrailingSeparator("C:/"), "C:/");
  EXPECT_EQ(StripTrailingSeparator("\\\\?\\C:\\"), "\\\\?\\C:\\");
  EXPECT_EQ(JoinPath("C:\\", "x.pch"), "C:\\x.pch");
  EXPECT_EQ(JoinPath("C:\\a", "x.pch"), "C:\\a\\x.pch");
#else
  EXPECT_EQ(StripTrailingSeparator("a:/"), "a:");
#endif
}

// Only "." parts and doubled separators go: ".." stays (after a link it is
// not the folder the text names before it), and so do the root and a
// trailing separator.
TEST(Walk, WithoutDotPartsTakesOutOnlyDotsAndDoubledSeparators) {
  struct Case {
    std::string path, tidy;
  };
  for (const Case& c : {Case{"/lib/./Incoming/a", "/lib/Incoming/a"}, Case{"./x//y/./", "x/y/"},
                        Case{"x/y/.", "x/y"}, Case{"x//y", "x/y"}, Case{"x/../y", "x/../y"},
                        Case{"/a/link/../b/./c", "/a/link/../b/c"}, Case{"/", "/"}, Case{"/./", "/"},
                        Case{".", "."}, Case{"./", "."}, Case{"./.", "."},
                        Case{"", ""}, Case{"a", "a"}, Case{"a/", "a/"}, Case{".hidden/.x", ".hidden/.x"},
                        Case{"a/.../b", "a/.../b"}}) {
    EXPECT_EQ(WithoutDotParts(c.path), c.tidy) << c.path;
  }
#ifdef _WIN32
  for (const Case& c : {Case{"C:\\.\\coll", "C:\\coll"}, Case{"C:\\", "C:\\"}, Case{"C:\\.\\", "C:\\"},
                        Case{"C:/./a//b", "C:/a/b"}, Case{"C:\\a\\\\b\\..", "C:\\a\\b\\.."},
                        Case{"C:.\\a", "C:a"}, Case{"\\\\server\\share\\.\\a", "\\\\server\\share\\a"},
                        Case{"\\\\?\\C:\\.\\a", "\\\\?\\C:\\.\\a"}}) {
    EXPECT_EQ(WithoutDotParts(c.path), c.tidy) << c.path;
  }
#else
  // On Windows "//x" begins a share's name.
  EXPECT_EQ(WithoutDotParts("//x"), "/x");
#endif
}

std::vector<std::string> Paths(const TPatchList& list) {
  std::vector<std::string> paths;
  for (const TPatchEntry& entry : list) paths.push_back(entry.Path());
  return paths;
}

std::vector<std::string> Paths(const TErrorList& list) { return {list.begin(), list.end()}; }

class WalkTree : public ::testing::Test {
protected:
  std::string Root() const { return dir.str(); }
  std::string At(std::string_view relative) const { return dir / relative; }

  void Search(const std::string& root, bool recursive) {
    search.Clear();
    search.FindPatches(root, recursive);
  }

  TempDir dir;
  TSearch search;
};

TEST_F(WalkTree, ReadsCaseVariantsHiddenFilesAndSeveralDots) {
  const std::string patch = "[Notes]\nx\n[/Notes]\n";
  std::vector<std::string> names = {"b.pch", "A.PCH", "a.pch", "Pad.pch", "pad.pch", ".hidden.pch", "my.song.pch",
                                    "a.pchx", "notes.txt", "Old/x.pch"};
  std::vector<std::string> expected = {At(".hidden.pch"), At("A.PCH"), At("a.pch"), At("b.pch"),
                                       At("Folder.pch/inside.pch"), At("my.song.pch"), At("Old/x.pch"),
                                       At("Pad.pch"), At("pad.pch")};
#ifdef _WIN32
  // Names that differ only in case are one file on Windows.
  for (const std::string variant : {"a.pch", "pad.pch"}) {
    std::erase(names, variant);
    std::erase(expected, At(variant));
  }
#endif
  for (const std::string& name : names) dir.Write(name, patch);
  fs::create_directory(At("Folder.pch"));
  dir.Write("Folder.pch/inside.pch", patch);
  dir.Write(".Hidden Folder/never.pch", patch);
  dir.Write("Info.pch", "[Header]\nInfo=converted\n");

  Search(Root(), true);
  EXPECT_EQ(Paths(search.PatchList()), expected);
  EXPECT_EQ(Paths(search.ErrorList()), (std::vector<std::string>{At("Info.pch")}));
  // Each failed file keeps its facts for whoever shows the list.
  const TFailure* rejected = search.FailureOf(At("Info.pch"));
  ASSERT_NE(rejected, nullptr);
  EXPECT_EQ(rejected->path, At("Info.pch"));
  EXPECT_EQ(rejected->WithoutPath(), "Rejected: its header's first line begins with \"Info\"");
  EXPECT_EQ(rejected->Message(), "Rejected " + At("Info.pch") + ": its header's first line begins with \"Info\"");
  EXPECT_EQ(search.FailureOf(At("a.pch")), nullptr);

  Search(Root(), false);
  EXPECT_EQ(search.PatchList().Count(), expected.size() - 2);  // all but the two in subfolders
}

TEST_F(WalkTree, SpecialEntriesGoToTheErrorsWithoutBlocking) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs or sockets in folders, and Wine shows no links as reparse points";
#else
  const std::string patch = "[Notes]\nx\n[/Notes]\n";
  const std::string target = dir.Write("Real/target.pch", patch);
  ASSERT_EQ(::mkfifo(At("pipe.pch").c_str(), 0644), 0);
  fs::create_symlink(At("nowhere.pch"), At("dangling.pch"));
  fs::create_symlink(target, At("link to file.pch"));
  fs::create_symlink(At("Real"), At("link to folder.pch"));
  fs::create_symlink(Root(), At("Real/loop"));  // never followed
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = At("socket.pch");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }

  Search(Root(), true);
  EXPECT_EQ(Paths(search.PatchList()), (std::vector<std::string>{At("link to file.pch"), At("Real/target.pch")}));
  EXPECT_EQ(Paths(search.ErrorList()), (std::vector<std::string>{At("dangling.pch"), At("link to folder.pch"),
                                                                 At("pipe.pch"), At("socket.pch")}));
  for (const std::string& failed : search.ErrorList()) {
    const TFailure* failure = search.FailureOf(failed);
    ASSERT_NE(failure, nullptr) << failed;
    EXPECT_EQ(failure->action, "Cannot read") << failed;
    EXPECT_EQ(failure->path, failed);
    EXPECT_FALSE(failure->reason.empty()) << failed;
    EXPECT_EQ(failure->Message(), "Cannot read " + failed + ": " + failure->reason);
  }
#endif
}

TEST_F(WalkTree, RootWithTrailingSeparatorOrMissingOrEmpty) {
  dir.Write("Bank/a.pch", "");
  for (const std::string separator : {"/", "\\"}) {
    if (!platform::IsSeparator(separator[0])) continue;
    Search(Root() + separator, true);
    EXPECT_EQ(Paths(search.PatchList()), (std::vector<std::string>{At("Bank/a.pch")})) << separator;
  }

  // A root that cannot be listed is a failure, not an empty collection.
  search.Clear();
  EXPECT_THROW(search.FindPatches(At("does not exist"), true), EInOutError);
  EXPECT_TRUE(search.PatchList().Empty());
  EXPECT_TRUE(search.ErrorList().Empty());

  EXPECT_THROW(search.FindPatches("", true), std::invalid_argument);
}

// Folders that cannot be listed, met as a user without the permission.
TEST_F(WalkTree, FoldersThatCannotBeReadAreListedAndAnUnreadableRootFails) {
  const std::string patch = "[Notes]\nx\n[/Notes]\n";
  dir.Write("Open/a.pch", patch);
  dir.Write("Open/Closed deeper/b.pch", patch);
  dir.Write("Closed/c.pch", patch);
  dir.Write("Closed/Inner/d.pch", patch);
  std::string why;
  if (!testing::MakeUnreadable(At("Closed"), why) || !testing::MakeUnreadable(At("Open/Closed deeper"), why))
    GTEST_SKIP() << why;
  struct Restore {
    std::vector<std::string> folders;
    ~Restore() {
      for (const std::string& folder : folders) fs::permissions(folder, fs::perms::owner_all);
    }
  } restore{{At("Closed"), At("Open/Closed deeper")}};

  {
    testing::AsUnprivilegedUser nobody;
    Search(Root(), true);
  }
  EXPECT_EQ(Paths(search.PatchList()), std::vector<std::string>{At("Open/a.pch")});
  EXPECT_TRUE(search.ErrorList().Empty());
  EXPECT_EQ(Paths(search.UnreadableFolders()), (std::vector<std::string>{At("Closed"), At("Open/Closed deeper")}));

  // Only the root is looked at without subfolders.
  {
    testing::AsUnprivilegedUser nobody;
    Search(Root(), false);
  }
  EXPECT_TRUE(search.UnreadableFolders().Empty());

  // An unreadable root adds nothing and says which folder it was; the
  // lists keep what they held.
  {
    testing::AsUnprivilegedUser nobody;
    Search(At("Open"), false);
    try {
      search.FindPatches(At("Closed"), true);
      ADD_FAILURE() << "an unreadable root passed for an empty one";
    } catch (const EInOutError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read the folder " + At("Closed") + ".");
    }
  }
  EXPECT_EQ(Paths(search.PatchList()), std::vector<std::string>{At("Open/a.pch")});
  EXPECT_TRUE(search.UnreadableFolders().Empty());
  search.Clear();
  EXPECT_TRUE(search.PatchList().Empty());
}

TEST_F(WalkTree, FindPatchesAddsToWhatTheListsHold) {
  dir.Write("One/a.pch", "");
  dir.Write("Two/b.pch", "");
  search.FindPatches(At("Two"), true);
  search.FindPatches(At("One"), true);
  search.FindPatches(At("Two"), true);  // the same paths again are not added twice
  EXPECT_EQ(Paths(search.PatchList()), (std::vector<std::string>{At("One/a.pch"), At("Two/b.pch")}));
}

TEST(WalkRoot, TheFileSystemRootIsListed) {
#ifdef _WIN32
  const std::vector<std::string> roots = {"/", "C:\\"};
#else
  const std::vector<std::string> roots = {"/"};
#endif
  for (const std::string& root : roots) {
    std::vector<FoundFile> files;
    std::vector<std::string> visited, unreadable;
    CollectPatchFiles(root, false, files, unreadable, [&](const std::string& directory) { visited.push_back(directory); });
    EXPECT_EQ(visited, std::vector<std::string>{root});
    for (const FoundFile& file : files) {
      EXPECT_TRUE(file.path.starts_with(root)) << file.path;
      EXPECT_FALSE(platform::IsSeparator(file.path[root.size()])) << file.path;
    }
  }
}

}  // namespace
}  // namespace pchdupes
