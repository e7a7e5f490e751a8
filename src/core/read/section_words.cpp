/*
 * Maps the section words to slot sets and back. The table lists the sixteen single-slot words
 * first, in the window's order, then the groups "common", "poly", "mono", "all" and "none".
 * ParseSections turns a comma-separated list into the union of the words' slots. SectionWordsOf
 * turns a set back into single-slot words only, because it searches just the first
 * kSingleSlotWords entries of the table.
 */
#include "read/section_words.h"

namespace pchdupes {

namespace {

// Includes each listed slot in turn: a repeated slot changes nothing, and an empty list gives the
// empty set.
constexpr TSectionSet Slots(std::initializer_list<int> numbers) {
  TSectionSet set;
  for (int slot : numbers) set.Include(slot);
  return set;
}

// The Poly area has the first section of each name with two slots, the Mono
// area the second, as the instrument's editor saves them.
const std::vector<SectionWord> kWords = {
    {"header", Slots({0})},
    {"current-note-dump", Slots({1})},
    {"morph-map-dump", Slots({2})},
    {"keyboard-assignment", Slots({3})},
    {"control-map-dump", Slots({4})},
    {"notes", Slots({5})},
    {"poly-module-dump", Slots({6})},
    {"poly-cable-dump", Slots({8})},
    {"poly-parameter-dump", Slots({10})},
    {"poly-custom-dump", Slots({12})},
    {"poly-name-dump", Slots({14})},
    {"mono-module-dump", Slots({7})},
    {"mono-cable-dump", Slots({9})},
    {"mono-parameter-dump", Slots({11})},
    {"mono-custom-dump", Slots({13})},
    {"mono-name-dump", Slots({15})},
    {"common", Slots({0, 1, 2, 3, 4, 5})},
    {"poly", Slots({6, 8, 10, 12, 14})},
    {"mono", Slots({7, 9, 11, 13, 15})},
    {"all", TSectionSet(0xFFFF)},
    {"none", TSectionSet()},
};

// The number of single-slot entries at the front of kWords. SectionWordsOf searches only these, so
// a group word never appears in its output; adding a word before the groups means raising this
// count.
constexpr std::size_t kSingleSlotWords = 16;

}  // namespace

const std::vector<SectionWord>& SectionWords() { return kWords; }

TSectionSet DefaultSections() { return Slots({6, 7, 8, 9, 10, 11}); }

// Spaces (not tabs) around each word are dropped. An empty item, as in "poly,,mono" or an empty
// list, matches no word and is reported as unknown. Example: "poly, mono-name-dump" gives slots 6,
// 8, 10, 12, 14 and 15.
std::optional<TSectionSet> ParseSections(std::string_view list, std::string& unknown) {
  TSectionSet result;
  while (true) {
    const std::size_t comma = list.find(',');
    std::string_view word = list.substr(0, comma);
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    bool found = false;
    for (const SectionWord& known : kWords) {
      if (known.word != word) continue;
      // A union, so overlapping or repeated words are harmless and "none" adds nothing.
      result = TSectionSet(static_cast<std::uint16_t>(result.Bits() | known.set.Bits()));
      found = true;
      break;
    }
    if (!found) {
      unknown = std::string(word);
      return std::nullopt;
    }
    if (comma == std::string_view::npos) return result;
    list.remove_prefix(comma + 1);
  }
}

// Goes slot by slot, so words come in slot order rather than table order: {6, 7} gives
// "poly-module-dump" then "mono-module-dump".
std::vector<std::string_view> SectionWordsOf(TSectionSet set) {
  std::vector<std::string_view> words;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!set.Contains(slot)) continue;
    for (std::size_t w = 0; w < kSingleSlotWords; ++w)
      if (kWords[w].set == Slots({slot})) words.push_back(kWords[w].word);
  }
  return words;
}

}  // namespace pchdupes
