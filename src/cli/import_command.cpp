// `pchdupes import`: classes the patches of a pack (a folder or an archive)
// against a library and, with --copy, copies the new ones into it,
// journalled, so that `pchdupes undo JOURNAL` removes them again.
#include <CLI/CLI.hpp>

#include <iostream>

#include "command_line.h"
#include "base/errors.h"
#include "base/paths.h"
#include "compare/similar_patches.h"
#include "import/import.h"
#include "pack/pack_reader.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "read/section_words.h"
#include "report/report.h"
#include "report/visible_text.h"
#include "resolve/resolve_plan.h"

namespace pchdupes::cli {

namespace {

// Every usage error of the import command goes through here: the message is made visible before
// printing, and the status is always kExitUsage (2).
int Usage(const std::string& message) {
  std::cerr << "pchdupes import: " << VisibleText(message) << "\nRun with --help for more information.\n";
  return kExitUsage;
}

// Holds what the parser fills in: `import` is passed on to the triage, while the other fields are
// used only by ImportMain.
struct ImportCommandOptions {
  TImportOptions import;
  std::string jsonPath;
  std::string journalPath;
  bool copy = false;
  bool skipVariants = false;
  bool quiet = false;
};

// Returns -1 to go on, or the status to end with. The checks after parsing run in a fixed order,
// and the first rule that fails is the one reported.
int ParseImportArguments(int argc, const char* const* argv, ImportCommandOptions& options) {
  const auto made = MakeApp("Classes every patch of PACK (a folder, or an archive) against the patches of LIBRARY: "
                            "new, have (a duplicate of a library patch), variant (with --similar K), repeat (a "
                            "duplicate of an earlier patch of the pack), failed or unsafe. Without --copy it only "
                            "prints the classes. With --copy it copies the new patches, and the variants unless "
                            "--skip-variants, into LIBRARY/FOLDER, never replacing a file, and writes a journal "
                            "first; pchdupes undo JOURNAL removes the copies again.",
                            "pchdupes import");
  CLI::App& app = *made;
  bool noRecursive = false;
  std::string sections;
  std::string similar;
  app.add_option("PACK", options.import.pack,
                 "The pack: a folder, or an archive of patches (" + ReadableArchiveKinds() + ")")
      ->required();
  // --into is not marked as required, so its absence and an empty value are both caught after
  // parsing with the command's own message.
  CLI::Option* into = app.add_option("--into", options.import.library, "The library the pack is classed against")
                          ->option_text("LIBRARY");
  CLI::Option* sectionList =
      app.add_option("-s,--sections", sections,
                     "Comma-separated section words, as for a search; default: the module, cable and parameter "
                     "dumps of both areas. Words: " + ValidWords())
          ->option_text("LIST");
  app.add_flag("--no-recursive", noRecursive, "Only the top folder of the library and of the pack");
  CLI::Option* similarLimit =
      app.add_option("--similar", similar,
                     "Also class as variants the patches within 1 to K lines of a library patch (K from 1 to " +
                         std::to_string(kMaxSimilarLines) + ")")
          ->option_text("K");
  std::string share;
  CLI::Option* similarShare = app.add_option("--similar-share", share, SimilarShareHelp())->option_text("PERCENT");
  app.add_option("--to", options.import.folder,
                 "The folder inside LIBRARY the copies go to (default: the pack's name without its extension)")
      ->option_text("FOLDER");
  app.add_flag("--skip-variants", options.skipVariants, "Copy only the new patches, not the variants");
  app.add_option("--json", options.jsonPath,
                 "Also write the classes as JSON to FILE (\"-\": standard output, the text then goes to standard "
                 "error)")
      ->option_text("FILE");
  CLI::Option* copy = app.add_flag("--copy", options.copy, "Copy the new patches into the library, journalled");
  app.add_option("--journal", options.journalPath,
                 "Write the journal to FILE, which must not exist (default: beside the --json file, or in the "
                 "current folder)")
      ->option_text("FILE")
      ->needs(copy);
  app.add_flag("-q,--quiet", options.quiet, "No progress, and only the counts and what went wrong");
  if (const int status = ParseArguments(app, argc, argv, std::cout, std::cerr); status >= 0) return status;

  // An empty --into value counts as missing, so the library path is never empty.
  if (into->count() == 0 || options.import.library.empty())
    return Usage("--into LIBRARY is required: the library the pack is classed against");
  options.import.recursive = !noRecursive;
  options.import.sections = DefaultSections();
  if (sectionList->count() > 0) {
    // Spaces alone, or an empty value, are refused rather than read as no sections.
    if (sections.find_first_not_of(' ') == std::string::npos)
      return Usage("the section list is empty; '-s none' compares no section");
    std::string unknown;
    const std::optional<TSectionSet> parsed = ParseSections(sections, unknown);
    if (!parsed) return Usage("unknown section word '" + unknown + "'; valid words: " + ValidWords());
    options.import.sections = *parsed;
  }
  if (similarLimit->count() > 0) {
    const std::optional<std::size_t> limit = ParseSimilarLimit(similar);
    if (!limit) return Usage(SimilarLimitError(similar));
    options.import.similarLines = *limit;
  }
  if (similarShare->count() > 0) {
    // Unlike diff, a missing --similar is reported here before the share text is checked.
    if (similarLimit->count() == 0) return Usage(SimilarShareAloneError());
    const std::optional<std::size_t> percent = ParseSimilarShare(share);
    if (!percent) return Usage(SimilarShareError(share));
    options.import.similarShare = *percent;
  }
  // Without a line limit no patch is classed as a variant, so --skip-variants would have nothing
  // to skip.
  if (options.skipVariants && options.import.similarLines == 0)
    return Usage("--skip-variants goes with --similar K, which finds the variants");
  // "-" means standard output and is never checked as a path.
  if (!options.jsonPath.empty() && options.jsonPath != "-" && platform::IsDirectory(options.jsonPath))
    return Usage("--json " + options.jsonPath + ": a folder; name a file");
  // The journal must be a new file, so any existing entry at that path is refused before anything
  // is classed.
  if (!options.journalPath.empty() && platform::LinkStatus(options.journalPath).exists)
    return Usage("the journal " + options.journalPath + " exists already; give the name of a new file");
  return -1;
}

// Pads the class word to 8 columns so the pack paths that follow line up.
std::string ClassColumn(PackClass kind) {
  std::string word(PackClassWord(kind));
  word.resize(8, ' ');
  return word;
}

// Prints one line per patch: the class, the pack path, and then what it matched ("=" for a
// duplicate, "~" with the distance for a variant) or why it failed.
void PrintTriage(const TTriage& triage, std::ostream& out) {
  for (const TPackPatch& patch : triage.patches) {
    out << ClassColumn(patch.kind) << VisibleText(patch.packPath);
    switch (patch.kind) {
      case PackClass::Have:
        out << " = " << VisibleText(patch.named) << (patch.identical ? " (identical)" : "");
        break;
      case PackClass::Variant:
        out << " ~ " << VisibleText(patch.named) << " (" << Plural(patch.distance, "line", "lines") << ")";
        break;
      case PackClass::Repeat:
        out << " = " << VisibleText(patch.named);
        break;
      case PackClass::Failed:
      case PackClass::Unsafe:
        out << ": " << VisibleText(patch.reason);
        break;
      case PackClass::New:
        break;
    }
    out << "\n";
  }
}

void PrintCounts(const TTriage& triage, std::ostream& out) {
  out << "Pack " << VisibleText(triage.pack) << ": " << Plural(triage.patches.size(), "patch", "patches") << ": ";
  for (std::size_t k = 0; k < kPackClassCount; ++k)
    out << (k == 0 ? "" : ", ") << triage.counts[k] << " " << PackClassWord(static_cast<PackClass>(k));
  out << "; the library " << VisibleText(triage.library) << " holds " << Plural(triage.libraryPatches, "patch", "patches");
  if (!triage.libraryErrors.empty())
    out << " (" << Plural(triage.libraryErrors.size(), "file", "files") << " of it failed to load)";
  out << ".\n";
}

void WriteJson(const std::string& path, const TTriage& triage, const TImportResult* copied) {
  // With "-", the JSON goes to standard output and is flushed at once. Otherwise it goes through a
  // ReportWriter for the path and Commit is called; any exception reaches the caller, which
  // reports it.
  if (path == "-") {
    std::cout << TriageJson(triage, copied) << std::flush;
    return;
  }
  ReportWriter json(path);
  json.Text(TriageJson(triage, copied));
  json.Commit();
}

}  // namespace

// Runs in two phases: TriagePack classes the pack and changes nothing, and CopyIntoLibrary runs
// only with --copy and something to copy. Each phase erases the progress line before any text is
// written.
int ImportMain(int argc, const char* const* argv) {
  ImportCommandOptions options;
  if (const int status = ParseImportArguments(argc, argv, options); status >= 0) return status;
  // The current folder is read once up front and used to place the default journal.
  const std::string here = platform::CurrentDirectory();
  std::atomic<bool> stop{false};
  // Progress is drawn only when standard error is a terminal and --quiet is off. The
  // TerminalProgress object exists either way, so Erase can be called on every path.
  const bool showProgress = !options.quiet && platform::IsTerminal(stderr);
  TerminalProgress progress(stderr);
  // The guard turns the first Ctrl-C into `stop` for both phases; a second Ctrl-C ends the program
  // at once with 130.
  InterruptGuard interrupts(stop);

  TTriage triage;
  try {
    triage = TriagePack(options.import, showProgress ? &progress : nullptr, stop);
  } catch (const EImportUsage& e) {
    progress.Erase();
    return Usage(e.what());
  } catch (const EAbort&) {
    progress.Erase();
    std::cerr << "pchdupes import: stopped; nothing was changed\n";
    return kExitStopped;
  } catch (const std::exception& e) {
    progress.Erase();
    std::cerr << "pchdupes import: " << VisibleText(e.what()) << "; nothing was changed\n";
    return kExitFailed;
  }
  progress.Erase();
  // With the JSON on the standard output, the text goes to the standard error.
  std::ostream& text = options.jsonPath == "-" ? std::cerr : std::cout;
  for (const std::string& folder : triage.unreadableFolders)
    std::cerr << "pchdupes import: cannot read the folder " << VisibleText(folder) << "\n";
  if (!triage.packDamaged.empty())
    std::cerr << "pchdupes import: " << VisibleText(triage.pack) << " could not be read to its end ("
              << VisibleText(triage.packDamaged) << "); the patches after the damage are not in the triage\n";
  if (!options.quiet) PrintTriage(triage, text);
  PrintCounts(triage, text);
  // A damaged pack counts as a failure even when no patch that was read is failed or unsafe.
  const bool anyFailed =
      triage.Count(PackClass::Failed) + triage.Count(PackClass::Unsafe) > 0 || !triage.packDamaged.empty();
  const std::string target = JoinPath(triage.library, triage.folder);

  // Variants add to the copies unless --skip-variants is given: 3 new and 2 variants give 5, or 3
  // with --skip-variants.
  const std::size_t toCopy =
      triage.Count(PackClass::New) + (options.skipVariants ? 0 : triage.Count(PackClass::Variant));
  // Without --copy, or with nothing to copy, the JSON is written without copy results and no
  // journal is made.
  if (!options.copy || toCopy == 0) {
    if (!options.jsonPath.empty()) {
      try {
        WriteJson(options.jsonPath, triage, nullptr);
      } catch (const std::exception& e) {
        std::cerr << "pchdupes import: " << VisibleText(e.what()) << "\n";
        return kExitFailed;
      }
    }
    // Nothing to copy makes no journal: there is nothing to undo.
    if (toCopy == 0) {
      text << "Nothing was changed: the pack holds nothing to copy into " << VisibleText(WithoutDotParts(target))
           << ".\n";
      return anyFailed ? kExitFailed : kExitDone;
    }
    const std::size_t variants = triage.Count(PackClass::Variant);
    text << "Nothing was changed: add --copy to copy " << Plural(triage.Count(PackClass::New), "new patch", "new patches")
              << (variants > 0 ? " and " + Plural(variants, "variant", "variants") : std::string()) << " into "
              << VisibleText(WithoutDotParts(target)) << ".\n";
    return anyFailed ? kExitFailed : kExitDone;
  }

  TImportCopyOptions copyOptions;
  copyOptions.skipVariants = options.skipVariants;
  // An explicit --journal is used as given. Otherwise NewImportJournalPath picks a name from the
  // current folder and, when --json names a file, from that file's absolute path.
  copyOptions.journal = !options.journalPath.empty()
                            ? options.journalPath
                            : NewImportJournalPath(here, options.jsonPath.empty() || options.jsonPath == "-"
                                                             ? ""
                                                             : AbsoluteNormalPath(options.jsonPath, here));
  TImportResult result;
  try {
    // A stop during the copy phase is not caught as an exception here; it is read from
    // result.stopped after the call returns.
    result = CopyIntoLibrary(triage, copyOptions, showProgress ? &progress : nullptr, stop);
  } catch (const EImportUsage& e) {
    progress.Erase();
    return Usage(e.what());
  } catch (const std::exception& e) {
    progress.Erase();
    std::cerr << "pchdupes import: " << VisibleText(e.what()) << "; nothing was copied\n";
    return kExitFailed;
  }
  progress.Erase();
  // Successful copies are listed only without --quiet, but each skipped copy is written to
  // standard error with its reason even with --quiet.
  for (const TImportCopy& copy : result.copies) {
    if (copy.outcome == TImportCopy::Outcome::Copied) {
      if (!options.quiet) text << "copied " << VisibleText(copy.packPath) << " -> " << VisibleText(copy.to) << "\n";
    } else {
      std::cerr << "pchdupes import: skipped " << VisibleText(copy.packPath) << ": " << VisibleText(copy.reason)
                << "\n";
    }
  }
  if (result.stopped) std::cerr << "pchdupes import: stopped; the journal holds every copy made\n";
  const std::size_t skipped = result.Count(TImportCopy::Outcome::Skipped);
  text << "Copied " << Plural(result.Count(TImportCopy::Outcome::Copied), "patch", "patches") << " into "
            << VisibleText(WithoutDotParts(target)) << "; " << skipped << " skipped.\n";
  // The JSON is written after the copies so that it includes their results.
  if (!options.jsonPath.empty()) {
    try {
      WriteJson(options.jsonPath, triage, &result);
    } catch (const std::exception& e) {
      std::cerr << "pchdupes import: " << VisibleText(e.what()) << "\n";
      return kExitFailed;
    }
  }
  // The journal lines are printed only if the journal file is present once the copy phase has
  // ended.
  if (platform::LinkStatus(result.journal).exists) {
    text << "Journal: " << VisibleText(result.journal) << "\n"
              << "To remove the copies: pchdupes undo " << VisibleText(result.journal) << "\n";
  }
  // A stop takes precedence over any other status. Otherwise a failed or unsafe patch, a damaged
  // pack or any skipped copy gives 1.
  if (result.stopped) return kExitStopped;
  return anyFailed || skipped > 0 ? kExitFailed : kExitDone;
}

}  // namespace pchdupes::cli
