// The pchdupes command end to end: options, output, exit statuses, Ctrl-C.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#endif

#include "child_process.h"
#include "command_line.h"
#include "platform/files.h"
#include "report/report.h"
#include "test_tree.h"
#include "unprivileged.h"

namespace pchdupes {
namespace {

using testing::ReadFile;
using testing::TempDir;

using Outcome = testing::ChildResult;
using testing::RunPchdupes;

const std::string kSound = testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n");

class CommandLine : public ::testing::Test {
protected:
  CommandLine() {
    tree.Write("a.pch", kSound);
    tree.Write("Sub/b.pch", testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n", "1 X\n", "n\n"));
    tree.Write("Sub/c.pch", testing::PatchText("1 3 0 0 \n", "0 1 0 0 2 0 1 \n", "1 3 4 64 \n", "1 X\n", "n\n"));
    tree.Write("bad.pch", "[Header]\nInfo=x\n");
  }
  std::string Out() const { return ReadFile(reports / kOutFileName); }

  TempDir tree;
  TempDir reports;
};

TEST_F(CommandLine, SearchesWritesReportsAndSummarises) {
  const Outcome run = RunPchdupes({"-q", "-o", reports.str(), tree.str()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The comparison's time, then the whole run's.
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^Done, processed 3 patches in [0-9]+ ms\\. Whole run: [0-9]+ ms\\.\n")))
      << run.out;
  EXPECT_NE(run.out.find("1 file failed to load; 3 patches have a duplicate, in 1 group."), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(reports / "out.txt"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(testing::ReadLines(reports / kDumpFileName).size(), 3u);
  EXPECT_EQ(testing::ReadLines(reports / kErrorsFileName), std::vector<std::string>{tree / "bad.pch"});
  EXPECT_EQ(testing::ReadLines(reports / kOutFileName).size(), 12u);
}

// -o names a folder that is not there yet, with one above it missing too:
// both are made and the reports land in the deeper one. A ROOT that does not
// exist makes nothing.
TEST_F(CommandLine, AMissingReportFolderIsMadeWithTheFoldersAboveIt) {
  const auto report = [this](std::string_view name) { return reports / ("New/Deeper/" + std::string(name)); };
  const Outcome run = RunPchdupes({"-q", "-o", reports / "New/Deeper", tree.str()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Reports: " + report(kDumpFileName)), std::string::npos) << run.out;
  EXPECT_EQ(testing::ReadLines(report(kDumpFileName)).size(), 3u);
  EXPECT_EQ(testing::ReadLines(report(kErrorsFileName)), std::vector<std::string>{tree / "bad.pch"});
  EXPECT_EQ(testing::ReadLines(report(kOutFileName)).size(), 12u);

  const Outcome missingRoot = RunPchdupes({"-q", "-o", reports / "Never/Made", tree / "missing"});
  EXPECT_EQ(missingRoot.exitCode, 1) << missingRoot.err;
  EXPECT_FALSE(std::filesystem::exists(reports / "Never")) << missingRoot.err;
}

TEST_F(CommandLine, OptionsChangeTheSearch) {
  struct Case {
    std::vector<std::string> options;
    std::size_t outLines;
  };
  for (const Case& c : {Case{{"--fast"}, 6}, Case{{"-f", "--no-recursive"}, 0},
                        Case{{"--sections", "notes"}, 6}, Case{{"-s", "poly, mono-module-dump"}, 6}, Case{{"-s", "mono"}, 12},
                        Case{{"-s", "none", "-f"}, 6}, Case{{"-s", "all"}, 6}}) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-o", reports.str(), tree.str()});
    const Outcome run = RunPchdupes(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(testing::ReadLines(reports / kOutFileName).size(), c.outLines) << ::testing::PrintToString(c.options);
  }
}

TEST_F(CommandLine, UsageErrorsAndFailures) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errorPart;
  };
  const std::string outTxt = reports / "out.txt";
  for (const Case& c :
       {Case{{}, 2, "ROOT is required"}, Case{{"-s", "poly,bogus", tree.str()}, 2, "unknown section word 'bogus'"},
        Case{{"--colour", tree.str()}, 2, "--colour"},
        // What is wrong, not that ROOT is missing.
        Case{{"-x"}, 2, "not expected: -x"}, Case{{"-q", "--json", tree.str()}, 2,
                                                 "ROOT is required; --json took '" + tree.str() + "' as its FILE"},
        Case{{"-s", "", tree.str()}, 2, "the section list is empty; '-s none' compares no section"},
        Case{{"-s", " ", tree.str()}, 2, "the section list is empty"},
        Case{{"-o", reports.str(), "--json", outTxt, tree.str()}, 2,
             "--json " + outTxt + ": the report out.txt is written there"},
        Case{{"-o", reports / ".", "--json", reports / "sub/../dump.txt", tree.str()}, 2, "the report dump.txt"},
        Case{{"--json", reports.str(), tree.str()}, 2, "--json " + reports.str() + ": a folder"},
        Case{{tree / "a.pch"}, 1, "a.pch: not a directory"},
        Case{{tree / "missing"}, 1, "missing: does not exist"}, Case{{""}, 1, "(empty): does not exist"},
        // A file where the folder, or one above it, would be made.
        Case{{"-o", tree / "a.pch", tree.str()}, 1,
             "Cannot make the folder " + (tree / "a.pch") + ": " + platform::ErrorText(ENOTDIR)},
        Case{{"-o", tree / "a.pch/Reports/New", tree.str()}, 1,
             "Cannot make the folder " + (tree / "a.pch") + ": " + platform::ErrorText(ENOTDIR)}}) {
    const Outcome run = RunPchdupes(c.args);
    EXPECT_EQ(run.exitCode, c.status) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Done"), std::string::npos) << run.out;
    // A usage error stops before anything is read or written.
    EXPECT_FALSE(std::filesystem::exists(reports / "dump.txt")) << ::testing::PrintToString(c.args);
  }
  // Names in messages cannot write control characters to a terminal.
#ifdef _WIN32
  const std::string reason = testing::InvalidNameReason();  // names on Windows hold no control characters
#else
  reports.Write("gone\x1b[2J\n", "a file where the folder would be\n");
  const std::string reason = platform::ErrorText(ENOTDIR);
#endif
  const Outcome escaped = RunPchdupes({"-o", reports / "gone\x1b[2J\n", tree.str()});
  EXPECT_EQ(escaped.exitCode, 1);
  EXPECT_NE(escaped.err.find("gone\\x1B[2J\\n: " + reason), std::string::npos) << escaped.err;
  EXPECT_NE(RunPchdupes({"-s", "x", tree.str()}).err.find("mono-name-dump, common, poly, mono, all, none"), std::string::npos);
}

#ifdef _WIN32
// Windows names ignore letter case, and a folder beyond ASCII is found only
// when its name is read as the UTF-8 it is.
TEST_F(CommandLine, JsonOnAReportIsRefusedUnderAnotherSpellingOfItsName) {
  reports.Write("K\xc3\xa4se/dump.txt", "an earlier report\n");
  const std::string folder = reports / "K\xc3\xa4se";
  const Outcome run = RunPchdupes({"-q", "-o", folder, "--json", folder + "\\DUMP.TXT", tree.str()});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("the report dump.txt is written there"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(folder + "\\dump.txt"), "an earlier report\n");
}

// A folder whose name ends in a dot or a space is listed, read and moved by
// the name the listing gave, which the system would otherwise trim.
TEST_F(CommandLine, FolderNamesEndingInADotOrASpaceAreReadAndMoved) {
  // Made, looked at and taken away through the \\?\ form, in which the
  // system takes names as they are.
  const auto literal = [](const std::string& path) {
    const std::u8string utf8(path.begin(), path.end());
    return std::filesystem::path(u8"\\\\?\\" + utf8).wstring();
  };
  const auto exists = [&](const std::string& path) {
    return ::GetFileAttributesW(literal(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  const std::string folders[] = {"Folder dot.", "Folder space "};
  for (const std::string& folder : folders) {
    ASSERT_TRUE(::CreateDirectoryW(literal(tree / folder).c_str(), nullptr)) << folder;
    std::FILE* file = _wfopen(literal(tree / (folder + "\\c.pch")).c_str(), L"wb");
    ASSERT_NE(file, nullptr) << folder;
    std::fwrite(kSound.data(), 1, kSound.size(), file);
    std::fclose(file);
  }
  const std::string json = reports / "r.json";
  const Outcome run = RunPchdupes({"-q", "-o", reports.str(), "--json", json, tree.str()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string dump = ReadFile(reports / "dump.txt");
  EXPECT_NE(dump.find("Folder dot.\\c.pch\r\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Folder space \\c.pch\r\n"), std::string::npos) << dump;
  EXPECT_EQ(ReadFile(reports / "errors.txt").find("Folder"), std::string::npos);

  TempDir target;
  const std::string journal = reports / "journal.jsonl";
  const Outcome moved = RunPchdupes({"resolve", "--journal", journal, "--move-to", target / "moved", json});
  EXPECT_EQ(moved.exitCode, 0) << moved.out << moved.err;
  for (const std::string& folder : folders) {
    EXPECT_NE(moved.out.find("moved " + (tree / (folder + "\\c.pch"))), std::string::npos) << moved.out << moved.err;
    EXPECT_TRUE(exists(target / ("moved\\" + folder + "\\c.pch"))) << folder;
    EXPECT_FALSE(exists(tree / (folder + "\\c.pch"))) << folder;
  }
  // And back, into the folders of those names.
  const Outcome undone = RunPchdupes({"undo", "-q", journal});
  EXPECT_EQ(undone.exitCode, 0) << undone.out << undone.err;
  for (const std::string& folder : folders) {
    EXPECT_TRUE(exists(tree / (folder + "\\c.pch"))) << folder;
    EXPECT_FALSE(exists(target / ("moved\\" + folder + "\\c.pch"))) << folder;
  }

  for (const std::string& folder : folders) {
    for (const std::string& below : {tree / folder, target / ("moved\\" + folder)}) {
      ::DeleteFileW(literal(below + "\\c.pch").c_str());
      ::RemoveDirectoryW(literal(below).c_str());
    }
  }
}
#endif

// A folder that cannot be listed, as a user without the permission meets it.
TEST_F(CommandLine, FoldersThatCannotBeReadAreNamedCountedAndAnUnreadableRootFails) {
  tree.Write("Locked/d.pch", kSound);
  tree.Write("Locked/Inner/e.pch", kSound);
  std::filesystem::permissions(reports.path(), std::filesystem::perms::all);
  std::string why;
  if (!testing::MakeUnreadable(tree / "Locked", why)) GTEST_SKIP() << why;

  Outcome run, root;
  {
    testing::AsUnprivilegedUser nobody;
    run = RunPchdupes({"-o", reports.str(), tree.str()});
    root = RunPchdupes({"-o", reports / "root", tree / "Locked"});
  }
  std::filesystem::permissions(tree / "Locked", std::filesystem::perms::owner_all);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "pchdupes: cannot read the folder " + (tree / "Locked") + "\n");
  EXPECT_NE(run.out.find("1 file failed to load; 1 folder could not be read; 3 patches have a duplicate, in 1 group."),
            std::string::npos)
      << run.out;
  // errors.txt stays the list of patch files.
  EXPECT_EQ(testing::ReadLines(reports / kErrorsFileName), std::vector<std::string>{tree / "bad.pch"});

  EXPECT_EQ(root.exitCode, 1) << root.err;
  EXPECT_EQ(root.err, "pchdupes: Cannot read the folder " + (tree / "Locked") + ".\n");
  EXPECT_EQ(root.out, "");
}

TEST_F(CommandLine, RootsWithLettersBeyondAscii) {
  // On Windows the arguments main() gets are in the ANSI code page, which
  // holds few of these; the program must read them from the UTF-16 command line.
  tree.Write("Käse/Übung 日本/a.pch", kSound);
  tree.Write("Käse/Übung 日本/b 🎹.pch", kSound);
  const Outcome run = RunPchdupes({"-q", "-o", reports.str(), tree / "Käse"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(testing::ReadLines(reports / kDumpFileName),
            (std::vector<std::string>{tree / "Käse/Übung 日本/a.pch", tree / "Käse/Übung 日本/b 🎹.pch"}));
  EXPECT_EQ(testing::ReadLines(reports / kOutFileName).size(), 6u);
}

// The root is named without its "." parts and doubled separators in the
// reports, the JSON and the messages, relative or absolute as it was given;
// ".." stays, and a root given plainly is named as it was.
TEST_F(CommandLine, TheRootIsNamedWithoutDotPartsOrDoubledSeparators) {
  // Relative roots are read from the tree; the working folder comes back
  // however the test ends.
  struct InTree {
    std::filesystem::path was = std::filesystem::current_path();
    explicit InTree(const std::filesystem::path& tree) { std::filesystem::current_path(tree); }
    ~InTree() { std::filesystem::current_path(was); }
  } inTree(tree.path());
  const std::string sep(1, platform::kSeparator);
  struct Case {
    std::string root, folder, json;  // the folder of the patches in dump.txt, the root in the JSON
  };
  for (const Case& c : {Case{"Sub", "Sub", "Sub"}, Case{"./Sub//./", "Sub", "Sub/"}, Case{".//Sub/.", "Sub", "Sub"},
                        Case{"Sub/../Sub", "Sub/../Sub", "Sub/../Sub"},
                        Case{"./Sub/..//Sub", "Sub/../Sub", "Sub/../Sub"},
                        Case{tree.str() + sep + "." + sep + "Sub" + sep + sep, tree / "Sub", tree / "Sub" + sep},
                        Case{tree / "Sub", tree / "Sub", tree / "Sub"}}) {
    const Outcome run = RunPchdupes({"-q", "-o", reports.str(), "--json", reports / "r.json", c.root});
    EXPECT_EQ(run.exitCode, 0) << c.root << ": " << run.err;
    EXPECT_EQ(testing::ReadLines(reports / kDumpFileName),
              (std::vector<std::string>{c.folder + sep + "b.pch", c.folder + sep + "c.pch"}))
        << c.root;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(reports / "r.json"))["root"], c.json) << c.root;
  }
  const Outcome missing = RunPchdupes({"-q", "-o", reports.str(), ".//gone/./x"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "pchdupes: gone/x: does not exist\n");
}

TEST(CommandLineOptions, ArgumentsBeginningWithASlashAreNoOptions) {
  // CLI11 on Windows would read "/tmp" as an option named tmp.
  cli::Options options;
  std::ostringstream out, err;
  const std::vector<const char*> argv{"pchdupes", "-o", "/reports", "/tmp/x"};
  ASSERT_EQ(cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, out, err), -1) << err.str();
  EXPECT_EQ(options.root, "/tmp/x");
  EXPECT_EQ(options.outputFolder, "/reports");
}

// Every command's parser: "/x" is a path to read, never an option.
TEST(CommandLineOptions, EveryCommandTakesASlashForAPath) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  for (const Case& c : {Case{{"diff", "/no-such-a.pch", "/no-such-b.pch"}, 2, "no-such-a.pch: "},
                        Case{{"resolve", "/no-such-report.json"}, 1, "no-such-report.json: cannot be read"},
                        Case{{"undo", "/no-such-journal.jsonl"}, 1, "no-such-journal.jsonl: "}}) {
    const Outcome run = RunPchdupes(c.args);
    EXPECT_EQ(run.exitCode, c.status) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not expected"), std::string::npos) << run.err;
  }
}

TEST_F(CommandLine, HelpAndVersion) {
  const Outcome help = RunPchdupes({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part : {"--output-dir", "--no-recursive", "--fast", "--sections", "--quiet", "--version", "ROOT",
                           "pchdupes resolve REPORT.json", "pchdupes undo JOURNAL", "pchdupes diff A B"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  const Outcome version = RunPchdupes({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("pchdupes ")) << version.out;
}

// Ctrl-C, raised for real while the search runs: the first asks the search
// to stop, with the meaning Exit has in the window.
class RaiseInterrupt : public SearchObserver {
public:
  explicit RaiseInterrupt(int times) : times_(times) {}
  void KeepResponsive() override {
    for (; times_ > 0; --times_) std::raise(SIGINT);
  }

private:
  int times_;
};

// Windows sends Ctrl-C only through a console, which processes under Wine
// in CI do not have; tests/wine_interrupt_test.sh sends it there instead.
#ifdef _WIN32
#define SKIP_WITHOUT_CONSOLE_INTERRUPTS() GTEST_SKIP() << "no Ctrl-C without a console; see wine_interrupt_test.sh"
#else
#define SKIP_WITHOUT_CONSOLE_INTERRUPTS()
#endif

TEST_F(CommandLine, FirstInterruptStopsTheRunWithAborted) {
  SKIP_WITHOUT_CONSOLE_INTERRUPTS();
  cli::Options options;
  std::ostringstream out, err;
  const std::string reportFolder = reports.str(), root = tree.str();
  ASSERT_EQ(cli::ParseCommandLine(4, std::vector<const char*>{"pchdupes", "-o", reportFolder.c_str(), root.c_str()}.data(),
                                  options, out, err),
            -1);
  RaiseInterrupt interrupt(1);
  TSearch search(&interrupt);
  int status = -1;
  {
    cli::InterruptGuard guard(search);
    status = cli::RunSearch(options, search, out, err);
  }
  EXPECT_EQ(status, 130);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("stopped"), std::string::npos);
  EXPECT_EQ(testing::ReadLines(reports / kDumpFileName).size(), 3u);
  EXPECT_EQ(testing::ReadLines(reports / kOutFileName).back(), "*** *** ABORTED *** ***");
}

TEST_F(CommandLine, SecondInterruptEndsAtOnce) {
  SKIP_WITHOUT_CONSOLE_INTERRUPTS();
  cli::Options options;
  options.root = tree.str();
  options.outputFolder = reports.str();
  options.sections = TSectionSet(0xFFFF);
  auto runInterruptedTwice = [&] {
    std::ostringstream out, err;
    RaiseInterrupt interrupt(2);
    TSearch search(&interrupt);
    cli::InterruptGuard guard(search);
    cli::RunSearch(options, search, out, err);
    std::exit(0);
  };
  EXPECT_EXIT(runInterruptedTwice(), ::testing::ExitedWithCode(130), "");
}

}  // namespace
}  // namespace pchdupes
