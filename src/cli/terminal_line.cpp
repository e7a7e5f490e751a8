#include "terminal_line.h"

#include <unicode/utf8.h>

#include <vector>

#include "character_columns.h"

namespace pchdupes::cli {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kPairSeparator = "  =?  ";
// Less than this for a path, and the pair says nothing useful.
constexpr std::size_t kShortestUsefulPath = 12;

struct Character {
  std::size_t start;  // its first byte
  std::size_t width;  // its columns
};

std::vector<Character> Characters(std::string_view text) {
  std::vector<Character> characters;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    // ICU's macro narrows ints inside; the values are bytes by construction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
    U8_NEXT(text.data(), i, length, c);
#pragma GCC diagnostic pop
    if (c < 0) {
      // A terminal shows each stray byte as one replacement character.
      for (int32_t k = start; k < i; ++k) characters.push_back({static_cast<std::size_t>(k), 1});
      continue;
    }
    characters.push_back({static_cast<std::size_t>(start), ColumnsOf(static_cast<char32_t>(c))});
  }
  return characters;
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (const Character& c : Characters(text)) width += c.width;
  return width;
}

std::string CutToWidth(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  for (const Character& c : Characters(text)) {
    if (used + c.width > columns) return std::string(text.substr(0, c.start));
    used += c.width;
  }
  return std::string(text);
}

std::string ShortenMiddle(std::string_view text, std::size_t columns) {
  const std::vector<Character> characters = Characters(text);
  std::size_t total = 0;
  for (const Character& c : characters) total += c.width;
  if (total <= columns) return std::string(text);
  if (columns <= kEllipsis.size()) return CutToWidth(text, columns);

  // The end is the more telling part of a path (the file's name), so it
  // gets the odd column.
  const std::size_t room = columns - kEllipsis.size();
  const std::size_t headRoom = room / 2;
  const std::size_t tailRoom = room - headRoom;
  std::size_t kept = 0, used = 0;
  while (kept < characters.size() && used + characters[kept].width <= headRoom) used += characters[kept++].width;
  const std::size_t headEnd = kept < characters.size() ? characters[kept].start : text.size();
  std::size_t tailStart = text.size();
  used = 0;
  for (auto c = characters.rbegin(); c != characters.rend(); ++c) {
    if (used + c->width > tailRoom) break;
    used += c->width;
    tailStart = c->start;
  }
  std::string shortened(text.substr(0, headEnd));
  shortened += kEllipsis;
  shortened += text.substr(tailStart);
  return shortened;
}

std::string FitProgressLine(std::string_view head, std::string_view first, std::string_view second,
                            std::size_t columns) {
  // One path alone (the file in hand) is shown without the pair's separator.
  const bool pair = !first.empty() && !second.empty();
  const std::string_view single = pair ? std::string_view() : (first.empty() ? second : first);
  std::string line(head);
  if (pair) {
    line += "  ";
    line += first;
    line += kPairSeparator;
    line += second;
  } else if (!single.empty()) {
    line += "  ";
    line += single;
  }
  if (DisplayWidth(line) <= columns) return line;

  const std::size_t fixed = DisplayWidth(head) + 2 + (pair ? kPairSeparator.size() : 0);
  const std::size_t paths = pair ? 2 : (single.empty() ? 0 : 1);
  if (paths > 0 && columns >= fixed + paths * kShortestUsefulPath) {
    const std::size_t room = columns - fixed;
    if (!pair) return std::string(head) + "  " + ShortenMiddle(single, room);
    return std::string(head) + "  " + ShortenMiddle(first, room / 2) + std::string(kPairSeparator) +
           ShortenMiddle(second, room - room / 2);
  }
  return CutToWidth(head, columns);
}

}  // namespace pchdupes::cli
