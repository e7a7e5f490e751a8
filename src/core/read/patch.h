// One patch file in memory: its sections, the slot table, and the duplicate
// test between two patches.
//
// The file's text is read once into one buffer owned by the patch; section
// names and section texts are views into it, so a patch costs little more
// than its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/digest.h"
#include "platform/files.h"
#include "read/section_set.h"

namespace pchdupes {

// One section of a patch file. Its lines are kept in file order, exactly as
// read (carriage returns removed), as one run of text in which every line
// ends with a line feed. Two sections hold the same lines exactly when their
// texts are byte-identical.
class TSection {
public:
  class LineIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    LineIterator() = default;
    explicit LineIterator(std::string_view rest) : rest_(rest) {}
    std::string_view operator*() const { return rest_.substr(0, rest_.find('\n')); }
    LineIterator& operator++() {
      rest_.remove_prefix(rest_.find('\n') + 1);
      return *this;
    }
    LineIterator operator++(int) {
      LineIterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const LineIterator& other) const { return rest_.size() == other.rest_.size(); }

  private:
    std::string_view rest_;
  };

  struct LineRange {
    std::string_view text;
    LineIterator begin() const { return LineIterator(text); }
    LineIterator end() const { return LineIterator(text.substr(text.size())); }
  };

  // The name from the opening line, upper-cased (ASCII letters only).
  std::string_view Name() const { return std::string_view(text_ - nameBack_, nameSize_); }
  // The lines, each followed by a line feed.
  std::string_view Text() const { return std::string_view(text_, textSize_); }
  // The number of lines.
  std::uint32_t Count = 0;

  LineRange Lines() const { return LineRange{Text()}; }

private:
  friend class TPatch;
  // The name and the text lie in the patch's buffer, the name before the
  // text, so the name is kept as a distance back from the text: a patch has
  // a section per few lines, and this keeps one at 24 bytes. A buffer never
  // exceeds 4 GiB (see kMaxReadSize).
  TSection(std::string_view name, const char* text)
      : text_(text),
        nameBack_(static_cast<std::uint32_t>(text - name.data())),
        nameSize_(static_cast<std::uint32_t>(name.size())) {}
  void SetText(const char* end) { textSize_ = static_cast<std::uint32_t>(end - text_); }

  // After Count, so that the two 32-bit fields share eight bytes.
  std::uint32_t textSize_ = 0;
  const char* text_;
  std::uint32_t nameBack_;
  std::uint32_t nameSize_;
};

// The fixed name of each slot, in slot order.
extern const std::string_view kSlotNames[kSlotCount];

// One of the fixed slot names, held in one byte: every patch has a slot
// table, and a string per slot would make it the larger part of a patch's
// own memory.
class TSlotName {
public:
  TSlotName() = default;
  // Throws std::invalid_argument for a name that is not one of kSlotNames.
  explicit TSlotName(std::string_view name);

  std::string_view View() const { return kSlotNames[slot_]; }
  operator std::string_view() const { return View(); }

  friend bool operator==(TSlotName a, std::string_view b) { return a.View() == b; }
  friend bool operator==(TSlotName a, TSlotName b) { return a.slot_ == b.slot_; }

private:
  std::uint8_t slot_ = 0;  // the first slot of that name
};

// One slot of the slot table.
struct TSectionRec {
  TSlotName Name;              // upper case
  std::uint8_t Occurrence = 0; // 1 for the first section of that name, 2 for the second
  std::int32_t Index = -1;     // position in the patch's section list, or -1
};

using TSectionData = TSectionRec[kSlotCount];

// What reading a patch works in, kept from one file to the next: a thread
// that reads many files makes one of these and hands it to every read, so
// that its lists, grown to the largest file's, are not made again for each.
// It belongs to that thread alone. The reads without one make their own.
class TReadScratch {
public:
  TReadScratch() = default;
  TReadScratch(const TReadScratch&) = delete;
  TReadScratch& operator=(const TReadScratch&) = delete;

private:
  friend class TPatch;
  // The file in hand, for a read that keeps only some of its sections.
  platform::TextBlocks text;
  // Its sections, in file order, before they are copied into the patch.
  std::vector<TSection> found;
  // Where each of them goes in the patch's list, when only some are kept.
  std::vector<std::int32_t> newIndex;
};

class TPatch {
public:
  // Reads the named file. Throws EInOutError when it cannot be opened or read
  // (also when it is not a regular file) and ERejected (an EAbort) when its
  // header's first line begins with "INFO".
  static std::unique_ptr<TPatch> Create(const std::string& FileName);
  // The same, for an entry the directory listing said is of `kind`, with its
  // text in memory from `blocks` (which may be null). The patch takes
  // FileName's text, so a path is held once however many lists it passes
  // through; when the patch cannot be made, FileName is left as it was.
  static std::unique_ptr<TPatch> Create(std::string&& FileName, platform::EntryKind kind,
                                        platform::TextBlocks* blocks);

  // The same for a search, which holds a whole collection at once: the file
  // is read into `scratch`, which holds one file at a time, and only the
  // sections in the slots of `kept` are copied into memory from `blocks`.
  // The patch's Filter is `kept`; Count() and operator[] give the kept
  // sections only, and every other slot is empty.
  static std::unique_ptr<TPatch> CreateKeeping(std::string&& FileName, platform::EntryKind kind, TSectionSet kept,
                                               TReadScratch& scratch, platform::TextBlocks& blocks);

  // Reads a patch from text already in memory, by the same rules. The text
  // may not be larger than platform::kMaxReadSize (std::length_error).
  static std::unique_ptr<TPatch> FromText(std::string FileName, std::string_view text, TReadScratch& scratch);
  static std::unique_ptr<TPatch> FromText(std::string FileName, std::string_view text);

  TPatch(const TPatch&) = delete;
  TPatch& operator=(const TPatch&) = delete;
  ~TPatch();

  std::string FileName;
  TSectionData Sections;
  // The slots SameAs compares; empty until the search sets it.
  TSectionSet Filter;
  // The file's bytes as they were read, before any was taken apart: what a
  // move checks a file against when it must be the one the search saw.
  TContentDigest Digest;

  // The sections in the order they were opened, those without a slot included.
  std::size_t Count() const { return sectionCount_; }
  const TSection& operator[](std::size_t k) const { return sections_.get()[k]; }

  // The section in a slot, or nullptr when the file has none there.
  const TSection* SlotSection(int slot) const {
    const std::int32_t index = Sections[slot].Index;
    return index < 0 ? nullptr : sections_.get() + index;
  }

  // Whether Other is a duplicate of this patch on the slots of this patch's
  // Filter. Other's Filter is not consulted.
  bool SameAs(const TPatch* Other) const;

  void InitSections();
  // Name must be one of kSlotNames (std::invalid_argument otherwise).
  void SetSectionRec(int Slot, std::string_view Name, std::uint8_t Occurrence);
  // Gives ListIndex to the first slot named Name (compared in upper case)
  // whose Index is still -1; does nothing when there is none.
  void SetSectionIndex(std::string_view Name, std::int32_t ListIndex);

private:
  explicit TPatch(std::shared_ptr<char> buffer);
  // Takes the text apart in place and sets the slot table; the sections
  // found are left in the scratch's list, which one of the two below then
  // stores.
  void Parse(const std::string& path, std::size_t size, TReadScratch& scratch);
  void StoreSections(const std::vector<TSection>& found, platform::TextBlocks* blocks);
  // Stores only the sections in the slots of `kept`, each with its opening
  // line, and the table in one piece from `blocks`, which the patch then
  // holds instead of its buffer.
  void StoreKeptSections(TReadScratch& scratch, TSectionSet kept, platform::TextBlocks& blocks);

  std::uint32_t sectionCount_ = 0;
  std::shared_ptr<char> buffer_;
  // The sections, in memory from the same blocks as the text when there are
  // blocks: a patch then costs the heap nothing per section.
  std::shared_ptr<TSection> sections_;
};

// Whether B exists and holds exactly the lines of A, byte for byte.
bool SameStrings(const TSection& A, const TSection* B);

// Whether the patch has a section in none of the slots of `sections`. Two
// such patches are duplicates on those slots only because there is nothing to
// compare, which acting on a group must not take for sameness.
bool LacksEverySlot(const TPatch& patch, TSectionSet sections);

}  // namespace pchdupes
