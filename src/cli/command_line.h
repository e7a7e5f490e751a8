// The pchdupes command: its options, its run, and Ctrl-C.
#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "search/search.h"
#include "read/section_set.h"

namespace CLI {
class App;
}

namespace pchdupes::cli {

// A command's parser with the settings every command of pchdupes shares:
// options only in the "-x" and "--name" forms, on Windows too, where CLI11
// would otherwise take "/x" for an option and a path such as /tmp/x would
// vanish.
std::unique_ptr<CLI::App> MakeApp(const std::string& description, const std::string& name);

// Parses a command's arguments. Returns the status to end with (0 after
// --help or --version, 2 for a usage error, with CLI11's message written),
// or -1 to go on.
int ParseArguments(CLI::App& app, int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The section words, comma-separated, for a message or a help text.
std::string ValidWords();

// "1 patch", "3 patches": the count and the word that goes with it.
std::string Plural(std::size_t n, std::string_view one, std::string_view many);

// The K of --similar, from 1 to kMaxSimilarLines, or nothing for any other
// text; and the message that says so.
std::optional<std::size_t> ParseSimilarLimit(const std::string& text);
std::string SimilarLimitError(const std::string& text);
// The PERCENT of --similar-share, from 1 to 100, or nothing for any other
// text; the message that says so, and the one for a share without
// --similar; and the option's help.
std::optional<std::size_t> ParseSimilarShare(const std::string& text);
std::string SimilarShareError(const std::string& text);
std::string SimilarShareAloneError();
std::string SimilarShareHelp();

enum ExitStatus : int {
  kExitDone = 0,
  kExitFailed = 1,
  kExitUsage = 2,
  kExitStopped = 130,
};

struct Options {
  std::string root;
  std::string outputFolder;  // empty: the current folder
  bool recursive = true;
  bool fast = false;
  bool quiet = false;
  std::string jsonPath;  // empty: none; "-": standard output
  TSectionSet sections;
  std::size_t similar = 0;  // 0: no similar.txt; else the lines variants may differ in
  std::size_t similarShare = kDefaultSimilarShare;  // and the most in percent of the smaller's lines
};

// The search command, as main() runs it: parses, runs with progress on a
// terminal and Ctrl-C honoured, and returns the exit status.
int FindMain(int argc, const char* const* argv);
// `pchdupes resolve` and `pchdupes undo` (resolve_command.cpp).
int ResolveMain(int argc, const char* const* argv);
int UndoMain(int argc, const char* const* argv);
// `pchdupes import` (import_command.cpp).
int ImportMain(int argc, const char* const* argv);

// Parses the arguments. Returns an exit status when the program should end
// at once (help, version, usage error, with its text already written), or
// -1 to go on.
int ParseCommandLine(int argc, const char* const* argv, Options& options, std::ostream& out, std::ostream& err);

class TerminalProgress;

// Runs one search as the options say, writes the summary to `out` and any
// failure and every folder that could not be read to `err`, and returns the
// exit status. `progress`, when given, is erased before anything is written.
int RunSearch(const Options& options, TSearch& search, std::ostream& out, std::ostream& err,
              TerminalProgress* progress = nullptr);

// While it lives, the first Ctrl-C asks `search` to stop (or sets `stop`)
// and a second one ends the program at once with kExitStopped.
class InterruptGuard {
public:
  explicit InterruptGuard(TSearch& search);
  explicit InterruptGuard(std::atomic<bool>& stop);
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  ~InterruptGuard();
};

// Progress on a terminal: the status line, the counts and the pair, on one
// line redrawn at most every 500 ms and fitted to the terminal's width.
class TerminalProgress : public SearchObserver {
public:
  // `columns` 0: the terminal's width, asked at every draw (80 when the
  // system does not tell).
  explicit TerminalProgress(std::FILE* stream, int columns = 0) : stream_(stream), columns_(columns) {}
  ~TerminalProgress() override;

  void Status(std::string_view line) override;
  void Pair(std::string_view first, std::string_view second) override;
  void Progress(const SearchProgress& progress) override;

  // Clears the line drawn, if any, so that what follows starts a line of
  // its own. A later call of the others draws again.
  void Erase();

private:
  void Draw(bool force);

  std::FILE* stream_;
  int columns_;
  std::string status_;
  std::string first_;
  std::string second_;
  SearchProgress progress_;
  long long lastDrawMs_ = -1000000;
  bool drawn_ = false;
};

}  // namespace pchdupes::cli
