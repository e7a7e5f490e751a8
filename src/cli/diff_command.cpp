/*
 * Implements `pchdupes diff`. DiffMain builds the parser and checks the section list and the
 * --similar and --similar-share pair. It then loads both patches, refusing any that exist but are
 * not regular files, compares them over the chosen sections and passes the result to
 * WriteComparison. WriteComparison prints both paths and one line per slot, with a star on each
 * compared slot, then any unslotted differences and a bold verdict. After that comes a unified
 * diff for each slot that is not the same. Colour goes through Paint, marks fall back to ASCII
 * when the output is not UTF-8, and the exit status follows cmp and diff: 0 duplicates, 1 not, 2
 * trouble.
 */
#include "diff_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "command_line.h"
#include "compare/line_distance.h"
#include "platform/console.h"
#include "platform/files.h"
#include "read/section_words.h"
#include "report/report.h"
#include "report/visible_text.h"

namespace pchdupes::cli {

namespace {

// The marks, and where the output is not read as UTF-8, their ASCII forms.
struct Marks {
  // notEqual stands for a slot present in both patches that differs; neither stands for a slot
  // that is absent from both.
  std::string_view notEqual, neither;
};
// These are the UTF-8 bytes of the two characters named in the trailing comment, which are written
// as escapes so the source stays ASCII.
constexpr Marks kUtf8Marks{"\xE2\x89\xA0", "\xE2\x80\x93"};  // ≠ –
constexpr Marks kAsciiMarks{"!=", "-"};
// The longest section word ("keyboard-assignment") and two spaces.
constexpr std::size_t kWordColumn = 21;

// The terminal's colours, or nothing when they are off.
class Paint {
public:
  // When off, every call returns the text unchanged, so a caller can swap in Paint(false) for one
  // slot and write the same calls either way.
  explicit Paint(bool on) : on_(on) {}
  std::string operator()(std::string_view code, std::string_view text) const {
    if (!on_) return std::string(text);
    // Wraps the text in an SGR sequence and ends with the reset "\033[m"; for example, code "31"
    // and text "x" give ESC[31m, then x, then ESC[m, which prints a red x and restores the default
    // colour.
    return "\033[" + std::string(code) + "m" + std::string(text) + "\033[m";
  }

private:
  bool on_;
};

// These are the SGR parameters that Paint places between "\033[" and "m".
constexpr std::string_view kBold = "1", kRed = "31", kGreen = "32", kYellow = "33", kCyan = "36", kDim = "2";

// A slot that was not compared is no difference between duplicates: its
// state is shown, but not in the colours of one.
std::string StateText(const SlotComparison& slot, const Paint& colours, const Marks& marks) {
  const Paint paint = slot.compared ? colours : Paint(false);
  switch (slot.presence) {
    case SlotPresence::Neither: return paint(kDim, marks.neither);
    case SlotPresence::OnlyInA: return paint(kYellow, "only in A");
    case SlotPresence::OnlyInB: return paint(kYellow, "only in B");
    case SlotPresence::Both: break;
  }
  // Only a slot present in both patches gets here, and `same` chooses between the green "=" and
  // the red not-equal mark.
  return slot.same ? paint(kGreen, "=") : paint(kRed, marks.notEqual);
}

// Formats one side of a hunk header: start 12 with count 3 gives "12,3", and start 12 with count 1
// gives "12".
std::string Range(std::uint32_t start, std::uint32_t count) {
  // diff -u leaves out a count of one.
  return count == 1 ? std::to_string(start) : std::to_string(start) + "," + std::to_string(count);
}

void WriteSectionDiff(std::ostream& out, const SlotComparison& slot, const Paint& colours) {
  // The heading below always uses `colours`, so it stays bold, while the hunk headers and lines
  // use `paint`, which is off for a slot not compared.
  const Paint paint = slot.compared ? colours : Paint(false);
  out << "\n" << colours(kBold, SlotWord(slot.slot)) << (slot.compared ? "" : " (not compared)") << "\n";
  // A slot whose diff was cut off by a limit gets only the limit's text in place of hunks.
  if (slot.limit != DiffLimit::None) {
    out << LimitText(slot) << "\n";
    return;
  }
  if (slot.lines.empty()) {
    // A section without lines in one patch, none in the other.
    out << (slot.presence == SlotPresence::OnlyInA ? "only in A" : "only in B") << ", without lines\n";
    return;
  }
  // Each hunk gives a half-open range [begin, end) into slot.lines and the starts and counts
  // printed in its header.
  for (const DiffHunk& hunk : UnifiedHunks(slot.lines)) {
    out << paint(kCyan, "@@ -" + Range(hunk.aStart, hunk.aCount) + " +" + Range(hunk.bStart, hunk.bCount) + " @@")
        << "\n";
    for (std::size_t i = hunk.begin; i < hunk.end; ++i) {
      const DiffLine& line = slot.lines[i];
      // Lines go out in their report form, so that no byte of a patch can
      // move a terminal's cursor.
      const std::string text = ReportForm(line.text);
      switch (line.kind) {
        case DiffLine::Kind::Same: out << " " << text << "\n"; break;
        case DiffLine::Kind::Removed: out << paint(kRed, "-" + text) << "\n"; break;
        case DiffLine::Kind::Added: out << paint(kGreen, "+" + text) << "\n"; break;
      }
    }
  }
}

std::string Lines(std::size_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

// Returns the clause appended to a not-duplicates verdict, which is empty when --similar was not
// given (limit 0). Because `lines` is capped at limit + 1, lines > limit only says the patches are
// beyond the limit, not by how much.
std::string SimilarityText(const Similarity& similarity) {
  if (similarity.limit == 0) return "";
  if (similarity.lines > similarity.limit) return "; not similar: more than " + Lines(similarity.limit) + " apart";
  // As a search pairs them; 0 lines apart is no variant for a search, but
  // then the two differ only where no line is compared.
  const SimilarRule rule{similarity.limit, similarity.sharePercent};
  // With limit 5 and 4 lines apart, the line limit passes, and the share against smallerLines is
  // then left to SimilarRule::Pairs. A refusal yields the share message; a pass, or 0 lines apart,
  // falls through to "similar".
  if (similarity.lines > 0 && !rule.Pairs(similarity.lines, similarity.smallerLines))
    return "; not similar: " + Lines(similarity.lines) + " apart, more than " +
           std::to_string(similarity.sharePercent) + " % of the smaller patch's " + Lines(similarity.smallerLines);
  return "; similar: " + Lines(similarity.lines);
}

std::string Sections(std::size_t n) { return std::to_string(n) + (n == 1 ? " compared section" : " compared sections"); }

// `similar` follows the verdict of patches that are not duplicates.
std::string Verdict(bool duplicates, std::size_t compared, std::size_t differing, const std::string& similar) {
  // When the patches are duplicates but no slot was compared, the verdict says so instead of
  // claiming the sections are the same.
  if (duplicates) {
    if (compared == 0) return "Duplicates: no section is compared.";
    return "Duplicates: the " + Sections(compared) + " (*) " + (compared == 1 ? "is" : "are") + " the same.";
  }
  // A single compared section gets its own wording, without the "N of the" count.
  if (compared == 1) return "Not duplicates: the 1 compared section (*) differs" + similar + ".";
  return "Not duplicates: " + std::to_string(differing) + " of the " + Sections(compared) + " (*) " +
         (differing == 1 ? "differs" : "differ") + similar + ".";
}

}  // namespace

void WriteComparison(std::ostream& out, const PatchComparison& comparison, const std::string& aPath,
                     const std::string& bPath, bool colour, bool utf8, Similarity similarity) {
  // The display order is computed once and used for both the slot table and the diffs, so the
  // diffs appear in the same order as the table.
  const Paint paint(colour);
  const Marks& marks = utf8 ? kUtf8Marks : kAsciiMarks;
  out << "A  " << VisibleText(aPath) << "\n";
  out << "B  " << VisibleText(bPath) << "\n\n";
  // Only the starred slot lines add to these counts; the unslotted differences printed after the
  // table do not.
  std::size_t compared = 0, differing = 0;
  const std::array<int, kSlotCount> order = DisplayOrder(comparison.sections);
  for (int slot : order) {
    const SlotComparison& state = comparison.bySlot[slot];
    std::string word(SlotWord(slot));
    // Pads the word to kWordColumn so the states line up in one column; a longer word would be
    // cut, and the column is sized for the longest word.
    word.resize(kWordColumn, ' ');
    out << (state.compared ? "* " : "  ") << word << StateText(state, paint, marks) << "\n";
    if (state.compared) {
      ++compared;
      if (!state.same) ++differing;
    }
  }
  // Indented as the slots that are not compared, which these never are.
  for (const std::string& name : comparison.unslottedDiffering)
    out << "  " << ReportForm(UnslottedDifferenceText(name)) << "\n";
  out << "\n";
  out << paint(kBold, Verdict(comparison.duplicates, compared, differing, SimilarityText(similarity))) << "\n";
  // Every slot that is not the same gets a diff, whether compared or not, and WriteSectionDiff
  // marks those not compared in its heading.
  for (int slot : order)
    if (!comparison.bySlot[slot].same) WriteSectionDiff(out, comparison.bySlot[slot], paint);
}

// Every error path returns kDiffTrouble (2), including output that cannot be written; only a
// finished comparison returns 0 or 1.
int DiffMain(int argc, const char* const* argv) {
  const auto made = MakeApp("Compares two patch files section by section: which sections are the same, which differ "
                            "and how.\nExit status: 0 when A and B are duplicates on the chosen sections, 1 when not, "
                            "2 for trouble.",
                            "pchdupes diff");
  CLI::App& app = *made;
  std::string aPath, bPath, sections, colour = "auto";
  app.add_option("A", aPath, "The first patch file")->required();
  app.add_option("B", bPath, "The second patch file")->required();
  app.add_option("-s,--sections", sections,
                 "Comma-separated section words, as for a search; default: the module, cable and parameter dumps "
                 "of both areas")
      ->option_text("LIST");
  std::string similar;
  CLI::Option* similarLimit =
      app.add_option("--similar", similar,
                     "Also say whether A and B are similar: their sections differ in at most K changed, added or "
                     "removed lines (K from 1 to " + std::to_string(kMaxSimilarLines) + ")")
          ->option_text("K");
  std::string share;
  CLI::Option* similarShare = app.add_option("--similar-share", share, SimilarShareHelp())->option_text("PERCENT");
  app.add_option("--color", colour, "Colour the output: auto (on a terminal), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->option_text("WHEN");
  // Ties the status ParseArguments returns after --help (0) and for a usage error (2) to the diff
  // meanings, so that status can be returned unchanged.
  static_assert(int{kExitDone} == int{kDiffDuplicates} && int{kExitUsage} == int{kDiffTrouble},
                "after --help and for a usage error, diff ends as every command does");
  // A non-negative status ends the run here, with the help, the version or CLI11's message already
  // written.
  if (const int status = ParseArguments(app, argc, argv, std::cout, std::cerr); status >= 0) return status;

  TSectionSet chosen = DefaultSections();
  // Giving -s with only spaces is refused rather than falling back to the default; -s "" is
  // refused too, because find_first_not_of on an empty string returns npos.
  if (app.count("--sections") > 0 && sections.find_first_not_of(' ') == std::string::npos) {
    std::cerr << "pchdupes diff: the section list is empty; '-s none' compares no section\n"
              << "Run with --help for more information.\n";
    return kDiffTrouble;
  }
  // Without -s, `sections` stays empty and the default set is kept.
  if (!sections.empty()) {
    std::string unknown;
    const std::optional<TSectionSet> parsed = ParseSections(sections, unknown);
    // ParseSections reports the offending word through `unknown`, and it is printed in report form
    // so its bytes cannot move the terminal's cursor.
    if (!parsed) {
      std::string words;
      for (const SectionWord& word : SectionWords()) words += (words.empty() ? "" : ", ") + std::string(word.word);
      std::cerr << "pchdupes diff: unknown section word '" << ReportForm(unknown) << "'; valid words: " << words
                << "\n";
      return kDiffTrouble;
    }
    chosen = *parsed;
  }

  Similarity similarity;
  // The share is checked after the limit has been read, but its text is validated before the
  // missing --similar is reported, so a bad share text is reported first even without --similar.
  if (similarLimit->count() > 0) {
    const std::optional<std::size_t> limit = ParseSimilarLimit(similar);
    if (!limit) {
      std::cerr << "pchdupes diff: " << SimilarLimitError(similar) << "\n";
      return kDiffTrouble;
    }
    similarity.limit = *limit;
  }
  if (similarShare->count() > 0) {
    const std::optional<std::size_t> percent = ParseSimilarShare(share);
    if (!percent) {
      std::cerr << "pchdupes diff: " << SimilarShareError(share) << "\n";
      return kDiffTrouble;
    }
    if (similarity.limit == 0) {
      std::cerr << "pchdupes diff: " << SimilarShareAloneError() << "\n";
      return kDiffTrouble;
    }
    similarity.sharePercent = *percent;
  }

  try {
    // A FIFO would wait for a writer, a device would be read without end,
    // and /dev/null reads as an empty patch: none is a patch file.
    auto load = [](const std::string& path) {
      const platform::FileStatus status = platform::Status(path);
      // A path that does not exist still goes to LoadPatch, so the missing file is reported by
      // LoadPatch's own error.
      if (!status.exists || status.kind == platform::EntryKind::File) return LoadPatch(path);
      LoadedPatch refused;
      refused.error = path + ": not a regular file";
      return refused;
    };
    const LoadedPatch a = load(aPath);
    const LoadedPatch b = load(bPath);
    // Both loads run before any failure is reported, so both errors are shown together.
    if (!a.patch || !b.patch) {
      for (const LoadedPatch* failed : {&a, &b})
        if (!failed->patch) std::cerr << "pchdupes diff: " << VisibleText(failed->error) << "\n";
      return kDiffTrouble;
    }
    const PatchComparison comparison = ComparePatches(*a.patch, *b.patch, chosen);
    // The distance is computed only with --similar; PatchDistance gets the limit, and its result
    // is capped at limit + 1, as Similarity describes.
    if (similarity.limit > 0) {
      similarity.lines = PatchDistance(*a.patch, *b.patch, chosen, similarity.limit);
      similarity.smallerLines = std::min(ComparedLineCount(*a.patch, chosen), ComparedLineCount(*b.patch, chosen));
    }
    // With "auto", colour is on only when standard output is a terminal, so redirected output gets
    // no escape sequences.
    const bool paint = colour == "always" || (colour == "auto" && platform::IsTerminal(stdout));
    WriteComparison(std::cout, comparison, aPath, bPath, paint, platform::OutputIsUtf8(), similarity);
    // Flushing before testing the stream surfaces a write error that buffering would otherwise
    // hold back until exit.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "pchdupes diff: cannot write the standard output\n";
      return kDiffTrouble;
    }
    return comparison.duplicates ? kDiffDuplicates : kDiffNotDuplicates;
  } catch (const std::exception& e) {
    std::cerr << "pchdupes diff: " << VisibleText(e.what()) << "\n";
    return kDiffTrouble;
  }
}

}  // namespace pchdupes::cli
