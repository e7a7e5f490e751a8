// A report folder that cannot take the reports: the run fails with a message
// naming the report and the reason, exit status 1 and no success summary,
// and the reports of an earlier run stay as they were. An ABORTED out.txt is
// whole up to its last line.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "base/errors.h"
#include "search/search.h"
#include "pairwise_pass.h"
#include "report/report.h"
#include "test_tree.h"
#include "tmpfs_mount.h"

namespace pchdupes {
namespace {

namespace fs = std::filesystem;
using testing::Describe;
using testing::RunPchdupes;
using testing::ReadFile;
using testing::TempDir;
using testing::TmpfsMount;

const std::string kPatch = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");

class ReportFailure : public ::testing::Test {
protected:
  ReportFailure() {
    tree.Write("a.pch", kPatch);
    tree.Write("b.pch", kPatch);
  }

  // Runs pchdupes into `folder` and expects it to fail on `report` for
  // `reason`, without claiming success.
  void ExpectFailure(const std::string& folder, std::string_view report, const std::string& reason) {
    const testing::ChildResult result = RunPchdupes({tree.str(), "-o", folder, "-q"});
    ASSERT_FALSE(result.timedOut) << Describe(result);
    EXPECT_EQ(result.exitCode, 1) << Describe(result);
    EXPECT_NE(result.err.find(ReportPath(folder, report)), std::string::npos) << Describe(result);
    EXPECT_NE(result.err.find(reason), std::string::npos) << Describe(result);
    EXPECT_EQ(result.out.find("Done"), std::string::npos) << Describe(result);
    EXPECT_EQ(result.out.find("Reports:"), std::string::npos) << Describe(result);
  }

  // The reports of an earlier run, to be found unchanged.
  void WriteEarlierReports(const std::string& folder) {
    for (std::string_view name : {kDumpFileName, kErrorsFileName, kOutFileName}) {
      std::FILE* file = std::fopen(ReportPath(folder, name).c_str(), "wb");
      ASSERT_NE(file, nullptr);
      const std::string text = "earlier " + std::string(name) + "\r\n";
      std::fwrite(text.data(), 1, text.size(), file);
      ASSERT_EQ(std::fclose(file), 0);
    }
  }
  void ExpectEarlierReports(const std::string& folder, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
      EXPECT_EQ(ReadFile(ReportPath(folder, name)), "earlier " + std::string(name) + "\r\n") << name;
    // And no temporary file is left beside them.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string file = entry.path().filename().string();
      EXPECT_TRUE(file == kDumpFileName || file == kErrorsFileName || file == kOutFileName) << file;
    }
  }

  TempDir tree;
  TempDir scratch;
};

// A missing report folder is made (see the command line's tests); a file
// where it should be fails the run before any report is written, and the
// file is left as it is.
TEST_F(ReportFailure, AFileWhereTheReportFolderGoes) {
  const std::string file = scratch.Write("file", "x");
  const testing::ChildResult result = RunPchdupes({tree.str(), "-o", file, "-q"});
  ASSERT_FALSE(result.timedOut) << Describe(result);
  EXPECT_EQ(result.exitCode, 1) << Describe(result);
  EXPECT_NE(result.err.find("Cannot make the folder " + file), std::string::npos) << Describe(result);
  // The C library's word on both systems: the program finds the file itself.
  EXPECT_NE(result.err.find("Not a directory"), std::string::npos) << Describe(result);
  EXPECT_EQ(result.out.find("Done"), std::string::npos) << Describe(result);
  EXPECT_EQ(ReadFile(file), "x");
}

TEST_F(ReportFailure, AFolderWhereAReportGoesKeepsTheEarlierReports) {
  const std::string folder = scratch / "reports";
  fs::create_directory(folder);
  WriteEarlierReports(folder);
  fs::remove(ReportPath(folder, kOutFileName));
  fs::create_directory(ReportPath(folder, kOutFileName));
  ExpectFailure(folder, kOutFileName, "Is a directory");
  // dump.txt and errors.txt were done before out.txt failed; out.txt is
  // still the folder, and nothing else is left behind.
  EXPECT_TRUE(fs::is_directory(ReportPath(folder, kOutFileName)));
  EXPECT_EQ(ReadFile(ReportPath(folder, kDumpFileName)), ReportForm(tree / "a.pch") + "\r\n" +
                                                             ReportForm(tree / "b.pch") + "\r\n");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(file == kDumpFileName || file == kErrorsFileName || file == kOutFileName) << file;
  }
}

TEST_F(ReportFailure, ReadOnlyFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no tmpfs to mount";
#else
  const std::string folder = scratch / "ro";
  fs::create_directory(folder);
  TmpfsMount mount(folder, "size=64k");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Error();
  WriteEarlierReports(folder);
  ASSERT_TRUE(mount.MakeReadOnly()) << std::strerror(errno);
  ExpectFailure(folder, kDumpFileName, "Read-only file system");
  ExpectEarlierReports(folder, {kDumpFileName, kErrorsFileName, kOutFileName});
#endif
}

TEST_F(ReportFailure, DiskFullKeepsTheEarlierReportWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no tmpfs to mount";
#else
  struct Case {
    const char* title;
    int patches;                // identical patches in the tree
    const char* size;           // of the tmpfs
    std::string_view failing;   // the report that does not fit
  };
  for (const Case& c : {Case{"dump.txt does not fit", 3000, "size=16k", kDumpFileName},
                        Case{"out.txt does not fit", 400, "size=256k", kOutFileName}}) {
    SCOPED_TRACE(c.title);
    TempDir big;
    const std::string name(120, 'n');  // long paths fill a report quickly
    for (int i = 0; i < c.patches; ++i) big.Write(name + std::to_string(i) + ".pch", kPatch);
    const std::string folder = scratch / "full";
    fs::create_directory(folder);
    TmpfsMount mount(folder, c.size);
    if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Error();
    WriteEarlierReports(folder);

    const testing::ChildResult result = RunPchdupes({big.str(), "-o", folder, "-q"});
    ASSERT_FALSE(result.timedOut) << Describe(result);
    EXPECT_EQ(result.exitCode, 1) << Describe(result);
    EXPECT_NE(result.err.find(ReportPath(folder, c.failing)), std::string::npos) << Describe(result);
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << Describe(result);
    EXPECT_EQ(result.out.find("Done"), std::string::npos) << Describe(result);
    ExpectEarlierReports(folder, {c.failing, kOutFileName});
  }
#endif
}

// Stops from another thread at different moments of a pass that writes a
// long out.txt: whenever the stop comes, out.txt is the whole blocks written
// before it followed by the ABORTED line, every line ending in CR LF.
TEST(AbortedReport, IsWholeUpToItsLastLine) {
  TempDir tree, reports;
  for (int i = 0; i < 500; ++i) tree.Write("bank/p" + std::to_string(i) + ".pch", kPatch);
  std::string full;
  bool sawPartial = false;
  for (int delayMs : {0, 1, 5, 20, 50, 100, 200}) {
    SCOPED_TRACE("stop after " + std::to_string(delayMs) + " ms");
    TSearch search;
    search.SetFilter(TSectionSet(0xFFFF));
    search.SetReportFolder(reports.str());
    search.FindPatches(tree.str(), true);
    if (full.empty()) full = reference::PairwiseOut(search.PatchList(), false);
    std::atomic<bool> started{false};
    std::jthread stopper([&] {
      while (!started) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      search.Abort();
    });
    started = true;
    bool aborted = false;
    try {
      search.CompareAll(false);
    } catch (const EAbort&) {
      aborted = true;
    }
    stopper.join();
    const std::string out = ReadFile(reports / kOutFileName);
    if (!aborted) {
      EXPECT_EQ(out, full);
      continue;
    }
    const std::string tail = std::string(kAbortedLine) + "\r\n";
    ASSERT_TRUE(out.ends_with(tail)) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
    const std::string blocks = out.substr(0, out.size() - tail.size());
    // Whole blocks: a prefix of the full report that ends where a block ends.
    EXPECT_EQ(full.compare(0, blocks.size(), blocks), 0);
    EXPECT_TRUE(blocks.size() == full.size() || full.compare(blocks.size(), 2, "\r\n") == 0);
    if (!blocks.empty() && blocks.size() < full.size()) sawPartial = true;
  }
  // Not every machine is slow enough to be caught mid-way; say so.
  if (!sawPartial) std::printf("note: no stop fell in the middle of out.txt\n");
}

TEST(AbortedReport, InterruptedCommandEndsOutTxtWithTheAbortedLine) {
#ifdef _WIN32
  GTEST_SKIP() << "no Ctrl-C for a child without a console; tests/wine_interrupt_test.sh sends one under Wine";
#endif
  TempDir tree, reports;
  for (int i = 0; i < 1000; ++i) tree.Write("bank/p" + std::to_string(i) + ".pch", kPatch);
  // Interrupted once dump.txt is written, that is when the comparison starts.
  const std::string dump = reports / kDumpFileName;
  const testing::ChildResult result = RunPchdupes({tree.str(), "-o", reports.str(), "-q"}, std::chrono::seconds(120),
                                                  [&] { return fs::exists(dump); });
  ASSERT_FALSE(result.timedOut) << Describe(result);
  if (result.exitCode == 0) GTEST_SKIP() << "the run ended before the interrupt came";
  ASSERT_EQ(result.exitCode, 130) << Describe(result);
  EXPECT_EQ(result.out.find("Done"), std::string::npos) << Describe(result);
  const std::string out = ReadFile(reports / kOutFileName);
  EXPECT_TRUE(out.ends_with(std::string(kAbortedLine) + "\r\n"));
}

}  // namespace
}  // namespace pchdupes
