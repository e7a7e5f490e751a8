#include "command_line.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "base/errors.h"
#include "base/paths.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "read/section_words.h"
#include "report/json_report.h"
#include "report/report.h"
#include "report/similar_report.h"
#include "terminal_line.h"

#ifndef PCHDUPES_VERSION
#define PCHDUPES_VERSION "unknown"
#endif

namespace pchdupes::cli {

std::string ValidWords() {
  std::string words;
  for (const SectionWord& word : SectionWords()) {
    if (!words.empty()) words += ", ";
    words += word.word;
  }
  return words;
}

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

namespace {

std::string Shown(const std::string& folder, std::string_view file) {
  return ReportForm(platform::AbsolutePath(ReportPath(folder, file)));
}

// Our strings are UTF-8; std::filesystem on Windows would read a plain string
// in the ANSI code page instead.
std::filesystem::path FileSystemPath(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

// Whether two paths name the same file, whether or not it exists yet.
bool SameFile(const std::string& first, const std::string& second) {
  std::filesystem::path a;
  std::filesystem::path b;
  try {
    a = FileSystemPath(first);
    b = FileSystemPath(second);
  } catch (const std::exception&) {
    return first == second;  // not convertible, so compared as they are spelt
  }
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  const std::filesystem::path canonicalA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
  if (error) return false;
  const std::filesystem::path canonicalB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
  return !error && canonicalA == canonicalB;
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<TSearch*> interruptTarget{nullptr};
std::atomic<std::atomic<bool>*> interruptFlag{nullptr};
// Lock-free, so both are safe to touch in a signal handler.
std::atomic<int> interruptCount{0};

void OnInterrupt() {
  if (interruptCount.fetch_add(1) > 0) std::_Exit(kExitStopped);
  if (TSearch* search = interruptTarget.load()) search->Abort();
  if (std::atomic<bool>* flag = interruptFlag.load()) flag->store(true);
}

// The JSON report's facts: the run's options and what the search found.
JsonReportInput JsonInputOf(const Options& options, const TSearch& search) {
  JsonReportInput input;
  input.directory = platform::CurrentDirectory();
  input.root = options.root;
  input.recursive = options.recursive;
  input.fast = options.fast;
  input.similarLines = options.similar;
  input.similarShare = options.similarShare;
  input.sections = options.sections;
  input.patches = &search.PatchList();
  input.errors = &search.ErrorList();
  input.unreadableFolders = &search.UnreadableFolders();
  input.groups = &search.Result().Groups;
  input.similar = &search.Result().Similar;
  return input;
}

}  // namespace

std::unique_ptr<CLI::App> MakeApp(const std::string& description, const std::string& name) {
  auto app = std::make_unique<CLI::App>(description, name);
  app->allow_windows_style_options(false);
  return app;
}

int ParseArguments(CLI::App& app, int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help or --version
      app.exit(e, out, err);
      return kExitDone;
    }
    // As every other usage error: named by the command.
    err << app.get_name() << ": " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  return -1;
}

std::optional<std::size_t> ParseSimilarLimit(const std::string& text) {
  // Two digits at most: no number longer than that is in range, and none
  // can overflow on the way.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const std::size_t lines = std::stoul(text);
  if (lines < 1 || lines > kMaxSimilarLines) return {};
  return lines;
}

std::string SimilarLimitError(const std::string& text) {
  return "--similar takes the number of lines variants may differ in, from 1 to " +
         std::to_string(kMaxSimilarLines) + ", not '" + ReportForm(text) + "'";
}

std::optional<std::size_t> ParseSimilarShare(const std::string& text) {
  // Three digits at most, for the same reason as the limit's two.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const std::size_t percent = std::stoul(text);
  if (percent < 1 || percent > 100) return {};
  return percent;
}

std::string SimilarShareError(const std::string& text) {
  return "--similar-share takes the most a pair may differ in, in percent of the smaller patch's compared lines, "
         "from 1 to 100, not '" + ReportForm(text) + "'";
}

std::string SimilarShareAloneError() {
  return "--similar-share applies to the variants of --similar K: give --similar as well";
}

std::string SimilarShareHelp() {
  return "With --similar: a pair also differs in at most PERCENT of the smaller patch's compared lines, so that "
         "short patches are not joined through unrelated ones (1 to 100, default " +
         std::to_string(kDefaultSimilarShare) + ")";
}

int ParseCommandLine(int argc, const char* const* argv, Options& options, std::ostream& out, std::ostream& err) {
  const auto made = MakeApp("Finds the patch files (*.pch) under ROOT that duplicate one another on the chosen "
                            "sections,\nand writes dump.txt, errors.txt and out.txt.",
                            "pchdupes");
  CLI::App& app = *made;
  app.set_version_flag("--version", std::string("pchdupes ") + PCHDUPES_VERSION);
  app.footer("Commands (each has its own --help):\n"
             "  pchdupes resolve REPORT.json   keep one patch of each group, move the others (journalled)\n"
             "  pchdupes import --into LIB PACK  class a pack against a library, copy what is new (journalled)\n"
             "  pchdupes undo JOURNAL          put back what a resolve moved, or remove what an import copied\n"
             "  pchdupes diff A B              show where two patches differ, section by section");
  bool noRecursive = false;
  std::string sections;
  // ROOT is checked below, not by CLI11, which would report a missing ROOT
  // before an unknown option or an option that took the ROOT as its value.
  CLI::Option* root = app.add_option("ROOT", options.root, "The folder to search (required)");
  app.add_option("-o,--output-dir", options.outputFolder,
                 "Folder for dump.txt, errors.txt, out.txt, made if missing (default: the current folder)")
      ->option_text("DIR");
  app.add_flag("--no-recursive", noRecursive, "Search ROOT only (default: ROOT and its subdirectories)");
  app.add_flag("-f,--fast", options.fast, "Fast mode: each patch lists only its next duplicate");
  CLI::Option* sectionList =
      app.add_option("-s,--sections", sections,
                     "Comma-separated section words; default: the module, cable and parameter dumps of both "
                     "areas. Words: " + ValidWords())
          ->option_text("LIST");
  app.add_flag("-q,--quiet", options.quiet, "No progress");
  std::string similar;
  CLI::Option* similarLimit =
      app.add_option("--similar", similar,
                     "Also write similar.txt: the patches whose sections differ in 1 to K changed, added or "
                     "removed lines (K from 1 to " + std::to_string(kMaxSimilarLines) + ")")
          ->option_text("K");
  std::string share;
  CLI::Option* similarShare = app.add_option("--similar-share", share, SimilarShareHelp())->option_text("PERCENT");
  CLI::Option* json = app.add_option("--json", options.jsonPath,
                                     "Also write the groups as JSON to FILE (\"-\": standard output, the summary "
                                     "then goes to standard error)")
                          ->option_text("FILE");

  if (const int status = ParseArguments(app, argc, argv, out, err); status >= 0) return status;
  auto usageError = [&](const std::string& message) {
    err << "pchdupes: " << message << "\nRun with --help for more information.\n";
    return kExitUsage;
  };
  if (root->count() == 0) {
    // The commonest cause: an option whose value was left out took the ROOT.
    if (argc >= 3) {
      const std::string last = argv[argc - 1];
      const std::string option = argv[argc - 2];
      for (const CLI::Option* valued : {json, sectionList, similarLimit, similarShare, app.get_option("--output-dir")})
        if (valued->check_name(option))
          return usageError("ROOT is required; " + option + " took '" + ReportForm(last) + "' as its " +
                            valued->get_option_text() + ": give " + option + " its value, then ROOT");
    }
    return usageError("ROOT is required");
  }
  // Taken once here, so that every report, plan and message names the root
  // alike; by its text alone, since ".." after a link is not its parent.
  options.root = WithoutDotParts(options.root);
  options.recursive = !noRecursive;
  options.sections = DefaultSections();
  if (sectionList->count() > 0) {
    if (sections.find_first_not_of(' ') == std::string::npos)
      return usageError("the section list is empty; '-s none' compares no section");
    std::string unknown;
    const std::optional<TSectionSet> parsed = ParseSections(sections, unknown);
    if (!parsed) {
      err << "pchdupes: unknown section word '" << ReportForm(unknown) << "'; valid words: " << ValidWords() << "\n";
      return kExitUsage;
    }
    options.sections = *parsed;
  }
  if (similarLimit->count() > 0) {
    const std::optional<std::size_t> limit = ParseSimilarLimit(similar);
    if (!limit) return usageError(SimilarLimitError(similar));
    options.similar = *limit;
  }
  if (similarShare->count() > 0) {
    const std::optional<std::size_t> percent = ParseSimilarShare(share);
    if (!percent) return usageError(SimilarShareError(share));
    // Alone it would change nothing, and the user would think it had.
    if (options.similar == 0) return usageError(SimilarShareAloneError());
    options.similarShare = *percent;
  }
  if (!options.jsonPath.empty() && options.jsonPath != "-") {
    if (platform::IsDirectory(options.jsonPath))
      return usageError("--json " + ReportForm(options.jsonPath) + ": a folder; name a file");
    for (std::string_view report : {kDumpFileName, kErrorsFileName, kOutFileName, kSimilarFileName})
      if ((report != kSimilarFileName || options.similar > 0) && SameFile(options.jsonPath, ReportPath(options.outputFolder, report)))
        return usageError("--json " + ReportForm(options.jsonPath) + ": the report " + std::string(report) +
                          " is written there; name another file");
  }
  return -1;
}

int FindMain(int argc, const char* const* argv) {
  Options options;
  if (const int status = ParseCommandLine(argc, argv, options, std::cout, std::cerr); status >= 0) return status;

  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  TerminalProgress progress(stderr);
  // Left for the end of the process to take back: handing a million patches
  // back to the heap one by one would only keep the user waiting. Held in a
  // static, so that a leak checker sees it as still in use.
  static TSearch* search = nullptr;
  search = new TSearch(showProgress ? &progress : nullptr);
  InterruptGuard interrupts(*search);
  return RunSearch(options, *search, std::cout, std::cerr, showProgress ? &progress : nullptr);
}

int RunSearch(const Options& options, TSearch& search, std::ostream& out, std::ostream& err,
              TerminalProgress* progress) {
  const long long started = NowMs();
  if (!platform::IsDirectory(options.root)) {
    const bool exists = !options.root.empty() && platform::Status(options.root).exists;
    err << "pchdupes: " << (options.root.empty() ? std::string("(empty)") : ReportForm(options.root))
        << (exists ? ": not a directory\n" : ": does not exist\n");
    return kExitFailed;
  }
  auto erase = [progress] {
    if (progress) progress->Erase();
  };
  search.SetFilter(options.sections);
  search.SetReportFolder(options.outputFolder);
  search.SetSimilarShare(options.similarShare);
  bool similarStage = false;  // which report a stop cut short
  try {
    // Made as the window makes its data folder, so that a fresh folder per
    // run needs no mkdir first; only once ROOT is known good, so that a
    // mistyped ROOT leaves nothing behind.
    platform::MakeDirectories(options.outputFolder);
    search.Clear();
    search.FindPatches(options.root, options.recursive);
    const TSearchResult& result = search.CompareAll(options.fast);
    if (options.similar > 0) {
      similarStage = true;
      search.FindSimilar(options.similar);
    }
    std::ostream& summary = options.jsonPath == "-" ? err : out;
    if (options.jsonPath == "-") {
      out << JsonReport(JsonInputOf(options, search)) << std::flush;
    } else if (!options.jsonPath.empty()) {
      ReportWriter json(options.jsonPath);
      json.Text(JsonReport(JsonInputOf(options, search)));
      json.Commit();
    }
    const long long wholeRun = NowMs() - started;
    erase();
    // Messages carry paths, which may hold control characters.
    for (const std::string& folder : search.UnreadableFolders())
      err << "pchdupes: cannot read the folder " << ReportForm(folder) << "\n";
    const std::size_t unreadable = search.UnreadableFolders().Count();
    summary << DoneStatus(result.Processed, result.ElapsedMs) << " Whole run: " << wholeRun << " ms.\n";
    summary << Plural(search.ErrorList().Count(), "file", "files") << " failed to load; ";
    if (unreadable > 0) summary << UnreadableFoldersText(unreadable) << "; ";
    summary << Plural(result.Groups.MemberCount(), "patch has", "patches have") << " a duplicate, in "
        << Plural(result.Groups.GroupCount(), "group", "groups") << ".\n";
    if (options.similar > 0) {
      const SimilarPatches& similar = result.Similar;
      std::size_t members = 0;
      for (const SimilarGroup& group : similar.groups) members += group.members.size();
      summary << "Similar within " << Plural(options.similar, "line", "lines") << ": "
              << Plural(members, "patch", "patches") << " in " << Plural(similar.groups.size(), "group", "groups")
              << LargeSimilarGroupsText(search.PatchList(), similar,
                                        [](std::string_view path) { return ReportForm(path); })
              << ", " << Plural(similar.pairs.size(), "pair", "pairs") << " (" << result.SimilarMs << " ms).\n";
    }
    summary << "Reports: " << Shown(options.outputFolder, kDumpFileName) << ", "
        << Shown(options.outputFolder, kErrorsFileName) << ", " << Shown(options.outputFolder, kOutFileName);
    if (options.similar > 0) summary << ", " << Shown(options.outputFolder, kSimilarFileName);
    summary << "\n";
    return kExitDone;
  } catch (const EAbort&) {
    erase();
    err << "pchdupes: stopped; " << Shown(options.outputFolder, similarStage ? kSimilarFileName : kOutFileName)
        << " ends with the ABORTED line\n";
    return kExitStopped;
  } catch (const std::exception& e) {
    erase();
    err << "pchdupes: " << ReportForm(e.what()) << "\n";
    return kExitFailed;
  }
}

InterruptGuard::InterruptGuard(TSearch& search) {
  interruptCount = 0;
  interruptTarget.store(&search);
  platform::SetInterruptHandler(OnInterrupt);
}

InterruptGuard::InterruptGuard(std::atomic<bool>& stop) {
  interruptCount = 0;
  interruptFlag.store(&stop);
  platform::SetInterruptHandler(OnInterrupt);
}

InterruptGuard::~InterruptGuard() {
  platform::RestoreInterrupts();
  interruptTarget.store(nullptr);
  interruptFlag.store(nullptr);
}

TerminalProgress::~TerminalProgress() { Erase(); }

void TerminalProgress::Erase() {
  if (drawn_) std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  drawn_ = false;
}

void TerminalProgress::Status(std::string_view line) {
  status_ = line;
  Draw(true);
}

void TerminalProgress::Pair(std::string_view first, std::string_view second) {
  // Names go to a terminal in their report form, so none can move the
  // cursor or start an escape sequence.
  first_ = ReportForm(first);
  second_ = ReportForm(second);
  Draw(false);
}

void TerminalProgress::Progress(const SearchProgress& progress) {
  progress_ = progress;
  Draw(false);
}

void TerminalProgress::Draw(bool force) {
  const long long now = NowMs();
  if (!force && now - lastDrawMs_ < 500) return;
  lastDrawMs_ = now;
  std::string head = status_;
  if (progress_.phase == SearchPhase::Finding) {
    head += " " + Plural(progress_.patches, "patch", "patches") + ", " + Plural(progress_.errors, "error", "errors");
  } else if (progress_.total > 0) {
    head += " " + std::to_string(progress_.done * 100 / progress_.total) + "%";
  }
  int columns = columns_ > 0 ? columns_ : platform::TerminalWidth(stream_);
  if (columns <= 0) columns = 80;
  // One column short of the width: a line that fills the last column makes
  // some terminals wrap, and the next draw would then start a new line.
  const std::string line = FitProgressLine(head, first_, second_, static_cast<std::size_t>(columns - 1));
  std::fprintf(stream_, "\r\033[K%s", line.c_str());
  std::fflush(stream_);
  drawn_ = true;
}

}  // namespace pchdupes::cli
