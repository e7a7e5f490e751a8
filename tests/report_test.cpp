// The three report files, byte for byte, and the status lines of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "base/errors.h"
#include "search/search.h"
#include "report/report.h"
#include "report/similar_report.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Keeps every status line and every pair notification in order, so tests can check them
// afterwards.
class Recorder : public SearchObserver {
public:
  void Status(std::string_view line) override { statuses.emplace_back(line); }
  void Pair(std::string_view first, std::string_view second) override {
    pairs.push_back(std::string(first) + "|" + std::string(second));
  }
  std::vector<std::string> statuses;
  std::vector<std::string> pairs;
};

class Reports : public ::testing::Test {
protected:
  // Only slots 6 to 11 are compared. b.pch differs from A.pch only in its last two PatchText
  // arguments and still counts as a duplicate, while D.pch, which differs in its third argument,
  // does not.
  Reports() : search(&recorder) {
    TSectionSet filter;
    for (int slot : {6, 7, 8, 9, 10, 11}) filter.Include(slot);
    search.SetFilter(filter);
    search.SetReportFolder(reports.str());
  }

  // Clear comes first so that a second Run in the same test starts from an empty list.
  void Run(bool fast) {
    search.Clear();
    search.FindPatches(tree.str(), true);
    search.CompareAll(fast);
  }
  std::string Report(std::string_view name) const { return ReadFile(reports / name); }
  std::string At(std::string_view relative) const { return tree / relative; }

  TempDir tree;
  TempDir reports;
  Recorder recorder;
  TSearch search;
};

const std::string kSound = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");

// With no patches, all three files are still created, empty. The last Pair call carries two empty
// strings.
TEST_F(Reports, NoPatchesGiveEmptyFiles) {
  Run(false);
  for (std::string_view name : {kDumpFileName, kErrorsFileName, kOutFileName}) {
    EXPECT_TRUE(std::filesystem::exists(reports / name)) << name;
    EXPECT_EQ(Report(name), "") << name;
  }
  ASSERT_EQ(recorder.statuses.size(), 3u);
  EXPECT_EQ(recorder.statuses[0], "Finding patches ...");
  EXPECT_EQ(recorder.statuses[1], "Comparing ...");
  EXPECT_TRUE(std::regex_match(recorder.statuses[2], std::regex(R"(Done, processed 0 patches in \d+ ms\.)")))
      << recorder.statuses[2];
  EXPECT_EQ(recorder.pairs.back(), "|");
}

TEST_F(Reports, OnePatchIsListedAndComparedWithNothing) {
  tree.Write("only.pch", kSound);
  // Abort is set before the run, yet the run still ends with Done, because one patch leads to no
  // comparison.
  search.Abort();  // not even looked at with fewer than two patches
  Run(false);
  EXPECT_EQ(Report(kDumpFileName), At("only.pch") + "\r\n");
  EXPECT_EQ(Report(kOutFileName), "");
  EXPECT_TRUE(recorder.statuses.back().starts_with("Done, processed 1 patches in "));
}

TEST_F(Reports, ThreeDuplicatesInNormalAndFastMode) {
  tree.Write("A.pch", kSound);
  tree.Write("b.pch", testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n", "1 Other\n", "Notes\n"));
  tree.Write("Sub/C.pch", kSound);
  tree.Write("D.pch", testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 65 \n"));
  tree.Write("E.pch", "[Header]\nInfo=1\n");
  const std::string a = At("A.pch"), b = At("b.pch"), c = At("Sub/C.pch"), d = At("D.pch");
  const std::string indent = "        ";

  Run(false);
  // The dump lists A, b and D of the top folder before Sub/C. The rejected E.pch goes to the
  // errors file only.
  EXPECT_EQ(Report(kDumpFileName), a + "\r\n" + b + "\r\n" + d + "\r\n" + c + "\r\n");
  EXPECT_EQ(Report(kErrorsFileName), At("E.pch") + "\r\n");
  // In normal mode each member of the group heads its own block, listing the other two. D differs
  // in one value, 64 against 65, and appears nowhere.
  EXPECT_EQ(Report(kOutFileName), "\r\n" + a + "\r\n" + indent + b + "\r\n" + indent + c + "\r\n" +  //
                                      "\r\n" + b + "\r\n" + indent + a + "\r\n" + indent + c + "\r\n" +  //
                                      "\r\n" + c + "\r\n" + indent + a + "\r\n" + indent + b + "\r\n");

  Run(true);
  // In fast mode each patch lists only its next later duplicate, so C, which has none later, gets
  // no block.
  EXPECT_EQ(Report(kOutFileName), "\r\n" + a + "\r\n" + indent + b + "\r\n" +  //
                                      "\r\n" + b + "\r\n" + indent + c + "\r\n");
  EXPECT_TRUE(search.Result().Fast);
  EXPECT_EQ(search.Result().Groups.GroupCount(), 1u);
}

TEST_F(Reports, StopLeavesCompleteListsAndEndsOutWithAborted) {
  // bad.pch is rejected, so the dump lists only the three good patches.
  for (const char* name : {"1.pch", "2.pch", "3.pch"}) tree.Write(name, kSound);
  tree.Write("bad.pch", "[Header]\ninfo\n");
  reports.Write("out.txt", "an earlier report\r\n");
  search.FindPatches(tree.str(), true);
  search.Abort();
  // With the stop set beforehand, CompareAll throws EAbort. The dump and errors files are still
  // complete, and out.txt is rewritten, ending in the aborted line.
  EXPECT_THROW(search.CompareAll(false), EAbort);

  EXPECT_EQ(testing::ReadLines(reports / kDumpFileName).size(), 3u);
  EXPECT_EQ(testing::ReadLines(reports / kErrorsFileName), std::vector<std::string>{At("bad.pch")});
  const std::vector<std::string> out = testing::ReadLines(reports / kOutFileName);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "*** *** ABORTED *** ***");
  EXPECT_EQ(recorder.statuses.back(), "Comparing ...");
  EXPECT_TRUE(search.Result().Aborted);
}

TEST_F(Reports, AFolderThatCannotBeWrittenNamesTheFile) {
  tree.Write("a.pch", kSound);
  // The folder does not exist, so the first report written, dump.txt, fails. Its path and the
  // system's reason form the message.
  search.SetReportFolder(reports / "missing");
  search.FindPatches(tree.str(), true);
  try {
    search.CompareAll(false);
    FAIL() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write " + (reports / "missing/dump.txt") + ": " + testing::MissingFolderReason());
  }
  EXPECT_NE(recorder.statuses.back().substr(0, 4), "Done");
}

// Reports kept in memory: what a search hands a destination other than a
// folder, through the sink's own line and path forms.
class MemoryReports : public ReportDestination {
public:
  // Text builds up in `written`. Only Commit stores it in the owner under the file name, so an
  // uncommitted sink leaves no entry.
  struct Sink : ReportSink {
    Sink(MemoryReports& into, std::string_view fileName) : owner(into), name(fileName) {}
    void Text(std::string_view text) override { written += text; }
    void Commit() override { owner.committed[name] = written; }
    MemoryReports& owner;
    std::string name;
    std::string written;
  };
  std::unique_ptr<ReportSink> Open(std::string_view fileName) override {
    return std::make_unique<Sink>(*this, fileName);
  }
  void Remove(std::string_view fileName) override { removed.emplace_back(fileName); }

  std::map<std::string, std::string> committed;
  std::vector<std::string> removed;
};

// A memory destination takes all three reports. The similar-patches name is passed to Remove, and
// nothing is written into the report folder.
TEST_F(Reports, ADestinationGetsTheReportsAndNoFileIsWritten) {
  tree.Write("A.pch", kSound);
  tree.Write("b.pch", kSound);
  tree.Write("E.pch", "[Header]\nInfo=1\n");
  MemoryReports memory;
  search.SetReports(&memory);
  Run(false);
  const std::string a = At("A.pch"), b = At("b.pch"), indent = "        ";
  EXPECT_EQ(memory.committed[std::string(kDumpFileName)], a + "\r\n" + b + "\r\n");
  EXPECT_EQ(memory.committed[std::string(kErrorsFileName)], At("E.pch") + "\r\n");
  EXPECT_EQ(memory.committed[std::string(kOutFileName)],
            "\r\n" + a + "\r\n" + indent + b + "\r\n" + "\r\n" + b + "\r\n" + indent + a + "\r\n");
  EXPECT_EQ(memory.removed, std::vector<std::string>{std::string(kSimilarFileName)});
  EXPECT_TRUE(std::filesystem::is_empty(reports.path()));
}

// Newline, carriage return and tab become backslash letters. Other control bytes, NUL and 0x7F
// become \x with two upper-case hex digits. Bytes from 0x80 up and the backslash are left as they
// are.
TEST(ReportForm, ControlCharactersCannotBreakALine) {
  struct Case {
    std::string path;
    std::string form;
  };
  for (const Case& c : {Case{"/a/Pad v1.2.pch", "/a/Pad v1.2.pch"}, Case{"/a/x\ny.pch", "/a/x\\ny.pch"},
                        Case{"/a/x\r\n        /b.pch", "/a/x\\r\\n        /b.pch"}, Case{"t\tab", "t\\tab"},
                        Case{std::string("nul\0x", 5), "nul\\x00x"}, Case{"del\x7f", "del\\x7F"},
                        Case{"caf\xe9 \xff.pch", "caf\xe9 \xff.pch"}, Case{"back\\slash", "back\\slash"}}) {
    EXPECT_EQ(ReportForm(c.path), c.form) << c.path;
  }
}

}  // namespace
}  // namespace pchdupes
