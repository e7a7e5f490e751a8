// A second reader of patch text, written line by line the plain way, with
// every line copied into its own string. The fuzzers hold the real reader to
// it: both must find the same sections, lines and slots for any input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "read/patch.h"

namespace pchdupes::fuzz {

struct LiteralSection {
  std::string name;
  std::vector<std::string> lines;
};

struct LiteralPatch {
  std::vector<LiteralSection> sections;
  std::int32_t slots[kSlotCount];
};

// The patch read from `text`, or nothing when the file is rejected.
inline std::optional<LiteralPatch> ReadLiterally(std::string_view text) {
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };

  // Lines: the text ends at code 26; a line ends at a line feed; carriage
  // returns vanish; a last line without a line feed counts.
  if (std::size_t eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  std::string current;
  bool open = false;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
      open = false;
    } else {
      open = true;
      if (c != '\r') current.push_back(c);
    }
  }
  if (open) lines.push_back(current);

  LiteralPatch patch;
  for (std::int32_t& slot : patch.slots) slot = -1;
  auto place = [&](const std::string& name) {
    // The first slot of that name still free: the first section of a name
    // takes its first slot, the second its second.
    for (int s = 0; s < kSlotCount; ++s) {
      if (patch.slots[s] == -1 && kSlotNames[s] == name) {
        patch.slots[s] = static_cast<std::int32_t>(patch.sections.size() - 1);
        return;
      }
    }
  };

  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (inSection) {
      if (line.rfind("[/", 0) == 0)
        inSection = false;
      else
        patch.sections.back().lines.push_back(line);
      continue;
    }
    if (line.empty() || line[0] != '[') continue;
    const std::size_t close = line.find(']');
    const std::string name = close == std::string::npos ? std::string() : upper(line.substr(1, close - 1));
    if (name == "HEADER") {
      const std::string first = i + 1 < lines.size() ? lines[++i] : std::string();
      if (upper(first).rfind("INFO", 0) == 0) return std::nullopt;
      patch.sections.push_back(LiteralSection{name, {first}});
    } else {
      patch.sections.push_back(LiteralSection{name, {}});
    }
    place(name);
    inSection = true;
  }
  return patch;
}

// Whether `other` is a duplicate of `patch` on the slots of `filter`, by
// comparing the copied lines one by one.
inline bool LiterallySame(const LiteralPatch& patch, const LiteralPatch& other, TSectionSet filter) {
  for (int s = 0; s < kSlotCount; ++s) {
    if (!filter.Contains(s)) continue;
    const std::int32_t mine = patch.slots[s];
    const std::int32_t theirs = other.slots[s];
    if (mine < 0 || theirs < 0) {
      if (mine != theirs) return false;
      continue;
    }
    if (patch.sections[static_cast<std::size_t>(mine)].lines != other.sections[static_cast<std::size_t>(theirs)].lines)
      return false;
  }
  return true;
}

}  // namespace pchdupes::fuzz
