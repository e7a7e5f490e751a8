// The reader's rules: how text becomes sections and how sections find slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "platform/files.h"
#include "read/patch.h"
#include "test_tree.h"

namespace pchdupes {
namespace {

// "NAME(slot):line|line / ..." with "-" for a section that found no slot.
std::string Describe(const TPatch& patch) {
  // The slot column comes from scanning every slot for one whose Index is k. If two slots held the
  // same index, the later slot would be the one shown. For example, text "[Notes]\na\nb\n" with
  // Notes in slot 5 gives "NOTES(5):a|b".
  std::string out;
  for (std::size_t k = 0; k < patch.Count(); ++k) {
    if (k > 0) out += " / ";
    out += std::string(patch[k].Name()) + "(";
    std::string slot = "-";
    // A section that no slot points at keeps "-". This is how the third ModuleDump in
    // NamesInAnyCase reads "MODULEDUMP(-):c".
    for (int s = 0; s < kSlotCount; ++s)
      if (patch.Sections[s].Index == static_cast<int>(k)) slot = std::to_string(s);
    out += slot + "):";
    bool first = true;
    // Lines are joined with "|" and no bar trails the last one. So two empty lines show as "|",
    // and a single empty line shows as nothing, the same as a section with no lines.
    for (std::string_view line : patch[k].Lines()) {
      if (!first) out += "|";
      out += std::string(line);
      first = false;
    }
    // Count is stored apart from the lines. Any disagreement with the lines actually iterated is
    // made visible in the expected strings rather than passing silently.
    if (patch[k].Count != static_cast<std::uint32_t>(std::distance(patch[k].Lines().begin(), patch[k].Lines().end())))
      out += " (count mismatch)";
  }
  return out;
}

// One table row: the raw file text given to the reader and the exact Describe string it must
// produce.
struct ReadCase {
  const char* name;  // the case's test name, also shown when it fails
  std::string text;
  std::string expected;
};

class ReaderRules : public ::testing::TestWithParam<ReadCase> {};

// Every case reads its text under the same file name. Only the text decides the outcome.
TEST_P(ReaderRules, ReadsSectionsAndSlots) {
  const ReadCase& c = GetParam();
  const auto patch = TPatch::FromText("x.pch", c.text);
  EXPECT_EQ(Describe(*patch), c.expected) << c.name;
}

// Several rules follow from the expected strings. Names are upper-cased. A leading space is kept
// in the name, and such a name finds no slot. Each ModuleDump or CableDump name has two slots (6
// and 7, 8 and 9), taken in file order, and a third finds none. Code 26 ends the text wherever it
// stands. The case names become gtest test names, so each must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ReaderRules,
    ::testing::Values(
        ReadCase{"EmptyFile", "", ""},
        ReadCase{"NamesInAnyCase", "[moduledump]\na\n[/x]\n[ModuleDump]\nb\n[/x]\n[MODULEDUMP]\nc\n[/x]\n",
                 "MODULEDUMP(6):a / MODULEDUMP(7):b / MODULEDUMP(-):c"},
        ReadCase{"SpaceInsideTheBrackets", "[ ModuleDump]\na\n[/ModuleDump]\n", " MODULEDUMP(-):a"},
        ReadCase{"SlotsFirstComeFirstServed", "[Notes]\n[/Notes]\n[Notes]\nn\n[/Notes]\n[CableDump]\n[/c]\n",
                 "NOTES(5): / NOTES(-):n / CABLEDUMP(8):"},
        ReadCase{"OpeningLineIndentedOutsideASection", " [Notes]\nx\n[Notes]\ny\n[/Notes]\n", "NOTES(5):y"},
        ReadCase{"OpeningLineInsideASectionIsALine", "[Notes]\n [Notes]\n[Notes]\n[/Notes]\n",
                 "NOTES(5): [Notes]|[Notes]"},
        ReadCase{"NoClosingBracketEmptyName", "[Notes\nx\ny\n[/\nz\n", "(-):x|y"},
        ReadCase{"AnyClosingLineCloses", "[CtrlMapDump]\na\n[/Anything]\nb\n", "CTRLMAPDUMP(4):a"},
        ReadCase{"TextAfterTheName", "[Notes] trailing\nx\n[/Notes]\n", "NOTES(5):x"},
        ReadCase{"UnclosedSectionRunsToTheEnd", "[Notes]\na\nb", "NOTES(5):a|b"},
        ReadCase{"HeaderAsLastLineHoldsOneEmptyLine", "[Header]", "HEADER(0):"},
        ReadCase{"HeadersFirstLine", "[header]\nVersion=3.0\n[/Header]\n", "HEADER(0):Version=3.0"},
        ReadCase{"HeadersFirstLineEvenWhenItCloses", "[Header]\n[/Header]\nx\n[/Header]\n",
                 "HEADER(0):[/Header]|x"},
        ReadCase{"SecondHeaderHasNoSlot", "[Header]\na\n[/H]\n[Header]\nb\n[/H]\n", "HEADER(0):a / HEADER(-):b"},
        ReadCase{"Code26BeforeTheSections", "\x1a[Notes]\nx\n[/Notes]\n", ""},
        ReadCase{"Code26EndsTheFile", "[Notes]\nab\x1a" "cd\n[/Notes]\n[CableDump]\n", "NOTES(5):ab"},
        ReadCase{"CrLfAndLfReadTheSame", "[Notes]\r\na\r\nb\n[/Notes]\r\n", "NOTES(5):a|b"},
        ReadCase{"CarriageReturnInsideALineVanishes", "[Not\res]\na\rb\r\r\n[/Notes]\n", "NOTES(5):ab"},
        ReadCase{"LoneCrLastLineIsAnEmptyLine", "[Notes]\n\r", "NOTES(5):"},
        ReadCase{"EmptyLinesCount", "[Notes]\n\n\n[/Notes]\n", "NOTES(5):|"},
        ReadCase{"LinesKeptExactly", "[Notes]\n  Mixed Case  \n[/Notes]\n", "NOTES(5):  Mixed Case  "},
        ReadCase{"UnknownNamesStayInTheList", "[KnobMapDump]\n1 2 \n[/KnobMapDump]\n[NameDump]\n[/N]\n",
                 "KNOBMAPDUMP(-):1 2  / NAMEDUMP(14):"}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// Carriage returns must vanish wherever they fall, whatever their alignment to the eight-byte
// words.
TEST(Reader, TakesOutCarriageReturnsAtAnyPlace) {
  // Alone, in pairs and in runs longer than a word, at every place in the
  // eight-byte words the text is looked at in, and at its end.
  const std::string line = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Run lengths 1, 2 and 10. The last is longer than one eight-byte word, so a run crosses a word
  // boundary.
  for (const std::string returns : {"\r", "\r\r", "\r\r\r\r\r\r\r\r\r\r"}) {
    // Offsets 0 to 20 put the first run at every position within the first words of the
    // 36-character line.
    for (std::size_t at = 0; at <= 20; ++at) {
      // Gap 0 makes the two runs adjacent, so one run of twice the length results. Gap 9 puts the
      // second run in the next word.
      for (std::size_t gap : {0, 1, 5, 9}) {
        std::string dirty = line;
        // The later position is filled first, so inserting at `at` does not move it. With at = 3
        // and gap = 5, the runs land before the original characters 3 and 8.
        dirty.insert(at + gap, returns);
        dirty.insert(at, returns);
        // The three copies end with "\n", with "\r\n", and with the bare run at the end of the
        // text and no newline.
        const std::string text = "[Notes]\r\n" + dirty + "\n" + dirty + "\r\n" + dirty + returns;
        const auto patch = TPatch::FromText("x.pch", text);
        EXPECT_EQ(Describe(*patch), "NOTES(5):" + line + "|" + line + "|" + line)
            << returns.size() << " at " << at << " and " << at + gap;
      }
    }
  }
}

// Both sections describe as "NOTES(5):". Only Count and SameStrings can tell zero lines from one
// empty line.
TEST(Reader, SectionWithNoLinesAndOneEmptyLineDiffer) {
  const auto none = TPatch::FromText("a", "[Notes]\n[/Notes]\n");
  const auto oneEmpty = TPatch::FromText("b", "[Notes]\n\n[/Notes]\n");
  EXPECT_EQ(none->SlotSection(5)->Count, 0u);
  EXPECT_EQ(oneEmpty->SlotSection(5)->Count, 1u);
  EXPECT_FALSE(SameStrings(*none->SlotSection(5), oneEmpty->SlotSection(5)));
}

// A header whose first line begins with "info", in any case, rejects the whole file with EAbort.
// This holds even when the header follows other sections.
TEST(Reader, HeaderStartingWithInfoRejectsTheFile) {
  for (const char* text : {"[Header]\nInfo=1\n[/Header]\n", "[Header]\nINFO\n", "[HEADER]\r\ninformation\r\n",
                           "[Notes]\nx\n[/Notes]\n[Header]\ninfo\n"}) {
    EXPECT_THROW(TPatch::FromText("x.pch", text), EAbort) << text;
  }
  // Only the header's first line counts, and an [Info] section is just a section.
  EXPECT_NO_THROW(TPatch::FromText("x.pch", "[Header]\nVersion=3.0\nInfo=1\n[/Header]\n"));
  // " Info" does not begin with "info" because of its leading space, so this file is accepted.
  EXPECT_NO_THROW(TPatch::FromText("x.pch", "[Info]\nInfo=1\n[/Info]\n[Header]\n Info\n"));
}

// Every slot's record must carry its fixed name and occurrence even when no section filled it.
TEST(Reader, EverySlotStartsEmptyAndPointsAtItsName) {
  const auto patch = TPatch::FromText("x.pch", testing::PatchText("1 3 0 0 \n", "", "1 3 4 \n", "1 Osc\n", "Hi\n"));
  EXPECT_TRUE(patch->Filter.Empty());
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const TSectionRec& rec = patch->Sections[slot];
    EXPECT_EQ(rec.Name, kSlotNames[slot]);
    // The odd slots from 6 up are each the second slot of a repeated name, so they expect
    // occurrence 2. For example, slot 7 is the second MODULEDUMP.
    EXPECT_EQ(rec.Occurrence, (slot >= 6 && slot % 2 == 1) ? 2 : 1) << slot;
    // Index -1 marks a slot with no section. Any other index must lie inside the section list and
    // name a section of the slot's own name.
    if (rec.Index >= 0) {
      ASSERT_LT(static_cast<std::size_t>(rec.Index), patch->Count());
      EXPECT_EQ((*patch)[static_cast<std::size_t>(rec.Index)].Name(), rec.Name);
    }
  }
  // A slot without a section gives nullptr from SlotSection rather than an empty section.
  for (int slot : {1, 2, 3, 4, 12, 13}) EXPECT_EQ(patch->SlotSection(slot), nullptr) << slot;
  // Text ends every line with "\n". Slot 6 holds the helper's first ModuleDump and slot 7 the
  // second.
  EXPECT_EQ(patch->SlotSection(6)->Text(), "1 \n1 3 0 0 \n");
  EXPECT_EQ(patch->SlotSection(7)->Text(), "0 \n");

  // A slot can only stand for one of the fixed names.
  auto other = TPatch::FromText("y.pch", "");
  // The name must be one of the fixed slot names, and any such name is accepted for any slot. Slot
  // 3 here takes NOTES with occurrence 2.
  EXPECT_THROW(other->SetSectionRec(3, "MODULE", 1), std::invalid_argument);
  other->SetSectionRec(3, "NOTES", 2);
  EXPECT_EQ(other->Sections[3].Name, "NOTES");
  EXPECT_EQ(other->Sections[3].Occurrence, 2);
}

// Names are matched in any case. CableDump fills slots 8 and 9, the third CableDump call finds
// none free and changes nothing, and KNOBMAPDUMP has no slot at all.
TEST(Reader, SetSectionIndexFillsTheFirstFreeSlotOfThatName) {
  auto patch = TPatch::FromText("x.pch", "");
  patch->SetSectionIndex("cabledump", 4);
  patch->SetSectionIndex("CableDump", 9);
  patch->SetSectionIndex("CABLEDUMP", 11);
  patch->SetSectionIndex("KNOBMAPDUMP", 12);
  EXPECT_EQ(patch->Sections[8].Index, 4);
  EXPECT_EQ(patch->Sections[9].Index, 9);
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (slot != 8 && slot != 9) {
      EXPECT_EQ(patch->Sections[slot].Index, -1) << slot;
    }
}

// Create reads from disk. The CRLF line ends come back as "\n" in Text.
TEST(Reader, FilesThatCannotBeReadFailWithTheirPath) {
  testing::TempDir dir;
  const std::string good = dir.Write("good.pch", "[Notes]\r\nfrom disk\r\n[/Notes]\r\n");
  const auto patch = TPatch::Create(good);
  EXPECT_EQ(patch->FileName, good);
  EXPECT_EQ(patch->SlotSection(5)->Text(), "from disk\n");

  // A missing file and a folder both fail with an EInOutError whose message holds the path that
  // was asked for.
  for (const std::string& bad : {dir / "missing.pch", dir.str()}) {
    try {
      TPatch::Create(bad);
      ADD_FAILURE() << bad << " was read";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

// One scratch and one set of text blocks serve the whole sequence, as they would on a worker
// thread.
TEST(Reader, OneScratchForManyFilesGivesEachFileItsOwnPatch) {
  // A thread reads every file it is given with one scratch: a file with
  // many sections, one rejected half-way through, an empty one and a small
  // one, in turn, must each read as they do alone, and a patch must not
  // change when the next file is read.
  const std::vector<std::string> texts = {
      testing::PatchText("1 \n1 3 0 0 \n2 4 1 1 \n", "1 2 3 \n", "1 3 4 \n", "1 Osc\n2 Env\n", "Big\nnotes\n"),
      "[Notes]\nfirst\n[/Notes]\n[Header]\nInfo=1\n[/Header]\n",
      "[Notes]\nx\n[/Notes]\n",
      "",
      "[ModuleDump]\r\n1 \r\n[/ModuleDump]\r\n[ModuleDump]\r\n0 \r\n[/ModuleDump]\r\n[Notes]\r\nsmall\r\n",
  };
  testing::TempDir dir;
  for (std::size_t i = 0; i < texts.size(); ++i) dir.Write("f" + std::to_string(i) + ".pch", texts[i]);
  // CreateKeeping is given slots 5, 6 and 7 to keep.
  TSectionSet kept;
  for (int slot : {5, 6, 7}) kept.Include(slot);
  // The reference result for file i: a fresh scratch each time, so nothing left by an earlier file
  // can affect it.
  auto alone = [&](std::size_t i, bool keeping) -> std::string {
    try {
      if (!keeping) return Describe(*TPatch::FromText("x.pch", texts[i]));
      TReadScratch scratch;
      platform::TextBlocks blocks;
      return Describe(*TPatch::CreateKeeping(dir / ("f" + std::to_string(i) + ".pch"), platform::EntryKind::File,
                                             kept, scratch, blocks));
    } catch (const EAbort&) {
      return "rejected";
    }
  };

  for (bool keeping : {false, true}) {
    TReadScratch scratch;
    platform::TextBlocks blocks;
    std::vector<std::pair<std::size_t, std::unique_ptr<TPatch>>> read;
    // Files recur after the rejected file (1) and after the empty file (3). Any state left over
    // from the previous read would then show up as a difference.
    for (std::size_t i : {0, 1, 2, 3, 0, 4, 2, 1, 0}) {
      std::unique_ptr<TPatch> patch;
      try {
        patch = keeping ? TPatch::CreateKeeping(dir / ("f" + std::to_string(i) + ".pch"), platform::EntryKind::File,
                                                kept, scratch, blocks)
                        : TPatch::FromText("x.pch", texts[i], scratch);
      } catch (const EAbort&) {
        // A rejection is correct only if the file is rejected alone too.
        EXPECT_EQ(alone(i, keeping), "rejected") << "file " << i << (keeping ? ", keeping" : "");
        continue;
      }
      EXPECT_EQ(Describe(*patch), alone(i, keeping)) << "file " << i << (keeping ? ", keeping" : "");
      read.emplace_back(i, std::move(patch));
    }
    // Every earlier patch is described again after all reads. A patch pointing into memory that a
    // later read reused would now differ.
    for (const auto& [i, patch] : read)
      EXPECT_EQ(Describe(*patch), alone(i, keeping))
          << "file " << i << " after the others" << (keeping ? ", keeping" : "");
  }
}

// The memory a thread reads into starts small and grows: files around and
// past each block's size, read in turn with one scratch, must each keep all
// of their own text, and the earlier ones must keep theirs.
TEST(Reader, FilesOfEverySizeReadWithOneScratchKeepTheirText) {
  struct Case {
    const char* name;
    std::size_t noteBytes;
  };
  // 60 << 10 is 61440 bytes and 70 << 10 is 71680, on either side of a 64 KiB boundary. 3 << 20 is
  // 3 MiB.
  const Case cases[] = {
      {"tiny", 10},
      {"just below the first block", 60 << 10},
      {"just above the first block", 70 << 10},
      {"several first blocks", 200 << 10},
      {"tiny again", 20},
      {"above what a block holds", 300 << 10},
      {"above the largest block", 3 << 20},
      {"small after a large one", 1 << 10},
  };
  testing::TempDir dir;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each file's note is filled with its own letter, 'a' + i, so text taken from another file
    // cannot match.
    std::string note(cases[i].noteBytes, static_cast<char>('a' + i));
    // The index line inside ModuleDump also makes every file's dump differ.
    texts.push_back("[ModuleDump]\n1 \n" + std::to_string(i) + "\n[/ModuleDump]\n[Notes]\n" + note + "\n[/Notes]\n");
    dir.Write("f" + std::to_string(i) + ".pch", texts.back());
  }
  TSectionSet kept;
  // Every slot is kept, so the whole file is compared with a plain FromText read.
  for (int slot = 0; slot < kSlotCount; ++slot) kept.Include(slot);
  TReadScratch scratch;
  platform::TextBlocks blocks;
  std::vector<std::unique_ptr<TPatch>> read;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    read.push_back(TPatch::CreateKeeping(dir / ("f" + std::to_string(i) + ".pch"), platform::EntryKind::File, kept,
                                         scratch, blocks));
  // Compared only after all reads, so a later, larger file cannot overwrite an earlier patch's
  // text unnoticed.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Describe(*read[i]), Describe(*TPatch::FromText("x.pch", texts[i]))) << cases[i].name;
}

// The same rule for the pieces themselves, each written whole: a piece that
// ran past its block would overwrite a neighbour.
TEST(TextBlocks, PiecesOfEverySizeKeepWhatWasWrittenToThem) {
  struct Case {
    const char* name;
    std::size_t size;
  };
  const Case cases[] = {
      {"larger than the first block", 70 << 10},
      {"tiny after it", 10},
      {"larger than the next block", 200 << 10},
      {"tiny again", 100},
      {"too large for any block", 300 << 10},
      {"a few bytes", 5},
      {"the largest a block gives", 256 << 10},
      {"many small ones from here", 3000},
  };
  // Pieces are all taken first and then checked, so a later allocation that overlapped an earlier
  // piece would change that piece's letter.
  platform::TextBlocks blocks;
  std::vector<std::shared_ptr<char>> pieces;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    pieces.push_back(blocks.Allocate(cases[i].size));
    // Each piece is filled to its full requested size with its own letter, 'a' + i.
    std::memset(pieces.back().get(), 'a' + static_cast<int>(i), cases[i].size);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const char* piece = pieces[i].get();
    // Every byte of the piece must still hold its letter. The count must equal the size.
    EXPECT_EQ(std::count(piece, piece + cases[i].size, 'a' + static_cast<int>(i)),
              static_cast<std::ptrdiff_t>(cases[i].size))
        << cases[i].name;
  }
}

}  // namespace
}  // namespace pchdupes
