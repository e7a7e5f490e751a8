// The progress line on a terminal: it fits the terminal's width, whatever
// the paths, and nothing written after a run shares its line.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <streambuf>

#include "command_line.h"
#include "resolve/journal.h"
#include "resolve/resolve.h"
#include "resolve/undo.h"
#include "terminal_line.h"
#include "test_tree.h"

namespace pchdupes::cli {
namespace {

TEST(TerminalLine, WidthCountsColumnsNotBytes) {
  struct Case {
    std::string text;
    std::size_t width;
  };
  for (const Case& c : {Case{"", 0}, Case{"Bank/Pad.pch", 12}, Case{"Caf\xc3\xa9", 4}, Case{"e\xcc\x81", 1},
                        Case{"\xe9\x9f\xb3.pch", 6}, Case{"a\xff\xfe" "b", 4}})
    EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

// Whether every multi-byte sequence in the text is complete.
bool WholeCharacters(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

TEST(TerminalLine, ShortensInTheMiddleWithoutSplittingACharacter) {
  EXPECT_EQ(ShortenMiddle("/home/me/patches/Bank 12/Lead.pch", 40), "/home/me/patches/Bank 12/Lead.pch");
  EXPECT_EQ(ShortenMiddle("/home/me/patches/Bank 12/Lead.pch", 15), "/home/...ad.pch");
  for (std::size_t columns = 0; columns <= 20; ++columns) {
    const std::string wide = "/\xe9\x9f\xb3\xe9\x9f\xb3\xe9\x9f\xb3/Caf\xc3\xa9 \xe9\x9f\xb3\xe9\x9f\xb3.pch";
    const std::string shortened = ShortenMiddle(wide, columns);
    EXPECT_LE(DisplayWidth(shortened), columns) << shortened;
    EXPECT_TRUE(WholeCharacters(shortened)) << shortened;
    if (columns >= 11) {
      EXPECT_TRUE(shortened.ends_with(".pch")) << shortened;
    }
  }
}

TEST(TerminalLine, ProgressLineFitsAndKeepsBothEndsOfEachPath) {
  const std::string first = "/home/me/patches/Factory banks/Bank 12/Warm Pad copy.pch";
  const std::string second = "/home/me/patches/User/Imported from the old machine/Warm Pad.pch";
  for (std::size_t columns : {200u, 79u, 60u, 40u, 10u}) {
    const std::string line = FitProgressLine("Comparing ... 42%", first, second, columns);
    EXPECT_LE(DisplayWidth(line), columns) << line;
    EXPECT_TRUE(line.starts_with(columns >= 17 ? "Comparing ... 42%" : "Comparing")) << line;
    if (columns >= 60) {
      EXPECT_NE(line.find("  =?  "), std::string::npos) << line;
      EXPECT_NE(line.find("/home/"), std::string::npos) << line;
      EXPECT_NE(line.find("Pad.pch"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(FitProgressLine("Finding patches ... 3 patches, 0 errors", "", "", 79),
            "Finding patches ... 3 patches, 0 errors");
}

// A stream over the same FILE the progress line goes to, so that the order
// of what both write can be read back.
class FileBuffer : public std::streambuf {
public:
  explicit FileBuffer(std::FILE* file) : file_(file) {}

protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) std::fputc(c, file_);
    return c;
  }

private:
  std::FILE* file_;
};

std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

// Forwards to the progress line and raises Ctrl-C as the pass starts. On
// Windows Ctrl-C comes from the console, on a thread of its own, and a
// raised SIGINT would end the program: there the search is stopped as the
// handler stops it.
class InterruptedProgress : public SearchObserver {
public:
  explicit InterruptedProgress(TerminalProgress& progress) : progress_(progress) {}
  void Status(std::string_view line) override {
    progress_.Status(line);
    if (line != kComparingStatus) return;
#ifdef _WIN32
    if (search_ != nullptr) search_->Abort();
#else
    std::raise(SIGINT);
#endif
  }
  void Pair(std::string_view a, std::string_view b) override { progress_.Pair(a, b); }
  void Progress(const SearchProgress& p) override { progress_.Progress(p); }
  void Stops(TSearch& search) { search_ = &search; }

private:
  TerminalProgress& progress_;
  TSearch* search_ = nullptr;
};

TEST(TerminalLine, EveryDrawFitsAndTheStoppedMessageStartsALineOfItsOwn) {
  testing::TempDir tree, reports;
  const std::string sound = testing::PatchText("1 3 0 0 \n", "0 1 \n", "1 3 4 64 \n");
  const std::string deep(70, 'd');
  for (int i = 0; i < 40; ++i) tree.Write(deep + "/" + deep + "/p" + std::to_string(i) + ".pch", sound);

  std::FILE* terminal = std::tmpfile();
  ASSERT_NE(terminal, nullptr);
  TerminalProgress progress(terminal, 60);
  InterruptedProgress observer(progress);
  FileBuffer buffer(terminal);
  std::ostream err(&buffer);
  std::ostringstream out;

  Options options;
  options.root = tree.str();
  options.outputFolder = reports.str();
  options.sections = TSectionSet(0xFFFF);
  TSearch search(&observer);
  observer.Stops(search);
  int status = -1;
  {
    InterruptGuard guard(search);
    // The pair is shown at the first checkpoint of the pass, so that it is
    // on the line when the stop comes.
    progress.Pair(tree / (deep + "/" + deep + "/p1.pch"), tree / (deep + "/" + deep + "/p2.pch"));
    status = RunSearch(options, search, out, err, &progress);
  }
  EXPECT_EQ(status, kExitStopped);
  err.flush();
  const std::string written = Contents(terminal);
  std::fclose(terminal);

  const std::string erase = "\r\033[K";
  const std::size_t stopped = written.find("pchdupes: stopped; ");
  ASSERT_NE(stopped, std::string::npos) << written;
  ASSERT_GE(stopped, erase.size());
  EXPECT_EQ(written.substr(stopped - erase.size(), erase.size()), erase) << written;
  // Each drawn line fits 59 columns, one short of the terminal's 60.
  std::size_t draws = 0;
  for (std::size_t at = written.find(erase); at != std::string::npos && at < stopped;) {
    const std::size_t next = written.find(erase, at + erase.size());
    const std::string line = written.substr(at + erase.size(), std::min(next, stopped) - at - erase.size());
    EXPECT_LE(DisplayWidth(line), 59u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    ++draws;
    at = next;
  }
  EXPECT_GT(draws, 1u);
}

// Moving and putting back show their own status and share, never the
// search's counts of patches and errors.
TEST(TerminalLine, ResolveAndUndoShowNoCountsOfASearch) {
  testing::TempDir tree, target;
  const std::string sound = testing::PatchText("1 3 0 0 \n", "0 1 \n", "1 3 4 64 \n");
  const TResolvePlan plan = MakeResolvePlan({{tree.Write("a.pch", sound), tree.Write("b.pch", sound)}},
                                            std::vector<KeepRule>{KeepRule::First}, {}, TSectionSet(0x0FC0));
  const std::string journalPath = target / "journal.jsonl";
  std::atomic<bool> stop{false};
  for (const bool undo : {false, true}) {
    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    {
      TerminalProgress progress(terminal, 80);
      if (undo) {
        EXPECT_TRUE(Undo(journalPath, &progress, stop).Complete());
      } else {
        TJournalHeader header;
        header.folder = target / "moved";
        header.root = tree.str();
        TJournalWriter journal = TJournalWriter::Create(journalPath, header);
        const TResolveContext context{tree.str(), TSectionSet(0x0FC0)};
        EXPECT_TRUE(Resolve(plan, TResolveTarget{false, target / "moved"}, context, journal, &progress, stop).Complete());
      }
    }
    const std::string written = Contents(terminal);
    std::fclose(terminal);
    EXPECT_NE(written.find(undo ? "Putting back" : "Moving duplicates"), std::string::npos) << written;
    EXPECT_EQ(written.find("patches"), std::string::npos) << written;
    EXPECT_EQ(written.find("errors"), std::string::npos) << written;
  }
}

}  // namespace
}  // namespace pchdupes::cli
