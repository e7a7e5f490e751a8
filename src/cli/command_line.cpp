#include "command_line.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "errors.h"
#include "json_report.h"
#include "platform.h"
#include "report.h"
#include "section_words.h"

#ifndef PCHDUPES_VERSION
#define PCHDUPES_VERSION "unknown"
#endif

namespace pchdupes::cli {

namespace {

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

std::string Shown(const std::string& folder, std::string_view file) {
  return ReportForm(platform::AbsolutePath(ReportPath(folder, file)));
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<TSearch*> interruptTarget{nullptr};
// Lock-free, so both are safe to touch in a signal handler.
std::atomic<int> interruptCount{0};

void OnInterrupt() {
  if (interruptCount.fetch_add(1) > 0) std::_Exit(kExitStopped);
  if (TSearch* search = interruptTarget.load()) search->Abort();
}

}  // namespace

int ParseCommandLine(int argc, const char* const* argv, Options& options, std::ostream& out, std::ostream& err) {
  CLI::App app{"Finds the patch files (*.pch) under ROOT that duplicate one another on the chosen sections,\n"
               "and writes dump.txt, errors.txt and out.txt.",
               "pchdupes"};
  app.set_version_flag("--version", std::string("pchdupes ") + PCHDUPES_VERSION);
  // On Windows CLI11 would take "/x" for an option, and a root such as /tmp/x would vanish.
  app.allow_windows_style_options(false);
  bool noRecursive = false;
  std::string sections;
  app.add_option("ROOT", options.root, "The folder to search")->required();
  app.add_option("-o,--output-dir", options.outputFolder,
                 "Folder for dump.txt, errors.txt, out.txt (default: the current folder)")
      ->option_text("DIR");
  app.add_flag("--no-recursive", noRecursive, "Search ROOT only (default: ROOT and its subdirectories)");
  app.add_flag("-f,--fast", options.fast, "Fast mode: each patch lists only its next duplicate");
  app.add_option("-s,--sections", sections,
                 "Comma-separated section words; default: the module, cable and parameter dumps of both "
                 "areas. Words: " + ValidWords())
      ->option_text("LIST");
  app.add_flag("-q,--quiet", options.quiet, "No progress");
  app.add_option("--json", options.jsonPath,
                 "Also write the groups as JSON to FILE (\"-\": standard output, the summary then goes to "
                 "standard error)")
      ->option_text("FILE");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitDone : kExitUsage;
  }
  options.recursive = !noRecursive;
  options.sections = DefaultSections();
  if (!sections.empty()) {
    std::string unknown;
    const std::optional<TSectionSet> parsed = ParseSections(sections, unknown);
    if (!parsed) {
      err << "pchdupes: unknown section word '" << ReportForm(unknown) << "'; valid words: " << ValidWords() << "\n";
      return kExitUsage;
    }
    options.sections = *parsed;
  }
  return -1;
}

int FindMain(int argc, const char* const* argv) {
  Options options;
  if (const int status = ParseCommandLine(argc, argv, options, std::cout, std::cerr); status >= 0) return status;

  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  TerminalProgress progress(stderr);
  TSearch search(showProgress ? &progress : nullptr);
  InterruptGuard interrupts(search);
  return RunSearch(options, search, std::cout, std::cerr);
}

int RunSearch(const Options& options, TSearch& search, std::ostream& out, std::ostream& err) {
  if (!platform::IsDirectory(options.root)) {
    err << "pchdupes: " << (options.root.empty() ? std::string("(empty)") : ReportForm(options.root))
        << ": not a directory\n";
    return kExitFailed;
  }
  search.SetFilter(options.sections);
  search.SetReportFolder(options.outputFolder);
  try {
    search.Clear();
    search.FindPatches(options.root, options.recursive);
    const TSearchResult& result = search.CompareAll(options.fast);
    std::ostream& summary = options.jsonPath == "-" ? err : out;
    if (options.jsonPath == "-") {
      out << JsonReport(options, search) << std::flush;
    } else if (!options.jsonPath.empty()) {
      ReportWriter json(options.jsonPath);
      json.Text(JsonReport(options, search));
      json.Commit();
    }
    summary << DoneStatus(result.Processed, result.ElapsedMs) << "\n";
    summary << Plural(search.ErrorList().Count(), "file", "files") << " failed to load; "
        << Plural(result.Groups.MemberCount(), "patch has", "patches have") << " a duplicate, in "
        << Plural(result.Groups.GroupCount(), "group", "groups") << ".\n";
    summary << "Reports: " << Shown(options.outputFolder, kDumpFileName) << ", "
        << Shown(options.outputFolder, kErrorsFileName) << ", " << Shown(options.outputFolder, kOutFileName) << "\n";
    return kExitDone;
  } catch (const EAbort&) {
    err << "pchdupes: stopped; " << Shown(options.outputFolder, kOutFileName) << " ends with the ABORTED line\n";
    return kExitStopped;
  } catch (const std::exception& e) {
    // Messages carry paths, which may hold control characters.
    err << "pchdupes: " << ReportForm(e.what()) << "\n";
    return kExitFailed;
  }
}

InterruptGuard::InterruptGuard(TSearch& search) {
  interruptCount = 0;
  interruptTarget.store(&search);
  platform::SetInterruptHandler(OnInterrupt);
}

InterruptGuard::~InterruptGuard() {
  platform::RestoreInterrupts();
  interruptTarget.store(nullptr);
}

TerminalProgress::~TerminalProgress() {
  if (drawn_) std::fputs("\r\033[K", stream_);
}

void TerminalProgress::Status(std::string_view line) {
  status_ = line;
  Draw(true);
}

void TerminalProgress::Pair(std::string_view first, std::string_view second) {
  // Names go to a terminal in their report form, so none can move the
  // cursor or start an escape sequence.
  pair_ = first.empty() ? std::string() : ReportForm(first) + "  =?  " + ReportForm(second);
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
  std::string line = status_;
  if (progress_.phase == SearchPhase::Finding) {
    line += " " + Plural(progress_.patches, "patch", "patches") + ", " + Plural(progress_.errors, "error", "errors");
  } else if (progress_.total > 0) {
    line += " " + std::to_string(progress_.done * 100 / progress_.total) + "%";
  }
  if (!pair_.empty()) line += "  " + pair_;
  // One terminal line, so that the next draw overwrites it.
  if (line.size() > 160) line = line.substr(0, 157) + "...";
  std::fprintf(stream_, "\r\033[K%s", line.c_str());
  std::fflush(stream_);
  drawn_ = true;
}

}  // namespace pchdupes::cli
