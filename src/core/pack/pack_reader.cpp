/*
 * Decides, without touching any file, whether a name found in an archive may ever be written below
 * a folder, and holds the rules every archive reader applies to its listing. UnsafeEntryName
 * checks the whole name first (empty, NUL, absolute, backslash, drive letter), then splits it at
 * each '/' and passes every component to ComponentProblem. TakesEntry uses the resulting reason to
 * decide whether an entry is listed at all. The other helpers give the wording for an oversized
 * entry, check UTF-8 and turn an archive's time into one count.
 */
#include "pack/pack_reader.h"

#include <array>
#include <limits>

#include "base/paths.h"
#include "pack/entry_rules.h"

namespace pchdupes {

namespace {

// ASCII letters only; every other byte is returned unchanged, so a UTF-8 byte never matches a
// letter.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// `upper` must already be upper case; only `text` is folded.
bool SameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// Windows opens these as devices whatever extension follows, and whatever
// spaces before it: "CON.pch" and "con .pch" are the console.
bool IsDeviceName(std::string_view component) {
  // The stem ends at the first dot, so "CON.tar.pch" gives "CON"; without a dot, find returns npos
  // and the whole component is the stem.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (SameLetters(stem, device)) return true;
  }
  // The stem needs at least one byte after the three letters: "COM" alone is no device, and "lpt3
  // .pch" gives stem "lpt3" and number "3", a device.
  if (stem.size() < 4 || !(SameLetters(stem.substr(0, 3), "COM") || SameLetters(stem.substr(0, 3), "LPT"))) return false;
  const std::string_view number = stem.substr(3);
  // The digits 1 to 9, and the superscripts 1, 2 and 3 in UTF-8.
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string ComponentProblem(std::string_view component) {
  if (component.empty()) return "its path has a folder without a name";
  if (component == "..") return "its path leads out of the folder it would be unpacked into (\"..\")";
  // "." is accepted before the character checks, which would otherwise refuse it for ending in a
  // dot.
  if (component == ".") return {};
  for (char c : component) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "its name holds a control character";
    switch (c) {
      case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return std::string("its name holds '") + c + "', which Windows does not allow in a name";
      default: break;
    }
  }
  // The component is never empty here, so back() is valid.
  if (component.back() == '.' || component.back() == ' ') {
    return "a name in its path ends in a dot or a space, which Windows would drop";
  }
  if (IsDeviceName(component)) return "a name in its path is one Windows keeps for a device (CON, NUL, COM1 ...)";
  return {};
}

// The name with its leading "./" parts, which add no folder, left out.
std::string_view WithoutLeadingDots(std::string_view name) {
  while (name.size() >= 2 && name[0] == '.' && name[1] == '/') name.remove_prefix(2);
  return name;
}

// The last part of a name as Windows would tidy it: without trailing dots and spaces.
std::string_view TidiedEnd(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

}  // namespace

std::string UnsafeEntryName(std::string_view name) {
  if (name.empty()) return "it has no name";
  if (name.find('\0') != std::string_view::npos) return "its name holds a NUL character";
  if (name.front() == '/') return "its name is an absolute path";
  if (name.find('\\') != std::string_view::npos) {
    return "its name holds a backslash, which is no separator in an archive but is one on Windows";
  }
  // Only an ASCII letter followed by ':' counts; "1:x" is left to the component checks, which
  // refuse the ':'.
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return "its name begins with a drive letter";
  }
  // An empty component comes from "a//b" or a trailing "a/", and is refused by ComponentProblem.
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view component = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (std::string problem = ComponentProblem(component); !problem.empty()) return problem;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return {};
}

namespace pack {

bool TakesEntry(std::string_view name, std::string_view unsafe, bool recursive) {
  // The leading "./" parts are dropped first, so "./x.pch" counts as top level while
  // "./Bass/x.pch" does not.
  if (!recursive && WithoutLeadingDots(name).find('/') != std::string_view::npos) return false;
  if (IsPatchFileName(name)) return true;
  // A safe name that only tidies into a patch name is not taken; an unsafe one such as "x.pch."
  // is, so that its reason can be reported.
  return !unsafe.empty() && IsPatchFileName(TidiedEnd(name));
}

std::string TooLargeReason(std::uint64_t maxEntrySize) {
  static constexpr std::array<std::pair<std::uint64_t, const char*>, 3> kUnits{
      {{std::uint64_t{1} << 30, "GiB"}, {std::uint64_t{1} << 20, "MiB"}, {std::uint64_t{1} << 10, "KiB"}}};
  // The largest unit that divides the size exactly wins: 1<<30 gives "1 GiB", 3<<20 gives "3 MiB",
  // and 1536 falls through to "1536 bytes".
  for (const auto& [unit, word] : kUnits) {
    if (maxEntrySize >= unit && maxEntrySize % unit == 0) {
      return "it unpacks to more than " + std::to_string(maxEntrySize / unit) + " " + word;
    }
  }
  return "it unpacks to more than " + std::to_string(maxEntrySize) + " bytes";
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    // Only the second byte's range is narrowed: E0 needs A0 or more (no overlong form), ED at most
    // 9F (no surrogate), F0 at least 90, F4 at most 8F (nothing past U+10FFFF). Leads C0, C1 and
    // F5 or more are refused below.
    unsigned lowest = 0x80;  // the least the second byte may be
    unsigned highest = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) lowest = 0xA0;
      if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) lowest = 0x90;
      if (lead == 0xF4) highest = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      const unsigned low = k == 1 ? lowest : 0x80;
      const unsigned high = k == 1 ? highest : 0xBF;
      if (next < low || next > high) return false;
    }
    i += length;
  }
  return true;
}

std::int64_t NanosecondsSince1970(std::int64_t seconds, std::int64_t nanoseconds) {
  constexpr std::int64_t kBillion = 1'000'000'000;
  // One second below the largest whole count leaves room to add up to 999,999,999 ns without
  // overflowing; the same bound is applied to negative seconds.
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / kBillion - 1;
  if (seconds > kMaxSeconds || seconds < -kMaxSeconds || nanoseconds < 0 || nanoseconds >= kBillion) return 0;
  return seconds * kBillion + nanoseconds;
}

}  // namespace pack

}  // namespace pchdupes
