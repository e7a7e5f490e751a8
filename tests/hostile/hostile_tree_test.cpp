// Trees no one would make on purpose, searched by the pchdupes binary in a
// child process: none may crash or hang the run, and every patch file in
// them lands in dump.txt or errors.txt.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "child_process.h"
#include "report/report.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::Describe;
using testing::RunPchdupes;
using testing::ReadLines;
using testing::TempDir;

const std::string kPatch = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");
const std::string kOtherPatch = testing::PatchText("2 17 1 0 \n", "", "2 17 3 100 \n");

class HostileTree : public ::testing::Test {
protected:
  // Runs pchdupes on the tree and expects it to end well; the reports are
  // then in `dump`, `errors` and `out`.
  void Search(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{tree.str(), "-o", reports.str(), "-q"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const testing::ChildResult result = RunPchdupes(arguments);
    ASSERT_FALSE(result.timedOut) << Describe(result);
    ASSERT_EQ(result.exitCode, 0) << Describe(result);
    ASSERT_NE(result.out.find("Done, processed"), std::string::npos) << Describe(result);
    dump = ReadLines(reports / kDumpFileName);
    errors = ReadLines(reports / kErrorsFileName);
    out = ReadLines(reports / kOutFileName);
  }

  static std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  // The report line of a path of the tree.
  std::string Line(std::string_view relative) const { return ReportForm(tree / relative); }

  TempDir tree;
  TempDir reports;
  std::vector<std::string> dump, errors, out;
};

TEST_F(HostileTree, LinkLoopsAndALinkToTheRootAreNotFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine shows no links as reparse points";
#endif
  tree.Write("bank/a.pch", kPatch);
  tree.Write("bank/b.pch", kPatch);
  fs::create_directory_symlink("..", tree.path() / "bank" / "up");
  fs::create_directory_symlink("/", tree.path() / "root");
  fs::create_directory_symlink("/", tree.path() / "root.pch");
  fs::create_symlink("self.pch", tree.path() / "self.pch");
  fs::create_symlink("ping.pch", tree.path() / "pong.pch");
  fs::create_symlink("pong.pch", tree.path() / "ping.pch");
  Search();

  EXPECT_EQ(dump, (std::vector<std::string>{Line("bank/a.pch"), Line("bank/b.pch")}));
  EXPECT_EQ(errors, (std::vector<std::string>{Line("ping.pch"), Line("pong.pch"), Line("root.pch"),
                                              Line("self.pch")}));
  EXPECT_EQ(out, (std::vector<std::string>{"", Line("bank/a.pch"), "        " + Line("bank/b.pch"), "",
                                           Line("bank/b.pch"), "        " + Line("bank/a.pch")}));
}

TEST_F(HostileTree, SpecialFilesNamedLikePatchesAreErrorsAndNeverBlock) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs, sockets or devices in folders, and Wine shows no links as reparse points";
#else
  tree.Write("good.pch", kPatch);
  ASSERT_EQ(::mkfifo((tree / "fifo.pch").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = tree / "sock.pch";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(sock, 1), 0);
  fs::create_symlink(tree / "nowhere.pch", tree.path() / "dangling.pch");
  fs::create_symlink("/dev/zero", tree.path() / "zero.pch");      // a device that never ends
  fs::create_symlink("/dev/stdin", tree.path() / "stdin.pch");    // whatever the child's input is
  fs::create_symlink(tree / "fifo.pch", tree.path() / "to-fifo.pch");
  Search();
  ::close(sock);

  EXPECT_EQ(dump, std::vector<std::string>{Line("good.pch")});
  EXPECT_EQ(errors, (std::vector<std::string>{Line("dangling.pch"), Line("fifo.pch"), Line("sock.pch"),
                                              Line("stdin.pch"), Line("to-fifo.pch"), Line("zero.pch")}));
#endif
}

#ifdef _WIN32
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }
#endif

TEST_F(HostileTree, AHundredThousandEmptyFiles) {
#ifdef _WIN32
  // Wine looks through the whole folder for each new name, in any letter
  // case, so making 100,000 files takes it most of an hour.
  const int kFiles = UnderWine() ? 5000 : 100000;
  if (kFiles < 100000) std::printf("note: under Wine, %d files only\n", kFiles);
#else
  constexpr int kFiles = 100000;
#endif
  fs::create_directory(tree.path() / "wide");
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "p%06d.pch", i);
#ifdef _WIN32
    ASSERT_TRUE(std::ofstream(tree.path() / "wide" / name)) << name;
#else
    const int fd = ::open((tree.path() / "wide" / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
#endif
  }
  // All are duplicates of one another; the fast mode keeps out.txt linear.
  Search({"--fast"});

  ASSERT_EQ(dump.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(dump.front(), Line("wide/p000000.pch"));
  std::snprintf(name, sizeof name, "wide/p%06d.pch", kFiles - 1);
  EXPECT_EQ(dump.back(), Line(name));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(out.size(), static_cast<std::size_t>(kFiles - 1) * 3);
  EXPECT_EQ(out[1], dump[0]);
  EXPECT_EQ(out[2], "        " + dump[1]);
  EXPECT_EQ(out[out.size() - 2], dump[kFiles - 2]);
  EXPECT_EQ(out.back(), "        " + dump[kFiles - 1]);
}

TEST_F(HostileTree, NestingAsDeepAsPathsAllowAndDeeper) {
#ifdef _WIN32
  // Folders of one letter, nested to paths twice as long as MAX_PATH, which
  // only the \\?\ form reaches. Wine resolves every part of a path in any
  // letter case, so deeper nesting costs it minutes, and the system's own
  // limit (32,767) is beyond what it can map onto a Unix path.
  struct RemoveFirst {
    std::string path;
    ~RemoveFirst() { testing::RemoveDeepTree(path); }
  } removeFirst{tree / "d"};
  std::wstring deepest = L"\\\\?\\" + fs::absolute(tree.path()).make_preferred().wstring();
  std::string relative;
  constexpr int kLevels = 250;
  for (int level = 0; level < kLevels; ++level) {
    deepest += L"\\d";
    relative += "d/";
    ASSERT_TRUE(::CreateDirectoryW(deepest.c_str(), nullptr)) << level << ": error " << ::GetLastError();
  }
  const HANDLE file = ::CreateFileW((deepest + L"\\a.pch").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
  DWORD written = 0;
  ::WriteFile(file, kPatch.data(), static_cast<DWORD>(kPatch.size()), &written, nullptr);
  ::CloseHandle(file);
  ASSERT_EQ(written, kPatch.size());
  tree.Write("top.pch", kPatch);

  Search();

  EXPECT_GT(Line(relative + "a.pch").size(), std::size_t{2} * MAX_PATH);
  EXPECT_EQ(dump, (std::vector<std::string>{Line(relative + "a.pch"), Line("top.pch")}));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(out.size(), 6u);
#else
  // Folders of one letter, nested while the path of a patch at the bottom
  // still fits the system's limit; then further, through open folders,
  // where no path can reach.
  struct RemoveFirst {
    std::string path;
    ~RemoveFirst() { testing::RemoveDeepTree(path); }
  } removeFirst{tree / "d"};
  const long pathMax = ::pathconf(tree.str().c_str(), _PC_PATH_MAX);
  ASSERT_GT(pathMax, 0);
  std::string deepest = tree.str();
  int fd = ::open(tree.str().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  int levels = 0;
  for (; static_cast<long>(deepest.size() + 2 + 8) < pathMax - 1; ++levels) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = child;
    ASSERT_GE(fd, 0);
    deepest += "/d";
  }
  auto writeAt = [&](const char* name) {
    const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, kPatch.data(), kPatch.size()), static_cast<ssize_t>(kPatch.size()));
    ::close(file);
  };
  writeAt("a.pch");
  const std::string bottom = deepest + "/a.pch";
  ASSERT_LT(static_cast<long>(bottom.size()), pathMax);
  for (int beyond = 0; beyond < 200; ++beyond) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = child;
    ASSERT_GE(fd, 0);
  }
  writeAt("unreachable.pch");
  ::close(fd);
  tree.Write("top.pch", kPatch);

  Search();

  EXPECT_GT(levels, 1000);
  EXPECT_EQ(dump, (std::vector<std::string>{ReportForm(bottom), Line("top.pch")}));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(out.size(), 6u);
#endif
}

TEST_F(HostileTree, NamesWithOddBytesAreWrittenAsTheyAre) {
#ifdef _WIN32
  // Windows names are UTF-16 and hold no quotes, "*", "?" or backslashes;
  // letters beyond ASCII and beyond the 16 bits of one UTF-16 unit instead.
  const std::vector<std::string> names = {
      "café.pch", "Ünïcødé.pch", "日本語.pch", "🎹 keys.pch", "a b.pch", "it's.pch", "[x].pch", "-o.pch",
      "--fast.pch", "~.pch", "$(x).pch", "%s%n.pch", "name.with.dots.pch",
  };
#else
  const std::vector<std::string> names = {
      "caf\xe9.pch",          // Latin-1, not valid UTF-8
      "\xff\xfe\x80.pch",     // no character at all
      "\xc3\x28.pch",         // a broken two-byte sequence
      "a b.pch",  "it's.pch", "say \"hi\".pch", "*.pch", "?.pch", "[x].pch", "-o.pch", "--fast.pch", "~.pch",
      "\\.pch",   "$(x).pch", "%s%n.pch",
  };
#endif
  for (const std::string& name : names) tree.Write(name, kPatch);
  tree.Write("other.pch", kOtherPatch);
  Search();

  ASSERT_EQ(dump.size(), names.size() + 1);
  for (const std::string& name : names) {
    EXPECT_EQ(CountOf(dump, tree / name), 1u) << name;
    // Each heads a block and is listed in the blocks of all the others.
    EXPECT_EQ(CountOf(out, tree / name), 1u) << name;
    EXPECT_EQ(CountOf(out, "        " + (tree / name)), names.size() - 1) << name;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(HostileTree, ALineBreakInANameCannotBreakOrForgeAReportLine) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names hold no control characters";
#endif
  // Each name, written raw, would add lines that look like a report's own.
  const std::string forged = "forged.pch";
  const std::vector<std::string> names = {
      "two\nlines.pch",
      "cr\rreturn.pch",
      "x.pch\r\n\r\n" + forged,
      "y\r\n        " + forged,
      "z\n*** *** ABORTED *** ***\n.pch",
      "tab\tand\x01\x1f\x7f.pch",
  };
  for (const std::string& name : names) tree.Write(name, kPatch);
  tree.Write("bad\nheader.pch", "[Header]\nInfo=1\n[/Header]\n");
  tree.Write("plain.pch", kPatch);
  Search();

  ASSERT_EQ(dump.size(), names.size() + 1);
  EXPECT_EQ(errors, std::vector<std::string>{Line("bad\nheader.pch")});
  EXPECT_EQ(Line("bad\nheader.pch"), tree.str() + "/bad\\nheader.pch");
  EXPECT_EQ(Line("tab\tand\x01\x1f\x7f.pch"), tree.str() + "/tab\\tand\\x01\\x1F\\x7F.pch");
  // Seven duplicates: seven blocks of a blank line, a head and six others.
  ASSERT_EQ(out.size(), 7u * 8u);
  for (const std::string& name : names) {
    EXPECT_EQ(CountOf(dump, Line(name)), 1u) << name;
    EXPECT_EQ(CountOf(out, Line(name)), 1u) << name;
    EXPECT_EQ(CountOf(out, "        " + Line(name)), 6u) << name;
  }
  for (const auto* lines : {&dump, &errors, &out}) {
    for (const std::string& line : *lines) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
      EXPECT_NE(line, forged);
      EXPECT_NE(line, "        " + forged);
      EXPECT_NE(line, kAbortedLine);
    }
  }
}

TEST_F(HostileTree, HugeFilesAndLines) {
  // 64 MB of real patch text: one parameter dump of about two million lines,
  // twice, so that the two are compared in full.
  std::string big = "[Header]\r\nVersion=3.0\r\n[/Header]\r\n[ModuleDump]\r\n1 \r\n[/ModuleDump]\r\n[ParameterDump]\r\n1 \r\n";
  big.reserve(64u << 20);
  char line[64];
  for (unsigned i = 0; big.size() < (64u << 20) - 64; ++i) {
    const int n = std::snprintf(line, sizeof line, "%u %u 4 %u 0 12 0 \r\n", i % 1000, i % 128, i % 97);
    big.append(line, static_cast<std::size_t>(n));
  }
  big += "[/ParameterDump]\r\n";
  tree.Write("big/a.pch", big);
  tree.Write("big/c.pch", big);
  big[big.size() - 40] = big[big.size() - 40] == '1' ? '2' : '1';  // differs near the very end
  tree.Write("big/b.pch", big);
  // A 1 MB line in a section, and a file that is one 1 MB line without a line feed.
  tree.Write("long/section.pch", "[ParameterDump]\n" + std::string(1u << 20, '7') + "\n[/ParameterDump]\n");
  tree.Write("long/bare.pch", std::string(1u << 20, '['));
  tree.Write("long/bare2.pch", "[" + std::string(1u << 20, 'x') + "]");
  Search({"-s", "all"});

  EXPECT_EQ(dump, (std::vector<std::string>{Line("big/a.pch"), Line("big/b.pch"), Line("big/c.pch"),
                                            Line("long/bare.pch"), Line("long/bare2.pch"),
                                            Line("long/section.pch")}));
  EXPECT_TRUE(errors.empty());
  // a and c are the same; b differs only in its last lines; the bare lines
  // open sections no slot takes, so both files have no slot filled.
  EXPECT_EQ(out, (std::vector<std::string>{"", Line("big/a.pch"), "        " + Line("big/c.pch"), "",
                                           Line("big/c.pch"), "        " + Line("big/a.pch"), "",
                                           Line("long/bare.pch"), "        " + Line("long/bare2.pch"), "",
                                           Line("long/bare2.pch"), "        " + Line("long/bare.pch")}));
}

TEST_F(HostileTree, FilesTooLargeToHoldAreErrorsAndTheRunGoesOn) {
  // Sparse: sizes no memory holds, at no cost on disk.
  for (const auto& [name, size] : {std::pair{"terabytes.pch", std::uintmax_t{2} << 40},
                                   std::pair{"gigabytes.pch", std::uintmax_t{3} << 30}}) {
#ifdef _WIN32
    const HANDLE file = ::CreateFileW((tree.path() / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD ignored = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool sized = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    ASSERT_TRUE(sized) << name << ": error " << ::GetLastError();
#else
    const int fd = ::open((tree / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0) << name;
    ::close(fd);
#endif
  }
  tree.Write("small.pch", kPatch);
  Search();
  EXPECT_EQ(dump, std::vector<std::string>{Line("small.pch")});
  EXPECT_EQ(errors, (std::vector<std::string>{Line("gigabytes.pch"), Line("terabytes.pch")}));
}

TEST_F(HostileTree, BinaryFilesNamedLikePatches) {
  std::mt19937 random(7);
  std::string noise(1u << 16, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  tree.Write("noise.pch", noise);
  tree.Write("zeros.pch", std::string(1u << 16, '\0'));
  tree.Write("eof-first.pch", "\x1a" + kPatch);
  tree.Write("utf16.pch", std::string("\xff\xfe[\0H\0e\0a\0d\0e\0r\0]\0\r\0\n\0", 20));
  std::string elf = "\x7f" "ELF\x02\x01\x01";
  elf += std::string(4096, '\0');
  tree.Write("program.pch", elf);
  Search({"-s", "all"});

  EXPECT_EQ(dump.size() + errors.size(), 5u);
  for (const char* name : {"eof-first.pch", "noise.pch", "program.pch", "utf16.pch", "zeros.pch"})
    EXPECT_EQ(CountOf(dump, Line(name)) + CountOf(errors, Line(name)), 1u) << name;
}

}  // namespace
}  // namespace pchdupes
