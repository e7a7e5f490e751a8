// `pchdupes resolve`: acts on a JSON report, keeping one patch of each group
// and moving the others to the Trash or a folder, journalled; and
// `pchdupes undo`, which puts back what a journal says was moved.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "command_line.h"
#include "move_workflow.h"
#include "base/errors.h"
#include "base/paths.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/trash.h"
#include "report/report.h"
#include "report/report_reader.h"
#include "report/size_text.h"
#include "report/visible_text.h"
#include "resolve/journal.h"
#include "resolve/places.h"
#include "resolve/resolve.h"
#include "resolve/undo.h"

namespace pchdupes::cli {

namespace {

// Any kind other than Link is called a file; PrintPlan uses this for the kind the search found.
std::string_view KindWords(platform::EntryKind kind) {
  return kind == platform::EntryKind::Link ? "a link" : "a file";
}

// Writes the message through VisibleText and returns kExitUsage, which callers return directly as
// the exit status.
int Usage(const std::string& message) {
  std::cerr << "pchdupes resolve: " << VisibleText(message) << "\n";
  return kExitUsage;
}

// Why a member stays, as the plan says it.
std::string KeepWhy(const TPlanMember& member) {
  // Reasons other than Chosen are answered here. Chosen falls through to the second switch, which
  // names the basis of the choice. ListOrder, and any basis not listed, ends at "chosen: first".
  // None gives an empty text, which PrintPlan shows without parentheses.
  switch (member.keepReason) {
    case KeepReason::Protected: return "protected";
    case KeepReason::OutsideOnlyUnder: return "outside --only-under";
    case KeepReason::SameFileAsKept: return "same file as the kept patch";
    case KeepReason::AllComparedMissing: return "left alone";
    case KeepReason::None: return "";
    case KeepReason::Chosen: break;
  }
  switch (member.choice) {
    case ChoiceBasis::OnlyCandidate: return "chosen: the only one there";
    case ChoiceBasis::StillThere: return "chosen: the others are gone";
    case ChoiceBasis::RegularFile: return "chosen: a file rather than a link";
    case ChoiceBasis::Rule: return "chosen: " + std::string(KeepRuleWord(member.choiceRule));
    case ChoiceBasis::ListOrder: break;
  }
  return "chosen: first";
}

// Groups are separated by a blank line. The order of the tests matters: a changed member has
// status.exists set to false by PlanReport. Without the changed test before the exists test, it
// would print as gone instead of skip.
void PrintPlan(const TResolvePlan& plan, const std::set<std::string>& changed, std::ostream& out) {
  bool first = true;
  for (const TPlanGroup& group : plan.groups) {
    if (!first) out << "\n";
    first = false;
    // This is the same left-alone test PlanReport counts: a group matching only on missing
    // sections, where every member still stays.
    const bool leftAlone = group.allComparedMissing && std::all_of(group.members.begin(), group.members.end(),
                                                                   [](const TPlanMember& m) { return m.keep; });
    if (leftAlone)
      out << "left alone: none of them has any of the compared sections (--include-empty moves them too)\n";
    for (const TPlanMember& member : group.members) {
      if (member.sameFileAsKept) {
        out << "stays " << VisibleText(member.path) << " (same file as the kept patch)\n";
      } else if (changed.contains(member.path)) {
        out << "skip " << VisibleText(member.path) << " (no longer " << KindWords(member.status.kind)
            << ", as the search found it)\n";
      } else if (member.keep) {
        const std::string why = KeepWhy(member);
        out << "keep " << VisibleText(member.path) << (why.empty() ? "" : " (" + why + ")") << "\n";
      } else if (!member.status.exists) {
        out << "gone " << VisibleText(member.path) << "\n";
      } else {
        out << "move " << VisibleText(member.path) << "\n";
      }
    }
  }
}

// For each folder that loses patches, how many move and how many stay: the
// biggest loss first, then by path. Folders are named below the root.
void PrintFolderSummary(const TResolvePlan& plan, const std::set<std::string>& changed, const std::string& root,
                        std::ostream& out) {
  struct Counts {
    std::size_t move = 0, stay = 0;
  };
  // The map is ordered by folder path, and stable_sort below sorts only by move count, so folders
  // with equal losses keep their path order.
  std::map<std::string, Counts> byFolder;
  for (const TPlanGroup& group : plan.groups)
    for (const TPlanMember& member : group.members) {
      // Changed members and non-kept members that no longer exist are not counted. Kept members
      // count as staying whether or not they are still there.
      if (changed.contains(member.path) || (!member.keep && !member.status.exists)) continue;
      Counts& counts = byFolder[ParentFolder(member.path)];
      (member.keep ? counts.stay : counts.move) += 1;
    }
  std::vector<std::pair<std::string, Counts>> losing;
  for (const auto& [folder, counts] : byFolder)
    if (counts.move > 0) losing.emplace_back(folder, counts);
  if (losing.empty()) return;
  std::stable_sort(losing.begin(), losing.end(),
                   [](const auto& a, const auto& b) { return a.second.move > b.second.move; });
  out << "By folder, below " << VisibleText(root) << ":\n";
  for (const auto& [folder, counts] : losing) {
    const std::optional<std::string> below = PathBelow(root, folder);
    // A folder outside the root is shown in full, and the root itself as ".". For example, root /r
    // and folder /r/a/b gives a/b.
    const std::string shown = !below ? folder : below->empty() ? "." : *below;
    out << "  " << VisibleText(shown) << ": " << counts.move << " move, " << counts.stay << " stay\n";
  }
  out << "\n";
}

// What the command line asks of a resolve.
struct ResolveOptions {
  // "-" reads the report from the standard input.
  std::string reportPath;
  std::string keep;  // empty: the default for the groups acted on
  // CheckResolveOptions replaces this with its absolute, normal form before anything else uses it.
  std::string moveTo;
  bool moveToGiven = false;  // --move-to, even with an empty name
  // When empty, ResolveMain picks a new name with NewJournalPath.
  std::string journalPath;
  std::vector<std::string> protect;
  std::vector<std::string> onlyUnder;
  bool similar = false;  // act on the similar groups instead of the duplicates
  bool trash = false;
  bool quiet = false;
  bool includeEmpty = false;

  // Without an action the command only prints the plan. An empty --move-to is rejected before this
  // is asked, so moveTo is empty here only when no folder was given.
  bool Acting() const { return trash || !moveTo.empty(); }
};

// Reads the arguments; an exit status when the program ends here (--help,
// a usage error), else -1.
int ParseResolveArguments(int argc, const char* const* argv, ResolveOptions& options) {
  // The trash's platform name is spliced into the help text.
  const std::string trashName(platform::kTrashName);
  const auto made = MakeApp("Acts on the duplicates of a JSON report (pchdupes ROOT --json REPORT.json), or with "
                            "--similar on its groups of similar patches: keeps one "
                            "patch of each group and moves the others to " + trashName + " or into a folder. "
                            "Without --trash or --move-to it only prints the plan. Every move is checked right "
                            "before it is made and written to a journal first; pchdupes undo JOURNAL puts "
                            "everything back.",
                            "pchdupes resolve");
  CLI::App& app = *made;
  app.add_option("REPORT", options.reportPath,
                 "The JSON report of the search (\"-\": read it from the standard input)")
      ->required();
  app.add_option("--keep", options.keep,
                 "Which patch of a group stays, as tie-breaks in order: first (the default for duplicates), newest "
                 "(the default with --similar), oldest, shortest-path, longest-path; list order decides last, and "
                 "a file is kept rather than a link")
      ->option_text("RULE[,RULE...]");
  app.add_flag("--similar", options.similar,
               "Act on the report's groups of similar patches (a search with --similar K): one version of each "
               "group stays, and every other version and its copies move, each only while it and the kept patch "
               "still hold the bytes the search read");
  app.add_option("--protect", options.protect, "Keep every patch under DIR and never touch it (may be repeated)")
      ->option_text("DIR");
  app.add_option("--only-under", options.onlyUnder,
                 "Move only patches under DIR (may be repeated); every other patch stays, as a protected one "
                 "does")
      ->option_text("DIR");
  app.add_flag("--include-empty", options.includeEmpty,
               "Also act on groups whose patches have none of the compared sections (they match only because "
               "there is nothing to compare; left alone otherwise)");
  auto* trashOption = app.add_flag("--trash", options.trash, "Move the other patches to the desktop Trash");
  // CLI11 rejects a command line that gives both --move-to and --trash.
  CLI::Option* moveToOption =
      app.add_option("--move-to", options.moveTo,
                     "Move the other patches into DIR, each at its path below the search's root; DIR may not be "
                     "in the root")
          ->option_text("DIR")
          ->excludes(trashOption);
  app.add_option("--journal", options.journalPath,
                 "Write the journal to FILE, which must not exist (default: beside the report, or in the current "
                 "folder for a report read from the standard input)")
      ->option_text("FILE");
  app.add_flag("-q,--quiet", options.quiet, "No progress, and of the plan and the moves only the summary");
  // A status of zero or more means parsing ended the run, through help or a usage error, and is
  // passed straight up.
  if (const int status = ParseArguments(app, argc, argv, std::cout, std::cerr); status >= 0) return status;
  // The string alone cannot tell --move-to "" from no --move-to, so the option's count is kept.
  options.moveToGiven = moveToOption->count() > 0;
  return -1;
}

// The keep rules, the protected folders, the target and the journal, checked
// before the report is read; a usage status when one is wrong, else -1.
// The target folder is held as it is now: whatever becomes of its path
// before the moves, they go into the folder the plan names.
int CheckResolveOptions(ResolveOptions& options, const std::string& here, std::vector<KeepRule>& rules,
                        std::shared_ptr<const TTargetHold>& targetHold) {
  // ParseKeepRules fills this with the word it did not know.
  std::string unknown;
  // The newest version of a sound is the one a musician goes on with.
  if (options.keep.empty()) options.keep = options.similar ? "newest" : "first";
  // The comma-separated rules become an ordered list of tie-breaks.
  const std::optional<std::vector<KeepRule>> parsed = ParseKeepRules(options.keep, unknown);
  if (!parsed) {
    std::string words;
    // Builds the list of every known rule word for the error message, e.g. "first, newest, oldest,
    // ...".
    for (KeepRule rule : AllKeepRules()) words += (words.empty() ? "" : ", ") + std::string(KeepRuleWord(rule));
    return Usage("unknown keep rule '" + unknown + "'; the rules are: " + words);
  }
  rules = *parsed;
  // The --protect and --only-under folders are only checked to be folders now; whether any patch
  // lies in them is checked after planning.
  for (const std::string& folder : options.protect)
    if (!platform::IsDirectory(folder)) return Usage("--protect " + folder + ": not a folder");
  for (const std::string& folder : options.onlyUnder)
    if (!platform::IsDirectory(folder)) return Usage("--only-under " + folder + ": not a folder");
  if (options.moveToGiven && options.moveTo.empty()) return Usage("--move-to \"\": name a folder");
  if (!options.moveTo.empty()) {
    // Made absolute against the current folder first, so the check, the hold and the later
    // comparison with the report's root all see one absolute path.
    options.moveTo = AbsoluteNormalPath(options.moveTo, here);
    if (const std::string problem = app::TargetFolderProblem(options.moveTo); !problem.empty())
      return Usage("--move-to " + options.moveTo + ": " + problem);
    try {
      targetHold = HoldTargetFolder(options.moveTo);
    } catch (const EInOutError& e) {
      return Usage("--move-to " + options.moveTo + ": " + e.what());
    }
  }
  // A journal name without --trash or --move-to is a usage error, since nothing would be written.
  if (!options.journalPath.empty() && !options.Acting()) return Usage("--journal goes with --trash or --move-to");
  // Anything already at that name, as LinkStatus reports it, refuses the run, so an existing file
  // is never written over.
  if (!options.journalPath.empty() && platform::LinkStatus(options.journalPath).exists)
    return Usage("the journal " + options.journalPath + " exists already; give the name of a new file");
  return -1;
}

// The plan of the rules for the report's groups, and the members that are
// no longer what the search found.
struct ReportPlan {
  // The plan as the rules made it, with changed members marked as not there.
  TResolvePlan plan;
  // Paths of members whose kind differs from what the search recorded.
  std::set<std::string> changed;
  std::string leftAloneNote;  // empty when no group is left alone
};

// Plans either the similar groups or the duplicate groups, then compares each member's current
// kind with the one the report recorded.
ReportPlan PlanReport(const TReadReport& report, const ResolveOptions& options, const std::vector<KeepRule>& rules) {
  ReportPlan made;
  TResolvePlan& plan = made.plan;
  std::vector<std::vector<bool>> links;
  if (options.similar) {
    // Variants differ by design: whether one lacks every compared section
    // says nothing about the group, so none is left alone for it.
    std::vector<std::vector<std::string>> groups;
    // For similar groups, each group's members and their recorded link flags are taken in the same
    // order.
    for (const TReadSimilarGroup& group : report.similarGroups) {
      groups.push_back(group.members);
      links.push_back(group.links);
    }
    // An empty section set is passed, so no similar group is treated as matching only on missing
    // sections.
    plan = MakeResolvePlan(groups, rules, options.protect, TSectionSet(), options.includeEmpty, options.onlyUnder);
    for (std::size_t g = 0; g < plan.groups.size(); ++g) {
      plan.groups[g].similar = true;
      // Digests are paired with members by index, which relies on the plan keeping each group's
      // and each member's order from the report.
      for (std::size_t m = 0; m < plan.groups[g].members.size(); ++m)
        plan.groups[g].members[m].readDigest = report.similarGroups[g].digests[m];
    }
  } else {
    plan = MakeResolvePlan(report.groups, rules, options.protect, report.sections, options.includeEmpty,
                           options.onlyUnder);
    links = report.links;
  }
  // A member that is no longer what the search found (a file now a link, a
  // link now a file, either now a folder) is planned as what it was and
  // counted as not there: never kept while another is, never moved, since
  // the run finds it changed and names it.
  for (std::size_t g = 0; g < plan.groups.size(); ++g)
    for (std::size_t m = 0; m < plan.groups[g].members.size() && m < links[g].size(); ++m) {
      TPlanMember& member = plan.groups[g].members[m];
      const platform::EntryKind found = links[g][m] ? platform::EntryKind::Link : platform::EntryKind::File;
      // Members that are gone now, or that are still the kind the search found, are left as
      // planned.
      if (!member.status.exists || member.status.kind == found) continue;
      made.changed.insert(member.path);
      member.status.exists = false;
      member.status.kind = found;
    }
  // The keep choice is redone only when some member turned out changed, so no changed member stays
  // as the kept patch while another could.
  if (!made.changed.empty()) MarkByRules(plan, rules, options.protect, options.includeEmpty, options.onlyUnder);
  // Counts the groups that stay whole because their patches have none of the compared sections,
  // for the note shown after the plan or the moves.
  const std::size_t leftAlone = static_cast<std::size_t>(
      std::count_if(plan.groups.begin(), plan.groups.end(), [](const TPlanGroup& group) {
        return group.allComparedMissing && std::all_of(group.members.begin(), group.members.end(),
                                                       [](const TPlanMember& m) { return m.keep; });
      }));
  if (leftAlone > 0)
    made.leftAloneNote = Plural(leftAlone, "group is", "groups are") +
                         " left alone: none of their patches has any of the compared sections, so they match "
                         "only because there is nothing to compare (--include-empty moves them too)";
  return made;
}

// Without --trash or --move-to: the plan and what it would do.
int PrintPlanOnly(const ReportPlan& made, const ResolveOptions& options, const std::string& root) {
  const TResolvePlan& plan = made.plan;
  // Quiet drops the per-patch lines and the folder summary, but not the totals below.
  if (!options.quiet) {
    PrintPlan(plan, made.changed, std::cout);
    if (!plan.groups.empty()) std::cout << "\n";
    PrintFolderSummary(plan, made.changed, root, std::cout);
  }
  std::size_t stays = 0, gone = 0;
  for (const TPlanGroup& group : plan.groups)
    for (const TPlanMember& member : group.members) {
      // The patches that stay as the kept patch's own file are shown apart, so they are taken off
      // KeepCount.
      stays += member.sameFileAsKept;
      // Changed members also have exists set to false, so they are left out here and counted once
      // under their own heading.
      gone += !member.keep && !member.status.exists && !made.changed.contains(member.path);
    }
  // Example: 2 groups, 5 members, 1 kept per group and 1 member the same file as its kept patch
  // gives "2 groups: 2 patches to keep, 2 to move (...), 1 staying as the kept patch's own file."
  std::cout << Plural(plan.groups.size(), options.similar ? "similar group" : "group",
                     options.similar ? "similar groups" : "groups")
            << ": "
            << Plural(plan.KeepCount() - stays, "patch", "patches") << " to keep, " << plan.MoveCount()
            << " to move (" << SizeText(plan.MoveBytes()) << ")";
  if (stays > 0) std::cout << ", " << stays << " staying as the kept patch's own file";
  if (gone > 0) std::cout << ", " << gone << " gone since the search";
  if (!made.changed.empty()) std::cout << ", " << made.changed.size() << " of another kind than the search found";
  std::cout << ".\n";
  if (!made.leftAloneNote.empty()) std::cout << made.leftAloneNote << ".\n";
  std::cout << "Nothing was changed: add --trash or --move-to DIR to move them.\n";
  // A plan-only run reports success even though nothing moved.
  return kExitDone;
}

// What a move did: each patch moved or skipped, then the summary.
int ReportMove(const TResolveResult& result, const ReportPlan& made, const ResolveOptions& options,
               const std::string& journalPath) {
  // Moves go to standard output and only when not quiet. Skips with a reason always go to standard
  // error; a skip with no reason prints nothing.
  for (const TMemberResult& member : result.members) {
    if (member.outcome == TMemberResult::Outcome::Moved) {
      if (!options.quiet)
        std::cout << "moved " << VisibleText(member.path) << " -> " << VisibleText(member.destination) << "\n";
    } else if (!member.reason.empty()) {
      std::cerr << "pchdupes resolve: skipped " << VisibleText(member.path) << ": " << VisibleText(member.reason)
                << "\n";
    }
  }
  if (!result.failure.empty()) std::cerr << "pchdupes resolve: " << VisibleText(result.failure) << "\n";
  if (result.stopped) std::cerr << "pchdupes resolve: stopped; the journal holds every move made\n";
  std::cout << "Moved " << Plural(result.MovedCount(), "patch", "patches") << " (" << SizeText(result.MovedBytes())
            << ") to " << (options.trash ? std::string(platform::kTrashName) : VisibleText(options.moveTo)) << "; "
            << result.SkippedCount() << " skipped";
  if (result.notTried > 0) std::cout << "; " << result.notTried << " not tried";
  std::cout << ".\n";
  if (!made.leftAloneNote.empty()) std::cout << made.leftAloneNote << ".\n";
  std::cout << "Journal: " << VisibleText(journalPath) << "\n"
            << "To put them back: pchdupes undo " << VisibleText(journalPath) << "\n";
  // A stopped run returns kExitStopped before completeness is checked. Otherwise any member not
  // moved as planned makes the run fail.
  if (result.stopped) return kExitStopped;
  return result.Complete() ? kExitDone : kExitFailed;
}

// What the undo of an import did: each copy removed or left, then the summary.
int ReportImportUndo(const TUndoResult& result, const std::string& journalPath, bool quiet) {
  using Outcome = TUndoEntryResult::Outcome;
  // Problems with the journal itself are named with the journal's path, on standard error.
  for (const std::string& problem : result.problems)
    std::cerr << "pchdupes undo: " << VisibleText(journalPath) << ": " << VisibleText(problem) << "\n";
  for (const TUndoEntryResult& entry : result.entries) {
    if (entry.outcome == Outcome::Restored) {
      if (!quiet) std::cout << "removed " << VisibleText(entry.path) << "\n";
    } else if (entry.outcome == Outcome::Refused) {
      std::cerr << "pchdupes undo: kept " << VisibleText(entry.path) << ": " << VisibleText(entry.reason) << "\n";
    }
  }
  for (const std::string& note : result.notes) std::cout << VisibleText(note) << "\n";
  if (result.stopped) std::cerr << "pchdupes undo: stopped; run it again to remove the rest\n";
  // For an import, Restored means a copy was removed and Refused means a copy was kept.
  const std::size_t removed = result.Count(Outcome::Restored), kept = result.Count(Outcome::Refused);
  // Copies already gone include those a previous undo run removed.
  const std::size_t gone = result.Count(Outcome::AlreadyBack) + result.undoneBefore;
  std::cout << "Removed " << Plural(removed, "copy", "copies") << " the import made; " << gone << " gone already; "
            << kept << " kept.\n";
  if (result.stopped) return kExitStopped;
  return result.Complete() ? kExitDone : kExitFailed;
}

}  // namespace

// Steps run in order. The options are checked before the report is read. The target is checked
// against the report's root once that root is known. Then the plan is made and checked for empty
// --protect and --only-under folders, and it is either printed or carried out.
int ResolveMain(int argc, const char* const* argv) {
  ResolveOptions options;
  if (const int status = ParseResolveArguments(argc, argv, options); status >= 0) return status;
  // The current folder is read once; it makes --move-to and the report path absolute and is where
  // a default journal goes.
  const std::string here = platform::CurrentDirectory();
  std::vector<KeepRule> rules;
  std::shared_ptr<const TTargetHold> targetHold;
  if (const int status = CheckResolveOptions(options, here, rules, targetHold); status >= 0) return status;

  TReadReport report;
  try {
    // A bad report is a failure of the run, not a usage error.
    report = ReadReport(options.reportPath);
  } catch (const EBadReport& e) {
    std::cerr << "pchdupes resolve: " << e.what() << "\n";
    return kExitFailed;
  }
  // Moved into the root, the patches would be found by the next search.
  if (!options.moveTo.empty() && LiesInFolder(options.moveTo, report.root))
    return Usage("--move-to " + options.moveTo + ": " +
                 (LiesInFolder(report.root, options.moveTo) ? "the search's root itself"
                                                            : "inside the search's root " + report.root) +
                 "; the next search would find the moved patches again: choose a folder outside it");
  // similarProblem is non-empty when the report cannot give similar groups, and only matters with
  // --similar.
  if (options.similar && !report.similarProblem.empty())
    return Usage("--similar: " + (options.reportPath == "-" ? std::string("the standard input") : options.reportPath) +
                 " has no similar groups to act on: " + report.similarProblem);
  ReportPlan made = PlanReport(report, options, rules);
  const std::string which = options.similar ? "no patch of the report's similar groups is in it"
                                            : "no patch of the report is in it";
  // Only the first folder that holds no patch of the plan is named.
  if (!made.plan.emptyProtectedFolders.empty())
    return Usage("--protect " + made.plan.emptyProtectedFolders.front() + ": " + which);
  if (!made.plan.emptyOnlyUnderFolders.empty())
    return Usage("--only-under " + made.plan.emptyOnlyUnderFolders.front() + ": " + which);
  if (!options.Acting()) return PrintPlanOnly(made, options, report.root);

  // A report read from the standard input has no path; NewJournalPath then gets an empty name
  // beside the current folder.
  const std::string absoluteReport = options.reportPath == "-" ? "" : AbsoluteNormalPath(options.reportPath, here);
  const app::MoveJob job = app::MakeMoveJob(
      std::move(made.plan), TResolveTarget{options.trash, options.moveTo, targetHold}, report.root, report.sections,
      report.sectionWords, absoluteReport,
      options.journalPath.empty() ? NewJournalPath(here, absoluteReport) : options.journalPath);
  // stop is shared by InterruptGuard and RunMove. The guard sets it, and RunMove ends the moves
  // early when it is set, which gives the stopped result.
  std::atomic<bool> stop{false};
  // Progress is drawn only on a terminal standard error, and never when quiet.
  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  TResolveResult result;
  try {
    TerminalProgress progress(stderr);
    InterruptGuard interrupts(stop);
    result = app::RunMove(job, showProgress ? &progress : nullptr, stop);
  } catch (const std::exception& e) {
    std::cerr << "pchdupes resolve: " << VisibleText(e.what()) << "; nothing was moved\n";
    return kExitFailed;
  }
  return ReportMove(result, made, options, job.journalPath);
}

int UndoMain(int argc, const char* const* argv) {
  // The same command undoes both resolve and import journals; Undo reads which kind it was given.
  const auto made = MakeApp("Puts back, the last first, what pchdupes resolve moved, as its journal records it. "
                            "Nothing is put over a file that has since appeared in its place. For the journal of "
                            "pchdupes import, removes the copies it made that still hold the bytes copied, and "
                            "the folders it made once they are empty. It can run again after an undo that was "
                            "cut short.",
                            "pchdupes undo");
  CLI::App& app = *made;
  std::string journalPath;
  bool quiet = false;
  app.add_option("JOURNAL", journalPath, "The journal a resolve or an import wrote")->required();
  app.add_flag("-q,--quiet", quiet, "No progress, and only the summary of what was put back");
  if (const int status = ParseArguments(app, argc, argv, std::cout, std::cerr); status >= 0) return status;

  std::atomic<bool> stop{false};
  TUndoResult result;
  try {
    TerminalProgress progress(stderr);
    InterruptGuard interrupts(stop);
    // Progress is passed only when not quiet and standard error is a terminal; stop is shared with
    // InterruptGuard as in ResolveMain.
    result = Undo(journalPath, !quiet && platform::IsTerminal(stderr) ? &progress : nullptr, stop);
  } catch (const std::exception& e) {
    std::cerr << "pchdupes undo: " << VisibleText(e.what()) << "; nothing was put back\n";
    return kExitFailed;
  }
  using Outcome = TUndoEntryResult::Outcome;
  // An import journal gets its own wording of removed copies; the rest of this function reports a
  // resolve journal.
  if (result.import) return ReportImportUndo(result, journalPath, quiet);
  for (const std::string& problem : result.problems)
    std::cerr << "pchdupes undo: " << VisibleText(journalPath) << ": " << VisibleText(problem) << "\n";
  for (const TUndoEntryResult& entry : result.entries) {
    if (entry.outcome == Outcome::Restored) {
      if (!quiet) std::cout << "restored " << VisibleText(entry.path) << "\n";
    } else if (entry.outcome == Outcome::Refused) {
      std::cerr << "pchdupes undo: not put back " << VisibleText(entry.path) << ": " << VisibleText(entry.reason)
                << "\n";
    }
  }
  // Rare, and worth a word even when quiet: what a move cut short had left.
  for (const std::string& note : result.notes) std::cout << VisibleText(note) << "\n";
  if (result.stopped) std::cerr << "pchdupes undo: stopped; run it again to put back the rest\n";
  const std::size_t restored = result.Count(Outcome::Restored), refused = result.Count(Outcome::Refused);
  const std::size_t back = result.Count(Outcome::AlreadyBack) + result.undoneBefore;
  // With nothing restored or refused and no stop, only the count of patches already back is told.
  // For example, back 0 says the journal records no move, back 1 says "the 1 is", and back 3 says
  // "all 3 are".
  if (restored == 0 && refused == 0 && !result.stopped) {
    const std::string all = back == 1 ? "the 1 is" : "all " + std::to_string(back) + " are";
    std::cout << (back == 0 ? "Nothing to put back: the journal records no move.\n"
                            : "Nothing to put back: " + all + " back already.\n");
  } else {
    std::cout << "Put back " << Plural(restored, "patch", "patches") << "; " << back << " back already; " << refused
              << " could not be put back.\n";
  }
  // A stopped undo returns kExitStopped; otherwise any entry not put back makes the run fail.
  if (result.stopped) return kExitStopped;
  return result.Complete() ? kExitDone : kExitFailed;
}

}  // namespace pchdupes::cli
