#include "read/patch.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "base/errors.h"
#include "platform/files.h"

namespace pchdupes {

const std::string_view kSlotNames[kSlotCount] = {
    "HEADER",        "CURRENTNOTEDUMP", "MORPHMAPDUMP",  "KEYBOARDASSIGNMENT",
    "CTRLMAPDUMP",   "NOTES",           "MODULEDUMP",    "MODULEDUMP",
    "CABLEDUMP",     "CABLEDUMP",       "PARAMETERDUMP", "PARAMETERDUMP",
    "CUSTOMDUMP",    "CUSTOMDUMP",      "NAMEDUMP",      "NAMEDUMP",
};

namespace {

constexpr std::uint8_t kSlotOccurrences[kSlotCount] = {1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};

constexpr char kEndOfFile = 26;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void UpperInPlace(char* first, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) first[i] = AsciiUpper(first[i]);
}

bool StartsWithInfo(std::string_view line) {
  constexpr std::string_view kInfo = "INFO";
  if (line.size() < kInfo.size()) return false;
  for (std::size_t i = 0; i < kInfo.size(); ++i)
    if (AsciiUpper(line[i]) != kInfo[i]) return false;
  return true;
}

// Eight bytes of text at a time: the text of every file is looked at whole
// for carriage returns and the lines of its sections counted, and byte by
// byte that is a good part of reading.
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kLowBits = kEveryByte * 0x7f;

// The high bit of each byte of `word` that equals `c`, and of no other: the
// sum cannot carry from one byte into the next.
std::uint64_t BytesEqualTo(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (kEveryByte * static_cast<unsigned char>(c));
  return ~(((x & kLowBits) + kLowBits) | x) & ~kLowBits;
}

std::uint64_t WordAt(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Takes the carriage returns out of [first, last) and returns the new end.
char* RemoveCarriageReturns(char* first, char* last) {
  char* out = first;
  const char* in = first;
  // A word is written where it was read or before, so never over a byte
  // still to be read; a byte it leaves behind is overwritten next.
  if constexpr (std::endian::native == std::endian::little) {
    for (; last - in >= 8; in += 8) {
      const std::uint64_t word = WordAt(in);
      const std::uint64_t returns = BytesEqualTo(word, '\r');
      if (returns == 0) {
        std::memcpy(out, &word, sizeof word);
        out += 8;
      } else if ((returns & (returns - 1)) == 0) {
        // One, as in a line that ends in CR LF: the bytes after it move down.
        const int at = std::countr_zero(returns) / 8;
        const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
        const std::uint64_t joined = (word & before) | ((word >> 8) & ~before);
        std::memcpy(out, &joined, sizeof joined);
        out += 7;
      } else {
        for (int k = 0; k < 8; ++k) {
          *out = in[k];
          out += in[k] != '\r';
        }
      }
    }
  }
  // Every byte is copied and only the others advance: no branch per byte.
  for (; in != last; ++in) {
    *out = *in;
    out += *in != '\r';
  }
  return out;
}

// Applies the line rules that do not depend on the sections: the text ends
// at the first code 26, carriage returns vanish, and a last line without a
// line feed gets one, so every line of the result ends with a line feed.
// The buffer has room for one byte more than `size`. Returns the new size.
std::size_t NormaliseText(char* text, std::size_t size) {
  if (const void* eof = std::memchr(text, kEndOfFile, size)) size = static_cast<const char*>(eof) - text;
  const bool lastLineOpen = size > 0 && text[size - 1] != '\n';
  if (char* cr = static_cast<char*>(std::memchr(text, '\r', size)))
    size = static_cast<std::size_t>(RemoveCarriageReturns(cr, text + size) - text);
  if (lastLineOpen) text[size++] = '\n';
  return size;
}

// The number of lines of a section's text, each ended by a line feed.
std::uint32_t CountLineFeeds(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    // A one in each byte that was a line feed, all added up in the top byte.
    count += static_cast<std::size_t>(((BytesEqualTo(WordAt(text.data() + i), '\n') >> 7) * kEveryByte) >> 56);
  }
  for (; i < text.size(); ++i) count += text[i] == '\n';
  return static_cast<std::uint32_t>(count);
}

}  // namespace

TSlotName::TSlotName(std::string_view name) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (kSlotNames[slot] == name) {
      slot_ = static_cast<std::uint8_t>(slot);
      return;
    }
  }
  throw std::invalid_argument("Not a section slot name: " + std::string(name));
}

// Sections are read for every patch of a collection; keep them small.
static_assert(sizeof(TSection) == 24);
static_assert(sizeof(TSectionRec) == 8);

TPatch::TPatch(std::shared_ptr<char> buffer) : buffer_(std::move(buffer)) { InitSections(); }

TPatch::~TPatch() = default;

std::unique_ptr<TPatch> TPatch::Create(const std::string& FileName) {
  std::string name = FileName;
  return Create(std::move(name), platform::EntryKind::Other, nullptr);
}

std::unique_ptr<TPatch> TPatch::Create(std::string&& FileName, platform::EntryKind kind,
                                       platform::TextBlocks* blocks) {
  platform::FileContents contents = platform::ReadWholeFile(FileName, kind, blocks);
  const TContentDigest digest = DigestOf(std::string_view(contents.data.get(), contents.size));
  std::unique_ptr<TPatch> patch(new TPatch(std::move(contents.data)));
  patch->Digest = digest;
  TReadScratch scratch;
  patch->Parse(FileName, contents.size, scratch);
  patch->StoreSections(scratch.found, blocks);
  patch->FileName = std::move(FileName);
  return patch;
}

std::unique_ptr<TPatch> TPatch::CreateKeeping(std::string&& FileName, platform::EntryKind kind, TSectionSet kept,
                                              TReadScratch& scratch, platform::TextBlocks& blocks) {
  // The previous file's text was let go when its sections were copied.
  scratch.text.Reuse();
  platform::FileContents contents = platform::ReadWholeFile(FileName, kind, &scratch.text);
  // Parsing takes the text apart in place.
  const TContentDigest digest = DigestOf(std::string_view(contents.data.get(), contents.size));
  std::unique_ptr<TPatch> patch(new TPatch(std::move(contents.data)));
  patch->Digest = digest;
  patch->Parse(FileName, contents.size, scratch);
  patch->StoreKeptSections(scratch, kept, blocks);
  patch->Filter = kept;
  patch->FileName = std::move(FileName);
  return patch;
}

std::unique_ptr<TPatch> TPatch::FromText(std::string FileName, std::string_view text, TReadScratch& scratch) {
  if (text.size() > platform::kMaxReadSize) throw std::length_error("Patch text too large: " + FileName);
  std::shared_ptr<char[]> storage(new char[text.size() + 1]);
  std::shared_ptr<char> buffer(storage, storage.get());
  if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
  std::unique_ptr<TPatch> patch(new TPatch(std::move(buffer)));
  patch->Digest = DigestOf(text);
  patch->Parse(FileName, text.size(), scratch);
  patch->StoreSections(scratch.found, nullptr);
  patch->FileName = std::move(FileName);
  return patch;
}

std::unique_ptr<TPatch> TPatch::FromText(std::string FileName, std::string_view text) {
  TReadScratch scratch;
  return FromText(std::move(FileName), text, scratch);
}

void TPatch::InitSections() {
  for (int slot = 0; slot < kSlotCount; ++slot) SetSectionRec(slot, kSlotNames[slot], kSlotOccurrences[slot]);
}

void TPatch::SetSectionRec(int Slot, std::string_view Name, std::uint8_t Occurrence) {
  Sections[Slot].Name = TSlotName(Name);
  Sections[Slot].Occurrence = Occurrence;
  Sections[Slot].Index = -1;
}

void TPatch::SetSectionIndex(std::string_view Name, std::int32_t ListIndex) {
  for (TSectionRec& rec : Sections) {
    const std::string_view slotName = rec.Name;
    if (rec.Index != -1 || slotName.size() != Name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < Name.size() && same; ++i) same = AsciiUpper(Name[i]) == slotName[i];
    if (same) {
      rec.Index = ListIndex;
      return;
    }
  }
}

void TPatch::Parse(const std::string& path, std::size_t size, TReadScratch& scratch) {
  char* const text = buffer_.get();
  size = NormaliseText(text, size);
  const char* const end = text + size;

  // Only a line that begins with '[' can open or close a section, and such
  // lines are few: the parser goes from one to the next, over the lines
  // between, and counts those lines when it closes a section.
  auto nextBracketLine = [&](const char* from) {
    while (from != end) {
      const auto* bracket = static_cast<const char*>(std::memchr(from, '[', static_cast<std::size_t>(end - from)));
      if (bracket == nullptr) break;
      if (bracket == text || bracket[-1] == '\n') return bracket;
      from = bracket + 1;
    }
    return end;
  };
  // Every line ends with a line feed (see NormaliseText).
  auto lineEnd = [&](const char* line) {
    return static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
  };

  // Sections are gathered in the scratch's list and copied once, so a patch
  // costs one allocation for them however many it has.
  std::vector<TSection>& found = scratch.found;
  found.clear();
  bool inSection = false;
  auto closeSection = [&](const char* bodyEnd) {
    TSection& section = found.back();
    section.SetText(bodyEnd);
    section.Count = CountLineFeeds(section.Text());
    inSection = false;
  };
  auto openSection = [&](std::string_view name, const char* body) {
    found.push_back(TSection(name, body));
    SetSectionIndex(name, static_cast<std::int32_t>(found.size() - 1));
    inSection = true;
  };

  for (const char* line = nextBracketLine(text); line != end;) {
    const char* const next = lineEnd(line) + 1;
    if (inSection) {
      // Any other line that begins with '[' is one of the section's lines.
      if (line[1] == '/') closeSection(line);
      line = nextBracketLine(next);
      continue;
    }

    const std::string_view opening(line, static_cast<std::size_t>(next - 1 - line));
    const std::size_t close = opening.find(']');
    char* name = text + (line - text) + 1;
    const std::size_t nameLength = close == std::string_view::npos ? 0 : close - 1;
    UpperInPlace(name, nameLength);
    const std::string_view sectionName(name, nameLength);

    if (sectionName != "HEADER") {
      openSection(sectionName, next);
      line = nextBracketLine(next);
      continue;
    }
    // The line after the header's opening line is its first line, whatever
    // it holds, and decides whether the file is read at all.
    if (next == end) {
      // A header whose opening line ends the file holds one empty line: the
      // line feed that ends the opening line serves as its text.
      openSection(sectionName, next - 1);
      break;
    }
    const char* const firstEnd = lineEnd(next);
    if (StartsWithInfo(std::string_view(next, static_cast<std::size_t>(firstEnd - next))))
      throw ERejected(path, kInfoHeaderReason);
    openSection(sectionName, next);
    line = nextBracketLine(firstEnd + 1);
  }
  if (inSection) closeSection(end);
}

static_assert(std::is_trivially_copyable_v<TSection> && std::is_trivially_destructible_v<TSection>);

void TPatch::StoreSections(const std::vector<TSection>& found, platform::TextBlocks* blocks) {
  sectionCount_ = static_cast<std::uint32_t>(found.size());
  if (sectionCount_ == 0) return;
  const std::size_t bytes = sectionCount_ * sizeof(TSection);
  if (blocks != nullptr) {
    std::shared_ptr<char> memory = blocks->Allocate(bytes);
    sections_ = std::shared_ptr<TSection>(memory, reinterpret_cast<TSection*>(memory.get()));
  } else {
    std::shared_ptr<TSection[]> memory(static_cast<TSection*>(::operator new(bytes)),
                                       [](TSection* p) { ::operator delete(p); });
    sections_ = std::shared_ptr<TSection>(memory, memory.get());
  }
  std::memcpy(static_cast<void*>(sections_.get()), found.data(), bytes);
}

void TPatch::StoreKeptSections(TReadScratch& scratch, TSectionSet kept, platform::TextBlocks& blocks) {
  const std::vector<TSection>& found = scratch.found;
  // Which sections a kept slot names, and where each goes in the new list
  // (file order, as in the full list).
  constexpr std::int32_t kDropped = -1;
  std::vector<std::int32_t>& newIndex = scratch.newIndex;
  newIndex.assign(found.size(), kDropped);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    std::int32_t& index = Sections[slot].Index;
    if (index < 0) continue;
    if (kept.Contains(slot))
      newIndex[static_cast<std::size_t>(index)] = 0;
    else
      index = -1;
  }
  std::size_t textBytes = 0;
  std::uint32_t count = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (newIndex[k] == kDropped) continue;
    newIndex[k] = static_cast<std::int32_t>(count++);
    textBytes += std::size_t{found[k].nameBack_} + found[k].textSize_;
  }
  for (TSectionRec& rec : Sections)
    if (rec.Index >= 0) rec.Index = newIndex[static_cast<std::size_t>(rec.Index)];

  sectionCount_ = count;
  if (count == 0) {
    sections_.reset();
    buffer_.reset();
    return;
  }
  const std::size_t tableBytes = count * sizeof(TSection);
  // The table first, so that it lies aligned at the start of the piece.
  std::shared_ptr<char> memory = blocks.Allocate(tableBytes + textBytes);
  auto* table = reinterpret_cast<TSection*>(memory.get());
  char* text = memory.get() + tableBytes;
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (newIndex[k] == kDropped) continue;
    // From the name to the end of the text: the name is kept as a distance
    // back from the text, so the two travel together.
    TSection section = found[k];
    const std::size_t span = std::size_t{section.nameBack_} + section.textSize_;
    std::memcpy(text, section.text_ - section.nameBack_, span);
    section.text_ = text + section.nameBack_;
    text += span;
    std::memcpy(static_cast<void*>(table + newIndex[k]), &section, sizeof section);
  }
  sections_ = std::shared_ptr<TSection>(memory, table);
  buffer_ = std::move(memory);
}

bool TPatch::SameAs(const TPatch* Other) const {
  if (Other == nullptr) return false;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!Filter.Contains(slot)) continue;
    const TSection* mine = SlotSection(slot);
    const TSection* theirs = Other->SlotSection(slot);
    if (mine == nullptr) {
      if (theirs != nullptr) return false;
      continue;
    }
    if (!SameStrings(*mine, theirs)) return false;
  }
  return true;
}

bool SameStrings(const TSection& A, const TSection* B) {
  return B != nullptr && A.Count == B->Count && A.Text() == B->Text();
}

bool LacksEverySlot(const TPatch& patch, TSectionSet sections) {
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (sections.Contains(slot) && patch.SlotSection(slot) != nullptr) return false;
  return true;
}

}  // namespace pchdupes
