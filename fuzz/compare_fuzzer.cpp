// Two patches from one input: the first two bytes choose the sections, the
// rest up to the first NUL byte is one patch and what follows it the other.
// SameAs must be symmetric and agree with a line-by-line comparison, and the
// grouped comparison must give out.txt exactly as testing every pair does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "find/duplicates.h"
#include "base/errors.h"
#include "find/sorted_list.h"
#include "literal_reader.h"
#include "pairwise_pass.h"
#include "read/patch.h"
#include "report/report.h"

namespace {

using namespace pchdupes;

[[noreturn]] void Disagree(const char* what) {
  std::fprintf(stderr, "comparison disagreement: %s\n", what);
  std::abort();
}

std::unique_ptr<TPatch> Read(std::string name, std::string_view text, TSectionSet filter) {
  try {
    auto patch = TPatch::FromText(std::move(name), text);
    patch->Filter = filter;
    return patch;
  } catch (const EAbort&) {
    return nullptr;
  }
}

// out.txt as the groups give it, in memory: the blocks WriteDuplicateBlocks
// writes (whose file handling costs too much to run for every input; the
// grouping tests hold it to the pairwise pass through real files).
std::string GroupedOut(const TPatchList& list, const DuplicateGroups& groups, bool fast) {
  std::string out;
  auto line = [&](std::string_view prefix, std::string_view text) {
    out.append(prefix);
    out.append(text);
    out.append("\r\n");
  };
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const std::uint32_t g = groups.GroupOf(i);
    if (g == DuplicateGroups::kNoGroup) continue;
    bool started = false;
    for (std::uint32_t m : groups.Group(g)) {
      if (m == i || (fast && m < i)) continue;
      if (!started) {
        line("", "");
        line("", list[i].Path());
        started = true;
      }
      line(kDuplicateIndent, list[m].Path());
      if (fast) break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const TSectionSet filter(static_cast<std::uint16_t>(data[0] | (data[1] << 8)));
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = rest.find('\0');
  const std::string_view textA = rest.substr(0, split);
  const std::string_view textB = split == std::string_view::npos ? rest : rest.substr(split + 1);

  std::unique_ptr<TPatch> a = Read("a.pch", textA, filter);
  std::unique_ptr<TPatch> b = Read("b.pch", textB, filter);
  const auto literalA = fuzz::ReadLiterally(textA);
  const auto literalB = fuzz::ReadLiterally(textB);
  if (!a || !b || !literalA || !literalB) return 0;

  const bool ab = a->SameAs(b.get());
  if (ab != b->SameAs(a.get())) Disagree("SameAs is not symmetric");
  if (ab != fuzz::LiterallySame(*literalA, *literalB, filter)) Disagree("SameAs differs from the lines");
  if (!a->SameAs(a.get()) || a->SameAs(nullptr)) Disagree("SameAs on itself or on nothing");

  // A list of both and a copy of the first: the copy is always in a's group,
  // and b joins it exactly when SameAs says so.
  static const PathOrder order("");
  std::vector<TPatchEntry> batch;
  batch.push_back(TPatchEntry{std::move(a)});
  batch.push_back(TPatchEntry{std::move(b)});
  batch.push_back(TPatchEntry{Read("c.pch", textA, filter)});
  TPatchList list;
  list.AddAll(std::move(batch), order);
  if (list.Count() != 3) Disagree("list lost a patch");

  const DuplicateGroups groups = FindDuplicateGroups(list, nullptr);
  if (groups.GroupCount() != 1) Disagree("number of groups");
  if (groups.MemberCount() != (ab ? 3u : 2u)) Disagree("members of the group");

  for (bool fast : {false, true})
    if (GroupedOut(list, groups, fast) != reference::PairwiseOut(list, fast)) Disagree("out.txt differs");
  return 0;
}
