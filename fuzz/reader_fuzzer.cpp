// Any bytes read as a patch: the reader never crashes, keeps its slot table
// consistent, and finds exactly what the plain line-by-line reader finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "base/errors.h"
#include "literal_reader.h"
#include "read/patch.h"

namespace {

// Aborting makes the fuzzer record the input as a crash, with the reason printed to stderr first.
[[noreturn]] void Disagree(const char* what) {
  std::fprintf(stderr, "reader disagreement: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pchdupes;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<fuzz::LiteralPatch> expected = fuzz::ReadLiterally(text);

  std::unique_ptr<TPatch> patch;
  // The real reader rejects only by throwing EAbort. A rejection counts as agreement only when the
  // literal reader also returned nothing.
  try {
    patch = TPatch::FromText("fuzz.pch", text);
  } catch (const EAbort&) {
    if (expected) Disagree("rejected a file that should be read");
    return 0;
  }
  // FromText succeeded, so the literal reader must have accepted too; its one rejection is a
  // HEADER whose next line begins with INFO.
  if (!expected) Disagree("read a file whose header begins with INFO");
  if (patch->Count() != expected->sections.size()) Disagree("number of sections");

  for (std::size_t k = 0; k < patch->Count(); ++k) {
    const TSection& section = (*patch)[k];
    const fuzz::LiteralSection& want = expected->sections[k];
    if (section.Name() != want.name) Disagree("section name");
    if (section.Count != want.lines.size()) Disagree("line count");
    // Section text that is not empty must end with a line feed, even when the input's last line
    // had none.
    if (!section.Text().empty() && section.Text().back() != '\n') Disagree("section text does not end a line");
    std::size_t i = 0;
    for (std::string_view line : section.Lines()) {
      // The index is checked first, so a reader that yields extra lines is reported instead of
      // reading past want.lines.
      if (i >= want.lines.size() || line != want.lines[i]) Disagree("line text");
      ++i;
    }
    // Catches a Lines() iteration that stops short of the expected lines.
    if (i != want.lines.size()) Disagree("lines iterated");
  }

  // Each slot must carry its fixed name and the index the literal reader chose, -1 meaning empty.
  // A filled slot must point inside the section list at a section of its own name, and no two
  // slots may share a section.
  for (int s = 0; s < kSlotCount; ++s) {
    const TSectionRec& rec = patch->Sections[s];
    if (rec.Name != kSlotNames[s]) Disagree("slot name");
    if (rec.Index != expected->slots[s]) Disagree("slot index");
    if (rec.Index == -1) continue;
    if (rec.Index < 0 || static_cast<std::size_t>(rec.Index) >= patch->Count()) Disagree("slot index out of range");
    if ((*patch)[static_cast<std::size_t>(rec.Index)].Name() != rec.Name) Disagree("slot holds another name");
    for (int t = 0; t < s; ++t)
      if (patch->Sections[t].Index == rec.Index) Disagree("one section in two slots");
  }

  // A patch is a duplicate of itself on every choice of sections.
  patch->Filter = TSectionSet(0xFFFF);
  if (!patch->SameAs(patch.get())) Disagree("not the same as itself");
  return 0;
}
