// pchdupes diff end to end: what it prints, its colours, and the files it
// cannot compare.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "child_process.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::ChildResult;
using testing::Describe;
using testing::PatchText;
using testing::RunPchdupes;

// Each test gets fresh files a and b in a temporary folder; they differ in the third PatchText
// argument, and only a gives a fifth, which the output shows as notes only in A.
class DiffCommand : public ::testing::Test {
protected:
  DiffCommand()
      : a(dir.Write("a.pch", PatchText("1 3 0 0 \n", "", "1 3 4 64\n2 17 3 100\n3 5 5 5\n", "1 Osc\n", "Warm.\n"))),
        b(dir.Write("b.pch", PatchText("1 3 0 0 \n", "", "1 3 4 64\n2 17 3 90\n3 5 5 5\n4 1 1 1\n", "1 Osc\n"))) {}

  // dir is declared before a and b, and members are built in declaration order, so the folder
  // exists when the initialiser list writes into it; swapping the declarations would write through
  // an unbuilt dir.
  testing::TempDir dir;
  std::string a, b;
};

TEST_F(DiffCommand, PrintsTheSlotsTheVerdictAndEachDifference) {
  const ChildResult run = RunPchdupes({"diff", a, b});
  // Status 1 means both files were read and are not duplicates; the trouble test below expects 2
  // for files that cannot be compared.
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  EXPECT_EQ(run.err, "");
  // Starred rows are the six sections compared by default; the others are listed but do not enter
  // the verdict, and a dash marks a section neither file has. The parameter hunk covers 4 lines of
  // A and 5 of B, because b changes one line and adds one.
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
                         "notes (not compared)\n"
                         "@@ -1 +0,0 @@\n"
                         "-Warm.\n");
}

TEST_F(DiffCommand, VerdictFollowsTheSections) {
  // -s takes a comma-separated list of section words; when the two chosen sections agree, the
  // status is 0 even though other sections differ.
  const ChildResult same = RunPchdupes({"diff", "-s", "poly-module-dump,poly-name-dump", a, b});
  EXPECT_EQ(same.exitCode, 0) << Describe(same);
  EXPECT_NE(same.out.find("\nDuplicates: the 2 compared sections (*) are the same.\n"), std::string::npos) << same.out;
  EXPECT_NE(same.out.find("\n* poly-name-dump       =\n"), std::string::npos) << same.out;
  // The differences are shown all the same.
  EXPECT_NE(same.out.find("\npoly-parameter-dump (not compared)\n@@ -1,4 +1,5 @@\n"), std::string::npos) << same.out;

  // --sections is the long form of -s, and none chooses no section, which gives a duplicate
  // verdict with status 0.
  const ChildResult none = RunPchdupes({"diff", "--sections", "none", a, b});
  EXPECT_EQ(none.exitCode, 0) << Describe(none);
  EXPECT_NE(none.out.find("\nDuplicates: no section is compared.\n"), std::string::npos) << none.out;

  // One section: singular words.
  const ChildResult one = RunPchdupes({"diff", "-s", "poly-module-dump", a, b});
  EXPECT_NE(one.out.find("\nDuplicates: the 1 compared section (*) is the same.\n"), std::string::npos) << one.out;
  const ChildResult oneDiffers = RunPchdupes({"diff", "-s", "poly-parameter-dump", a, b});
  EXPECT_NE(oneDiffers.out.find("\nNot duplicates: the 1 compared section (*) differs.\n"), std::string::npos)
      << oneDiffers.out;
}

// Sections without a slot stay uncompared, but those that differ are listed
// under the slots, so that "Duplicates" with every section ticked is not
// taken for byte-identical patches.
TEST_F(DiffCommand, ListsTheSectionsWithoutASlotThatDiffer) {
  const std::string sound = PatchText("1 3 0 0 \n", "", "1 3 4 64\n");
  const std::string knobs = "[KnobMapDump]\n1 2 0 3 \n[/KnobMapDump]\n";
  const std::string odd = "[Odd\tName]\nx\n[/Odd\tName]\n";
  const std::string first = dir.Write("k1.pch", sound + knobs + odd);
  const std::string second = dir.Write("k2.pch", sound + "[KnobMapDump]\n1 2 0 4 \n[/KnobMapDump]\n");
  // All sixteen slots are compared and agree, so the status is 0 although the knob map and the odd
  // section differ; the odd name comes out in capitals in its line.
  const ChildResult run = RunPchdupes({"diff", "-s", "all", first, second});
  EXPECT_EQ(run.exitCode, 0) << Describe(run);
  EXPECT_EQ(run.err, "");
  // A name the files use is called by its word; any other keeps its
  // brackets, escaped as the lines are.
  EXPECT_NE(run.out.find("\n* mono-name-dump       =\n"
                         "  knob map dump: differs (never compared)\n"
                         "  [ODD\\tNAME]: differs (never compared)\n"
                         "\n"
                         "Duplicates: the 16 compared sections (*) are the same.\n"),
            std::string::npos)
      << run.out;
  // Sections without a slot are named but get no hunk.
  EXPECT_EQ(run.out.find("@@"), std::string::npos) << run.out;

  const ChildResult same = RunPchdupes({"diff", "-s", "all", first, first});
  // Comparing a file with itself lists no unslotted section.
  EXPECT_EQ(same.out.find("never compared"), std::string::npos) << same.out;
}

#ifndef _WIN32
// Where the locale's characters are not UTF-8, the marks are ASCII (the
// console of Windows is always made UTF-8).
TEST_F(DiffCommand, MarksAreAsciiOutsideAUtf8Locale) {
  // LC_ALL is saved before the loop and restored after it, so later tests in this process see the
  // environment they started with.
  const char* const before = std::getenv("LC_ALL");
  const std::string saved = before ? before : "";
  // Each tuple gives a locale and the marks expected in it: the UTF-8 not-equal and dash signs, or
  // != and - in the C locale.
  for (const auto& [locale, notEqual, neither] : {std::tuple{"C.UTF-8", "\xE2\x89\xA0", "\xE2\x80\x93"},
                                                  std::tuple{"C", "!=", "-"}}) {
    ::setenv("LC_ALL", locale, 1);
    const ChildResult run = RunPchdupes({"diff", a, b});
    EXPECT_NE(run.out.find(std::string("* poly-parameter-dump  ") + notEqual + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("  morph-map-dump       ") + neither + "\n"), std::string::npos) << run.out;
  }
  // An LC_ALL that was unset before the test is unset again rather than left as the last locale
  // tried.
  if (before)
    ::setenv("LC_ALL", saved.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}
#endif

TEST_F(DiffCommand, ColoursOnlyWhenAskedOrOnATerminal) {
  const ChildResult always = RunPchdupes({"diff", "--color=always", a, b});
  EXPECT_EQ(always.exitCode, 1);
  // Differing marks are red, equal marks green, section names bold, hunk headers cyan, removed
  // lines red and added lines green; the notes row and the notes hunk must appear with no escape
  // around them.
  for (const char* painted : {"\033[31m\xE2\x89\xA0\033[m", "\033[32m=\033[m", "\033[1mpoly-parameter-dump\033[m",
                              "\033[36m@@ -1,4 +1,5 @@\033[m", "\033[31m-2 17 3 100\033[m",
                              "\033[32m+2 17 3 90\033[m",
                              // The notes are not compared: no colour calls their difference one.
                              "  notes                only in A\n", "\n@@ -1 +0,0 @@\n-Warm.\n"})
    EXPECT_NE(always.out.find(painted), std::string::npos) << painted;
  // The standard output here is a file, not a terminal.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff", a, b}, {"diff", "--color=auto", a, b}, {"diff", "--color", "never", a, b}}) {
    // Without --color, with auto, and with never given as a separate argument, output to a file
    // carries no escape character, and the status stays 1.
    const ChildResult plain = RunPchdupes(args);
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.out.find('\033'), std::string::npos) << ::testing::PrintToString(args);
  }
}

TEST_F(DiffCommand, LinesCannotWriteControlCharacters) {
  // The added line holds an escape sequence that clears a terminal's screen, followed by a tab.
  const std::string c = dir.Write("c.pch", PatchText("1 3 0 0 \n", "", "1 \033[2J\t\n"));
  const ChildResult run = RunPchdupes({"diff", a, c});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.find('\033'), std::string::npos);
  // The escape is written as \x1B and the tab as \t, so the raw byte never reaches the output.
  EXPECT_NE(run.out.find("\n+1 \\x1B[2J\\t\n"), std::string::npos) << run.out;
}

TEST_F(DiffCommand, TroubleIsStatusTwoWithTheFileAndTheReason) {
  // A header whose first line begins with Info is rejected; the second case also gives a folder as
  // B, so both errors must be reported in one run.
  const std::string info = dir.Write("info.pch", "[Header]\nInfo=converted\n[/Header]\n");

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> errors;
  };
  // Each case lists substrings that must all appear in the error output; for the bad colour value,
  // only the value itself must be named.
  std::vector<Case> cases = {
      {{"diff", a, dir / "gone.pch"}, {"pchdupes diff: Cannot read " + (dir / "gone.pch") + ": " + testing::MissingFileReason() + "\n"}},
      {{"diff", info, dir.str()},
       {"pchdupes diff: Rejected " + info + ": its header's first line begins with \"Info\"\n",
        "pchdupes diff: " + dir.str() + ": not a regular file\n"}},
      {{"diff", a}, {"pchdupes diff: B is required"}},
      {{"diff", "-s", "", a, b}, {"pchdupes diff: the section list is empty"}},
      {{"diff", "-s", "poly,bogus", a, b}, {"unknown section word 'bogus'; valid words: header,"}},
      {{"diff", "--color=sometimes", a, b}, {"sometimes"}},
  };
#ifndef _WIN32
  // A FIFO no one writes to would be waited on for ever; a device read without end.
  const std::string fifo = dir / "fifo.pch";
  // A FIFO with no writer would block a reader, so the program must refuse it by its file type.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({{"diff", a, "/dev/null"}, {"pchdupes diff: /dev/null: not a regular file\n"}});
  cases.push_back({{"diff", fifo, a}, {"pchdupes diff: " + fifo + ": not a regular file\n"}});
  cases.push_back({{"diff", "/dev/zero", a}, {"pchdupes diff: /dev/zero: not a regular file\n"}});
#endif
  // Every failure exits with status 2 and writes nothing to standard output.
  for (const Case& c : cases) {
    const ChildResult run = RunPchdupes(c.args);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_EQ(run.out, "");
    for (const std::string& error : c.errors) EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
  }
  // --help is not trouble: it prints the usage and exits 0.
  const ChildResult help = RunPchdupes({"diff", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("pchdupes diff [OPTIONS] A B"), std::string::npos) << help.out;
}

// A 64 MB file and a 300,000-byte line are told by their sizes.
TEST_F(DiffCommand, HugeSectionsAreToldBySize) {
  // Each repeated line is 52 bytes, and the loop stops once the text reaches 64 MiB (67,108,864
  // bytes), after 1,290,556 lines.
  std::string huge;
  while (huge.size() < (std::size_t{64} << 20)) huge += "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 \n";
  const std::string big = dir.Write("big.pch", PatchText(huge, "", "1 3 4 64\n", "1 " + std::string(300000, 'x') + "\n"));
  const ChildResult run = RunPchdupes({"diff", "-s", "all", big, a});
  EXPECT_EQ(run.exitCode, 1) << Describe(run);
  // huge.size() is a whole multiple of 52, so the quotient counts the repeated lines, and the + 1
  // adds one more line the section is expected to report: 1,290,557 in all.
  const std::string lines = std::to_string(huge.size() / 52 + 1);
  EXPECT_NE(run.out.find("\npoly-module-dump\ndifferent, " + lines +
                         " lines against 2, first differing at line 2 (not compared line by line: a section of "
                         "more than 1 MiB)\n"),
            std::string::npos)
      << run.out.substr(0, 3000);
  // The 300,000-byte line in the name section is over the 16,384-byte line limit, so that section
  // is also reported by its counts only.
  EXPECT_NE(run.out.find("\npoly-name-dump\ndifferent, 2 lines against 2, first differing at line 2 (not compared "
                         "line by line: a line of more than 16,384 bytes)\n"),
            std::string::npos)
      << run.out.substr(0, 3000);

  // One line changed in a section too large to compare: its number says where.
  std::string first, second;
  for (int line = 2; first.size() < (std::size_t{2} << 20); ++line) {
    const std::string text = std::to_string(line) + " 1 2 3 4 5 6 7 8 9 10\n";
    first += text;
    second += line == 40000 ? "40000 changed\n" : text;
  }
  const ChildResult one = RunPchdupes({"diff", dir.Write("first.pch", PatchText(first, "", "1 3 4 64\n")),
                                       dir.Write("second.pch", PatchText(second, "", "1 3 4 64\n"))});
  EXPECT_NE(one.out.find(", first differing at line 40000 (not compared line by line"), std::string::npos)
      << one.out.substr(0, 3000);
}

}  // namespace
}  // namespace pchdupes
