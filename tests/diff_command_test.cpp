// pchdupes diff end to end: what it prints, its colours, and the files it
// cannot compare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::ChildResult;
using testing::Describe;
using testing::PatchText;
using testing::RunPchdupes;

class DiffCommand : public ::testing::Test {
protected:
  DiffCommand()
      : a(dir.Write("a.pch", PatchText("1 3 0 0 \n", "", "1 3 4 64\n2 17 3 100\n3 5 5 5\n", "1 Osc\n", "Warm.\n"))),
        b(dir.Write("b.pch", PatchText("1 3 0 0 \n", "", "1 3 4 64\n2 17 3 90\n3 5 5 5\n4 1 1 1\n", "1 Osc\n"))) {}

  testing::TempDir dir;
  std::string a, b;
};

TEST_F(DiffCommand, PrintsTheSlotsTheVerdictAndEachDifference) {
  const ChildResult run = RunPchdupes({"diff", a, b});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "A  " + a + "\nB  " + b +
                         "\n\n"
                         "* poly-module-dump     =\n"
                         "* poly-cable-dump      =\n"
                         "* poly-parameter-dump  \xE2\x89\xA0\n"
                         "* mono-module-dump     =\n"
                         "* mono-cable-dump      =\n"
                         "* mono-parameter-dump  =\n"
                         "  notes                only in A\n"
                         "  poly-name-dump       =\n"
                         "  mono-name-dump       =\n"
                         "  header               =\n"
                         "  current-note-dump    \xE2\x80\x93\n"
                         "  morph-map-dump       \xE2\x80\x93\n"
                         "  keyboard-assignment  \xE2\x80\x93\n"
                         "  control-map-dump     \xE2\x80\x93\n"
                         "  poly-custom-dump     \xE2\x80\x93\n"
                         "  mono-custom-dump     \xE2\x80\x93\n"
                         "\n"
                         "Not duplicates: 1 of the 6 compared sections (*) differs.\n"
                         "\n"
                         "poly-parameter-dump\n"
                         "@@ -1,4 +1,5 @@\n"
                         " 1 \n"
                         " 1 3 4 64\n"
                         "-2 17 3 100\n"
                         "+2 17 3 90\n"
                         " 3 5 5 5\n"
                         "+4 1 1 1\n"
                         "\n"
                         "notes\n"
                         "@@ -1 +0,0 @@\n"
                         "-Warm.\n");
}

TEST_F(DiffCommand, VerdictFollowsTheSections) {
  const ChildResult same = RunPchdupes({"diff", "-s", "poly-module-dump,poly-name-dump", a, b});
  EXPECT_EQ(same.exitCode, 0) << Describe(same);
  EXPECT_NE(same.out.find("\nDuplicates: the 2 compared sections (*) are the same.\n"), std::string::npos) << same.out;
  EXPECT_NE(same.out.find("\n* poly-name-dump       =\n"), std::string::npos) << same.out;
  // The differences are shown all the same.
  EXPECT_NE(same.out.find("\npoly-parameter-dump\n@@ -1,4 +1,5 @@\n"), std::string::npos) << same.out;

  const ChildResult none = RunPchdupes({"diff", "--sections", "none", a, b});
  EXPECT_EQ(none.exitCode, 0) << Describe(none);
  EXPECT_NE(none.out.find("\nDuplicates: no section is compared.\n"), std::string::npos) << none.out;
}

TEST_F(DiffCommand, ColoursOnlyWhenAskedOrOnATerminal) {
  const ChildResult always = RunPchdupes({"diff", "--color=always", a, b});
  EXPECT_EQ(always.exitCode, 1);
  for (const char* painted : {"\033[31m\xE2\x89\xA0\033[m", "\033[32m=\033[m", "\033[33monly in A\033[m",
                              "\033[1mpoly-parameter-dump\033[m", "\033[36m@@ -1,4 +1,5 @@\033[m",
                              "\033[31m-2 17 3 100\033[m", "\033[32m+2 17 3 90\033[m"})
    EXPECT_NE(always.out.find(painted), std::string::npos) << painted;
  // The standard output here is a file, not a terminal.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff", a, b}, {"diff", "--color=auto", a, b}, {"diff", "--color", "never", a, b}}) {
    const ChildResult plain = RunPchdupes(args);
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.out.find('\033'), std::string::npos) << ::testing::PrintToString(args);
  }
}

TEST_F(DiffCommand, LinesCannotWriteControlCharacters) {
  const std::string c = dir.Write("c.pch", PatchText("1 3 0 0 \n", "", "1 \033[2J\t\n"));
  const ChildResult run = RunPchdupes({"diff", a, c});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.find('\033'), std::string::npos);
  EXPECT_NE(run.out.find("\n+1 \\x1B[2J\\t\n"), std::string::npos) << run.out;
}

TEST_F(DiffCommand, TroubleIsStatusTwoWithTheFileAndTheReason) {
  const std::string info = dir.Write("info.pch", "[Header]\nInfo=converted\n[/Header]\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {{"diff", a, dir / "gone.pch"}, {"pchdupes diff: Cannot read " + (dir / "gone.pch") + ": " + testing::MissingFileReason() + "\n"}},
      {{"diff", info, dir.str()},
       {"pchdupes diff: Rejected " + info + ": its header's first line begins with \"Info\"\n",
        "pchdupes diff: Cannot read " + dir.str() + ": Is a directory\n"}},
      {{"diff", a}, {"B is required"}},
      {{"diff", "-s", "poly,bogus", a, b}, {"unknown section word 'bogus'; valid words: header,"}},
      {{"diff", "--color=sometimes", a, b}, {"sometimes"}},
  };
  for (const Case& c : cases) {
    const ChildResult run = RunPchdupes(c.args);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_EQ(run.out, "");
    for (const std::string& error : c.errors) EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
  }
  const ChildResult help = RunPchdupes({"diff", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("pchdupes diff [OPTIONS] A B"), std::string::npos) << help.out;
}

// A 64 MB file and a 300,000-byte line are told by their sizes.
TEST_F(DiffCommand, HugeSectionsAreToldBySize) {
  std::string huge;
  while (huge.size() < (std::size_t{64} << 20)) huge += "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 \n";
  const std::string big = dir.Write("big.pch", PatchText(huge, "", "1 3 4 64\n", "1 " + std::string(300000, 'x') + "\n"));
  const ChildResult run = RunPchdupes({"diff", "-s", "all", big, a});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  const std::string lines = std::to_string(huge.size() / 52 + 1);
  EXPECT_NE(run.out.find("\npoly-module-dump\ndifferent, " + lines +
                         " lines against 2 (not compared line by line: a section of more than 1 MiB)\n"),
            std::string::npos)
      << run.out.substr(0, 3000);
  EXPECT_NE(run.out.find("\npoly-name-dump\ndifferent, 2 lines against 2 (not compared line by line: a line of "
                         "more than 16,384 bytes)\n"),
            std::string::npos)
      << run.out.substr(0, 3000);
}

}  // namespace
}  // namespace pchdupes
