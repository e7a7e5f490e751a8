#include "report/similar_report.h"

namespace pchdupes {

std::string DistanceText(std::uint32_t lines) {
  if (lines > kMaxShownDistance) return "(more than " + std::to_string(kMaxShownDistance) + " lines)";
  return "(" + std::to_string(lines) + (lines == 1 ? " line)" : " lines)");
}

void WriteSimilarBlocks(ReportSink& out, const TPatchList& patches, const SimilarPatches& similar,
                        const std::function<void(std::size_t, std::size_t)>& afterBlock) {
  std::string prefix;
  for (const std::vector<SimilarGroupMember>& group : similar.groups) {
    out.Line("");
    out.PathLine("", patches[group.front().position].Path());
    for (std::size_t k = 1; k < group.size(); ++k) {
      prefix = kDuplicateIndent;
      prefix += DistanceText(group[k].lines);
      prefix += ' ';
      out.PathLine(prefix, patches[group[k].position].Path());
    }
    if (afterBlock) afterBlock(group.front().position, group.back().position);
  }
}

}  // namespace pchdupes
