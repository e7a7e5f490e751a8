// The comparison of two patches: the state of every slot over a table of
// small pairs (checked against SameAs and against the exit status of
// pchdupes diff), the line differences and their hunks, the size limits, the
// order slots are shown in, the sections without a slot that differ, and
// files that cannot be compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "compare/patch_diff.h"
#include "read/patch.h"
#include "read/section_words.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

using testing::PatchText;
using Kind = DiffLine::Kind;

// Every patch here is parsed from text under the one name p.pch; only LoadPatch and the
// command-line test read real files, which they write through TempDir.
std::unique_ptr<TPatch> Patch(const std::string& text) { return TPatch::FromText("p.pch", text); }

// A slot's state in one character: '=' the same in both, '#' in both and
// different, 'A' or 'B' only in that one, '-' in neither.
char StateOf(const SlotComparison& slot) {
  // The four presences map to the characters used in the state strings; '?' can only come from a
  // presence outside them, and no expected string contains it.
  switch (slot.presence) {
    case SlotPresence::Both: return slot.same ? '=' : '#';
    case SlotPresence::OnlyInA: return 'A';
    case SlotPresence::OnlyInB: return 'B';
    case SlotPresence::Neither: return '-';
  }
  return '?';
}

// All sixteen states in slot order, grouped as header to notes, then the
// module, cable, parameter, custom and name dumps (poly, mono).
std::string States(const PatchComparison& comparison) {
  std::string states;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Slots 0 to 5 run together and a bar goes before each even slot from 6 on, so the 16 slots
    // print as 6 characters and five pairs, for example "=-----|==|==|==|--|==".
    if (slot >= 6 && slot % 2 == 0) states += '|';
    states += StateOf(comparison.bySlot[slot]);
  }
  return states;
}

TSectionSet Words(const std::string& list) {
  // The parsed set is dereferenced unchecked, so every list given here must be one ParseSections
  // accepts; any unknown words it reports are ignored.
  std::string unknown;
  return *ParseSections(list, unknown);
}

const std::string kModules = "1 3 0 0 \n2 17 1 0 \n";
const std::string kCables = "0 1 0 0 2 0 1 \n";
const std::string kParameters = "1 3 4 64 0 12 0 \n2 17 3 100 0 0 \n";
// kSound is the base patch most cases start from; Replace also searches these fragments inside it,
// so changing their text changes which sections the cases edit.
const std::string kSound = PatchText(kModules, kCables, kParameters);

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced; if from is absent, find gives npos and
  // std::string::replace throws std::out_of_range, so a case whose fragment is missing fails
  // loudly.
  text.replace(text.find(from), from.size(), to);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  // Each '\n' becomes "\r\n"; the inputs here are written with bare '\n', so every line gains
  // exactly one '\r'.
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

struct PairCase {
  const char* name;
  std::string a;
  std::string b;
  std::string sections;  // "" for the default
  // The expected output of States, in the same grouped form.
  std::string states;
  // The expected verdict, which also selects the expected exit status of pchdupes diff: 0 for
  // duplicates, 1 otherwise.
  bool duplicates;
};

std::vector<PairCase> PairCases() {
  // Removes both cable sections, the one holding kCables and the one with no rows, so the two
  // cable slots show '-' when both sides lack them and 'B' when only B has them.
  const std::string noCables = Replace(
      Replace(kSound, "[CableDump]\n1 \n" + kCables + "[/CableDump]\n", ""), "[CableDump]\n0 \n[/CableDump]\n", "");
  // kSound already has two module sections, so this one is a third of that name.
  const std::string thirdModules = "[ModuleDump]\n2 \n9 9 9 9 \n[/ModuleDump]\n";
  // A parameter line far longer than any diff limit, so long_line checks that a difference in a
  // single huge line still gives '#' and a false verdict.
  const std::string longLine(300000, '7');
  // The states are computed for every slot whatever the sections, but only compared slots decide
  // the verdict: equal_but_for_notes shows '#' for notes yet stays duplicates under the defaults,
  // missing_outside_the_sections shows "BB" for cables while only poly-module-dump is compared,
  // and nothing_compared differs in three slots and still counts as duplicates.
  return {
      {"equal", kSound, kSound, "", "=-----|==|==|==|--|==", true},
      {"equal_but_for_notes", PatchText(kModules, kCables, kParameters, "1 Osc\n", "Warm pad.\n"),
       PatchText(kModules, kCables, kParameters, "1 Osc\n", "Bright pad.\n"), "", "=----#|==|==|==|--|==", true},
      {"notes_compared", PatchText(kModules, kCables, kParameters, "1 Osc\n", "Warm pad.\n"),
       PatchText(kModules, kCables, kParameters, "1 Osc\n", "Bright pad.\n"), "poly,notes", "=----#|==|==|==|--|==",
       false},
      {"missing_in_both", noCables, noCables, "", "=-----|==|--|==|--|==", true},
      {"missing_in_one", noCables, kSound, "", "=-----|==|BB|==|--|==", false},
      {"missing_outside_the_sections", noCables, kSound, "poly-module-dump", "=-----|==|BB|==|--|==", true},
      // A third section of a name with two slots has none of its own.
      {"same_section_repeated", kSound + thirdModules, kSound + Replace(thirdModules, "9 9", "1 1"), "",
       "=-----|==|==|==|--|==", true},
      {"repeated_differs_in_its_slot", kSound + thirdModules,
       Replace(kSound, "[ModuleDump]\n0 \n", "[ModuleDump]\n0 \n5 5 \n") + thirdModules, "", "=-----|=#|==|==|--|==",
       false},
      {"crlf_against_lf", WithCrLf(kSound), kSound, "all", "=-----|==|==|==|--|==", true},
      {"only_in_one", kSound, PatchText(kModules, kCables, kParameters, "1 Osc\n", "Notes.\n"), "",
       "=----B|==|==|==|--|==", true},
      {"only_in_one_compared", kSound, PatchText(kModules, kCables, kParameters, "1 Osc\n", "Notes.\n"), "common",
       "=----B|==|==|==|--|==", false},
      {"long_line", PatchText(kModules, kCables, "1 " + longLine + "\n"), PatchText(kModules, kCables, "2 " + longLine + "\n"),
       "", "=-----|==|==|#=|--|==", false},
      {"nothing_compared", kSound, PatchText("9 9 \n", "", ""), "none", "=-----|#=|#=|#=|--|==", true},
  };
}

// Each row of PairCases runs through both tests below, once in process and once through the
// command.
class Pairs : public ::testing::TestWithParam<PairCase> {};

// Compares the pair under the case's sections, or DefaultSections when the case gives none, and
// checks the states, the verdict and that a slot's compared flag is set exactly when the set
// contains that slot.
TEST_P(Pairs, StatesAgreeWithSameAs) {
  const PairCase& c = GetParam();
  const auto a = Patch(c.a);
  const auto b = Patch(c.b);
  const TSectionSet sections = c.sections.empty() ? DefaultSections() : Words(c.sections);
  const PatchComparison comparison = ComparePatches(*a, *b, sections);
  EXPECT_EQ(States(comparison), c.states);
  EXPECT_EQ(comparison.duplicates, c.duplicates);
  for (int slot = 0; slot < kSlotCount; ++slot) EXPECT_EQ(comparison.bySlot[slot].compared, sections.Contains(slot));

  // The verdict and every slot's state are SameAs's, both ways round.
  a->Filter = sections;
  // The filters are set only after ComparePatches has run, so they cannot change the comparison
  // being checked.
  b->Filter = sections;
  EXPECT_EQ(a->SameAs(b.get()), comparison.duplicates);
  EXPECT_EQ(b->SameAs(a.get()), comparison.duplicates);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // One bit per slot; slot is below 16, so the shift fits the 16-bit set. Only A's filter is
    // narrowed, so this expects SameAs to follow the filter of the patch it is called on.
    a->Filter = TSectionSet(static_cast<std::uint16_t>(1u << slot));
    EXPECT_EQ(a->SameAs(b.get()), comparison.bySlot[slot].same) << SlotWord(slot);
  }
}

TEST_P(Pairs, CommandExitStatus) {
  const PairCase& c = GetParam();
  const testing::TempDir dir;
  std::vector<std::string> args = {"diff", dir.Write("a.pch", c.a), dir.Write("b.pch", c.b)};
  // The -s option and its list go right after "diff", before the two paths; without it the command
  // uses its default sections, matching DefaultSections above.
  if (!c.sections.empty()) args.insert(args.begin() + 1, {"-s", c.sections});
  const testing::ChildResult run = testing::RunPchdupes(args);
  // The exit status carries the verdict, and stderr must stay empty even when the patches differ.
  EXPECT_EQ(run.exitCode, c.duplicates ? 0 : 1) << testing::Describe(run);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Pairs, ::testing::ValuesIn(PairCases()),
                         [](const ::testing::TestParamInfo<PairCase>& c) { return std::string(c.param.name); });

// Sections without a slot are never compared, but the comparison names the
// ones that differ, so that a view can say why patches that are not alike
// still count as duplicates.
TEST(UnslottedSections, TheDifferingOnesAreNamedInFileOrder) {
  auto knobs = [](const std::string& line) { return "[KnobMapDump]\n" + line + "[/KnobMapDump]\n"; };
  const std::string info = "[Info]\nSaved by an editor\n[/Info]\n";
  const std::string thirdModules = "[ModuleDump]\n2 \n9 9 9 9 \n[/ModuleDump]\n";
  struct Case {
    const char* name;
    std::string a, b;
    std::vector<std::string> differing;
  };
  // Line endings do not count (same_knob_map_dump), an empty section still differs from an absent
  // one, and repeated sections are matched in order, so the same two sections swapped count as
  // differing.
  const std::vector<Case> cases = {
      {"differs_only_in_knob_map_dump", kSound + knobs("1 2 0 3 \n"), kSound + knobs("1 2 0 4 \n"), {"KNOBMAPDUMP"}},
      {"same_knob_map_dump", kSound + knobs("1 2 0 3 \n"), WithCrLf(kSound + knobs("1 2 0 3 \n")), {}},
      {"present_in_one_only", kSound + knobs("1 2 0 3 \n"), kSound, {"KNOBMAPDUMP"}},
      {"present_in_one_only_without_lines", kSound, kSound + knobs(""), {"KNOBMAPDUMP"}},
      // A's order first, then the names B alone has; a name is told once
      // however many of its sections differ.
      {"two_different_unslotted", info + kSound + knobs("1 \n") + thirdModules,
       kSound + Replace(thirdModules, "9 9", "1 1") + knobs("2 \n") + Replace(info, "an", "another") + thirdModules,
       {"INFO", "KNOBMAPDUMP", "MODULEDUMP"}},
      {"a_name_only_b_has_comes_last", kSound + knobs("1 \n"), "[Mystery]\n\n[/Mystery]\n" + kSound + knobs("2 \n"),
       {"KNOBMAPDUMP", "MYSTERY"}},
      {"same_repeated_sections", kSound + knobs("1 \n") + knobs("2 \n"), kSound + knobs("1 \n") + knobs("2 \n"), {}},
      {"repeated_sections_in_another_order", kSound + knobs("1 \n") + knobs("2 \n"),
       kSound + knobs("2 \n") + knobs("1 \n"), {"KNOBMAPDUMP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = Patch(c.a);
    const auto b = Patch(c.b);
    // Every slot bit is set, so any '#' here would come from a slotted section rather than from
    // the unslotted ones under test.
    const PatchComparison comparison = ComparePatches(*a, *b, TSectionSet(0xFFFF));
    EXPECT_EQ(comparison.unslottedDiffering, c.differing);
    // Every slot ticked, and still duplicates: the difference is only told.
    EXPECT_TRUE(comparison.duplicates);
    EXPECT_EQ(States(comparison).find('#'), std::string::npos) << States(comparison);
  }
}

TEST(UnslottedSections, TextCallsKnownNamesAsTheSectionWordsDo) {
  struct Case {
    std::string name, text;
  };
  // A name with a section word of its own is shown as that word; MODULEDUMP, a name whose sections
  // take two slots, and names matching nothing are shown in brackets exactly as given, even with a
  // leading space or when empty.
  for (const Case& c : {Case{"KNOBMAPDUMP", "knob map dump: differs (never compared)"},
                        Case{"INFO", "info: differs (never compared)"},
                        Case{"MODULEDUMP", "[MODULEDUMP]: differs (never compared)"},
                        Case{" MODULEDUMP", "[ MODULEDUMP]: differs (never compared)"},
                        Case{"", "[]: differs (never compared)"}})
    EXPECT_EQ(UnslottedDifferenceText(c.name), c.text);
}

// Mirrors DiffLine with its own string, so expected lines can be written as literals and compared
// with ==; PrintTo makes gtest show a failing line readably, with the kind as its number.
struct Expected {
  Kind kind;
  std::uint32_t aLine, bLine;
  std::string text;
  friend bool operator==(const Expected&, const Expected&) = default;
  friend void PrintTo(const Expected& e, std::ostream* out) {
    *out << "{" << static_cast<int>(e.kind) << ", " << e.aLine << ", " << e.bLine << ", \"" << e.text << "\"}";
  }
};

std::vector<Expected> Lines(const SlotComparison& slot) {
  std::vector<Expected> lines;
  // The text is copied into a std::string, whatever type DiffLine keeps it in.
  for (const DiffLine& line : slot.lines) lines.push_back({line.kind, line.aLine, line.bLine, std::string(line.text)});
  return lines;
}

TEST(SectionDiff, MarksEveryLineOfBothSections) {
  const auto a = Patch(PatchText(kModules, kCables, "1 3 4 64\n2 17 3 100\n3 5 5 5\n"));
  const auto b = Patch(PatchText(kModules, kCables, "1 3 4 64\n2 17 3 90\n3 5 5 5\n4 1 1 1\n"));
  // Slot 10 is the poly parameter dump. Both sections begin with the line "1 " ahead of the given
  // lines, so A counts 3+1 = 4 lines and B 4+1 = 5.
  const SlotComparison slot = ComparePatches(*a, *b, DefaultSections()).bySlot[10];
  EXPECT_EQ(slot.aLines, 4u);
  EXPECT_EQ(slot.bLines, 5u);
  // A removed line carries only its A number and an added line only its B number (the other is 0);
  // at a changed line the removal comes before the addition.
  EXPECT_EQ(Lines(slot), (std::vector<Expected>{{Kind::Same, 1, 1, "1 "},
                                                {Kind::Same, 2, 2, "1 3 4 64"},
                                                {Kind::Removed, 3, 0, "2 17 3 100"},
                                                {Kind::Added, 0, 3, "2 17 3 90"},
                                                {Kind::Same, 4, 4, "3 5 5 5"},
                                                {Kind::Added, 0, 5, "4 1 1 1"}}));
  EXPECT_EQ(slot.limit, DiffLimit::None);
  EXPECT_EQ(LimitText(slot), "");
  // Sections that are the same carry no lines.
  EXPECT_TRUE(ComparePatches(*a, *b, DefaultSections()).bySlot[6].lines.empty());
}

TEST(SectionDiff, ASectionInOneIsAllAddedOrRemoved) {
  const auto a = Patch(kSound);
  const auto b = Patch(PatchText(kModules, kCables, kParameters, "1 Osc\n", "Warm.\nPad.\n"));
  // Lines are produced even with an empty section set, so a view can show a slot that was not
  // compared; swapping the sides turns every Added into Removed.
  EXPECT_EQ(Lines(ComparePatches(*a, *b, {}).bySlot[5]),
            (std::vector<Expected>{{Kind::Added, 0, 1, "Warm."}, {Kind::Added, 0, 2, "Pad."}}));
  EXPECT_EQ(Lines(ComparePatches(*b, *a, {}).bySlot[5]),
            (std::vector<Expected>{{Kind::Removed, 1, 0, "Warm."}, {Kind::Removed, 2, 0, "Pad."}}));
}

std::string Numbered(int count, int first = 1) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += std::to_string(first + i) + "\n";
  return lines;
}

// Each limit, just inside and just past it, in the poly parameter dump.
TEST(SectionDiff, LimitsFallBackToTheSizes) {
  struct Case {
    std::string a, b;
    DiffLimit limit;
  };
  // A line of exactly kMaxDiffLineBytes bytes before its newline is still diffed; one byte more
  // sets LineTooLong.
  const std::string longest(kMaxDiffLineBytes, 'x');
  // The sections below start with the line "1 " (3 bytes) before these.
  const std::string wide(600, 'w');
  std::string megabyte;
  while (megabyte.size() <= kMaxDiffBytes) megabyte += wide + "\n";
  // The last kMaxDiffBytes-3 bytes, so with the 3-byte "1 \n" line in front the section is exactly
  // kMaxDiffBytes; the cut may fall inside a line.
  const std::string inside = megabyte.substr(megabyte.size() - (kMaxDiffBytes - 3));
  std::string insideChanged = inside;
  // Changes the last 'w' before the final newline, so the two sections of equal size differ only
  // in their last line.
  insideChanged[insideChanged.size() - 2] = 'v';
  const int half = static_cast<int>(kMaxDiffChanges / 2);
  // With the leading "1 " line, Numbered(most + 1) gives kMaxDiffLines + 1 lines and
  // Numbered(most) gives exactly kMaxDiffLines.
  const int most = static_cast<int>(kMaxDiffLines) - 1;
  // Numbered(half + 1) against Numbered(half, 100000) has one removed line more than the case
  // after it, which must stay within kMaxDiffChanges. In the last case A has kMaxDiffChanges + 3
  // lines against B's 2, so at least kMaxDiffChanges + 1 lines must be removed.
  const Case cases[] = {
      {longest + "\n", longest + "y\n", DiffLimit::LineTooLong},
      {longest + "\n", longest.substr(1) + "y\n", DiffLimit::None},
      {Numbered(most + 1), Numbered(most) + "x\n", DiffLimit::TooManyLines},
      {Numbered(most), Numbered(most - 1) + "x\n", DiffLimit::None},
      {megabyte, "1\n", DiffLimit::TooManyBytes},
      {inside, insideChanged, DiffLimit::None},
      {Numbered(half + 1), Numbered(half, 100000), DiffLimit::TooManyChanges},
      {Numbered(half), Numbered(half, 100000), DiffLimit::None},
      // More lines on one side than the changes allowed: known unrecordable at once.
      {Numbered(static_cast<int>(kMaxDiffChanges) + 2), "1\n", DiffLimit::TooManyChanges},
  };
  for (const Case& c : cases) {
    const auto a = Patch(PatchText(kModules, kCables, c.a));
    const auto b = Patch(PatchText(kModules, kCables, c.b));
    const SlotComparison slot = ComparePatches(*a, *b, DefaultSections()).bySlot[10];
    ASSERT_FALSE(slot.same);
    EXPECT_EQ(slot.limit, c.limit) << slot.aLines << " against " << slot.bLines;
    // Lines are kept exactly when no limit was hit; past any limit only the sizes remain.
    EXPECT_EQ(slot.lines.empty(), c.limit != DiffLimit::None);
  }
  const auto a = Patch(PatchText(kModules, kCables, longest + "z\n"));
  const auto b = Patch(PatchText(kModules, kCables, "z\n"));
  EXPECT_EQ(LimitText(ComparePatches(*a, *b, {}).bySlot[10]),
            "different, 2 lines against 2, first differing at line 2 (not compared line by line: a line of more than "
            "16,384 bytes)");
}

// The lines of one section, each line one of a few short texts so that
// random sections share many lines.
std::string RandomLines(std::mt19937& random, int most) {
  std::string lines;
  // Between 0 and most lines, each one of "a" to "d", so sections often share lines and are
  // sometimes empty.
  const int count = std::uniform_int_distribution<int>(0, most)(random);
  for (int i = 0; i < count; ++i) lines += std::string(1, static_cast<char>('a' + random() % 4)) + "\n";
  return lines;
}

std::vector<std::string> Split(const std::string& lines) {
  std::vector<std::string> out;
  // Expects every line, the last included, to end in '\n', as RandomLines writes them; the text is
  // split at each '\n' and the newlines dropped.
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    out.push_back(lines.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The fewest lines removed and added that turn A into B.
std::size_t EditDistance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // common[i][j] is the longest common subsequence of the first i lines of A and the first j of B;
  // lines outside it are removed or added. For {a,b} against {b,c} it is 1, giving 2+2-2*1 = 2.
  std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      common[i][j] = a[i - 1] == b[j - 1] ? common[i - 1][j - 1] + 1 : std::max(common[i - 1][j], common[i][j - 1]);
  return a.size() + b.size() - 2 * common[a.size()][b.size()];
}

// On random pairs, either side longer: each side's lines read back from the
// marked lines in order and numbered from 1, the changes are as few as can
// be, and the hunks hold every change once with the counts they claim.
TEST(SectionDiff, RandomPairsReadBackMinimalAndInHunks) {
  // A fixed seed, so a failing round repeats on every run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    const std::string aText = RandomLines(random, 30), bText = RandomLines(random, 30);
    const auto a = Patch(PatchText(kModules, kCables, kParameters, "1 Osc\n", aText.empty() ? "" : aText));
    const auto b = Patch(PatchText(kModules, kCables, kParameters, "1 Osc\n", bText.empty() ? "" : bText));
    // Slot 5 holds the notes, which is where the random lines go; the empty set shows lines are
    // made even for a slot not compared.
    const SlotComparison slot = ComparePatches(*a, *b, {}).bySlot[5];
    ASSERT_EQ(slot.same, aText == bText);
    if (slot.same) continue;
    ASSERT_EQ(slot.limit, DiffLimit::None);
    std::vector<std::string> aBack, bBack;
    std::size_t changes = 0;
    for (const DiffLine& line : slot.lines) {
      // Every line that is not Added belongs to A, and its number must be the count of A lines
      // read so far, so A is numbered 1, 2, 3 in order with no gaps; B is checked the same way
      // below.
      if (line.kind != Kind::Added) {
        aBack.emplace_back(line.text);
        ASSERT_EQ(line.aLine, aBack.size());
      }
      if (line.kind != Kind::Removed) {
        bBack.emplace_back(line.text);
        ASSERT_EQ(line.bLine, bBack.size());
      }
      if (line.kind != Kind::Same) ++changes;
      ASSERT_EQ(line.aLine == 0, line.kind == Kind::Added);
      ASSERT_EQ(line.bLine == 0, line.kind == Kind::Removed);
    }
    ASSERT_EQ(aBack, Split(aText));
    ASSERT_EQ(bBack, Split(bText));
    // The changes equal the edit distance, so the diff is as short as a diff can be.
    ASSERT_EQ(changes, EditDistance(aBack, bBack));

    std::size_t inHunks = 0, after = 0;
    for (const DiffHunk& hunk : UnifiedHunks(slot.lines)) {
      // Hunks come in order, never overlap and are never empty.
      ASSERT_LE(after, hunk.begin);
      ASSERT_LT(hunk.begin, hunk.end);
      std::uint32_t aCount = 0, bCount = 0;
      for (std::size_t i = hunk.begin; i < hunk.end; ++i) {
        if (slot.lines[i].kind != Kind::Same) ++inHunks;
        // Only the first line of the hunk with an A number is checked against aStart; the counts
        // cover all lines that have one.
        if (slot.lines[i].aLine != 0 && aCount++ == 0) {
          ASSERT_EQ(slot.lines[i].aLine, hunk.aStart);
        }
        if (slot.lines[i].bLine != 0 && bCount++ == 0) {
          ASSERT_EQ(slot.lines[i].bLine, hunk.bStart);
        }
      }
      ASSERT_EQ(aCount, hunk.aCount);
      ASSERT_EQ(bCount, hunk.bCount);
      after = hunk.end;
    }
    ASSERT_EQ(inHunks, changes);
  }
}

// Builds DiffLines with empty text, numbering A and B from 1 the way the diff does, so hunks can
// be tested from kind patterns alone.
std::vector<DiffLine> Script(const std::string& kinds) {
  // One DiffLine per character: ' ' same, '-' removed, '+' added.
  std::vector<DiffLine> lines;
  std::uint32_t a = 0, b = 0;
  for (char c : kinds) {
    DiffLine line;
    line.kind = c == ' ' ? Kind::Same : c == '-' ? Kind::Removed : Kind::Added;
    if (c != '+') line.aLine = ++a;
    if (c != '-') line.bLine = ++b;
    lines.push_back(line);
  }
  return lines;
}

TEST(UnifiedHunks, ContextMergesAndNumbersAsDiffDoes) {
  struct Case {
    std::string kinds;
    std::vector<std::string> hunks;  // "@@ -a,b +c,d @@ [begin,end)"
  };
  // Three unchanged lines of context go on each side of a change, clipped at the ends. In "  -+
  // -+          " the changes sit at 2-3 and 10-11, so the hunk runs from 0 to 11+1+3 = 15 and
  // holds 15 - 2 = 13 lines of each side; seven unchanged lines between changes exceed 3+3 and
  // split the hunk, and a side with no lines starts at 0, as diff writes an empty range.
  const Case cases[] = {
      // Changes six unchanged lines apart share a hunk; seven apart do not.
      {"  -+      -+          ", {"-1,13 +1,13 [0,15)"}},
      {"  -+       -+         ", {"-1,6 +1,6 [0,7)", "-8,7 +8,7 [8,16)"}},
      {"-                   ", {"-1,4 +1,3 [0,4)"}},
      {"                   -", {"-17,4 +17,3 [16,20)"}},
      {"+++", {"-0,0 +1,3 [0,3)"}},
      {"---", {"-1,3 +0,0 [0,3)"}},
      {"    ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> hunks;
    for (const DiffHunk& h : UnifiedHunks(Script(c.kinds)))
      hunks.push_back("-" + std::to_string(h.aStart) + "," + std::to_string(h.aCount) + " +" + std::to_string(h.bStart) +
                      "," + std::to_string(h.bCount) + " [" + std::to_string(h.begin) + "," + std::to_string(h.end) + ")");
    EXPECT_EQ(hunks, c.hunks) << "'" << c.kinds << "'";
  }
}

TEST(DisplayOrder, ChosenFirstThenNotesAndNamesThenTheRest) {
  // Joins the slot words of DisplayOrder with single spaces.
  auto words = [](TSectionSet sections) {
    std::string list;
    for (int slot : DisplayOrder(sections)) list += std::string(list.empty() ? "" : " ") + std::string(SlotWord(slot));
    return list;
  };
  // Both orders fit one base sequence, header then the next four sections then poly and mono each
  // as module, cable, parameter and custom: the chosen slots come first in that sequence, then
  // notes and the name dumps not chosen, then the rest in that sequence.
  EXPECT_EQ(words(DefaultSections()),
            "poly-module-dump poly-cable-dump poly-parameter-dump mono-module-dump mono-cable-dump "
            "mono-parameter-dump notes poly-name-dump mono-name-dump header current-note-dump morph-map-dump "
            "keyboard-assignment control-map-dump poly-custom-dump mono-custom-dump");
  EXPECT_EQ(words(Words("mono-name-dump,header")),
            "header mono-name-dump notes poly-name-dump current-note-dump morph-map-dump keyboard-assignment "
            "control-map-dump poly-module-dump poly-cable-dump poly-parameter-dump poly-custom-dump "
            "mono-module-dump mono-cable-dump mono-parameter-dump mono-custom-dump");
}

TEST(LoadPatch, NamesTheFileAndTheReason) {
  const testing::TempDir dir;
  const std::string good = dir.Write("good.pch", kSound);
  const std::string info = dir.Write("info.pch", "[Header]\nInfo=1\n[/Header]\n");
  // A readable patch gives a patch and an empty error; each failure below gives no patch and a
  // message naming the path.
  EXPECT_TRUE(LoadPatch(good).patch);
  EXPECT_EQ(LoadPatch(good).error, "");
  struct Case {
    std::string path, error;
  };
  // A header whose first line begins with "Info" is rejected even though the file reads; an absent
  // file reports the system's reason through MissingFileReason, and a directory reports "Is a
  // directory".
  for (const Case& c : {Case{info, "Rejected " + info + ": its header's first line begins with \"Info\""},
                        Case{dir / "missing.pch", "Cannot read " + (dir / "missing.pch") + ": " + testing::MissingFileReason()},
                        Case{dir.str(), "Cannot read " + dir.str() + ": Is a directory"}}) {
    const LoadedPatch loaded = LoadPatch(c.path);
    EXPECT_FALSE(loaded.patch);
    EXPECT_EQ(loaded.error, c.error);
  }
}

}  // namespace
}  // namespace pchdupes
