#include "import/import.h"

#include <stdexcept>

namespace pchdupes {

std::string_view PackClassWord(PackClass kind) {
  switch (kind) {
    case PackClass::New: return "new";
    case PackClass::Have: return "have";
    case PackClass::Variant: return "variant";
    case PackClass::Repeat: return "repeat";
    case PackClass::Failed: return "failed";
    case PackClass::Unsafe: return "unsafe";
  }
  return "failed";
}

std::size_t TImportResult::Count(TImportCopy::Outcome outcome) const {
  std::size_t n = 0;
  for (const TImportCopy& copy : copies) n += copy.outcome == outcome ? 1 : 0;
  return n;
}

TTriage TriagePack(const TImportOptions&, SearchObserver*, const std::atomic<bool>&) {
  throw std::logic_error("TriagePack is not built yet");
}

TImportResult CopyIntoLibrary(const TTriage&, const TImportCopyOptions&, SearchObserver*, const std::atomic<bool>&) {
  throw std::logic_error("CopyIntoLibrary is not built yet");
}

std::string NewImportJournalPath(const std::string&, const std::string&) {
  throw std::logic_error("NewImportJournalPath is not built yet");
}

}  // namespace pchdupes
