// `pchdupes resolve`: acts on a JSON report, keeping one patch of each group
// and moving the others to the Trash or a folder, journalled; and
// `pchdupes undo`, which puts back what a journal says was moved.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "command_line.h"
#include "errors.h"
#include "journal.h"
#include "platform.h"
#include "report.h"
#include "report_reader.h"
#include "resolve.h"
#include "undo.h"

namespace pchdupes::cli {

namespace {

std::string Bytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string Count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

int Usage(const std::string& message) {
  std::cerr << "pchdupes resolve: " << ReportForm(message) << "\n";
  return kExitUsage;
}

void PrintPlan(const TResolvePlan& plan, std::ostream& out) {
  bool first = true;
  for (const TPlanGroup& group : plan.groups) {
    if (!first) out << "\n";
    first = false;
    const bool leftAlone = group.allComparedMissing && std::all_of(group.members.begin(), group.members.end(),
                                                                   [](const TPlanMember& m) { return m.keep; });
    if (leftAlone)
      out << "left alone: none of them has any of the compared sections (--include-empty moves them too)\n";
    for (const TPlanMember& member : group.members) {
      if (member.sameFileAsKept)
        out << "stays " << ReportForm(member.path) << " (same file as the kept patch)\n";
      else if (member.keep)
        out << "keep " << ReportForm(member.path) << "\n";
      else if (!member.status.exists)
        out << "gone " << ReportForm(member.path) << "\n";
      else
        out << "move " << ReportForm(member.path) << "\n";
    }
  }
}

}  // namespace

int ResolveMain(int argc, const char* const* argv) {
  const std::string trashName(platform::kTrashName);
  const auto made = MakeApp("Acts on the duplicates of a JSON report (pchdupes ROOT --json REPORT.json): keeps one "
                            "patch of each group and moves the others to " + trashName + " or into a folder. "
                            "Without --trash or --move-to it only prints the plan. Every move is checked right "
                            "before it is made and written to a journal first; pchdupes undo JOURNAL puts "
                            "everything back.",
                            "pchdupes resolve");
  CLI::App& app = *made;
  std::string reportPath, keep = "first", moveTo, journalPath;
  std::vector<std::string> protect;
  bool trash = false, quiet = false;
  app.add_option("REPORT", reportPath, "The JSON report of the search")->required();
  app.add_option("--keep", keep,
                 "Which patch of a group stays, as tie-breaks in order: first (the default), newest, oldest, "
                 "shortest-path, longest-path; list order decides last")
      ->option_text("RULE[,RULE...]");
  app.add_option("--protect", protect, "Keep every patch under DIR and never touch it (may be repeated)")
      ->option_text("DIR");
  auto* trashOption = app.add_flag("--trash", trash, "Move the other patches to the desktop Trash");
  app.add_option("--move-to", moveTo, "Move the other patches into DIR, each at its path below the search's root")
      ->option_text("DIR")
      ->excludes(trashOption);
  app.add_option("--journal", journalPath, "Write the journal to FILE, which must not exist (default: beside the report)")
      ->option_text("FILE");
  app.add_flag("-q,--quiet", quiet, "No progress");
  if (const int status = ParseArguments(app, argc, argv, std::cout, std::cerr); status >= 0) return status;

  std::string unknown;
  const std::optional<std::vector<KeepRule>> rules = ParseKeepRules(keep, unknown);
  if (!rules) {
    std::string words;
    for (KeepRule rule : AllKeepRules()) words += (words.empty() ? "" : ", ") + std::string(KeepRuleWord(rule));
    return Usage("unknown keep rule '" + unknown + "'; the rules are: " + words);
  }
  const std::string here = platform::CurrentDirectory();
  for (const std::string& folder : protect)
    if (!platform::IsDirectory(folder)) return Usage("--protect " + folder + ": not a folder");
  const bool acting = trash || !moveTo.empty();
  if (!moveTo.empty()) {
    moveTo = AbsoluteNormalPath(moveTo, here);
    const platform::FileStatus status = platform::Status(moveTo);
    if (status.exists && status.kind != platform::EntryKind::Directory) return Usage("--move-to " + moveTo + ": not a folder");
  }
  if (!journalPath.empty() && !acting) return Usage("--journal goes with --trash or --move-to");
  if (!journalPath.empty() && platform::LinkStatus(journalPath).exists)
    return Usage("the journal " + journalPath + " exists already; give the name of a new file");

  TReadReport report;
  try {
    report = ReadReport(reportPath);
  } catch (const EBadReport& e) {
    std::cerr << "pchdupes resolve: " << e.what() << "\n";
    return kExitFailed;
  }
  const TResolvePlan plan = MakeResolvePlan(report.groups, *rules, protect, report.sections);

  if (!acting) {
    PrintPlan(plan, std::cout);
    if (!plan.groups.empty()) std::cout << "\n";
    std::cout << Count(plan.groups.size(), "group", "groups") << ": " << Count(plan.KeepCount(), "patch", "patches")
              << " to keep, " << plan.MoveCount() << " to move (" << Bytes(plan.MoveBytes()) << ").\n"
              << "Nothing was changed: add --trash or --move-to DIR to move them.\n";
    return kExitDone;
  }

  const std::string absoluteReport = AbsoluteNormalPath(reportPath, here);
  if (journalPath.empty()) journalPath = NewJournalPath("", absoluteReport);
  TJournalHeader header;
  header.trash = trash;
  header.folder = moveTo;
  header.root = report.root;
  header.sections = report.sectionWords;
  header.report = absoluteReport;
  header.started = UtcTimestamp();

  std::atomic<bool> stop{false};
  const bool showProgress = !quiet && platform::IsTerminal(stderr);
  TResolveResult result;
  try {
    TJournalWriter journal = TJournalWriter::Create(journalPath, header);
    TerminalProgress progress(stderr);
    InterruptGuard interrupts(stop);
    result = Resolve(plan, TResolveTarget{trash, moveTo}, TResolveContext{report.root, report.sections}, journal,
                     showProgress ? &progress : nullptr, stop);
  } catch (const std::exception& e) {
    std::cerr << "pchdupes resolve: " << ReportForm(e.what()) << "; nothing was moved\n";
    return kExitFailed;
  }

  for (const TMemberResult& member : result.members) {
    if (member.outcome == TMemberResult::Outcome::Moved)
      std::cout << "moved " << ReportForm(member.path) << " -> " << ReportForm(member.destination) << "\n";
    else if (!member.reason.empty())
      std::cerr << "pchdupes resolve: skipped " << ReportForm(member.path) << ": " << ReportForm(member.reason) << "\n";
  }
  if (!result.failure.empty()) std::cerr << "pchdupes resolve: " << ReportForm(result.failure) << "\n";
  if (result.stopped) std::cerr << "pchdupes resolve: stopped; the journal holds every move made\n";
  std::cout << "Moved " << Count(result.MovedCount(), "patch", "patches") << " (" << Bytes(result.MovedBytes())
            << ") to " << (trash ? trashName : ReportForm(moveTo)) << "; "
            << result.SkippedCount() << " skipped.\n"
            << "Journal: " << ReportForm(journalPath) << "\n"
            << "To put them back: pchdupes undo " << ReportForm(journalPath) << "\n";
  if (result.stopped) return kExitStopped;
  return result.Complete() ? kExitDone : kExitFailed;
}

int UndoMain(int argc, const char* const* argv) {
  const auto made = MakeApp("Puts back, the last first, what pchdupes resolve moved, as its journal records it. "
                            "Nothing is put over a file that has since appeared in its place. It can run again "
                            "after an undo that was cut short.",
                            "pchdupes undo");
  CLI::App& app = *made;
  std::string journalPath;
  bool quiet = false;
  app.add_option("JOURNAL", journalPath, "The journal a resolve wrote")->required();
  app.add_flag("-q,--quiet", quiet, "No progress");
  if (const int status = ParseArguments(app, argc, argv, std::cout, std::cerr); status >= 0) return status;

  std::atomic<bool> stop{false};
  TUndoResult result;
  try {
    TerminalProgress progress(stderr);
    InterruptGuard interrupts(stop);
    result = Undo(journalPath, !quiet && platform::IsTerminal(stderr) ? &progress : nullptr, stop);
  } catch (const std::exception& e) {
    std::cerr << "pchdupes undo: " << ReportForm(e.what()) << "; nothing was put back\n";
    return kExitFailed;
  }
  using Outcome = TUndoEntryResult::Outcome;
  for (const std::string& problem : result.problems)
    std::cerr << "pchdupes undo: " << ReportForm(journalPath) << ": " << problem << "\n";
  for (const TUndoEntryResult& entry : result.entries) {
    if (entry.outcome == Outcome::Restored)
      std::cout << "restored " << ReportForm(entry.path) << "\n";
    else if (entry.outcome == Outcome::Refused)
      std::cerr << "pchdupes undo: not put back " << ReportForm(entry.path) << ": " << ReportForm(entry.reason) << "\n";
  }
  if (result.stopped) std::cerr << "pchdupes undo: stopped; run it again to put back the rest\n";
  std::cout << "Put back " << Count(result.Count(Outcome::Restored), "patch", "patches") << "; "
            << result.Count(Outcome::AlreadyBack) << " back already; " << result.Count(Outcome::Refused)
            << " could not be put back.\n";
  if (result.stopped) return kExitStopped;
  return result.Complete() ? kExitDone : kExitFailed;
}

}  // namespace pchdupes::cli
